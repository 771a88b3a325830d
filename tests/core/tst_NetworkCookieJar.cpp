/*
 * Tests the cookie jar against a real cookie file in the test sandbox. init destroys the Globals
 * singleton, resets the sandbox and rebuilds Globals, so each test starts with no cookie file, and
 * cookieFile() builds the path from the same local data location that the jar reports. Jars are
 * scoped in blocks, and the checks made after each block expect the file as it stands once the jar
 * is gone. InspectableJar exposes the protected cookie list, and LogCapture checks the debug lines
 * the jar prints.
 */
#include "Globals.h"
#include "LogCapture.h"
#include "NetworkCookieJar.h"
#include "TolviTest.h"

#include <QFile>

namespace {

// The jar's content is protected in the toolkit's class.
class InspectableJar : public NetworkCookieJar
{
public:
    using NetworkCookieJar::allCookies;
};

// Builds a cookie for the test domain with path "/". Only persistent cookies get an expiry date (1
// January 2031, UTC); the others are session cookies, which the save test expects to be left out
// of the file.
QNetworkCookie cookie(const QByteArray &name, const QByteArray &value, bool persistent)
{
    QNetworkCookie result(name, value);
    result.setDomain(QStringLiteral(".prizmora.test"));
    result.setPath(QStringLiteral("/"));
    if (persistent)
        result.setExpirationDate(QDateTime(QDate(2031, 1, 1), QTime(0, 0), Qt::UTC));
    return result;
}

// Keeps the jar's order, so the comparisons also check the order of loading and insertion.
QStringList names(const QList<QNetworkCookie> &cookies)
{
    QStringList result;
    for (const QNetworkCookie &item : cookies)
        result << QString::fromLatin1(item.name());
    return result;
}

} // namespace

class TestNetworkCookieJar : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void missingFileIsCreatedEmpty();
    void loadSkipsGarbageAndSavesOnlyPersistentCookies();
    void backupAndRestore_data();
    void backupAndRestore();
    void clearCookiesLeavesEmptyFile();
    void varDumpHidesValues();

private:
    QString cookieFile() const;
    void writeCookieFile(const QByteArray &content) const;
};

// Globals is destroyed before the sandbox reset and recreated after it, so the instance used by
// this test reads the fresh sandbox rather than state from an earlier test.
void TestNetworkCookieJar::init()
{
    Globals::destroy();
    TestSandbox::current()->reset();
    Globals::instance();
}

QString TestNetworkCookieJar::cookieFile() const
{
    return Globals::instance()->getLocalDataLocation() + QStringLiteral("Cookies.txt");
}

