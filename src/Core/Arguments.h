#ifndef ARGUMENTS_H
#define ARGUMENTS_H

#include <QString>
#include <QStringList>

// The options of one command line: the program's own, or the text that a
// second start hands to the running instance.
class Arguments
{
public:
    // The service's web host, used until "-s" names another.
    static constexpr const char DefaultServerName[] = "www.prizmora.fr";

    Arguments(int argc, char *argv[]);
    explicit Arguments(const QString &text);

    [[noreturn]] static void printUsage();
    static QString joinArguments(int argc, char *argv[]);

    uint getContestID() const;
    const QString &getServerName() const;
    bool isAutoConnexion() const;
    bool isStartMinimized() const;
    bool isDebugFileEnabled() const;
    bool isClearCacheRequested() const;
    bool isClearUserDataRequested() const;

    void varDump() const;

private:
    // Where the list comes from: a message from another process must never
    // end the running instance, so only the own command line obeys "-h".
    enum class Source { CommandLine, SecondStart };

    void parse(const QStringList &list, Source source);
    static QStringList toList(int argc, char *argv[]);
    static uint harvestDigits(const QString &value);

    uint m_contestID = 0;
    QString m_serverName = QLatin1String(DefaultServerName);
    bool m_autoConnexion = false;
    bool m_startMinimized = false;
    bool m_debugFile = false;
    bool m_clearCache = false;
    bool m_clearUserData = false;
};

#endif // ARGUMENTS_H
