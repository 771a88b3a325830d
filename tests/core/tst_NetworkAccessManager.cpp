#include "Connectivity.h"
#include "FakeService.h"
#include "Globals.h"
#include "NetworkAccessManager.h"
#include "ReferrerPolicyReply.h"
#include "ServiceFixture.h"
#include "TolviTest.h"

#include <QNetworkReply>
#include <QNetworkRequest>

// The Referer rule of every request that goes out, and the referrer policy
// of every document loaded with the key: the member's key in a service
// address must never reach another site.
class TestNetworkAccessManager : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void allowedReferer_data();
    void allowedReferer();
    void everyRequestFollowsTheRule_data();
    void everyRequestFollowsTheRule();
    void policyInsertionPoint_data();
    void policyInsertionPoint();
    void keyedDocumentStatesThePolicy_data();
    void keyedDocumentStatesThePolicy();
};

namespace {

const QByteArray kDocumentAccept = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";

QByteArray utf16(const QByteArray &ascii)
{
    const QString text = QString::fromLatin1(ascii);
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

} // namespace

void TestNetworkAccessManager::cleanup()
{
    Connectivity::destroy();
}

void TestNetworkAccessManager::allowedReferer_data()
{
    QTest::addColumn<QString>("referer");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("same origin: whole")
        << "http://127.0.0.1:8081/app.php?auth_key=k#top" << "http://127.0.0.1:8081/next.php"
        << QByteArray("http://127.0.0.1:8081/app.php?auth_key=k#top");
    QTest::newRow("same origin, host case") << "http://LOCALHOST/a?b" << "http://localhost/c"
                                            << QByteArray("http://LOCALHOST/a?b");
    QTest::newRow("other port: origin only") << "http://127.0.0.1:8081/app.php?auth_key=k"
                                             << "http://127.0.0.1:8082/page.html"
                                             << QByteArray("http://127.0.0.1:8081/");
    QTest::newRow("other host: origin only") << "https://www.prizmora.test/app.php?auth_key=k#f"
                                             << "http://127.0.0.1/" << QByteArray("https://www.prizmora.test/");
    QTest::newRow("user info dropped") << "http://member:secret@127.0.0.1:8081/a"
                                       << "http://127.0.0.2/" << QByteArray("http://127.0.0.1:8081/");
    QTest::newRow("carriage return") << "http://127.0.0.1/a\r\nX-Injected: 1" << "http://127.0.0.1/"
                                     << QByteArray();
    QTest::newRow("line feed") << "http://127.0.0.1/a\nX-Injected: 1" << "http://127.0.0.1/" << QByteArray();
    QTest::newRow("script") << "javascript:alert(1)" << "http://127.0.0.1/" << QByteArray();
    QTest::newRow("local file") << "file:///etc/passwd" << "http://127.0.0.1/" << QByteArray();
    QTest::newRow("no host") << "http://" << "http://127.0.0.1/" << QByteArray();
    QTest::newRow("relative") << "app.php?auth_key=k" << "http://127.0.0.1/" << QByteArray();
    QTest::newRow("empty") << "" << "http://127.0.0.1/" << QByteArray();
}

void TestNetworkAccessManager::allowedReferer()
{
    QFETCH(QString, referer);
    QFETCH(QString, target);
    QFETCH(QByteArray, expected);

    const QByteArray allowed = NetworkAccessManager::allowedReferer(referer, QUrl(target));
    QCOMPARE(allowed, expected);
    QCOMPARE(allowed.isNull(), expected.isNull());
}

void TestNetworkAccessManager::everyRequestFollowsTheRule_data()
{
    QTest::addColumn<QString>("referer");  // %1: the service's port
    QTest::addColumn<bool>("toService");
    QTest::addColumn<QString>("expected"); // null: no Referer on the wire

    QTest::newRow("to the service") << "http://127.0.0.1:%1/app.php?auth_key=k" << true
                                    << "http://127.0.0.1:%1/app.php?auth_key=k";
    QTest::newRow("to another site") << "http://127.0.0.1:%1/app.php?auth_key=k" << false
                                     << "http://127.0.0.1:%1/";
    QTest::newRow("header injection") << "http://127.0.0.1:%1/a\r\nX-Injected: 1" << true << QString();
}

void TestNetworkAccessManager::everyRequestFollowsTheRule()
{
    QFETCH(QString, referer);
    QFETCH(bool, toService);
    QFETCH(QString, expected);

    Globals::instance();
    const auto service = startServiceForClient();
    QVERIFY(service);
    FakeService otherSite;
    QVERIFY(otherSite.start());
    FakeService &target = toService ? *service : otherSite;
    const QString port = QString::number(service->port());

    QNetworkRequest request(QUrl(target.baseUrl() + QStringLiteral("page.html")));
    request.setRawHeader("Referer", referer.arg(port).toLatin1());
    QNetworkReply *reply = Connectivity::instance()->getNetworkAccessManager()->get(request);
    QVERIFY(target.waitForRequests(1));
    QTRY_VERIFY(reply->isFinished());
    reply->deleteLater();

    const FakeService::Request sent = target.getRequests().first();
    QCOMPARE(sent.header("Referer"), expected.isNull() ? QByteArray() : expected.arg(port).toLatin1());
    QVERIFY(sent.header("X-Injected").isNull());
}

void TestNetworkAccessManager::policyInsertionPoint_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<int>("expected"); // -1: wait for more

