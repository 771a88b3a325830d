#include "TolviTest.h"

#include "Arguments.h"
#include "LogCapture.h"

#include <QFile>
#include <QProcess>

#include <vector>

namespace {

// Keeps the storage of a built argument vector alive.
class ArgumentVector
{
public:
    explicit ArgumentVector(const QStringList &arguments)
    {
        m_storage.push_back(QByteArrayLiteral("/opt/tolvi/tolvi"));
        for (const QString &argument : arguments)
            m_storage.push_back(argument.toUtf8());
        for (QByteArray &argument : m_storage)
            m_pointers.push_back(argument.data());
        m_pointers.push_back(nullptr);
    }

    int count() const { return int(m_storage.size()); }
    char **values() { return m_pointers.data(); }

private:
    std::vector<QByteArray> m_storage;
    std::vector<char *> m_pointers;
};

struct Expected {
    uint contestID;
    QString serverName;
    bool autoConnexion;
    bool startMinimized;
    bool debugFile;
    bool clearCache;
    bool clearUserData;
};

Expected read(const Arguments &arguments)
{
    return {arguments.getContestID(), arguments.getServerName(), arguments.isAutoConnexion(),
            arguments.isStartMinimized(), arguments.isDebugFileEnabled(),
            arguments.isClearCacheRequested(), arguments.isClearUserDataRequested()};
}

void compare(const Expected &actual, const Expected &expected)
{
    QCOMPARE(actual.contestID, expected.contestID);
    QCOMPARE(actual.serverName, expected.serverName);
    QCOMPARE(actual.autoConnexion, expected.autoConnexion);
    QCOMPARE(actual.startMinimized, expected.startMinimized);
    QCOMPARE(actual.debugFile, expected.debugFile);
    QCOMPARE(actual.clearCache, expected.clearCache);
    QCOMPARE(actual.clearUserData, expected.clearUserData);
}

const QString defaultServer = QLatin1String(Arguments::DefaultServerName);

// The exact usage text, bytes as printed.
QByteArray readUsage()
{
    QFile file(QStringLiteral(TOLVI_TEST_DATA_DIR "/usage.txt"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

Q_DECLARE_METATYPE(Expected)

class TestArguments : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void secondStartText_data();
    void secondStartText();
    void joinArguments_data();
    void joinArguments();
    void help_data();
    void help();
    void varDump_data();
    void varDump();
};

void TestArguments::parse_data()
{
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<Expected>("expected");

    const QString s = defaultServer;
    QTest::newRow("nothing") << QStringList() << Expected{0, s, false, false, false, false, false};
    QTest::newRow("-a") << QStringList{"-a"} << Expected{0, s, true, true, false, false, false};
    QTest::newRow("--quiet-auto-connexion") << QStringList{"--quiet-auto-connexion"} << Expected{0, s, true, true, false, false, false};
    QTest::newRow("--autoLaunch") << QStringList{"--autoLaunch"} << Expected{0, s, true, true, false, false, false};
    QTest::newRow("-x") << QStringList{"-x"} << Expected{0, s, true, false, false, false, false};
    QTest::newRow("--auto-connexion") << QStringList{"--auto-connexion"} << Expected{0, s, true, false, false, false, false};
    QTest::newRow("-d") << QStringList{"-d"} << Expected{0, s, false, false, true, false, false};
    QTest::newRow("--debug twice") << QStringList{"--debug", "--debug"} << Expected{0, s, false, false, true, false, false};
    QTest::newRow("-s") << QStringList{"-s", "127.0.0.1:8081"} << Expected{0, "127.0.0.1:8081", false, false, false, false, false};
    QTest::newRow("--server twice, last wins") << QStringList{"--server", "a.test", "--server", "b.test"} << Expected{0, "b.test", false, false, false, false, false};
    QTest::newRow("-s last") << QStringList{"-d", "-s"} << Expected{0, s, false, false, true, false, false};
    QTest::newRow("-c digits harvested") << QStringList{"-c", "12ab3"} << Expected{123, s, true, false, false, false, false};
    QTest::newRow("--start-contest without digits") << QStringList{"--start-contest", "abc"} << Expected{0, s, true, false, false, false, false};
    QTest::newRow("-c largest uint") << QStringList{"-c", "4294967295"} << Expected{4294967295u, s, true, false, false, false, false};
    QTest::newRow("-c overflow") << QStringList{"-c", "4294967296"} << Expected{0, s, true, false, false, false, false};
    QTest::newRow("-c last") << QStringList{"-c"} << Expected{0, s, false, false, false, false, false};
    QTest::newRow("--clear-cache") << QStringList{"--clear-cache"} << Expected{0, s, false, false, false, true, false};
    QTest::newRow("--clear-user-data") << QStringList{"--clear-user-data"} << Expected{0, s, false, false, false, false, true};
    QTest::newRow("server value read as option") << QStringList{"-s", "--debug"} << Expected{0, "--debug", false, false, true, false, false};
    QTest::newRow("contest value read as option") << QStringList{"-c", "--clear-cache"} << Expected{0, s, true, false, false, true, false};
    QTest::newRow("server value starts a contest") << QStringList{"-s", "-c", "12"} << Expected{12, "-c", true, false, false, false, false};
    QTest::newRow("value never a quiet start") << QStringList{"-c", "-a"} << Expected{0, s, true, false, false, false, false};
    QTest::newRow("value never help") << QStringList{"-s", "-h"} << Expected{0, "-h", false, false, false, false, false};
    QTest::newRow("exact case only") << QStringList{"-H", "--Debug", "/d", "-X"} << Expected{0, s, false, false, false, false, false};
    QTest::newRow("any order") << QStringList{"--clear-user-data", "-c", "7", "-d", "-a", "-s", "h.test"} << Expected{7, "h.test", true, true, true, false, true};
}

void TestArguments::parse()
{
    QFETCH(QStringList, list);
    QFETCH(Expected, expected);

    ArgumentVector argv(list);
    compare(read(Arguments(argv.count(), argv.values())), expected);
    compare(read(Arguments(list.join(QLatin1Char(' ')))), expected);
}

void TestArguments::secondStartText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Expected>("expected");

    const QString s = defaultServer;
    QTest::newRow("empty") << QString() << Expected{0, s, false, false, false, false, false};
    QTest::newRow("spaces only") << QStringLiteral("   ") << Expected{0, s, false, false, false, false, false};
    QTest::newRow("runs of spaces") << QStringLiteral(" -x  -c 7 ") << Expected{7, s, true, false, false, false, false};
    // A message from another process never ends the running instance.
    QTest::newRow("help ignored") << QStringLiteral("-h -x --help") << Expected{0, s, true, false, false, false, false};
}

void TestArguments::secondStartText()
{
    QFETCH(QString, text);
    QFETCH(Expected, expected);

    compare(read(Arguments(text)), expected);
}

void TestArguments::joinArguments_data()
{
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QString>("joined");

    QTest::newRow("program only") << QStringList() << QString();
    QTest::newRow("contest") << QStringList{"-c", "7"} << QStringLiteral("-c 7");
    QTest::newRow("leading empty argument") << QStringList{"", "-x"} << QStringLiteral("-x");
    QTest::newRow("UTF-8") << QStringList{"-s", "serveur-é.test"} << QStringLiteral("-s serveur-é.test");
}

void TestArguments::joinArguments()
{
    QFETCH(QStringList, list);
    QFETCH(QString, joined);

    ArgumentVector argv(list);
    QCOMPARE(Arguments::joinArguments(argv.count(), argv.values()), joined);
}

void TestArguments::help_data()
{
    QTest::addColumn<QStringList>("list");

    QTest::newRow("-h") << QStringList{"-h"};
    QTest::newRow("--help after other options") << QStringList{"-x", "-c", "5", "--help"};
}

void TestArguments::help()
{
    QFETCH(QStringList, list);

    QProcess tolvi;
    tolvi.start(QStringLiteral(TOLVI_EXECUTABLE), list);
    QVERIFY(tolvi.waitForFinished());
    QCOMPARE(tolvi.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tolvi.exitCode(), 0);
    QCOMPARE(tolvi.readAllStandardOutput(), readUsage());
}

void TestArguments::varDump_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("dump");

    QTest::newRow("defaults") << QString()
        << QStringLiteral("[ void Arguments::varDump() const ]\n"
                          "Auto connexion : no\nStart minimized : no\nEnable debug file : no\n"
                          "Auto start contest : n/a\nServerName : ") + defaultServer;
    QTest::newRow("every shown option") << QStringLiteral("-a -d -c 42 -s h.test --clear-cache")
        << QStringLiteral("[ void Arguments::varDump() const ]\n"
                          "Auto connexion : yes\nStart minimized : yes\nEnable debug file : yes\n"
                          "Auto start contest : 42\nServerName : h.test");
}

void TestArguments::varDump()
{
    QFETCH(QString, text);
    QFETCH(QString, dump);

    LogCapture capture;
    Arguments(text).varDump();
    QCOMPARE(capture.getLines(QtDebugMsg), QStringList{dump});
}

TOLVI_TEST_MAIN(TestArguments)
#include "tst_Arguments.moc"
