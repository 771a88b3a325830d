#include "Account.h"
#include "CachedPages.h"
#include "Connectivity.h"
#include "DataKeyring.h"
#include "DiskCache.h"
#include "FakeService.h"
#include "Globals.h"
#include "LocalSettings.h"
#include "NetworkAccessManager.h"
#include "ServiceFixture.h"
#include "TestSandbox.h"
#include "TolviTest.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTextCodec>

#include <algorithm>
#include <memory>

// The Referer rule of every request that goes out, and the disk cache rule
// of every page loaded with the key: the member's key in a service address
// must never reach another site, nor stay on disk.
class TestNetworkAccessManager : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void allowedReferer_data();
    void allowedReferer();
    void everyRequestFollowsTheRule_data();
    void everyRequestFollowsTheRule();
    void keyedPagesStayOffDisk_data();
    void keyedPagesStayOffDisk();
    void textIsReadAsTheEngineReadsIt_data();
    void textIsReadAsTheEngineReadsIt();
    void largeBodies_data();
    void largeBodies();
    void loggedOutMembersKeyStaysOffDisk();
    void oneAddressLoadedTwice();
    void heldBodyEndsWithItsLoad_data();
    void heldBodyEndsWithItsLoad();
    void loginDuringALargeLoad_data();
    void loginDuringALargeLoad();
    void pagesLeftOnDiskGoOncePerRule_data();
    void pagesLeftOnDiskGoOncePerRule();
    void sweepReadsOnlyFiledEntries();
    void sweepLetsTheEventLoopRun();
    void shutdownCutsTheSweep();
};

namespace {

const QByteArray kDocumentAccept = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
const QString kMemberKey = QStringLiteral("9e107d9d372bb6826bd81d3542a419d6");

// The member logged in, with an organiser's password in the keyring, and
// another's too short to be told from a year.
void logInWithKeyring()
{
    Account *account = Globals::instance()->getAccount();
    account->setCredentials(QStringLiteral("member"), QStringLiteral("pa55w0rd"));
    account->setIdentity(1, 2, kMemberKey, 1);
    account->getProfile()->getKeyrings().insert(
        3, DataKeyring(QJsonObject{{"id", "1"}, {"manager_id", "3"}, {"profile_id", "2"}, {"login", "m"},
                                   {"password", QString::fromUtf8("oré-pw")}}));
    account->getProfile()->getKeyrings().insert(
        4, DataKeyring(QJsonObject{{"id", "2"}, {"manager_id", "4"}, {"profile_id", "2"}, {"login", "m"},
                                   {"password", "2024"}}));
    for (const auto &other : {qMakePair(5, QString::fromUtf8("cœur-5€")), qMakePair(6, QString::fromUtf8("пароль-7"))})
        account->getProfile()->getKeyrings().insert(
            uint(other.first), DataKeyring(QJsonObject{{"id", other.first}, {"manager_id", other.first},
                                                        {"profile_id", "2"}, {"login", "m"}, {"password", other.second}}));
}

// What the engine receives for a document it asks for, read whole once
// the reply ends; null if it does not end.
QByteArray fetchDocument(const QUrl &address)
{
    QObject frame;
    QNetworkRequest request(address);
    request.setRawHeader("Accept", kDocumentAccept);
    request.setOriginatingObject(&frame);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    const std::unique_ptr<QNetworkReply> reply(Connectivity::instance()->getNetworkAccessManager()->get(request));
    if (!QTest::qWaitFor([&reply] { return reply->isFinished(); }, TestWaits::EventMs))
        return QByteArray();
    const QByteArray body = reply->readAll();
    return body.isNull() ? QByteArray("") : body;
}

// The files of the disk cache's folder, finished entries or not, that
// hold one of the texts.
QStringList cacheFilesHolding(const QList<QByteArray> &texts)
{
    QStringList holding;
    QDirIterator files(Connectivity::instance()->getDiskCache()->cacheDirectory(), QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray written = file.readAll();
        const auto isWritten = [&written](const QByteArray &text) { return written.contains(text); };
        if (std::any_of(texts.cbegin(), texts.cend(), isWritten))
            holding.append(file.fileName());
    }
    return holding;
}

// The files of the disk cache's folder that the process holds open: the
// toolkit writes an entry it prepares into a file that has no name there
// yet, where the system allows it.
QStringList cacheFilesOpen()
{
    const QString folder = Connectivity::instance()->getDiskCache()->cacheDirectory();
    QStringList open;
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QString &descriptor : descriptors.entryList(QDir::Files | QDir::System)) {
        const QString target = QFile::symLinkTarget(descriptors.filePath(descriptor));
        if (target.startsWith(folder))
            open.append(target);
    }
    return open;
}

// A line of an organiser's page, repeated to make a large body.
const QByteArray kPageLine = "<p>Gagnez un week-end \xc3\xa0 Lyon, tentez votre chance.</p>\n";

// A request for a body that the service holds back partway: it asks for
// the body as it is, else the server's library compresses it and holds
// back the part before the pause too.
QNetworkRequest requestAsItIs(const QUrl &address)
{
    QNetworkRequest request(address);
    request.setRawHeader("Accept-Encoding", "identity");
    return request;
}

// Without the byte-order mark the toolkit writes first.
QByteArray encoded(const char *codec, const QString &text)
{
    const std::unique_ptr<QTextEncoder> encoder(QTextCodec::codecForName(codec)->makeEncoder(QTextCodec::IgnoreHeader));
    return encoder->fromUnicode(text);
}

QByteArray utf16(const QString &text, bool bigEndian)
{
    return encoded(bigEndian ? "UTF-16BE" : "UTF-16LE", text);
}

// Pages without a secret that a sweep reads through, left by an earlier
// version; none when one could not be stored.
std::unique_ptr<QNetworkDiskCache> fillEarlierCache()
{
    auto earlier = CachedPages::earlierVersionCache();
    for (int page = 0; page < 20; ++page) {
        if (!CachedPages::store(*earlier, QUrl(QStringLiteral("http://127.0.0.1:8081/p%1.html").arg(page)),
                                QByteArray(64 * 1024, 'a')))
            return nullptr;
    }
    return earlier;
}

} // namespace

