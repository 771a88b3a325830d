#include "TolviTest.h"

#include "Connectivity.h"
#include "DeliveredReports.h"
#include "FakeService.h"
#include "ServiceFixture.h"
#include "Globals.h"
#include "LogCapture.h"
#include "Profile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

#include <memory>

namespace {

// Within the first hour of the clock, a list never read does not count as
// stale, so that a test can wait for a download without starting others.
const qint64 Start = 1000;

QString listPage(const QString &country)
{
    return QStringLiteral("/w_data/shared_emails/shared_emails_%1.json").arg(country);
}

FakeService::Reply emails(const QJsonArray &addresses)
{
    return FakeService::Reply::json(QJsonObject{{"emails", addresses}});
}

} // namespace

class TestSharedEmails : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void rotation_data();
    void rotation();
    void staleness_data();
    void staleness();
    void failuresKeepTheList_data();
    void failuresKeepTheList();
    void requestNotSent();
    void countryCodeChecked_data();
    void countryCodeChecked();
    void laterDownloadWins();
    void clearEmptiesTheList();

private:
    // Downloads the list and waits until its first address is handed out.
    bool fillList(const QJsonArray &addresses, const QString &first);

    std::unique_ptr<FakeService> m_service;
    std::unique_ptr<Profile> m_profile;
    qint64 m_now = Start;
};

void TestSharedEmails::init()
{
    m_service = startServiceForClient();
    QVERIFY(m_service);
    Globals::instance()->getAccount()->setIdentity(1, 2, QStringLiteral("key-1"), 0);
    m_now = Start;
    Profile::setClockProvider([this] { return m_now; });
    m_profile = std::make_unique<Profile>();
    m_profile->setCountry(QStringLiteral("FR"));
}

void TestSharedEmails::cleanup()
{
    m_profile.reset();
    Profile::setClockProvider(nullptr);
    Connectivity::destroy();
    m_service.reset();
}

bool TestSharedEmails::fillList(const QJsonArray &addresses, const QString &first)
{
    m_service->setReply(listPage(QStringLiteral("FR")), emails(addresses));
    m_profile->updateSharedEmails();
    // The clock stands still, so that asking does not start other downloads.
    return QTest::qWaitFor([&] { return m_profile->getNextSharedEmail() == first; }, TestWaits::EventMs);
}

void TestSharedEmails::rotation_data()
{
    QTest::addColumn<QJsonArray>("addresses");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("three") << QJsonArray{"a@x.fr", "b@x.fr", "c@x.fr"}
                           << QStringList{"a@x.fr", "b@x.fr", "c@x.fr", "a@x.fr", "b@x.fr"};
    QTest::newRow("one") << QJsonArray{"a@x.fr"} << QStringList{"a@x.fr", "a@x.fr", "a@x.fr"};
    QTest::newRow("a number is an empty address")
        << QJsonArray{"a@x.fr", 5, "c@x.fr"} << QStringList{"a@x.fr", "", "c@x.fr", "a@x.fr"};
}

void TestSharedEmails::rotation()
{
    QFETCH(QJsonArray, addresses);
    QFETCH(QStringList, expected);

    QVERIFY(fillList(addresses, expected.first()));
    QStringList handedOut{expected.first()};
    while (handedOut.size() < expected.size())
        handedOut << m_profile->getNextSharedEmail();
    QCOMPARE(handedOut, expected);

    const QList<FakeService::Request> requests = m_service->getRequests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().path, listPage(QStringLiteral("FR")));
    QCOMPARE(requests.first().queryValue(QStringLiteral("auth_key")), QStringLiteral("key-1"));
}

void TestSharedEmails::staleness_data()
{
    QTest::addColumn<int>("age");
    QTest::addColumn<bool>("downloads");

    QTest::newRow("3599 s") << 3599 << false;
    QTest::newRow("3600 s") << 3600 << false;
    QTest::newRow("3601 s") << 3601 << true;
}

// A list older than an hour is downloaded again and the rotation starts over;
// the new addresses come from a later call on.
void TestSharedEmails::staleness()
{
    QFETCH(int, age);
    QFETCH(bool, downloads);

    QVERIFY(fillList({"a@x.fr", "b@x.fr", "c@x.fr"}, QStringLiteral("a@x.fr")));
    m_service->setReply(listPage(QStringLiteral("FR")), emails({"new@x.fr"}));
    m_now = Start + age;

    QCOMPARE(m_profile->getNextSharedEmail(), downloads ? QStringLiteral("a@x.fr") : QStringLiteral("b@x.fr"));
    if (!downloads) {
        QTest::qWait(50);
        QCOMPARE(m_service->requestCount(), 1);
        return;
    }
    // Back within the hour, waiting starts no further download.
    m_now = Start;
    QVERIFY(QTest::qWaitFor([&] { return m_profile->getNextSharedEmail() == QLatin1String("new@x.fr"); },
                             TestWaits::EventMs));
    QCOMPARE(m_service->requestCount(), 2);
}

void TestSharedEmails::failuresKeepTheList_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<uint>("code");
    QTest::addColumn<QString>("message");

    const QString tag = QStringLiteral("[void Profile::slot_processServerResponse()] ");
    QTest::newRow("not found") << QByteArray("gone") << 404 << 1006u
                               << tag + "Unable to read the response : [ServerResponse::parse] A network error";
    QTest::newRow("not JSON") << QByteArray("<html>") << 200 << 1006u
                              << tag + "Unable to read the response : [ServerResponse::parse] Unable to parse";
    QTest::newRow("an array") << QByteArray(R"(["a@x.fr"])") << 200 << 2012u << tag + "JSON is invalid.";
    QTest::newRow("no emails") << QByteArray(R"({"mails": []})") << 200 << 2013u
                               << tag + "`emails` is not an array !";
    QTest::newRow("emails not an array") << QByteArray(R"({"emails": "a@x.fr"})") << 200 << 2013u
                                         << tag + "`emails` is not an array !";
}