// Replaces any content with the raw bytes. The QFile closes when it goes out of scope, so the
// bytes are on disk before a jar reads them.
void TestNetworkCookieJar::writeCookieFile(const QByteArray &content) const
{
    QFile file(cookieFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

void TestNetworkCookieJar::missingFileIsCreatedEmpty()
{
    {
        InspectableJar jar;
        QCOMPARE(jar.getCookieFile(), cookieFile());
        QVERIFY(jar.allCookies().isEmpty());
        QVERIFY(QFile::exists(cookieFile()));
        // The 0x0077 mask covers the group and other bits of QFileDevice::Permissions, so a new
        // file must grant nothing beyond its owner.
        QCOMPARE(QFile::permissions(cookieFile()) & 0x0077, QFileDevice::Permissions());
    }
    // With no cookies, the file is still left behind, empty.
    QCOMPARE(QFileInfo(cookieFile()).size(), 0);
}

void TestNetworkCookieJar::loadSkipsGarbageAndSavesOnlyPersistentCookies()
{
    // The lines are one valid persistent cookie, a blank line, a garbage line, a cookie that
    // expired in 2001, and a session cookie with no expiry.
    writeCookieFile("kept=1; expires=Wed, 01-Jan-2031 00:00:00 GMT; domain=.prizmora.test; path=/\n"
                    "\n"
                    "this is not a cookie\n"
                    "expired=2; expires=Mon, 01-Jan-2001 00:00:00 GMT; domain=.prizmora.test; path=/\n"
                    "session=3; domain=.prizmora.test; path=/\n");
    // Opens the file to other users, so the final permission check proves the jar narrows the mode
    // again.
    QFile::setPermissions(cookieFile(), QFile::permissions(cookieFile()) | QFileDevice::ReadOther);

    LogCapture log;
    {
        InspectableJar jar;
        // The blank and garbage lines are skipped, while the expired and session cookies are
        // loaded, in file order.
        QCOMPARE(names(jar.allCookies()), QStringList({"kept", "expired", "session"}));
        QVERIFY(jar.insertCookie(cookie("added", "4", true)));
        QVERIFY(jar.insertCookie(cookie("transient", "5", false)));
    }

    QFile file(cookieFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QCOMPARE(lines.size(), 4); // three cookies and the empty piece after the last line feed
    // The two session cookies, "session" from the file and "transient", are not written, but the
    // expired one is.
    QVERIFY(lines[0].startsWith("kept=1; expires="));
    QVERIFY(lines[1].startsWith("expired=2; expires="));
    QVERIFY(lines[2].startsWith("added=4; expires="));
    QVERIFY(lines[3].isEmpty());
    const QStringList saves = log.getLines(QtDebugMsg).filter(QStringLiteral(" cookies saved !"));
    QVERIFY(!saves.isEmpty());
    // The last save message counts 3, matching the three lines written.
    QVERIFY(saves.last().endsWith(QLatin1String("]  3  cookies saved !")));
    // The member's sessions stay private, whatever the file's mode was.
    QCOMPARE(QFile::permissions(cookieFile()) & 0x0077, QFileDevice::Permissions());

    InspectableJar reloaded;
    QCOMPARE(names(reloaded.allCookies()), QStringList({"kept", "expired", "added"}));
}

void TestNetworkCookieJar::backupAndRestore_data()
{
    QTest::addColumn<bool>("memberHadCookies");
    QTest::addColumn<bool>("force");
    QTest::addColumn<QStringList>("expected");

    // Columns: whether a member cookie is in the jar before the backup, and the force flag. An
    // empty backup replaces the contest cookies only when forced; a non-empty backup replaces them
    // either way.
    QTest::newRow("empty backup, no force: contest cookies stay")
        << false << false << QStringList({"contest"});
    QTest::newRow("empty backup, force: jar emptied") << false << true << QStringList();
    QTest::newRow("member cookies put back") << true << false << QStringList({"member"});
    QTest::newRow("member cookies put back, force") << true << true << QStringList({"member"});
}

void TestNetworkCookieJar::backupAndRestore()
{
    QFETCH(bool, memberHadCookies);
    QFETCH(bool, force);
    QFETCH(QStringList, expected);

    InspectableJar jar;
    if (memberHadCookies)
        jar.insertCookie(cookie("member", "1", true));
    // Backing up with true also empties the jar, as the next check shows.
    jar.backupCookies(true);
    QVERIFY(jar.allCookies().isEmpty());

    jar.insertCookie(cookie("contest", "2", true));
    jar.restoreCookies(force);
    QCOMPARE(names(jar.allCookies()), expected);
    // The backup is not consumed.
    jar.restoreCookies(force);
    QCOMPARE(names(jar.allCookies()), expected);
}

void TestNetworkCookieJar::clearCookiesLeavesEmptyFile()
{
    {
        InspectableJar jar;
        // clearCookies returns how many cookies it removed: 0 on an empty jar, 2 here.
        QCOMPARE(jar.clearCookies(), 0);
        jar.insertCookie(cookie("a", "1", true));
        jar.insertCookie(cookie("b", "2", true));
        QCOMPARE(jar.clearCookies(), 2);
    }
    QCOMPARE(QFileInfo(cookieFile()).size(), 0);
}

// Values are replaced by eight asterisks whatever their length ("s3cret" has six characters). An
// in-memory session cookie is enough to appear in the dump.
void TestNetworkCookieJar::varDumpHidesValues()
{
    InspectableJar jar;
    LogCapture log;
    jar.varDump();
    QCOMPARE(log.getLines(), QStringList({"[ void NetworkCookieJar::varDump() const ] There is no cookie !"}));

    jar.insertCookie(cookie("sid", "s3cret", false));
    log.clear();
    jar.varDump();
    QCOMPARE(log.getLines(), QStringList({"[ void NetworkCookieJar::varDump() const ]  1  cookie(s).",
                                          "\"sid\"  =  \"********\""}));
}

TOLVI_TEST_MAIN(TestNetworkCookieJar)
#include "tst_NetworkCookieJar.moc"