// Each case is a run of its own: the secrets of its members are not the
// next case's.
void TestNetworkAccessManager::cleanup()
{
    Connectivity::destroy();
    Globals::destroy();
}

void TestNetworkAccessManager::allowedReferer_data()
{
    QTest::addColumn<QString>("referer");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("same origin: whole")
        << "http://127.0.0.1:8081/app.php?auth_key=k" << "http://127.0.0.1:8081/next.php"
        << QByteArray("http://127.0.0.1:8081/app.php?auth_key=k");
    QTest::newRow("same origin, host case") << "http://LOCALHOST/a?b" << "http://localhost/c"
                                            << QByteArray("http://LOCALHOST/a?b");
    QTest::newRow("other port: origin only") << "http://127.0.0.1:8081/app.php?auth_key=k"
                                             << "http://127.0.0.1:8082/page.html"
                                             << QByteArray("http://127.0.0.1:8081/");
    QTest::newRow("other host: origin only") << "https://www.prizmora.test/app.php?auth_key=k#f"
                                             << "http://127.0.0.1/" << QByteArray("https://www.prizmora.test/");
    QTest::newRow("user info dropped") << "http://member:secret@127.0.0.1:8081/a"
                                       << "http://127.0.0.2/" << QByteArray("http://127.0.0.1:8081/");
    QTest::newRow("same origin: user info and fragment dropped")
        << "http://member:secret@127.0.0.1:8081/app.php?auth_key=k#access_token=t" << "http://127.0.0.1:8081/next.php"
        << QByteArray("http://127.0.0.1:8081/app.php?auth_key=k");
    QTest::newRow("same origin: an empty fragment dropped") << "http://127.0.0.1:8081/a#" << "http://127.0.0.1:8081/b"
                                                            << QByteArray("http://127.0.0.1:8081/a");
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
    QTest::addColumn<QString>("how");      // engine: as the engine asks; chosen: by the program; forged: a page's mark
    QTest::addColumn<QString>("expected"); // null: no Referer on the wire

    const QString keyed = QStringLiteral("http://127.0.0.1:%1/app.php?auth_key=k");
    const QString elsewhere = QStringLiteral("http://fake.example/page.html?x=1");
    QTest::newRow("to the service") << keyed << true << "engine" << keyed;
    QTest::newRow("to another site") << keyed << false << "engine" << "http://127.0.0.1:%1/";
    QTest::newRow("header injection") << "http://127.0.0.1:%1/a\r\nX-Injected: 1" << true << "engine" << QString();
    QTest::newRow("another site's address") << elsewhere << false << "engine" << "http://fake.example/";
    // As the engine asks from a secure page: a plain address gets nothing,
    // as the engine's own default has it.
    QTest::newRow("from a secure page to a plain one") << "https://fake.example/page.html?x=1" << false << "engine"
                                                       << QString();
    QTest::newRow("from the secure service to a plain one") << "https://127.0.0.1:%1/app.php?auth_key=k" << false
                                                            << "engine" << QString();
    QTest::newRow("same origin, with a user and a fragment")
        << "http://member:pa55@127.0.0.1:%1/app.php?auth_key=k#access_token=t" << true << "engine" << keyed;

    QTest::newRow("chosen: another site's address, whole") << elsewhere << false << "chosen" << elsewhere;
    QTest::newRow("chosen: the service's origin") << "http://127.0.0.1:%1/" << false << "chosen"
                                                  << "http://127.0.0.1:%1/";
    QTest::newRow("chosen: a service page") << "http://127.0.0.1:%1/app.php" << false << "chosen"
                                            << "http://127.0.0.1:%1/";
    QTest::newRow("chosen: a service query") << "http://127.0.0.1:%1/?x=1" << false << "chosen"
                                             << "http://127.0.0.1:%1/";
    QTest::newRow("chosen: keyed, to the service") << keyed << true << "chosen" << keyed;
    QTest::newRow("chosen: the member's key elsewhere") << "http://fake.example/a?auth_key=m3mb3r-k3y" << false
                                                        << "chosen" << "http://fake.example/";
    QTest::newRow("chosen: the member's key in an address within")
        << "http://fake.example/go?to=http%3A%2F%2F127.0.0.1%3A%1%2Fa%3Fauth_key%3Dm3mb3r-k3y" << false << "chosen"
        << "http://fake.example/";
    QTest::newRow("chosen: the member's key in a path") << "http://fake.example/m3mb3r-k3y/x" << false << "chosen"
                                                        << "http://fake.example/";
    QTest::newRow("chosen: the member's password in the user part") << "http://member:pa55w0rd@fake.example/x"
                                                                    << false << "chosen" << "http://fake.example/";
    // What the chooser wrote under names of their own is theirs to send.
    QTest::newRow("chosen: another site's own key, whole") << "http://fake.example/a?key=abc&pwd=x" << false
                                                           << "chosen" << "http://fake.example/a?key=abc&pwd=x";
    QTest::newRow("chosen: a user and a fragment dropped")
        << "http://someone:s3cret@fake.example/from.html?x=1#access_token=t0k3n" << false << "chosen"
        << "http://fake.example/from.html?x=1";
    QTest::newRow("chosen: keyed, to the service, fragment dropped") << keyed + "#access_token=t0k3n" << true
                                                                     << "chosen" << keyed;
    QTest::newRow("chosen: from a secure address to a plain one") << "https://fake.example/from.html" << false
                                                                  << "chosen" << QString();
    QTest::newRow("chosen: from a secure address, scheme in capitals") << "HTTPS://fake.example/from.html" << false
                                                                       << "chosen" << QString();
    QTest::newRow("chosen: header injection") << "http://fake.example/a\r\nX-Injected: 1" << false << "chosen"
                                              << QString();
    QTest::newRow("forged mark") << elsewhere << false << "forged" << "http://fake.example/";
}