    const QByteArray doctype = "<!DOCTYPE html>";
    QTest::newRow("after the doctype") << doctype + "<html>" << false << doctype.size();
    QTest::newRow("doctype in lower case") << QByteArray("<!doctype html><p>") << false << 15;
    QTest::newRow("blanks and comments first") << QByteArray(" \n<!-- a -->\t<!-- b -->" + doctype + "<html>")
                                               << false << 23 + doctype.size();
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF" + doctype) << false << 3 + doctype.size();
    QTest::newRow("no doctype: before the first tag") << QByteArray("\r\n<html><head>") << false << 2;
    QTest::newRow("plain text") << QByteArray("{\"TYPE\":\"auth\"}") << false << 0;
    QTest::newRow("doctype not closed yet") << QByteArray("<!DOCTYPE html PUBLIC") << false << -1;
    QTest::newRow("comment not closed yet") << QByteArray("<!-- long") << false << -1;
    QTest::newRow("may become a doctype") << QByteArray("  <!DOC") << false << -1;
    QTest::newRow("may become a comment") << QByteArray("<!-") << false << -1;
    QTest::newRow("only blanks so far") << QByteArray("   ") << false << -1;
    QTest::newRow("ended inside a comment") << QByteArray("<!-- never closed") << true << 0;
    QTest::newRow("ended inside the doctype") << QByteArray("<!DOCTYPE") << true << 9;
    QTest::newRow("ended after blanks") << QByteArray("  ") << true << 2;
    QTest::newRow("no markup after all") << QByteArray("<!x") << false << 0;
}

void TestNetworkAccessManager::policyInsertionPoint()
{
    QFETCH(QByteArray, head);
    QFETCH(bool, complete);
    QFETCH(int, expected);

    QCOMPARE(ReferrerPolicyReply::insertionPoint(head, complete), expected);
}

void TestNetworkAccessManager::keyedDocumentStatesThePolicy_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("accept");
    QTest::addColumn<bool>("fromEngine"); // the request names the frame it is for
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray page = "<!DOCTYPE html><html><body><iframe src='http://other/'></iframe></body></html>";
    const QByteArray stated = "<!DOCTYPE html>" + ReferrerPolicyReply::PolicyElement
                              + "<html><body><iframe src='http://other/'></iframe></body></html>";
    const QByteArray html = "text/html; charset=utf-8";
    QTest::newRow("keyed document") << "app.php?auth_key=k3y" << kDocumentAccept << true << html << 200 << page
                                    << stated;
    QTest::newRow("keyed error page") << "app.php?x=1&auth_key=k3y" << kDocumentAccept << true << html << 404
                                      << page << stated;
    QTest::newRow("UTF-16 document") << "app.php?auth_key=k3y" << kDocumentAccept << true << html << 200
                                     << "\xFF\xFE" + utf16("<!doctype html><p>")
                                     << "\xFF\xFE" + utf16("<!doctype html>" + ReferrerPolicyReply::PolicyElement
                                                           + "<p>");
    QTest::newRow("no key") << "app.php?key=k3y" << kDocumentAccept << true << html << 200 << page << page;
    QTest::newRow("the program's own request") << "app.php?auth_key=k3y" << QByteArray() << false << html << 200
                                               << page << page;
    QTest::newRow("a page's own request") << "app.php?auth_key=k3y" << QByteArray("*/*") << true << html << 200
                                          << page << page;
    QTest::newRow("not HTML") << "app.php?auth_key=k3y" << kDocumentAccept << true
                              << QByteArray("application/json") << 200 << QByteArray("{\"a\":1}")
                              << QByteArray("{\"a\":1}");
    QTest::newRow("redirect") << "app.php?auth_key=k3y" << kDocumentAccept << true << html << 302 << page << page;
}

void TestNetworkAccessManager::keyedDocumentStatesThePolicy()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, accept);
    QFETCH(bool, fromEngine);
    QFETCH(QByteArray, contentType);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, expected);

    Globals::instance();
    const auto service = startServiceForClient();
    QVERIFY(service);
    FakeService::Reply reply = FakeService::Reply::text(body, status, contentType);
    if (status == 302)
        reply.withHeader("Location", "/elsewhere.php");
    service->setReply(QStringLiteral("/app.php"), reply);

    QObject frame;
    QNetworkRequest request(QUrl(service->baseUrl() + path));
    // Uncompressed, so that the reply states its length.
    request.setRawHeader("Accept-Encoding", "identity");
    if (!accept.isEmpty())
        request.setRawHeader("Accept", accept);
    if (fromEngine)
        request.setOriginatingObject(&frame);
    QNetworkReply *answer = Connectivity::instance()->getNetworkAccessManager()->get(request);
    QSignalSpy metaData(answer, &QNetworkReply::metaDataChanged);
    QTRY_VERIFY(answer->isFinished());

    QCOMPARE(answer->readAll(), expected);
    QVERIFY(!metaData.isEmpty());
    QCOMPARE(answer->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
    // A length no longer true is not passed on.
    const QVariant length = answer->header(QNetworkRequest::ContentLengthHeader);
    if (expected == body)
        QCOMPARE(length.toLongLong(), qint64(body.size()));
    else
        QVERIFY2(!length.isValid(), qPrintable(length.toString()));
    QCOMPARE(answer->error() == QNetworkReply::NoError, status < 400);
    delete answer;
}

TOLVI_TEST_MAIN(TestNetworkAccessManager)
#include "tst_NetworkAccessManager.moc"
