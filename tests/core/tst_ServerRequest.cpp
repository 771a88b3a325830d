/*
 * Tests how ServerRequest builds and sends its HTTP call, by checking what a local FakeService
 * records for each request. init gives every test function a new service, points Connectivity at
 * its host, forces the online state and sets the account's key; cleanup destroys the Connectivity
 * singleton and then the service. The send helper fires one request, waits until the service has
 * counted it, and returns the last request recorded. The tests cover the choice of method, the
 * fixed items placed before the caller's variables, repeated and reserved names, percent-encoding
 * of query and form body, full addresses, masking in debug output and bypassing the disk cache.
 */
#include "Connectivity.h"
#include "DiskCache.h"
#include "FakeService.h"
#include "LogCapture.h"
#include "Globals.h"
#include "ServerRequest.h"
#include "TolviTest.h"

#include <QNetworkReply>
#include <QSignalSpy>

#include <memory>

using Items = FakeService::ItemList;

namespace {

// Only the third argument of setIdentity is varied by these tests; it is the value that
// non-anonymous requests carry as auth_key.
void setAuthKey(const QString &key)
{
    Globals::instance()->getAccount()->setIdentity(0, 0, key, 0);
}

// Builds the items every request is expected to begin with: three app items in a fixed order, then
// auth_key unless anonymous. For example, fixedItems(false) has four items ending with
// auth_key=K3y, which is why other tests skip the fixed part with mid(4).
Items fixedItems(bool anonymous, const QString &authKey = QStringLiteral("K3y"))
{
    Items items = {{"is_app", "1"}, {"app_api", "2"}, {"app_version", "0.9.20"}};
    if (!anonymous)
        items.append({"auth_key", authKey});
    return items;
}

} // namespace

class TestServerRequest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void methodAndFixedItems_data();
    void methodAndFixedItems();
    void repeatedNamesAreLists();
    void replaceKeepsLastValue();
    void reservedNamesRefused();
    void formBodyEncoding_data();
    void formBodyEncoding();
    void queryValuesArriveIntact();
    void fullAddressQueryReplaced();
    void invalidAddressSendsNothing();
    void debugLinesHideSecrets();
    void answersNeverComeFromTheCache();

private:
    FakeService::Request send(const ServerRequest &request, bool debug = false);

    // Created in init and released in cleanup, so no test sees requests recorded or replies set by
    // another.
    std::unique_ptr<FakeService> m_service;
};

void TestServerRequest::init()
{
    m_service = std::make_unique<FakeService>();
    QVERIFY(m_service->start());
    // Any path without its own reply is answered with an envelope whose error is 0.
    m_service->setDefaultReply(FakeService::Reply::json(FakeService::envelope(0)));
    // Should the platform announce a network change, its check stays on loopback.
    Connectivity *connectivity = Connectivity::instance();
    connectivity->setHostname(m_service->host());
    connectivity->setReferenceSite(QStringLiteral("127.0.0.1"), FakeService::closedPort());
    // Forces the online state instead of relying on the connectivity check.
    connectivity->setOnlineStateOverride(true);
    // The default key matches the default of fixedItems.
    setAuthKey(QStringLiteral("K3y"));
}

void TestServerRequest::cleanup()
{
    // Connectivity is destroyed before the service, so the next init sets hostname, reference site
    // and override again.
    Connectivity::destroy();
    m_service.reset();
}

// The count is taken before sending so that waitForRequests(before + 1) waits for this request and
// not for an earlier one. A null reply or a wait that fails returns a default Request, whose empty
// fields make the caller's comparisons fail. The reply is deleted when the helper returns, after
// the service has recorded it.
FakeService::Request TestServerRequest::send(const ServerRequest &request, bool debug)
{
    const int before = m_service->requestCount();
    std::unique_ptr<QNetworkReply> reply(request.generateRequest(debug));
    if (!reply || !m_service->waitForRequests(before + 1))
        return {};
    return m_service->getRequests().last();
}