// What leaves is what the rule says, whatever asked for it; the mark of a
// chosen referer never leaves.
void TestNetworkAccessManager::everyRequestFollowsTheRule()
{
    QFETCH(QString, referer);
    QFETCH(bool, toService);
    QFETCH(QString, how);
    QFETCH(QString, expected);

    Account *account = Globals::instance()->getAccount();
    account->setIdentity(1, 2, QStringLiteral("m3mb3r-k3y"), 1);
    account->setCredentials(QStringLiteral("member"), QStringLiteral("pa55w0rd"));
    const auto service = startServiceForClient();
    QVERIFY(service);
    FakeService otherSite;
    QVERIFY(otherSite.start());
    FakeService &target = toService ? *service : otherSite;
    const QString port = QString::number(service->port());
    referer.replace(QLatin1String("%1"), port);
    const QByteArray wanted =
        expected.isNull() ? QByteArray() : QString(expected).replace(QLatin1String("%1"), port).toLatin1();

    auto *manager = qobject_cast<NetworkAccessManager *>(Connectivity::instance()->getNetworkAccessManager());
    QVERIFY(manager);
    QNetworkRequest request(QUrl(target.baseUrl() + QStringLiteral("page.html")));
    if (how == QLatin1String("chosen")) {
        QCOMPARE(manager->chooseReferer(request, referer), wanted);
    } else {
        request.setRawHeader("Referer", referer.toLatin1());
        if (how == QLatin1String("forged"))
            request.setRawHeader("X-Tolvi-Chosen-Referer", "1");
    }
    QNetworkReply *reply = manager->get(request);
    QVERIFY(target.waitForRequests(1));
    QTRY_VERIFY(reply->isFinished());
    reply->deleteLater();

    const FakeService::Request sent = target.getRequests().first();
    QCOMPARE(sent.header("Referer"), wanted);
    QVERIFY(sent.header("X-Injected").isNull());
    QVERIFY(sent.header("X-Tolvi-Chosen-Referer").isNull());
}

void TestNetworkAccessManager::keyedPagesStayOffDisk_data()
{
    QTest::addColumn<QString>("path");       // %1: the member's key, %2: the key in capitals
    QTest::addColumn<QString>("redirect");   // where the page sends the engine, if anywhere
    QTest::addColumn<QByteArray>("body");    // %1: the member's key; a plain page if empty
    QTest::addColumn<QByteArray>("header");  // "Name: value", %1: the member's key
    QTest::addColumn<QByteArray>("cacheControl");
    QTest::addColumn<bool>("cached");

    const QByteArray kept = "max-age=3600";
    QTest::newRow("keyed page") << "app.php?auth_key=k3y" << "" << QByteArray() << QByteArray() << kept << false;
    QTest::newRow("key among other items") << "app.php?x=1&auth_key=k3y&y=2" << "" << QByteArray() << QByteArray()
                                           << kept << false;
    QTest::newRow("no key") << "app.php?x=1" << "" << QByteArray() << QByteArray() << kept << true;
    QTest::newRow("another name") << "app.php?key=k3y" << "" << QByteArray() << QByteArray() << kept << true;
    QTest::newRow("the member's key under another name") << "app.php?token=%1" << "" << QByteArray() << QByteArray()
                                                         << kept << false;
    QTest::newRow("the member's key in capitals") << "app.php?t=%2" << "" << QByteArray() << QByteArray() << kept
                                                  << false;
    QTest::newRow("in a keyed address quoted")
        << "app.php?url=http%3A%2F%2Fh%2Fa.php%3Fauth_key%3D%1%26x%3D1" << "" << QByteArray() << QByteArray() << kept
        << false;
    QTest::newRow("an organiser's password of the keyring") << "app.php?p=or%C3%A9-pw" << "" << QByteArray()
                                                            << QByteArray() << kept << false;
    QTest::newRow("redirect to a keyed page") << "app.php?go=1" << "/app.php?sid=%1" << QByteArray() << QByteArray()
                                              << kept << false;
    QTest::newRow("redirect elsewhere") << "app.php?go=1" << "/app.php?x=1" << QByteArray() << QByteArray() << kept
                                        << true;

    // What the entry holds besides its address, whatever the server allows.
    const QByteArray echoed = "{\"session\":\"%1\"}";
    QTest::newRow("reply echoing the key") << "app.php?x=1" << "" << echoed << QByteArray() << kept << false;
    QTest::newRow("reply echoing the key, public") << "app.php?x=1" << "" << echoed << QByteArray()
                                                   << QByteArray("public") << false;
    QTest::newRow("reply echoing the key, private") << "app.php?x=1" << "" << echoed << QByteArray()
                                                    << QByteArray("private") << false;
    QTest::newRow("reply echoing the key, no rule") << "app.php?x=1" << "" << echoed << QByteArray() << QByteArray()
                                                    << false;
    QTest::newRow("links carrying the key") << "app.php?x=1" << ""
                                            << QByteArray("<a href=\"app.php?auth_key=%1&amp;p=2\">suite</a>")
                                            << QByteArray() << kept << false;
    QTest::newRow("a password of the keyring as a box's value")
        << "app.php?x=1" << "" << QByteArray("<input type=\"password\" value=\"or\xc3\xa9-pw\">") << QByteArray()
        << kept << false;
    QTest::newRow("the same in a Western page")
        << "app.php?x=1" << "" << QByteArray("<input type=\"password\" value=\"or\xe9-pw\">") << QByteArray() << kept
        << false;
    QTest::newRow("the key in a refresh") << "app.php?x=1" << "" << QByteArray() << QByteArray("Refresh: 0; url=/a?s=%1")
                                          << kept << false;
    QTest::newRow("the key in a content location")
        << "app.php?x=1" << "" << QByteArray() << QByteArray("Content-Location: /a?auth_key=k3y") << kept << false;
    QTest::newRow("the key in a link") << "app.php?x=1" << "" << QByteArray()
                                       << QByteArray("Link: </a?s=%1>; rel=prefetch") << kept << false;
    // Too short to be told from a year: masked by name only.
    QTest::newRow("a short password of the keyring") << "app.php?year=2024" << ""
                                                     << QByteArray("uploads/2024/a.jpg") << QByteArray() << kept
                                                     << true;
}

