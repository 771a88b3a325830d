/*
 * Tests how ServerSettings takes its configuration from the service's app_config.php. The static
 * getConfig reads one custom variable of a parsed ServerResponse into a bool or uint and logs a
 * line when it cannot; load sends the request and, once the answer is handled, emits sig_loaded
 * with true or false. Helpers build parsed envelopes, the expected not-found log line and the
 * twelve settings as text in key order. Failures are checked through the reports the service
 * receives via DeliveredReports, by code, file and message.
 */
#include "TolviTest.h"

#include "Connectivity.h"
#include "DeliveredReports.h"
#include "FakeService.h"
#include "ServiceFixture.h"
#include "LogCapture.h"
#include "ServerResponse.h"
#include "ServerSettings.h"

#include <QJsonDocument>
#include <QSignalSpy>

#include <memory>

namespace {

// Path of the page load requests, used to set its reply and to find its requests.
const QString ConfigPage = QStringLiteral("/app_config.php");
// Prefix of every report message sent from the handler of the service's answer.
const QString ProcessSignature = QStringLiteral("[void ServerSettings::slot_processServerResponse()] ");

// The twelve settings in the order of the service's keys.
QStringList values(const ServerSettings &settings)
{
    // Formats a bool as the service writes it, so the list compares as text.
    const auto flag = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    return {flag(settings.isContestTimingStatisticsEnabled()), flag(settings.isStatisticsEnabled()),
            flag(settings.isChatEnabled()), QString::number(settings.getAppUpdateCheckInterval()),
            QString::number(settings.getUserdataUpdateInterval()),
            QString::number(settings.getDelayBeforeAutoconnexion()),
            flag(settings.isServerScriptsUsageDisabled()), flag(settings.useAutofillButton()),
            flag(settings.useAutofillDisablingRules()), flag(settings.quietAutofillDisablingRules()),
            QString::number(settings.getAutofillTriesLimit()),
            QString::number(settings.getAutofillTriesResetInterval())};
}

// The built-in values, the same as those TestServerSettings checks.
const QStringList Defaults = {"true", "true", "false", "720", "240", "10",
                              "true", "false", "false", "false", "2", "5000"};

// Returns a response with error 0 and the given custom variables, passed through JSON text as the
// service would send it.
ServerResponse response(const QJsonObject &variables)
{
    ServerResponse parsed(true);
    parsed.parse(QJsonDocument(FakeService::envelope(0, QString(), variables)).toJson());
    return parsed;
}

// The exact log line for a key that getConfig does not read; type is "bool" or "uint".
QString notFound(const char *type, const QString &key)
{
    return QStringLiteral("[ static bool ServerSettings::getConfig(const ServerResponse&, const QString&, %1&) ]"
                          "  \"%2\"  variable not found ! Leave to default app value.")
        .arg(QLatin1String(type), key);
}

} // namespace

class TestServerSettingsRequest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void getConfigBool_data();
    void getConfigBool();
    void getConfigNumber_data();
    void getConfigNumber();
    void load_data();
    void load();
    void failedReply_data();
    void failedReply();
    void requestNotSent();

private:
    std::unique_ptr<FakeService> m_service;
};

void TestServerSettingsRequest::init()
{
    m_service = startServiceForClient();
    QVERIFY(m_service);
}

void TestServerSettingsRequest::cleanup()
{
    Connectivity::destroy();
    m_service.reset();
}

void TestServerSettingsRequest::getConfigBool_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<bool>("read");
    QTest::addColumn<bool>("expected");

    // Starting from true, so that a written false shows.
    QTest::newRow("true") << QJsonValue("true") << true << true;
    // Only the exact lowercase text "true" gives true; any other non-empty text is read and gives
    // false.
    QTest::newRow("True") << QJsonValue("True") << true << false;
    QTest::newRow("TRUE") << QJsonValue("TRUE") << true << false;
    QTest::newRow("1") << QJsonValue("1") << true << false;
    QTest::newRow("false") << QJsonValue("false") << true << false;
    // Empty text counts as not found: the value is kept and the not-found line logged.
    QTest::newRow("empty text") << QJsonValue("") << false << true;
    // A JSON value that is not text is not read, even a JSON true.
    QTest::newRow("JSON true") << QJsonValue(true) << false << true;
    QTest::newRow("JSON 0") << QJsonValue(0) << false << true;
    QTest::newRow("null") << QJsonValue() << false << true;
    // Undefined stands for a key left out of the object entirely.
    QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << false << true;
}