void TestServerRequest::methodAndFixedItems_data()
{
    QTest::addColumn<bool>("anonymous");
    QTest::addColumn<QString>("authKey");
    QTest::addColumn<bool>("withPost");
    QTest::addColumn<QString>("method");

    QTest::newRow("GET variables only") << false << "K3y" << false << "GET";
    // A POST variable switches the method to POST while the GET variables stay in the address.
    QTest::newRow("POST keeps the query") << false << "K3y" << true << "POST";
    QTest::newRow("anonymous GET") << true << "K3y" << false << "GET";
    QTest::newRow("anonymous POST") << true << "K3y" << true << "POST";
    // Not anonymous with an empty key: auth_key is still sent, with an empty value.
    QTest::newRow("before login: empty key") << false << "" << false << "GET";
}

void TestServerRequest::methodAndFixedItems()
{
    QFETCH(bool, anonymous);
    QFETCH(QString, authKey);
    QFETCH(bool, withPost);
    QFETCH(QString, method);

    setAuthKey(authKey);
    // The second argument leaves auth_key out when true; MemberLogin maps to /member_login.php.
    ServerRequest request(Connectivity::MemberLogin, anonymous);
    request.addGETVariable(QStringLiteral("g"), QStringLiteral("1"));
    if (withPost)
        request.addPOSTVariable(QStringLiteral("mode"), QStringLiteral("log"));

    const FakeService::Request received = send(request);
    QCOMPARE(received.method, method);
    QCOMPARE(received.path, QStringLiteral("/member_login.php"));
    // Compared as a list, so order matters: the fixed items come first, then the caller's g=1.
    QCOMPARE(received.queryItems, fixedItems(anonymous, authKey) + Items({{"g", "1"}}));
    if (!anonymous)
        QVERIFY(received.rawQuery.contains("&auth_key=" + authKey.toLatin1() + "&g=1"));
    if (withPost) {
        // Only a request with POST variables carries a form-encoded body.
        QCOMPARE(received.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(received.body, QByteArray("mode=log"));
    } else {
        QVERIFY(received.body.isEmpty());
    }
}

void TestServerRequest::repeatedNamesAreLists()
{
    ServerRequest request(Connectivity::AppSendContestsStatus);
    for (const QString &value : {QStringLiteral("1"), QStringLiteral("2")}) {
        // With false the value is added rather than replacing the earlier one, and a name used
        // more than once is sent with "[]" appended, in the query and the body alike.
        request.addGETVariable(QStringLiteral("cid"), value, false);
        request.addPOSTVariable(QStringLiteral("cid"), value, false);
    }

    const FakeService::Request received = send(request);
    QCOMPARE(received.queryItems.mid(4), Items({{"cid[]", "1"}, {"cid[]", "2"}}));
    QCOMPARE(received.body, QByteArray("cid[]=1&cid[]=2"));
}

void TestServerRequest::replaceKeepsLastValue()
{
    ServerRequest request(Connectivity::AppContestData);
    LogCapture log;
    request.addGETVariable(QStringLiteral("cid"), QStringLiteral("1"), false);
    // With true the earlier value is replaced and a warning naming the variable is logged; the
    // line is compared exactly, doubled spaces included.
    request.addGETVariable(QStringLiteral("cid"), QStringLiteral("3"), true);
    QCOMPARE(log.getLines(), QStringList(
        "[ void ServerRequest::addGETVariable(const QString&, const QString&, bool) ] Variable  "
        "\"cid\"  is already in the request. Value will be erased !"));

    QCOMPARE(send(request).queryItems.mid(4), Items({{"cid", "3"}}));
}

void TestServerRequest::reservedNamesRefused()
{
    ServerRequest request(Connectivity::AppConfig);
    LogCapture log;
    // Three reserved names refused for both GET and POST gives 3 × 2 = 6 warnings.
    for (const char *name : {"auth_key", "is_app", "app_version"}) {
        request.addGETVariable(QLatin1String(name), QStringLiteral("x"));
        request.addPOSTVariable(QLatin1String(name), QStringLiteral("x"));
    }
    QCOMPARE(log.count(QtWarningMsg), 6);
    QVERIFY(log.getLines().first().endsWith(QLatin1String("] Variable  \"auth_key\"  is reserved !")));
    // Only exact names are reserved; "app_api" is not one of them.
    request.addGETVariable(QStringLiteral("AUTH_KEY"), QStringLiteral("y"));
    // app_api is not reserved, so the caller's value is sent beside the fixed one and both 2 and 9
    // arrive.
    request.addGETVariable(QStringLiteral("app_api"), QStringLiteral("9"));

    const FakeService::Request received = send(request);
    // The refused POST variables leave no body, so the method stays GET.
    QCOMPARE(received.method, QStringLiteral("GET"));
    QCOMPARE(received.queryValues(QStringLiteral("auth_key")), QStringList("K3y"));
    QCOMPARE(received.queryValues(QStringLiteral("app_api")), QStringList({"2", "9"}));
    // Reserved names are matched case-sensitively, so AUTH_KEY passes.
    QCOMPARE(received.queryValue(QStringLiteral("AUTH_KEY")), QStringLiteral("y"));
    // Four fixed items plus AUTH_KEY plus the second app_api gives 6.
    QCOMPARE(received.queryItems.size(), 6);
}

void TestServerRequest::formBodyEncoding_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("space") << "a" << "x y" << QByteArray("a=x%20y");
    // '+' becomes %2B so that it is not read as a space on the service's side.
    QTest::newRow("plus") << "a" << "1+1" << QByteArray("a=1%2B1");
    // Non-ASCII text is sent as UTF-8, each byte percent-encoded.
    QTest::newRow("non-ASCII") << "nom" << QString::fromUtf8("Hélène") << QByteArray("nom=H%C3%A9l%C3%A8ne");
    // '&', '=' and '%' are escaped in names and values alike, so they cannot split or shift the
    // body.
    QTest::newRow("separators") << "a&b" << "c=d%" << QByteArray("a%26b=c%3Dd%25");
    // The unreserved characters letters, digits, '-', '.', '_' and '~' are left as they are.
    QTest::newRow("unreserved kept") << "k" << "Az09-._~" << QByteArray("k=Az09-._~");
    QTest::newRow("empty value") << "e" << "" << QByteArray("e=");
}