// A page the engine may keep (its server says so, or says nothing against
// it) goes to the disk cache, unless its address, one of its headers (the
// address it sends the engine to among them) or its body holds the key by
// its name or one of the member's secrets in any form; what it receives is
// as the server sent it either way.
void TestNetworkAccessManager::keyedPagesStayOffDisk()
{
    QFETCH(QString, path);
    QFETCH(QString, redirect);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, cacheControl);
    QFETCH(bool, cached);

    logInWithKeyring();
    const QByteArray key = kMemberKey.toLatin1();
    path = path.arg(kMemberKey, kMemberKey.toUpper());
    const auto service = startServiceForClient();
    QVERIFY(service);
    const QByteArray page =
        body.isEmpty() ? QByteArray("<!DOCTYPE html><html><body>page</body></html>") : QByteArray(body).replace("%1", key);
    const QByteArray contentType = body.startsWith('{') ? QByteArray("application/json")
                                   : body.contains('\xe9') ? QByteArray("text/html; charset=windows-1252")
                                                           : QByteArray("text/html; charset=utf-8");
    FakeService::Reply reply = FakeService::Reply::text(page, redirect.isEmpty() ? 200 : 301, contentType);
    if (!redirect.isEmpty())
        reply.withHeader("Location", redirect.arg(kMemberKey).toLatin1());
    if (!header.isEmpty())
        reply.withHeader(header.left(header.indexOf(':')), header.mid(header.indexOf(':') + 2).replace("%1", key));
    if (!cacheControl.isEmpty())
        reply.withHeader("Cache-Control", cacheControl);
    service->setReply(QStringLiteral("/app.php"), reply);

    const QUrl address(service->baseUrl() + path);
    QCOMPARE(fetchDocument(address), page);

    DiskCache *cache = Connectivity::instance()->getDiskCache();
    QCOMPARE(cache->metaData(address).isValid(), cached);
    const QStringList holding = cacheFilesHolding({"auth_key", key, "or%C3%A9-pw"});
    QVERIFY2(holding.isEmpty(), qPrintable(holding.join(QLatin1Char(' '))));
    Globals::instance()->getAccount()->clear();
}

void TestNetworkAccessManager::textIsReadAsTheEngineReadsIt_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("secret"); // as the body writes it
    QTest::addColumn<bool>("cached");

    const QString box = QStringLiteral("<form><input type=\"password\" name=\"p\" value=\"pa55w0rd\"></form>");
    const QString json = QStringLiteral("{\"login\": \"member\", \"pass\": \"pa55w0rd\"}");
    const QString links = QStringLiteral("<a href=\"app.php?x=1&amp;s=%1\">suite</a>").arg(kMemberKey);
    const QString plain = QStringLiteral("<p>Gagnez un week-end à Lyon</p>");
    QTest::newRow("UTF-8 page, the password as a box's value")
        << QByteArray("text/html; charset=utf-8") << box.toUtf8() << QByteArray("pa55w0rd") << false;
    QTest::newRow("page said utf-16, the password as a box's value")
        << QByteArray("text/html; charset=utf-16") << QByteArray("\xff\xfe") + utf16(box, false)
        << utf16(QStringLiteral("pa55w0rd"), false) << false;
    QTest::newRow("JSON said utf-16be, the password")
        << QByteArray("application/json; charset=utf-16be") << utf16(json, true)
        << utf16(QStringLiteral("pa55w0rd"), true) << false;
    QTest::newRow("page said utf-16le without a mark, keyed links")
        << QByteArray("text/html; charset=utf-16le") << utf16(links, false) << utf16(kMemberKey, false) << false;
    QTest::newRow("UTF-16 page without a secret")
        << QByteArray("text/html; charset=utf-16") << QByteArray("\xff\xfe") + utf16(plain, false) << QByteArray()
        << true;

    // Whatever declaration the engine obeys, each beside the same page
    // without its secret, kept whole.
    const QString latin9 = QString::fromUtf8("cœur-5€");
    const QString cyrillic = QString::fromUtf8("пароль-7");
    const QString pageWith = QStringLiteral("%1</head><body><form><input type=\"password\" value=\"%2\"></form>"
                                            "</body></html>");
    struct Declaration {
        const char *name;
        QByteArray contentType;
        const char *codec;
        QString head;
        QString password;
    };
    const QString longStyle =
        QStringLiteral("<style>") + QStringLiteral(".lot { margin: 0 auto; }\n").repeated(60) + QStringLiteral("</style>");
    const QList<Declaration> declarations{
        {"a meta charset past the first 1,024 bytes", "text/html", "ISO-8859-15",
         QStringLiteral("<html><head>") + longStyle + QStringLiteral("<meta charset=\"iso-8859-15\">"), latin9},
        {"a charset in a script's attribute before the meta", "text/html", "KOI8-R",
         QStringLiteral("<html><head><script charset=\"utf-8\" src=\"a.js\"></script><meta charset=\"koi8-r\">"),
         cyrillic},
        {"a charset in a comment before the meta", "text/html", "KOI8-R",
         QStringLiteral("<html><head><!-- charset=utf-8 --><meta charset=\"koi8-r\">"), cyrillic},
        {"a charset the engine refuses in the headers", "text/html; charset=utf-7", "KOI8-R",
         QStringLiteral("<html><head><meta charset=\"koi8-r\">"), cyrillic},
    };
    for (const Declaration &declaration : declarations) {
        QTest::addRow("%s", declaration.name)
            << declaration.contentType << encoded(declaration.codec, pageWith.arg(declaration.head, declaration.password))
            << encoded(declaration.codec, declaration.password) << false;
        QTest::addRow("%s, without a secret", declaration.name)
            << declaration.contentType << encoded(declaration.codec, pageWith.arg(declaration.head, QString()))
            << QByteArray() << true;
    }
    const QByteArray utf32Mark("\xff\xfe\0\0", 4);
    QTest::newRow("UTF-32 by its byte-order mark")
        << QByteArray("text/html") << utf32Mark + encoded("UTF-32LE", box) << encoded("UTF-32LE", QStringLiteral("pa55w0rd"))
        << false;
    QTest::newRow("UTF-32 by its byte-order mark, without a secret")
        << QByteArray("text/html") << utf32Mark + encoded("UTF-32LE", plain) << QByteArray() << true;
    const QString script = QStringLiteral("var motDePasse = \"%1\";\n");
    QTest::newRow("a script in its page's Latin-9")
        << QByteArray("application/javascript") << encoded("ISO-8859-15", script.arg(latin9))
        << encoded("ISO-8859-15", latin9) << false;
    QTest::newRow("a script in its page's Latin-9, without a secret")
        << QByteArray("application/javascript") << encoded("ISO-8859-15", script.arg(QString())) << QByteArray()
        << true;
}

