/*
 * Turns a list of option words into the flags and values that the getters report. The program's
 * own command line arrives through argv without the program path. The text a second start hands
 * over is split on spaces, with empty pieces dropped. Both go through one pass of parse, which
 * only ever turns flags on, so a later option never clears an earlier one. Unknown words are
 * ignored. varDump logs the result, and printUsage ends the process.
 */
#include "Arguments.h"

#include "Globals.h"

#include <QDebug>

#include <cstdio>
#include <cstdlib>

namespace {

// The match is exact and case-sensitive, so "--Debug" or "-D" matches nothing.
bool isOneOf(const QString &element, std::initializer_list<const char *> options)
{
    for (const char *option : options) {
        if (element == QLatin1String(option))
            return true;
    }
    return false;
}

QString yesNo(bool value)
{
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

// No newline is added; the caller's text carries its own line breaks.
void writeUtf8(const QString &text)
{
    std::fputs(text.toUtf8().constData(), stdout);
}

} // namespace

Arguments::Arguments(int argc, char *argv[])
{
    parse(toList(argc, argv), Source::CommandLine);
}

Arguments::Arguments(const QString &text)
{
    // The split is on single spaces only, so a value holding a space arrives as two words. For
    // example, "-s my host" names the server "my" and ignores "host".
    parse(text.split(QLatin1Char(' '), Qt::SkipEmptyParts), Source::SecondStart);
}

QStringList Arguments::toList(int argc, char *argv[])
{
    QStringList list;
    // Starting at 1 skips argv[0], the program path.
    for (int i = 1; i < argc; ++i)
        list << QString::fromUtf8(argv[i]);
    return list;
}

// Gives the space-joined text that the QString constructor splits again. An argument that holds a
// space comes back there as two words.
QString Arguments::joinArguments(int argc, char *argv[])
{
    QString text;
    for (const QString &piece : toList(argc, argv)) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += piece;
    }
    return text;
}

void Arguments::parse(const QStringList &list, Source source)
{
    // An option that takes a value moves the cursor onto it, and the checks
    // that follow then look at the value too: "-s --debug" also turns the
    // debug log on. Existing command lines rely on this reading.
    int cursor = 0;
    // True when the cursor sits on the final word, where an option that needs a value has none
    // left to take.
    const auto isLast = [&]() { return cursor + 1 == list.size(); };
    for (; cursor < list.size(); ++cursor) {
        QString current = list.at(cursor);

        // This call never returns: printUsage exits the process.
        if (source == Source::CommandLine && isOneOf(current, {"-h", "--help"}))
            printUsage();
        if (isOneOf(current, {"-a", "--quiet-auto-connexion", "--autoLaunch"})) {
            m_autoConnexion = true;
            m_startMinimized = true;
        }
        if (isOneOf(current, {"-s", "--server"})) {
            // Returning here only drops the missing value, since no word follows anyway.
            if (isLast())
                return;
            // The value is taken verbatim even when it looks like an option. So "-s -d" names the
            // server "-d" and, through the checks below, also turns the debug log on.
            current = list.at(++cursor);
            m_serverName = current;
        }
        if (isOneOf(current, {"-d", "--debug"}))
            m_debugFile = true;
        if (isOneOf(current, {"-x", "--auto-connexion"}))
            m_autoConnexion = true;
        if (isOneOf(current, {"-c", "--start-contest"})) {
            if (isLast())
                return;
            current = list.at(++cursor);
            m_autoConnexion = true;
            // Only the digits of the value count: "c12-3" gives 123. A value without digits gives
            // 0, the same as no contest.
            m_contestID = harvestDigits(current);
        }
        if (current == QLatin1String("--clear-cache"))
            m_clearCache = true;
        if (current == QLatin1String("--clear-user-data"))
            m_clearUserData = true;
    }
}

uint Arguments::harvestDigits(const QString &value)
{
    QString digits;
    for (const QChar c : value) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    }
    bool ok = false;
    // When there are no digits or too many for a uint, as in "99999999999", toUInt fails and 0 is
    // returned.
    const uint number = digits.toUInt(&ok);
    return ok ? number : 0;
}

void Arguments::printUsage()
{
    writeUtf8(QStringLiteral("\nTolvi version: ") + Globals::appVersion + QStringLiteral(" (Windows)\n"));
    std::fflush(stdout);
    writeUtf8(QStringLiteral(
        "Paramètres : \n"
        "\t -a, --quiet-auto-connexion, démarre le logiciel en mode silencieux. Active l'auto connexion.\n"
        "\t -s, --server, utilise un serveur en particulier.\n"
        "\t -d, --debug, active le log debug.\n"
        "\t -x, --auto-connexion, connexion automatique (Il faut les données de connexion).\n"
        "\t -c, --start-contest, démarre automatique un concours. Active l'auto connexion.\n"
        "\t     --clear-cache, suppression du cache du navigateur embarqué.\n"
        "\t     --clear-user-data, suppression des cookies et du local storage du navigateur embarqué.\n"
        "\n"));
    std::fflush(stdout);
    // The process ends here with status 0, so no later option is ever read.
    std::exit(0);
}

uint Arguments::getContestID() const
{
    return m_contestID;
}

const QString &Arguments::getServerName() const
{
    return m_serverName;
}

bool Arguments::isAutoConnexion() const
{
    return m_autoConnexion;
}

bool Arguments::isStartMinimized() const
{
    return m_startMinimized;
}

bool Arguments::isDebugFileEnabled() const
{
    return m_debugFile;
}

bool Arguments::isClearCacheRequested() const
{
    return m_clearCache;
}

bool Arguments::isClearUserDataRequested() const
{
    return m_clearUserData;
}

void Arguments::varDump() const
{
    // A contest ID of 0 means none was given and is shown as "n/a".
    const QString contest = m_contestID ? QString::number(m_contestID) : QStringLiteral("n/a");
    const QStringList lines = {
        QStringLiteral("Auto connexion : ") + yesNo(m_autoConnexion),
        QStringLiteral("Start minimized : ") + yesNo(m_startMinimized),
        QStringLiteral("Enable debug file : ") + yesNo(m_debugFile),
        QStringLiteral("Auto start contest : ") + contest,
        QStringLiteral("ServerName : ") + m_serverName,
    };
    qDebug().noquote() << "[" << Q_FUNC_INFO << "]\n" + lines.join(QLatin1Char('\n'));
}