void TestServerRequest::formBodyEncoding()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QByteArray, body);

    ServerRequest request(Connectivity::AppStatistics);
    request.addPOSTVariable(name, value);
    const FakeService::Request received = send(request);
    QCOMPARE(received.body, body);
    // The service decodes the body back to the original pair, so the encoding round-trips.
    QCOMPARE(received.formItems, Items({{name, value}}));
}

// Left to the query's own encoding a '+' reads as a space on the service's
// side and "%41" as "A": values must arrive as they were given.
void TestServerRequest::queryValuesArriveIntact()
{
    const QString value = QString::fromUtf8("a+b c%41é&=#?");
    ServerRequest request(Connectivity::AppContestData);
    request.addGETVariable(QStringLiteral("v"), value);
    // A null value is sent as an empty one: "empty=" either in the middle of the query or at its
    // end.
    request.addGETVariable(QStringLiteral("empty"), QString());

    const FakeService::Request received = send(request);
    QCOMPARE(received.queryValue(QStringLiteral("v")), value);
    QVERIFY(received.rawQuery.contains("empty=&") || received.rawQuery.endsWith("empty="));
    QCOMPARE(received.queryValue(QStringLiteral("empty")), QString(""));
    // Traced: '+' gives %2B, ' ' gives %20, '%' gives %25 so "%41" stays literal, 'é' gives its
    // UTF-8 bytes, and '&', '=', '#', '?' are all escaped.
    QVERIFY(received.rawQuery.contains("v=a%2Bb%20c%2541%C3%A9%26%3D%23%3F"));
}

void TestServerRequest::fullAddressQueryReplaced()
{
    // A full address that already has its own query, including a stale auth_key.
    ServerRequest request(m_service->baseUrl() + QStringLiteral("tolvi/v2/version.txt?old=1&auth_key=stale"));
    request.addGETVariable(QStringLiteral("g"), QStringLiteral("2"));

    const FakeService::Request received = send(request);
    QCOMPARE(received.path, QStringLiteral("/tolvi/v2/version.txt"));
    // The path is kept, but the address's own query is dropped entirely and replaced by the fixed
    // items and g=2.
    QCOMPARE(received.queryItems, fixedItems(false) + Items({{"g", "2"}}));
}