// A body is judged in every encoding the engine may decode it from,
// whatever it declares; one the cache keeps, it keeps whole.
void TestNetworkAccessManager::textIsReadAsTheEngineReadsIt()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, secret);
    QFETCH(bool, cached);

    logInWithKeyring();
    const auto service = startServiceForClient();
    QVERIFY(service);
    service->setReply(QStringLiteral("/page.php"),
                      FakeService::Reply::text(body, 200, contentType).withHeader("Cache-Control", "max-age=3600"));

    const QUrl address(service->baseUrl() + QStringLiteral("page.php?x=1"));
    QCOMPARE(fetchDocument(address), body);
    DiskCache *cache = Connectivity::instance()->getDiskCache();
    QCOMPARE(cache->metaData(address).isValid(), cached);
    if (cached) {
        const std::unique_ptr<QIODevice> kept(cache->data(address));
        QVERIFY(kept && kept->readAll() == body);
    }
    if (!secret.isEmpty())
        QVERIFY(cacheFilesHolding({secret}).isEmpty());
    Globals::instance()->getAccount()->clear();
}

void TestNetworkAccessManager::largeBodies_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("chunked");   // else its length is stated
    QTest::addColumn<qint64>("secretAt"); // where the body carries the key; -1: nowhere
    QTest::addColumn<bool>("cached");

    // The cache takes three quarters of its 50 MiB at most.
    const qint64 tooLarge = 45 * 1000 * 1000;
    QTest::newRow("larger than the cache takes, its length stated") << tooLarge << false << qint64(-1) << false;
    QTest::newRow("larger than the cache takes, in chunks") << tooLarge << true << qint64(-1) << false;
    QTest::newRow("held in a file, in chunks") << qint64(3 * 1000 * 1000) << true << qint64(-1) << true;
    QTest::newRow("the key late in a body held in a file") << qint64(3 * 1000 * 1000) << false
                                                           << qint64(2 * 1024 * 1024 - 13) << false;
}

// A large text body is refused up front when it states a length the cache
// cannot take, given up as it comes when it turns out so, and otherwise
// read as it comes and kept whole; the reply is whole either way, and
// nothing is left of a body the cache did not keep.
void TestNetworkAccessManager::largeBodies()
{
    QFETCH(qint64, size);
    QFETCH(bool, chunked);
    QFETCH(qint64, secretAt);
    QFETCH(bool, cached);

    logInWithKeyring();
    const auto service = startServiceForClient();
    QVERIFY(service);
    const QByteArray piece = "<p>Gagnez un week-end \xc3\xa0 Lyon, tentez votre chance avant le tirage au sort.</p>\n";
    QByteArray body;
    FakeService::Reply reply = FakeService::Reply::repeated(piece, size, chunked);
    if (secretAt >= 0) {
        for (body.reserve(int(size)); body.size() < size;)
            body += piece;
        body.truncate(int(size));
        body.replace(int(secretAt), kMemberKey.size(), kMemberKey.toLatin1());
        reply = FakeService::Reply::text(body);
    }
    service->setReply(QStringLiteral("/large.php"), reply.withHeader("Cache-Control", "max-age=3600"));

    const QUrl address(service->baseUrl() + QStringLiteral("large.php"));
    const QByteArray received = fetchDocument(address);
    QCOMPARE(received.size(), int(size));
    if (!body.isEmpty())
        QVERIFY(received == body);
    DiskCache *cache = Connectivity::instance()->getDiskCache();
    QCOMPARE(cache->metaData(address).isValid(), cached);
    if (cached) {
        const std::unique_ptr<QIODevice> kept(cache->data(address));
        QVERIFY(kept);
        QVERIFY(kept->readAll() == received);
    }
    QVERIFY(cacheFilesHolding({kMemberKey.toLatin1()}).isEmpty());
    const QDir prepared(cache->cacheDirectory() + QStringLiteral("prepared"));
    QVERIFY2(prepared.entryList(QDir::Files).isEmpty(), qPrintable(prepared.entryList(QDir::Files).join(' ')));
    QVERIFY2(cacheFilesOpen().isEmpty(), qPrintable(cacheFilesOpen().join(QLatin1Char(' '))));
    Globals::instance()->getAccount()->clear();
}

// A logout does not end what the engine receives (a window that polls, a
// load under way): the member's key stays off the disk after it.
void TestNetworkAccessManager::loggedOutMembersKeyStaysOffDisk()
{
    logInWithKeyring();
    const auto service = startServiceForClient();
    QVERIFY(service);
    Globals::instance()->getAccount()->clear();
    const QByteArray echoed = "{\"session\":\"" + kMemberKey.toLatin1() + "\"}";
    service->setReply(QStringLiteral("/poll.php"), FakeService::Reply::text(echoed, 200, "application/json")
                                                       .withHeader("Cache-Control", "max-age=3600"));

    const QUrl address(service->baseUrl() + QStringLiteral("poll.php?n=1"));
    QCOMPARE(fetchDocument(address), echoed);
    QVERIFY(!Connectivity::instance()->getDiskCache()->metaData(address).isValid());
    QVERIFY(cacheFilesHolding({kMemberKey.toLatin1()}).isEmpty());
}