void TestSharedEmails::failuresKeepTheList()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(uint, code);
    QFETCH(QString, message);

    DeliveredReports reports(*m_service);
    reports.take();
    QVERIFY(fillList({"a@x.fr", "b@x.fr", "c@x.fr"}, QStringLiteral("a@x.fr")));

    m_service->setReply(listPage(QStringLiteral("FR")), FakeService::Reply::text(body, status));
    const LogCapture quiet;
    m_profile->updateSharedEmails();
    const QList<DeliveredReports::Report> delivered = reports.take(1);
    QCOMPARE(delivered.size(), 1);
    QCOMPARE(delivered.first().code, code);
    QCOMPARE(delivered.first().file, QStringLiteral("Core/Profile"));
    QVERIFY2(delivered.first().message.startsWith(message), qPrintable(delivered.first().message));

    // Neither the list, nor its place, nor its age changed.
    m_now = Start + 3600;
    QCOMPARE(m_profile->getNextSharedEmail(), QStringLiteral("b@x.fr"));
    QCOMPARE(m_profile->getNextSharedEmail(), QStringLiteral("c@x.fr"));
}

void TestSharedEmails::requestNotSent()
{
    DeliveredReports reports(*m_service);
    reports.take();
    QVERIFY(fillList({"a@x.fr", "b@x.fr"}, QStringLiteral("a@x.fr")));

    Connectivity::instance()->setHostname(QStringLiteral("not a host"));
    const LogCapture quiet;
    m_profile->updateSharedEmails();
    Connectivity::instance()->setHostname(m_service->host());

    const QList<DeliveredReports::Report> delivered = reports.take(1);
    QCOMPARE(delivered.size(), 1);
    QCOMPARE(delivered.first().code, 1005u);
    QCOMPARE(delivered.first().message,
             QStringLiteral("[void Profile::updateSharedEmails()] Unable to generate the request !"));
    QCOMPARE(m_profile->getNextSharedEmail(), QStringLiteral("b@x.fr"));
}

void TestSharedEmails::countryCodeChecked_data()
{
    QTest::addColumn<QString>("country");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("FR") << "FR" << true;
    QTest::newRow("bel") << "bel" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("one letter") << "F" << false;
    QTest::newRow("four letters") << "FRAN" << false;
    QTest::newRow("path") << "../FR" << false;
    QTest::newRow("query") << "FR?x=1" << false;
    QTest::newRow("accented") << QString::fromUtf8("FÉ") << false;
}

void TestSharedEmails::countryCodeChecked()
{
    QFETCH(QString, country);
    QFETCH(bool, accepted);

    m_profile->setCountry(country);
    LogCapture log;
    m_profile->updateSharedEmails();
    if (accepted) {
        QVERIFY(m_service->waitForRequests(1));
        QCOMPARE(m_service->getRequests().first().path, listPage(country));
        return;
    }
    QCOMPARE(log.getLines(QtWarningMsg).filter(QStringLiteral("Profile::updateSharedEmails")).size(), 1);
    QTest::qWait(50);
    QCOMPARE(m_service->requestCount(), 0);
}

// A download started while an earlier one is still in flight: the earlier
// answer, whenever it comes, never replaces the later one.
void TestSharedEmails::laterDownloadWins()
{
    m_service->setReplies(listPage(QStringLiteral("FR")),
                          {emails({"old@x.fr"}).heldUntilReleased(), emails({"new@x.fr"})});
    // Registered so that the spy can record the replies it counts.
    qRegisterMetaType<QNetworkReply *>();
    QSignalSpy finished(Connectivity::instance()->getNetworkAccessManager(), &QNetworkAccessManager::finished);
    m_profile->updateSharedEmails();
    QVERIFY(m_service->waitForRequests(1));
    m_profile->updateSharedEmails();

    // Both replies read, the held earlier one last.
    QVERIFY(QTest::qWaitFor([&] { return finished.count() == 1; }, TestWaits::EventMs));
    m_service->releaseHeld();
    QVERIFY(QTest::qWaitFor([&] { return finished.count() == 2; }, TestWaits::EventMs));
    QCOMPARE(m_profile->getNextSharedEmail(), QStringLiteral("new@x.fr"));
}

void TestSharedEmails::clearEmptiesTheList()
{
    QVERIFY(fillList({"a@x.fr", "b@x.fr"}, QStringLiteral("a@x.fr")));
    m_profile->clear();
    m_service->setReply(listPage(QStringLiteral("FR")), emails({"c@x.fr"}));
    m_profile->setCountry(QStringLiteral("FR"));

    // Never read since the clear: once the clock is past the first hour, the
    // first request downloads again.
    m_now = Start + 3600;
    QCOMPARE(m_profile->getNextSharedEmail(), QString());
    QVERIFY(m_service->waitForRequests(2));
    QVERIFY(QTest::qWaitFor([&] { return m_profile->getNextSharedEmail() == QLatin1String("c@x.fr"); },
                             TestWaits::EventMs));
}

TOLVI_TEST_MAIN(TestSharedEmails)
#include "tst_SharedEmails.moc"
