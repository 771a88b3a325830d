#include "Connectivity.h"
#include "FakeService.h"
#include "LogCapture.h"
#include "Statistics.h"
#include "SystemInfo.h"
#include "TolviTest.h"

namespace {

const QString kPage = QStringLiteral("/app_statistics.php");

using Entries = QList<QPair<int, QString>>;

} // namespace

class TestStatistics : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void json_data();
    void json();
    void send_postsAndEmpties();
    void send_withoutMemberKeepsStatistics();
    void send_requestNotBuilt();
    void systemInfoAndUpdate();
    void updateEvent_invalid();

private:
    FakeService::Request lastRequest() const;

    FakeService m_service;
};

void TestStatistics::initTestCase()
{
    QVERIFY(m_service.start());
    Connectivity::instance()->setHostname(m_service.host());
    m_service.setReply(kPage, FakeService::Reply::json(FakeService::envelope(0)));
}

void TestStatistics::init()
{
    m_service.clearRequests();
}

FakeService::Request TestStatistics::lastRequest() const
{
    const QList<FakeService::Request> requests = m_service.getRequests(kPage);
    return requests.isEmpty() ? FakeService::Request() : requests.last();
}

void TestStatistics::json_data()
{
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty") << Entries() << "{}";
    QTest::newRow("two") << Entries{{10, "Windows"}, {14, "0.9.20"}} << R"({"10":"Windows","14":"0.9.20"})";
    QTest::newRow("ascending whatever the order set")
        << Entries{{32, "1.2.3"}, {10, "Windows"}, {21, "Ethernet"}}
        << R"({"10":"Windows","21":"Ethernet","32":"1.2.3"})";
    QTest::newRow("numeric order, not text order")
        << Entries{{100, "c"}, {9, "a"}, {14, "b"}} << R"({"9":"a","14":"b","100":"c"})";
    QTest::newRow("second value wins") << Entries{{21, "Ethernet"}, {21, "WLAN"}} << R"({"21":"WLAN"})";
    QTest::newRow("escaped, non-ASCII kept")
        << Entries{{14, QStringLiteral("répérée \"x\" \\ y")}}
        << QStringLiteral(R"({"14":"répérée \"x\" \\ y"})");
}

void TestStatistics::json()
{
    QFETCH(Entries, entries);
    QFETCH(QString, expected);

    Statistics statistics(5);
    for (const auto &entry : qAsConst(entries))
        statistics.set(Statistics::StatId(entry.first), entry.second);
    QCOMPARE(statistics.toJson(), expected);
}

void TestStatistics::send_postsAndEmpties()
{
    Statistics statistics(4000000000u);
    statistics.set(Statistics::NetworkType, QStringLiteral("Ethernet"));
    QVERIFY(statistics.send());
    QVERIFY(statistics.send());
    QVERIFY(m_service.waitForRequests(2));

    const QList<FakeService::Request> requests = m_service.getRequests(kPage);
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(0).method, QStringLiteral("POST"));
    QCOMPARE(requests.at(0).formValue(QStringLiteral("user")), QStringLiteral("4000000000"));
    const QStringList sent{requests.at(0).formValue(QStringLiteral("statistics")),
                           requests.at(1).formValue(QStringLiteral("statistics"))};
    QCOMPARE(sent.size(), 2);
    QVERIFY(sent.contains(QStringLiteral(R"({"21":"Ethernet"})")));
    QVERIFY(sent.contains(QStringLiteral("{}")));
}

void TestStatistics::send_withoutMemberKeepsStatistics()
{
    Statistics statistics(0);
    statistics.set(Statistics::OsName, QStringLiteral("Windows"));

    LogCapture capture;
    QVERIFY(!statistics.send());
    QCOMPARE(capture.getLines(QtWarningMsg),
             QStringList{"[ bool Statistics::send() ] User ID is zero, sending statistics cancelled !"});
    QCOMPARE(statistics.toJson(), QStringLiteral(R"({"10":"Windows"})"));
    QCOMPARE(m_service.requestCount(), 0);
}

void TestStatistics::send_requestNotBuilt()
{
    Connectivity::instance()->setHostname(QStringLiteral("bad host"));
    Statistics statistics(5);
    statistics.set(Statistics::OsName, QStringLiteral("Windows"));

    LogCapture capture;
    const bool sent = statistics.send();
    Connectivity::instance()->setHostname(m_service.host());

    QVERIFY(!sent);
    QVERIFY(capture.contains(QtWarningMsg, QStringLiteral("[ bool Statistics::send() ] Unable to send statistics.")));
    QCOMPARE(statistics.toJson(), QStringLiteral("{}"));
}

void TestStatistics::systemInfoAndUpdate()
{
    Statistics statistics(5);
    statistics.addSystemInfo();
    statistics.setUpdateRelative(1, QStringLiteral("0.9.21"));
    QCOMPARE(statistics.toJson(),
             QStringLiteral(R"({"10":"%1","11":"%2","14":"0.9.20 nouvelle version repérée: 0.9.21"})")
                 .arg(SystemInfo::getPlatform(), SystemInfo::getPlatformVersion()));

    statistics.setUpdateRelative(2, QStringLiteral("0.9.21"));
    QVERIFY(statistics.toJson().contains(QStringLiteral("\"14\":\"0.9.20 enregistrement de la version terminé: 0.9.21\"")));
    statistics.setUpdateRelative(3, QStringLiteral("0.9.21"));
    QVERIFY(statistics.toJson().contains(QStringLiteral("\"14\":\"0.9.20 installation lancée vers: 0.9.21\"")));
}

void TestStatistics::updateEvent_invalid()
{
    Statistics statistics(5);
    statistics.set(Statistics::AppVersion, QStringLiteral("kept"));

    LogCapture capture;
    statistics.setUpdateRelative(4, QStringLiteral("0.9.21"));
    QCOMPARE(capture.getLines(QtWarningMsg),
             QStringList{"[ void Statistics::setUpdateRelative(uint, const QString&) ] Invalid params  4"});
    QCOMPARE(statistics.toJson(), QStringLiteral(R"({"14":"kept"})"));
}

TOLVI_TEST_MAIN(TestStatistics)
#include "tst_Statistics.moc"