// Two loads of one address at once (two frames, a frame and a window, a
// page and its reload), its length unsaid: the engine gives one of them up
// while both are under way, and the toolkit then asks the cache to give up
// what it was writing for that address. The other load goes on writing
// into its own body, and its page arrives whole.
void TestNetworkAccessManager::oneAddressLoadedTwice()
{
    logInWithKeyring();
    const auto service = startServiceForClient();
    QVERIFY(service);
    const qint64 size = 3 * 1000 * 1000;
    service->setReply(QStringLiteral("/slow.php"), FakeService::Reply::repeated(kPageLine, size, true)
                                                       .heldAfterBytes(200 * 1000)
                                                       .withHeader("Cache-Control", "max-age=3600"));
    const QUrl address(service->baseUrl() + QStringLiteral("slow.php"));
    QNetworkAccessManager *manager = Connectivity::instance()->getNetworkAccessManager();
    QObject frames[2];
    std::unique_ptr<QNetworkReply> loads[2];
    QByteArray received[2];
    for (int load = 0; load < 2; ++load) {
        QNetworkRequest request = requestAsItIs(address);
        request.setOriginatingObject(&frames[load]);
        loads[load].reset(manager->get(request));
        QNetworkReply *reply = loads[load].get();
        QByteArray *into = &received[load];
        connect(reply, &QNetworkReply::readyRead, reply, [reply, into] { *into += reply->readAll(); });
        QVERIFY(QTest::qWaitFor([into] { return !into->isEmpty(); }, TestWaits::EventMs));
    }

    loads[1]->abort();
    service->releaseHeld();
    QVERIFY(QTest::qWaitFor([&] { return loads[0]->isFinished(); }, TestWaits::EventMs));
    received[0] += loads[0]->readAll();
    QCOMPARE(loads[0]->error(), QNetworkReply::NoError);
    QByteArray page;
    for (page.reserve(int(size)); page.size() < size;)
        page += kPageLine;
    page.truncate(int(size));
    QCOMPARE(received[0].size(), page.size());
    QVERIFY(received[0] == page);
    // Whatever the cache kept of the address is the page.
    DiskCache *cache = Connectivity::instance()->getDiskCache();
    if (cache->metaData(address).isValid()) {
        const std::unique_ptr<QIODevice> kept(cache->data(address));
        QVERIFY(kept && kept->readAll() == page);
    }
    Globals::instance()->getAccount()->clear();
}

void TestNetworkAccessManager::heldBodyEndsWithItsLoad_data()
{
    QTest::addColumn<bool>("chunked");
    QTest::addColumn<QString>("end");

    QTest::newRow("aborted, its length stated") << false << "abort";
    QTest::newRow("aborted, its length unsaid") << true << "abort";
    QTest::newRow("deleted under way") << true << "delete";
    QTest::newRow("the program quits") << false << "quit";
}

// A load past the memory a body is held in, which ends without its body
// committed: aborted (a reply whose length was stated tells the cache
// nothing then), deleted (a view closed), or with the program. Nothing of
// its body stays, in memory or in the cache's folder.
void TestNetworkAccessManager::heldBodyEndsWithItsLoad()
{
    QFETCH(bool, chunked);
    QFETCH(QString, end);

    logInWithKeyring();
    const auto service = startServiceForClient();
    QVERIFY(service);
    service->setReply(QStringLiteral("/slow.php"), FakeService::Reply::repeated(kPageLine, 5 * 1000 * 1000, chunked)
                                                       .heldAfterBytes(3 * 1000 * 1000)
                                                       .withHeader("Cache-Control", "max-age=3600"));
    const QNetworkRequest request = requestAsItIs(QUrl(service->baseUrl() + QStringLiteral("slow.php")));
    std::unique_ptr<QNetworkReply> reply(Connectivity::instance()->getNetworkAccessManager()->get(request));
    qint64 received = 0;
    connect(reply.get(), &QNetworkReply::readyRead, this, [&] { received += reply->readAll().size(); });
    QVERIFY(QTest::qWaitFor([&] { return received >= 3 * 1000 * 1000; }, TestWaits::EventMs));
    const QString folder = Connectivity::instance()->getDiskCache()->cacheDirectory();
    QCOMPARE(cacheFilesOpen().size(), 1);

    if (end == QLatin1String("abort"))
        reply->abort();
    // The access manager takes its replies with it.
    if (end == QLatin1String("quit")) {
        reply.release();
        Connectivity::destroy();
    }
    reply.reset();
    QTRY_VERIFY2(cacheFilesOpen().isEmpty(), qPrintable(cacheFilesOpen().join(QLatin1Char(' '))));
    QVERIFY(QDir(folder + QStringLiteral("prepared")).entryList(QDir::Files).isEmpty());
    service->releaseHeld();
    Globals::instance()->getAccount()->clear();
}

void TestNetworkAccessManager::loginDuringALargeLoad_data()
{
    QTest::addColumn<bool>("chunked");

    // The toolkit's cache holds a text of a stated length up to 3 MiB in
    // memory, any other in a file.
    QTest::newRow("its length stated") << false;
    QTest::newRow("its length unsaid") << true;
}

// The member logs in while a body comes, past the memory a body is held in:
// the key it carried before the login, already in the cache's entry for the
// page, is found when the body is whole, and nothing of the page is kept.
void TestNetworkAccessManager::loginDuringALargeLoad()
{
    QFETCH(bool, chunked);

    const auto service = startServiceForClient();
    QVERIFY(service);
    const int size = 1500 * 1000;
    QByteArray body(size, 'a');
    const QByteArray link = "<a href=\"app.php?auth_key=" + kMemberKey.toLatin1() + "\">suite</a>";
    body.replace(100 * 1000, link.size(), link);
    service->setReply(QStringLiteral("/large.php"), FakeService::Reply::repeated(body, size, chunked)
                                                        .heldAfterBytes(1200 * 1000)
                                                        .withHeader("Cache-Control", "max-age=3600"));
    const QUrl address(service->baseUrl() + QStringLiteral("large.php"));
    const std::unique_ptr<QNetworkReply> reply(
        Connectivity::instance()->getNetworkAccessManager()->get(requestAsItIs(address)));
    QByteArray received;
    connect(reply.get(), &QNetworkReply::readyRead, this, [&] { received += reply->readAll(); });
    QVERIFY(QTest::qWaitFor([&] { return received.size() >= 1200 * 1000; }, TestWaits::EventMs));

    logInWithKeyring();
    service->releaseHeld();
    QVERIFY(QTest::qWaitFor([&] { return reply->isFinished(); }, TestWaits::EventMs));
    received += reply->readAll();
    QVERIFY(received == body);
    QVERIFY(!Connectivity::instance()->getDiskCache()->metaData(address).isValid());
    QVERIFY(cacheFilesHolding({kMemberKey.toLatin1()}).isEmpty());
    QVERIFY(cacheFilesOpen().isEmpty());
    Globals::instance()->getAccount()->clear();
}

