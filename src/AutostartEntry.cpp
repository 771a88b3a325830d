#include "AutostartEntry.h"

#include "TolviIdentity.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

namespace {

const QString kQuietOption = QStringLiteral(" -a");

// An argument of an Exec key, in double quotes: inside them a quote, a
// backquote, a dollar sign and a backslash take a backslash; a percent sign
// is doubled, as it would otherwise start a field code.
QString quotedArgument(const QString &argument)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar character : argument) {
        if (QStringLiteral("\"`$\\").contains(character))
            quoted += QLatin1Char('\\');
        else if (character == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += character;
    }
    return quoted + QLatin1Char('"');
}

// A value of a desktop entry's key: a backslash and the control characters
// that the entry format knows are escaped.
QString escapedValue(const QString &value)
{
    QString escaped;
    for (const QChar character : value) {
        switch (character.unicode()) {
        case '\\': escaped += QStringLiteral("\\\\"); break;
        case '\n': escaped += QStringLiteral("\\n"); break;
        case '\t': escaped += QStringLiteral("\\t"); break;
        case '\r': escaped += QStringLiteral("\\r"); break;
        default: escaped += character;
        }
    }
    return escaped;
}

#ifndef Q_OS_WIN
bool writeDesktopEntry(const QString &path)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(AutostartEntry::getDesktopEntry(QCoreApplication::applicationFilePath()).toUtf8());
    return file.commit();
}

bool removeDesktopEntry(const QString &path)
{
    return !QFileInfo::exists(path) || QFile::remove(path);
}
#endif

} // namespace

QString AutostartEntry::getLocation()
{
#ifdef Q_OS_WIN
    return QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run");
#else
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart/")
        + TolviIdentity::applicationId() + QStringLiteral(".desktop");
#endif
}

bool AutostartEntry::write(bool enabled)
{
#ifdef Q_OS_WIN
    QString value = QStringLiteral("");
    if (enabled) {
        // Quoted: unquoted, a path that holds blanks could start another
        // program.
        value = QLatin1Char('"')
            + QCoreApplication::applicationFilePath().replace(QLatin1Char('/'), QLatin1Char('\\'))
            + QLatin1Char('"') + kQuietOption;
    }
    QSettings run(getLocation(), QSettings::NativeFormat);
    run.setValue(TolviIdentity::applicationName(), value);
    run.sync();
    return run.status() == QSettings::NoError;
#else
    const QString path = getLocation();
    const bool written = enabled ? writeDesktopEntry(path) : removeDesktopEntry(path);
    if (!written)
        qWarning() << "[" << Q_FUNC_INFO << "] Unable to" << (enabled ? "write" : "remove") << path;
    return written;
#endif
}

QString AutostartEntry::getDesktopEntry(const QString &executable)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=")
        + TolviIdentity::applicationName() + QStringLiteral("\nExec=")
        + escapedValue(quotedArgument(executable) + kQuietOption)
        + QStringLiteral("\nTerminal=false\n");
}