void TestServerSettingsRequest::getConfigBool()
{
    QFETCH(QJsonValue, value);
    QFETCH(bool, read);
    QFETCH(bool, expected);

    QJsonObject variables;
    if (!value.isUndefined())
        variables.insert(QStringLiteral("enable_chat"), value);
    bool setting = true;
    LogCapture log;
    QCOMPARE(ServerSettings::getConfig(response(variables), QStringLiteral("enable_chat"), setting), read);
    QCOMPARE(setting, expected);
    // A value that was read logs nothing.
    QCOMPARE(log.getLines(), read ? QStringList() : QStringList{notFound("bool", "enable_chat")});
}

void TestServerSettingsRequest::getConfigNumber_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<bool>("read");
    QTest::addColumn<uint>("expected");

    QTest::newRow("3") << QJsonValue("3") << true << 3u;
    QTest::newRow("0") << QJsonValue("0") << true << 0u;
    QTest::newRow("largest") << QJsonValue("4294967295") << true << 4294967295u;
    // Text beyond the uint range, negative text or letters are still read, and give 0.
    QTest::newRow("too large") << QJsonValue("4294967296") << true << 0u;
    QTest::newRow("negative") << QJsonValue("-1") << true << 0u;
    QTest::newRow("letters") << QJsonValue("abc") << true << 0u;
    QTest::newRow("empty text") << QJsonValue("") << false << 9u;
    // A JSON number is not read, so the starting 9 stays.
    QTest::newRow("JSON number") << QJsonValue(3) << false << 9u;
    QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << false << 9u;
}

void TestServerSettingsRequest::getConfigNumber()
{
    QFETCH(QJsonValue, value);
    QFETCH(bool, read);
    QFETCH(uint, expected);

    QJsonObject variables;
    if (!value.isUndefined())
        variables.insert(QStringLiteral("autofill_tries_limit"), value);
    uint setting = 9;
    LogCapture log;
    QCOMPARE(ServerSettings::getConfig(response(variables), QStringLiteral("autofill_tries_limit"), setting),
             read);
    QCOMPARE(setting, expected);
    QCOMPARE(log.getLines(), read ? QStringList() : QStringList{notFound("uint", "autofill_tries_limit")});
}

void TestServerSettingsRequest::load_data()
{
    QTest::addColumn<QJsonObject>("variables");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("notFoundLines");

    const QJsonObject all{
        {"enable_contest_timing_statistics", "false"}, {"enable_statistics", "false"},
        {"enable_chat", "true"}, {"app_update_check_interval", "60"}, {"userdata_update_interval", "30"},
        {"delay_before_autoconnexion", "5"}, {"disable_server_scripts_usage", "false"},
        {"use_autofill_button", "true"}, {"use_autofill_disabling_rules", "true"},
        {"quiet_autofill_disabling_rules", "true"}, {"autofill_tries_limit", "3"},
        {"autofill_tries_reset_interval", "0"}};
    QTest::newRow("every key") << all
                               << QStringList{"false", "false", "true", "60", "30", "5",
                                              "false", "true", "true", "true", "3", "0"}
                               << 0;
    // No custom variables: each of the twelve keys logs one not-found line and keeps its default.
    QTest::newRow("no custom variables") << QJsonObject() << Defaults << 12;

    // A period that does not convert, or a period in minutes of 0, keeps its
    // built-in value; a limit that does not convert is 0.
    QJsonObject unusable{{"app_update_check_interval", "0"}, {"userdata_update_interval", "abc"},
                         {"delay_before_autoconnexion", "-5"}, {"autofill_tries_limit", "abc"},
                         {"autofill_tries_reset_interval", "soon"}, {"enable_chat", true}};
    // Traced: interval 0 keeps 720, "abc" keeps 240, "-5" keeps 10, "soon" keeps 5000; only the
    // tries limit, index 10, becomes 0. The six absent keys plus enable_chat as a JSON bool give 7
    // not-found lines.
    QStringList kept = Defaults;
    kept[10] = "0";
    QTest::newRow("unusable numbers") << unusable << kept << 7;
}