// What an earlier version left on disk with a secret goes once for each
// rule and judgement: by the key's name at the first start of a version
// whose judgement of what the cache refuses is another than the last
// sweep's (the previous version's own whole sweep kept the member's key in
// a UTF-16 body), by the member's secrets, in the address, the headers and
// the body, at their first login; the other pages stay. This version writes
// no such page, so a start after both opens no entry of the cache: a keyed
// page put there afterwards, only to show whether a start looked, stays.
void TestNetworkAccessManager::pagesLeftOnDiskGoOncePerRule_data()
{
    QTest::addColumn<QVariant>("remembered"); // the rule the settings hold
    QTest::addColumn<QString>("judgement");   // and the judgement of its sweep
    QTest::addColumn<bool>("sweptAtStart");
    QTest::addColumn<int>("ruleAtStart");

    const QString none;
    const QString thisOne = DiskCache::getJudgement();
    const int byName = DiskCache::KeyNameSweep;
    QTest::newRow("never swept") << QVariant() << none << true << byName;
    QTest::newRow("an earlier version's mark") << QVariant(true) << none << true << byName;
    QTest::newRow("an earlier version's mark, as stored") << QVariant(QStringLiteral("true")) << none << true
                                                          << byName;
    QTest::newRow("the previous version's whole sweep") << QVariant(int(DiskCache::WholeEntrySweep)) << none << true
                                                        << byName;
    QTest::newRow("a whole sweep by another judgement")
        << QVariant(int(DiskCache::WholeEntrySweep)) << QString(64, QLatin1Char('0')) << true << byName;
    QTest::newRow("swept by name by this judgement") << QVariant(byName) << thisOne << false << byName;
    QTest::newRow("swept by the addresses' secrets by this judgement")
        << QVariant(int(DiskCache::MemberSecretsSweep)) << thisOne << false << int(DiskCache::MemberSecretsSweep);
}

void TestNetworkAccessManager::pagesLeftOnDiskGoOncePerRule()
{
    QFETCH(QVariant, remembered);
    QFETCH(QString, judgement);
    QFETCH(bool, sweptAtStart);
    QFETCH(int, ruleAtStart);

    TestSandbox::current()->reset();
    LocalSettings *settings = Globals::instance()->getLocalSettings();
    if (remembered.isValid())
        settings->setValue(QLatin1String(LocalSettings::KeyCacheSweepRule), remembered);
    if (!judgement.isNull())
        settings->setValue(QLatin1String(LocalSettings::KeyCacheSweepJudgement), judgement);
    const QByteArray key = kMemberKey.toLatin1();
    const QUrl keyed(QStringLiteral("http://127.0.0.1:8081/app.php?x=1&auth_key=") + kMemberKey);
    struct Entry {
        QUrl address;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
    };
    const QList<Entry> holdingSecrets = {
        {QUrl(QStringLiteral("http://127.0.0.1:8081/api.php?token=") + kMemberKey), "kept", {}},
        {QUrl(QStringLiteral("http://127.0.0.1:8081/go.php?url=http%3A%2F%2Fh%2Fa%3Fauth_key%3D") + kMemberKey),
         "kept", {}},
        {QUrl(QStringLiteral("http://organiser.test/login?pass=or%C3%A9-pw")), "kept", {}},
        {QUrl(QStringLiteral("http://127.0.0.1:8081/index.html")), "<a href=\"app.php?auth_key=" + key + "\">", {}},
        {QUrl(QStringLiteral("http://organiser.test/account")), "<input value=\"or\xc3\xa9-pw\">",
         {{"Content-Type", "text/html; charset=utf-8"}}},
        {QUrl(QStringLiteral("http://127.0.0.1:8081/next.php")), "kept", {{"Refresh", "0; url=/a?s=" + key}}},
        {QUrl(QStringLiteral("http://127.0.0.1:8081/news.html")),
         utf16(QStringLiteral("<a href=\"app.php?auth_key=%1\">suite</a>").arg(kMemberKey), false), {}}};
    const QUrl plain(QStringLiteral("http://127.0.0.1:8081/style.css?v=2"));
    const QUrl probe(QStringLiteral("http://127.0.0.1:8081/later.php?auth_key=k3y"));
    const auto earlier = CachedPages::earlierVersionCache();
    for (const Entry &entry : holdingSecrets)
        QVERIFY(CachedPages::store(*earlier, entry.address, entry.body, entry.headers));
    for (const QUrl &address : {keyed, plain})
        QVERIFY(CachedPages::store(*earlier, address));

    DiskCache *cache = Connectivity::instance()->getDiskCache();
    QTRY_VERIFY_WITH_TIMEOUT(!cache->isSweeping(), TestWaits::EventMs);
    QCOMPARE(cache->metaData(keyed).isValid(), !sweptAtStart);
    for (const Entry &entry : holdingSecrets)
        QVERIFY2(cache->metaData(entry.address).isValid(), qPrintable(entry.address.toString()));
    QCOMPARE(settings->getCacheSweepRule(DiskCache::getJudgement()), ruleAtStart);

    logInWithKeyring();
    Connectivity::instance()->sweepCacheOnce();
    QTRY_VERIFY_WITH_TIMEOUT(!cache->isSweeping(), TestWaits::EventMs);
    for (const Entry &entry : holdingSecrets)
        QVERIFY2(!cache->metaData(entry.address).isValid(), qPrintable(entry.address.toString()));
    QVERIFY(!cache->metaData(keyed).isValid());
    QVERIFY(cache->metaData(plain).isValid());
    QCOMPARE(settings->getCacheSweepRule(DiskCache::getJudgement()), int(DiskCache::WholeEntrySweep));

    QVERIFY(CachedPages::store(*earlier, probe));
    Connectivity::instance()->sweepCacheOnce();
    QVERIFY(!cache->isSweeping());
    Connectivity::destroy();
    cache = Connectivity::instance()->getDiskCache();
    Connectivity::instance()->sweepCacheOnce();
    QVERIFY(!cache->isSweeping());
    QVERIFY(cache->metaData(probe).isValid());
    QVERIFY(cache->metaData(plain).isValid());
    Globals::instance()->getAccount()->clear();
}