void TestServerRequest::invalidAddressSendsNothing()
{
    // The space in the host makes the address invalid.
    ServerRequest request(QStringLiteral("http://exa mple.test/"));
    LogCapture log;
    // Nothing is sent: generateRequest returns null and logs a warning, which shows the address as
    // an empty string.
    QCOMPARE(request.generateRequest(), nullptr);
    QCOMPARE(log.getLines(), QStringList(
        "[ QNetworkReply* ServerRequest::generateRequest(bool) const ] URL  \"\"  is invalid, request cancelled !"));
}

void TestServerRequest::debugLinesHideSecrets()
{
    setAuthKey(QStringLiteral("S3cretKey"));
    ServerRequest request(m_service->baseUrl() + QStringLiteral("member_login.php?password=inUrl"));
    request.addGETVariable(QStringLiteral("pwd"), QStringLiteral("inQuery"));
    request.addPOSTVariable(QStringLiteral("name"), QStringLiteral("bob"));
    request.addPOSTVariable(QStringLiteral("password"), QStringLiteral("in Body"));
    request.addPOSTVariable(QStringLiteral("pwd_check"), QStringLiteral("a"), false);
    request.addPOSTVariable(QStringLiteral("pwd_check"), QStringLiteral("b"), false);

    LogCapture log;
    // With debug true, generateRequest logs the base URL, the GET variables and the POST data.
    const FakeService::Request received = send(request, true);
    // Masking touches only the log; the service still receives the real password.
    QCOMPARE(received.formValue(QStringLiteral("password")), QStringLiteral("in Body"));

    const QString all = log.getLines(QtDebugMsg).join(QLatin1Char('\n'));
    QVERIFY(all.contains(QLatin1String("] Base URL : ")));
    QVERIFY(all.contains(QLatin1String("] GET variable : ")));
    QVERIFY(all.contains(QLatin1String("] POST data enabled :")));
    QVERIFY(all.contains(QLatin1String("name=bob")));
    // Checks each secret: in the address, in the query, in the body both encoded and plain, the
    // account key, and one value of a list variable.
    for (const char *secret : {"inUrl", "inQuery", "in%20Body", "in Body", "S3cretKey", "pwd_check[]=a"})
        QVERIFY2(!all.contains(QLatin1String(secret)), secret);
    // Masked values are written as eight asterisks and list names keep their "[]".
    QVERIFY(all.contains(QLatin1String("pwd_check[]=********")));
}

// A cacheable success followed by a server error: the error must reach the
// caller, and the member's data must not be stored in the disk cache.
void TestServerRequest::answersNeverComeFromTheCache()
{
    FakeService::Reply cacheable = FakeService::Reply::json(FakeService::envelope(0));
    cacheable.withHeader("Cache-Control", "public, max-age=3600")
        .withHeader("Last-Modified", "Mon, 01 Jan 2024 00:00:00 GMT");
    // The first call to this page gets an answer that may be cached, the second a 500 with an
    // empty body.
    m_service->setReplies(QStringLiteral("app_contest_data.php"),
                          QList<FakeService::Reply>{cacheable, FakeService::Reply::text(QByteArray(), 500)});

    for (int expectedStatus : {200, 500}) {
        // A new request each time, so nothing is shared between the two calls except the network
        // layer and its cache.
        std::unique_ptr<QNetworkReply> reply(
            ServerRequest(Connectivity::AppContestData).generateRequest());
        QVERIFY(reply);
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        QVERIFY(finished.wait(TestWaits::EventMs));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), expectedStatus);
        // If the first answer were served again from the cache, the second call would show 200
        // here instead of 500.
        QCOMPARE(reply->attribute(QNetworkRequest::SourceIsFromCacheAttribute).toBool(), false);
    }
    QCOMPARE(m_service->getRequests(QStringLiteral("app_contest_data.php")).size(), 2);
    // The disk cache stays empty even after an answer that allowed caching.
    QCOMPARE(Connectivity::instance()->getDiskCache()->cacheSize(), qint64(0));
}

TOLVI_TEST_MAIN(TestServerRequest)
#include "tst_ServerRequest.moc"