void TestServerSettingsRequest::load()
{
    QFETCH(QJsonObject, variables);
    QFETCH(QStringList, expected);
    QFETCH(int, notFoundLines);

    m_service->setReply(ConfigPage, FakeService::Reply::json(FakeService::envelope(0, QString(), variables)));
    ServerSettings settings;
    QSignalSpy loaded(&settings, &ServerSettings::sig_loaded);
    LogCapture log;
    // load returns true once the request is sent; the settings change only when the answer is
    // handled.
    QVERIFY(settings.load());
    QVERIFY(loaded.wait(TestWaits::EventMs));

    QCOMPARE(loaded.count(), 1);
    // The signal's argument is true when the configuration was applied.
    QCOMPARE(loaded.first().first().toBool(), true);
    QCOMPARE(values(settings), expected);
    int lines = 0;
    for (const QString &line : log.getLines(QtDebugMsg))
        lines += line.endsWith(QLatin1String("variable not found ! Leave to default app value.")) ? 1 : 0;
    QCOMPARE(lines, notFoundLines);

    const FakeService::Request request = m_service->getRequests(ConfigPage).first();
    QCOMPARE(request.method, QStringLiteral("GET"));
    // The configuration is asked for anonymously: only the three fixed app items are sent.
    QVERIFY(!request.hasQueryItem(QStringLiteral("auth_key")));
    QCOMPARE(request.queryItems.size(), 3);
}

void TestServerSettingsRequest::failedReply_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<uint>("code");
    QTest::addColumn<QString>("message");

    // A service error is reported as 3011 and its custom variables are not applied.
    QTest::newRow("service error")
        << QJsonDocument(FakeService::envelope(1, QString(), {{"enable_chat", "true"}})).toJson() << 200
        << 3011u << ProcessSignature + "An error occurs on the server. The configuration is not available.";
    // A body that is not JSON is reported as 1017, with the parse error appended to the message.
    QTest::newRow("not JSON") << QByteArray("<html>") << 200 << 1017u
                              << ProcessSignature + "Unable to read response : [ServerResponse::parse] "
                                                    "Unable to parse JSON response from server.\nJSON response :\n<html>";
    // A 503 is reported as a network error even though its body is a valid envelope.
    QTest::newRow("network error")
        << QJsonDocument(FakeService::envelope(0, QString(), {{"enable_chat", "true"}})).toJson() << 503
        << 1017u << ProcessSignature + "Unable to read response : [ServerResponse::parse] A network error occurs";
}

void TestServerSettingsRequest::failedReply()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(uint, code);
    QFETCH(QString, message);

    DeliveredReports reports(*m_service);
    // Discards any reports delivered before this test, so the count below sees only its own.
    reports.take();
    m_service->setReply(ConfigPage, FakeService::Reply::text(body, status));
    ServerSettings settings;
    QSignalSpy loaded(&settings, &ServerSettings::sig_loaded);
    // Holds the log output without checking it.
    const LogCapture quiet;
    QVERIFY(settings.load());
    QVERIFY(loaded.wait(TestWaits::EventMs));

    QCOMPARE(loaded.count(), 1);
    QCOMPARE(loaded.first().first().toBool(), false);
    // A failed load leaves every setting at its default.
    QCOMPARE(values(settings), Defaults);
    const QList<DeliveredReports::Report> delivered = reports.take();
    QCOMPARE(delivered.size(), 1);
    QCOMPARE(delivered.first().code, code);
    QCOMPARE(delivered.first().file, QStringLiteral("Core/ServerSettings"));
    QVERIFY2(delivered.first().message.startsWith(message), qPrintable(delivered.first().message));
}

void TestServerSettingsRequest::requestNotSent()
{
    DeliveredReports reports(*m_service);
    reports.take();
    // An invalid hostname makes the request fail to build, so load returns false at once, reports
    // 1018 and never emits sig_loaded.
    Connectivity::instance()->setHostname(QStringLiteral("not a host"));
    ServerSettings settings;
    QSignalSpy loaded(&settings, &ServerSettings::sig_loaded);
    const LogCapture quiet;
    QVERIFY(!settings.load());
    Connectivity::instance()->setHostname(m_service->host());

    const QList<DeliveredReports::Report> delivered = reports.take();
    QCOMPARE(delivered.size(), 1);
    QCOMPARE(delivered.first().code, 1018u);
    QCOMPARE(delivered.first().message,
             QStringLiteral("[bool ServerSettings::load()] Unable to generate request to get settings from server !"));
    QCOMPARE(loaded.count(), 0);
    QCOMPARE(values(settings), Defaults);
}

TOLVI_TEST_MAIN(TestServerSettingsRequest)
#include "tst_ServerSettingsRequest.moc"