// The sweep reads only the entries the cache filed, and removes nothing
// from its worker: an entry still being written (under "prepared/") stays,
// whatever it holds; the files of the entries' folder it cannot read (of
// another version, filed under another address) go, from the cache's own
// thread, and the sweep counts as whole and clean.
void TestNetworkAccessManager::sweepReadsOnlyFiledEntries()
{
    TestSandbox::current()->reset();
    LocalSettings *settings = Globals::instance()->getLocalSettings();
    settings->setCacheSweep(DiskCache::KeyNameSweep, DiskCache::getJudgement());
    const QByteArray linking = "<a href=\"app.php?auth_key=" + kMemberKey.toLatin1() + "\">";
    const auto earlier = CachedPages::earlierVersionCache();
    const QUrl keyed(QStringLiteral("http://127.0.0.1:8081/news.html"));
    QVERIFY(CachedPages::store(*earlier, keyed, linking));
    const QString folder = earlier->cacheDirectory();
    QDirIterator filed(folder, {QStringLiteral("*.d")}, QDir::Files, QDirIterator::Subdirectories);
    QVERIFY(filed.hasNext());
    const QString entry = filed.next();
    const QString writing = folder + QStringLiteral("prepared/Xq3zKd.d");
    const QString misfiled = QFileInfo(entry).dir().filePath(QStringLiteral("misfiled.d"));
    QVERIFY(QFile::copy(entry, writing));
    QVERIFY(QFile::copy(entry, misfiled));
    QFile entryFile(entry);
    QVERIFY(entryFile.open(QIODevice::ReadOnly));
    QByteArray olderVersion = entryFile.readAll();
    olderVersion[7] = 7;
    const QString older = QFileInfo(entry).dir().filePath(QStringLiteral("olderver.d"));
    QFile olderFile(older);
    QVERIFY(olderFile.open(QIODevice::WriteOnly) && olderFile.write(olderVersion) == olderVersion.size());
    olderFile.close();

    DiskCache *cache = Connectivity::instance()->getDiskCache();
    QTRY_VERIFY_WITH_TIMEOUT(!cache->isSweeping(), TestWaits::EventMs);
    QVERIFY(QFile::exists(writing));
    logInWithKeyring();
    Connectivity::instance()->sweepCacheOnce();
    QTRY_COMPARE_WITH_TIMEOUT(settings->getCacheSweepRule(DiskCache::getJudgement()), int(DiskCache::WholeEntrySweep),
                              TestWaits::EventMs);
    QVERIFY(!cache->metaData(keyed).isValid());
    QVERIFY(QFile::exists(writing));
    QVERIFY(!QFile::exists(misfiled));
    QVERIFY(!QFile::exists(older));
    Globals::instance()->getAccount()->clear();
}

// The entries are read on a worker: what the GUI thread has to do meanwhile
// is done before the sweep's end, whatever the size of the cache.
void TestNetworkAccessManager::sweepLetsTheEventLoopRun()
{
    TestSandbox::current()->reset();
    LocalSettings *settings = Globals::instance()->getLocalSettings();
    settings->setCacheSweep(DiskCache::KeyNameSweep, DiskCache::getJudgement());
    const QUrl linking(QStringLiteral("http://127.0.0.1:8081/news.html"));
    const auto earlier = fillEarlierCache();
    QVERIFY(earlier);
    QVERIFY(CachedPages::store(*earlier, linking, "<a href=\"app.php?auth_key=" + kMemberKey.toLatin1() + "\">"));
    DiskCache *cache = Connectivity::instance()->getDiskCache();
    logInWithKeyring();

    bool keptWhenHandled = false;
    QObject receiver;
    QMetaObject::invokeMethod(
        &receiver, [&] { keptWhenHandled = cache->metaData(linking).isValid(); }, Qt::QueuedConnection);
    Connectivity::instance()->sweepCacheOnce();
    QTRY_COMPARE_WITH_TIMEOUT(settings->getCacheSweepRule(DiskCache::getJudgement()), int(DiskCache::WholeEntrySweep),
                              TestWaits::EventMs);
    QVERIFY(keptWhenHandled);
    QVERIFY(!cache->metaData(linking).isValid());
    Globals::instance()->getAccount()->clear();
}

// The program may end while the worker reads: it ends with it, and the
// sweep is not remembered as done.
void TestNetworkAccessManager::shutdownCutsTheSweep()
{
    TestSandbox::current()->reset();
    LocalSettings *settings = Globals::instance()->getLocalSettings();
    settings->setCacheSweep(DiskCache::KeyNameSweep, DiskCache::getJudgement());
    QVERIFY(fillEarlierCache());
    logInWithKeyring();

    Connectivity::instance()->sweepCacheOnce();
    Connectivity::destroy();
    QCoreApplication::processEvents();
    QCOMPARE(settings->getCacheSweepRule(DiskCache::getJudgement()), int(DiskCache::KeyNameSweep));
    Globals::instance()->getAccount()->clear();
}

TOLVI_TEST_MAIN(TestNetworkAccessManager)
#include "tst_NetworkAccessManager.moc"
