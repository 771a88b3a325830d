/*
 * Tests the silent re-login that Tolvi::tryToReconnectUser sends to the fake service's express
 * login path. The service is started once for the whole case. init resets the account to known
 * credentials, the identity 11 12 old-key 1 and a disconnected state before each test. Each test
 * scripts the express reply, calls the reconnect, then checks what went out, the account's
 * identity string, the one delivered error report, or the captured log lines. The failures and
 * success tests run once per data row.
 */
#include "TolviGuiTest.h"

#include "DeliveredReports.h"
#include "Globals.h"
#include "LogCapture.h"
#include "ServerRequest.h"
#include "ServerResponse.h"
#include "ServiceFixture.h"
#include "Tolvi.h"

#include <algorithm>
#include <memory>

// Needed so that a Reply can be a QTest data column and pass through QFETCH in failures().
Q_DECLARE_METATYPE(FakeService::Reply)

namespace {

const QString Express = QStringLiteral("/member_login_express.php");
// Every delivered report message must start with this prefix followed by the row's expected text.
const QString Signature = QStringLiteral("[static bool Tolvi::tryToReconnectUser()] ");

// What the account holds of the last login.
QString identity()
{
    // The five fields are joined by single spaces, so an empty auth key shows as two spaces in a
    // row, as in the expected "21 0  0 connected".
    const Account *account = Globals::instance()->getAccount();
    return QStringLiteral("%1 %2 %3 %4 %5")
        .arg(account->getID())
        .arg(account->getProfileID())
        .arg(account->getAuthKey())
        .arg(account->getLevel())
        .arg(account->isConnected() ? "connected" : "not connected");
}

FakeService::Reply answer(int error, const QJsonObject &variables = {}, const QString &message = QString())
{
    // With the defaults the envelope carries an empty variables object and a null message; error 0
    // is the accepted case in these tests.
    return FakeService::Reply::json(FakeService::envelope(error, message, variables));
}

} // namespace

class TestTolviReconnect : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void request();
    void failures_data();
    void failures();
    void success_data();
    void success();
    void withoutPassword();

private:
    // This one service lives across every test; init clears its replies and recorded requests, so
    // no test sees another's traffic.
    std::unique_ptr<FakeService> m_service;
};

void TestTolviReconnect::initTestCase()
{
    m_service = startServiceForClient();
    QVERIFY(m_service);
}

void TestTolviReconnect::init()
{
    m_service->clearReplies();
    m_service->clearRequests();
    Account *account = Globals::instance()->getAccount();
    account->setCredentials(QStringLiteral("joueur42"), QStringLiteral("s3cret pw"));
    account->setIdentity(11, 12, QStringLiteral("old-key"), 1);
    account->setConnected(false);
    // failures() changes the time-out unit, so each test starts back at 1000 ms.
    ServerResponse::setTimeoutUnitMs(1000);
}

void TestTolviReconnect::cleanupTestCase()
{
    // Connectivity goes first, while the service it talks to still exists.
    Connectivity::destroy();
    m_service.reset();
}

// The account's own credentials go out, whatever the remember options keep.
void TestTolviReconnect::request()
{
    LocalSettings *settings = Globals::instance()->getLocalSettings();
    settings->setRememberUsername(false);
    // A different remembered name must not leak into the request; the account's "joueur42" must go
    // out instead.
    settings->setUsername(QStringLiteral("someone-else"));
    m_service->setReply(Express, answer(0, {{"authkey", "new-key"}}));
    QVERIFY(Tolvi::tryToReconnectUser());

    const QList<FakeService::Request> sent = m_service->getRequests(Express);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().method, QStringLiteral("POST"));
    QCOMPARE(sent.first().queryValue(QStringLiteral("auth_key")), QStringLiteral("old-key"));
    FakeService::ItemList form = sent.first().formItems;
    // Sorting makes the comparison ignore the order in which the form fields were sent.
    std::sort(form.begin(), form.end());
    QCOMPARE(form, (FakeService::ItemList{{"mode", "log"}, {"name", "joueur42"}, {"password", "s3cret pw"}}));
}

void TestTolviReconnect::failures_data()
{
    QTest::addColumn<FakeService::Reply>("reply");
    QTest::addColumn<bool>("sendable");
    QTest::addColumn<uint>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("secondMs");

    const QString unreadable = QStringLiteral("Unable to read the response : [ServerResponse::");
    // With sendable false, failures() points Connectivity at "no host", so no request can be built
    // and code 1015 is reported instead of the 1016 for an unreadable reply.
    QTest::newRow("no reply object") << answer(0) << false << 1015u << "Unable to generate the request !" << 1000;
    // The 30 s limit in hundredths of a second.
    QTest::newRow("time-out") << answer(0).heldUntilReleased() << true << 1016u << unreadable << 10;
    QTest::newRow("server error") << FakeService::Reply::text("", 500) << true << 1016u << unreadable << 1000;
    QTest::newRow("invalid JSON") << FakeService::Reply::text("<html>") << true << 1016u << unreadable << 1000;
    QTest::newRow("empty body") << FakeService::Reply::text("") << true << 1016u << unreadable << 1000;
    // Nothing knows the new key yet: the answer is not quoted.
    QTest::newRow("member's record dumped") << FakeService::Reply::text("Array\n(\n    [authkey] => new-key\n)\n")
                                            << true << 1016u << unreadable << 1000;
    // Any non-zero envelope error, whether 1 or 3, gives code 2011 with the server's message
    // quoted after the fixed text.
    QTest::newRow("refused") << answer(1, {{"authkey", "new-key"}}, QStringLiteral("Mot de passe changé")) << true
                             << 2011u << "Response has an error : Mot de passe changé" << 1000;
    QTest::newRow("refused, code 3") << answer(3, {{"authkey", "new-key"}}, QStringLiteral("x")) << true << 2011u
                                     << "Response has an error : x" << 1000;
}

