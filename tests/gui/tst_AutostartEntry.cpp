/*
 * Checks the autostart desktop entry that AutostartEntry builds and writes. For any executable
 * path, a desktop parsing the entry's Exec value must get back exactly that path and "-a", and
 * desktop-file-validate must report nothing. The helpers undo the Exec encoding in the order a
 * desktop applies it (key-file escapes, then quoting, then field codes) and run the validator.
 * Other tests check that the file lands under XDG_CONFIG_HOME/autostart, is replaced whole, and is
 * removed when disabled. A blocked folder must make write(true) return false with one warning.
 */
#include "TolviGuiTest.h"

#include "AutostartEntry.h"
#include "LogCapture.h"
#include "TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// The value of an Exec key as a desktop reads it: the value's own escapes
// first, then the arguments, quoted or not, then the field codes (only "%%"
// may appear here).
QStringList execArguments(const QString &value)
{
    QString text;
    for (int index = 0; index < value.size(); ++index) {
        const QChar character = value.at(index);
        if (character != QLatin1Char('\\') || index + 1 == value.size()) {
            text += character;
            continue;
        }
        const QChar escaped = value.at(++index);
        const QString plain = QStringLiteral(" \n\t\r\\");
        const int known = QStringLiteral("sntr\\").indexOf(escaped);
        text += known >= 0 ? QString(plain.at(known)) : QStringLiteral("\\") + escaped;
    }

    QStringList arguments;
    QString argument;
    bool inArgument = false;
    bool quoted = false;
    for (int index = 0; index < text.size(); ++index) {
        const QChar character = text.at(index);
        if (quoted && character == QLatin1Char('\\') && index + 1 < text.size()
            && QStringLiteral("\"`$\\").contains(text.at(index + 1))) {
            argument += text.at(++index);
        } else if (character == QLatin1Char('"')) {
            quoted = !quoted;
            // A quote marks an argument even when nothing follows it, so "" gives one empty
            // argument.
            inArgument = true;
        } else if (character == QLatin1Char(' ') && !quoted) {
            if (inArgument)
                arguments << argument;
            argument.clear();
            inArgument = false;
        } else {
            argument += character;
            inArgument = true;
        }
    }
    if (inArgument)
        arguments << argument;
    // Field codes come last, as a desktop expands them: %% becomes %, so a path holding 100% must
    // be written 100%%.
    for (QString &each : arguments)
        each.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return arguments;
}

// Returns the text after "Exec=" on the first line starting with it, read as UTF-8. No group is
// checked, and an entry without such a line gives an empty string.
QString execValue(const QByteArray &entry)
{
    for (const QByteArray &line : entry.split('\n')) {
        if (line.startsWith("Exec="))
            return QString::fromUtf8(line.mid(5));
    }
    return QString();
}

// What desktop-file-validate says of the entry: empty when it finds nothing
// to say, neither error nor warning.
QString validationReport(const QString &path)
{
    QProcess validator;
    validator.setProcessChannelMode(QProcess::MergedChannels);
    validator.start(QStringLiteral("desktop-file-validate"), {path});
    // A validator that cannot start or does not finish in time yields a non-empty message, so the
    // comparison with an empty string fails rather than passes.
    if (!validator.waitForFinished(TestWaits::EventMs))
        return QStringLiteral("desktop-file-validate did not run");
    const QString output = QString::fromUtf8(validator.readAll()).trimmed();
    if (validator.exitStatus() != QProcess::NormalExit || validator.exitCode() != 0)
        return QStringLiteral("failed: ") + output;
    return output;
}

} // namespace

class TestAutostartEntry : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void entryStartsTheExecutable_data();
    void entryStartsTheExecutable();
    void writtenWhereTheDesktopLooks();
    void removedWhenDisabled();
    void unwritableFolderIsAFailure();
};

void TestAutostartEntry::init()
{
    TestSandbox::current()->reset();
}

void TestAutostartEntry::entryStartsTheExecutable_data()
{
    QTest::addColumn<QString>("executable");

    // Each row needs another encoding step: blanks need quoting; quotes, $, ` and backslash need a
    // backslash inside quotes; % needs doubling; accents need UTF-8. The shell characters must
    // come through as plain text.
    QTest::newRow("plain") << "/usr/lib/tolvi/tolvi";
    QTest::newRow("blanks") << "/home/camille/Mes programmes/Tolvi 2/tolvi";
    QTest::newRow("quotes") << "/opt/l'appli \"test\"/tolvi";
    QTest::newRow("shell characters") << "/opt/$HOME/`id`;&|<>*?#()~/tolvi";
    QTest::newRow("backslash") << "/opt/back\\slash\\/tolvi";
    QTest::newRow("percent") << "/opt/100%/%u/tolvi";
    QTest::newRow("accents") << "/home/hélène/Téléchargements/tolvi";
}

// Whatever its path holds, a desktop reading the entry starts that very
// executable with the quiet option, and the entry is valid.
void TestAutostartEntry::entryStartsTheExecutable()
{
    QFETCH(QString, executable);

    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("fr.dunmarel.Tolvi.desktop"));
    const QByteArray entry = AutostartEntry::getDesktopEntry(executable).toUtf8();
    QVERIFY(TestFiles::write(path, entry));

    QCOMPARE(validationReport(path), QString());
    QCOMPARE(execArguments(execValue(entry)), QStringList({executable, QStringLiteral("-a")}));
}

void TestAutostartEntry::writtenWhereTheDesktopLooks()
{
    const QString path = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart/fr.dunmarel.Tolvi.desktop");
    QCOMPARE(AutostartEntry::getLocation(), path);

    QVERIFY(AutostartEntry::write(true));
    QCOMPARE(validationReport(path), QString());
    const QByteArray entry = TestFiles::read(path);
    QCOMPARE(execArguments(execValue(entry)),
             QStringList({QCoreApplication::applicationFilePath(), QStringLiteral("-a")}));
    QVERIFY(QFileInfo(QCoreApplication::applicationFilePath()).isAbsolute());

    // Written again, it is replaced whole.
    QVERIFY(TestFiles::write(path, "[Desktop Entry]\nExec=other\n"));
    // The old file held other content, so equal bytes afterwards show that nothing of it was kept.
    QVERIFY(AutostartEntry::write(true));
    QCOMPARE(TestFiles::read(path), entry);
}

void TestAutostartEntry::removedWhenDisabled()
{
    QVERIFY(AutostartEntry::write(true));
    QVERIFY(QFileInfo::exists(AutostartEntry::getLocation()));
    QVERIFY(AutostartEntry::write(false));
    QVERIFY(!QFileInfo::exists(AutostartEntry::getLocation()));
    // Nothing left to remove is no failure.
    QVERIFY(AutostartEntry::write(false));
}

// A folder that cannot hold the entry: the failure is told, not hidden.
void TestAutostartEntry::unwritableFolderIsAFailure()
{
    const QString folder = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart");
    // The parent folder is made first, so that only the file named autostart stands in the way.
    QVERIFY(QDir().mkpath(QFileInfo(folder).path()));
    QVERIFY(TestFiles::write(folder, "not a folder"));

    // Log output is captured from here on: exactly one warning, naming the entry's path, must come
    // with the false return.
    LogCapture log;
    QVERIFY(!AutostartEntry::write(true));
    QCOMPARE(log.getLines(QtWarningMsg).size(), 1);
    QVERIFY(log.getLines(QtWarningMsg).first().contains(AutostartEntry::getLocation()));
}

TOLVI_TEST_GUI_MAIN(TestAutostartEntry)
#include "tst_AutostartEntry.moc"