void TestTolviReconnect::failures()
{
    QFETCH(FakeService::Reply, reply);
    QFETCH(bool, sendable);
    QFETCH(uint, code);
    QFETCH(QString, text);
    QFETCH(int, secondMs);

    DeliveredReports reports(*m_service);
    // Drains reports left by earlier rows, so take(1) sees only the one this row produces.
    reports.take();
    m_service->setReply(Express, reply);
    ServerResponse::setTimeoutUnitMs(secondMs);
    const QString before = identity();

    if (!sendable)
        Connectivity::instance()->setHostname(QStringLiteral("no host"));
    const bool reconnected = Tolvi::tryToReconnectUser();
    // The host and the time-out unit are restored before any check runs, so a failed QVERIFY
    // cannot leave later rows with a bad host or a 10 ms unit.
    Connectivity::instance()->setHostname(m_service->host());

    ServerResponse::setTimeoutUnitMs(1000);
    QVERIFY(!reconnected);
    // A failed reconnect must leave the old identity untouched.
    QCOMPARE(identity(), before);
    const QList<DeliveredReports::Report> delivered = reports.take(1);
    QCOMPARE(delivered.size(), 1);
    QCOMPARE(delivered.first().code, code);
    QCOMPARE(delivered.first().type, 1);
    QCOMPARE(delivered.first().file, QStringLiteral("Tolvi"));
    QVERIFY2(delivered.first().message.startsWith(Signature + text), qPrintable(delivered.first().message));
    // The key from a refused or unreadable answer must not appear in the report.
    QVERIFY2(!delivered.first().message.contains(QLatin1String("new-key")), qPrintable(delivered.first().message));
}

void TestTolviReconnect::success_data()
{
    QTest::addColumn<QJsonObject>("variables");
    QTest::addColumn<QString>("identity");

    QTest::newRow("new identity") << QJsonObject{{"user_id", 21}, {"profile_id", 22}, {"authkey", "new-key"},
                                                 {"level", 255}}
                                  << "21 22 new-key 255 connected";
    QTest::newRow("numbers sent as text read as 0")
        << QJsonObject{{"user_id", "21"}, {"profile_id", "22"}, {"authkey", "new-key"}, {"level", "255"}}
        << "0 0 new-key 0 connected";
    // The missing profile_id and level read as 0, and a numeric authkey leaves the key empty.
    QTest::newRow("key not a text") << QJsonObject{{"user_id", 21}, {"authkey", 5}} << "21 0  0 connected";
}

// Every later request carries the new key; neither it nor the password
// shows in the account's dump.
void TestTolviReconnect::success()
{
    QFETCH(QJsonObject, variables);
    QFETCH(QString, identity);

    m_service->setReply(Express, answer(0, variables));
    LogCapture log;
    QVERIFY(Tolvi::tryToReconnectUser());
    // The global function is named with :: because the fetched QString identity hides it here.
    QCOMPARE(::identity(), identity);
    for (const QString &line : log.getLines()) {
        QVERIFY(!line.contains(QLatin1String("new-key")));
        QVERIFY(!line.contains(QLatin1String("s3cret")));
    }

    m_service->clearRequests();
    // This is an ordinary request built after the reconnect; its auth_key query must equal
    // whatever key the account now holds.
    QNetworkReply *next = ServerRequest(Connectivity::AppConfig).generateRequest();
    QVERIFY(next);
    QVERIFY(m_service->waitForRequests(1));
    QCOMPARE(m_service->getRequests().first().queryValue(QStringLiteral("auth_key")),
             Globals::instance()->getAccount()->getAuthKey());
    // Waits on the pending reply so that it is consumed before the test ends.
    ServerResponse().waitForReply(next, 5);
}

// After a social network's login the account holds no password: nothing
// goes out, and the caller's failure asks the member.
void TestTolviReconnect::withoutPassword()
{
    Globals::instance()->getAccount()->setCredentials(QStringLiteral("joueur42"), QString());
    m_service->setReply(Express, answer(0, {{"authkey", "new-key"}}));
    const QString before = identity();
    LogCapture log;
    QVERIFY(!Tolvi::tryToReconnectUser());
    // Without a password no express login may reach the service at all.
    QCOMPARE(m_service->getRequests(Express).size(), 0);
    QCOMPARE(identity(), before);
    // Exactly one warning with this text must be logged.
    QCOMPARE(log.getLines(QtWarningMsg).filter(QStringLiteral("] No password held for the account, no silent login."))
                 .size(),
             1);
}

TOLVI_TEST_GUI_MAIN(TestTolviReconnect)
#include "tst_TolviReconnect.moc"
