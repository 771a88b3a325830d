/*
 * Checks the values a ServerSettings holds before any configuration is loaded, getter by getter,
 * and the exact debug text varDump writes for them, keys in the service's order.
 */
#include "LogCapture.h"
#include "ServerSettings.h"
#include "TolviTest.h"

class TestServerSettings : public QObject
{
    Q_OBJECT

private slots:
    void defaults();
    void varDumpShowsDefaultsInOrder();
};

void TestServerSettings::defaults()
{
    const ServerSettings settings;
    QCOMPARE(settings.isContestTimingStatisticsEnabled(), true);
    QCOMPARE(settings.isStatisticsEnabled(), true);
    QCOMPARE(settings.isChatEnabled(), false);
    // The intervals and limits are unsigned, hence the u suffix.
    QCOMPARE(settings.getAppUpdateCheckInterval(), 720u);
    QCOMPARE(settings.getUserdataUpdateInterval(), 240u);
    QCOMPARE(settings.getDelayBeforeAutoconnexion(), 10u);
    QCOMPARE(settings.isServerScriptsUsageDisabled(), true);
    QCOMPARE(settings.useAutofillButton(), false);
    QCOMPARE(settings.useAutofillDisablingRules(), false);
    QCOMPARE(settings.quietAutofillDisablingRules(), false);
    QCOMPARE(settings.getAutofillTriesLimit(), 2u);
    QCOMPARE(settings.getAutofillTriesResetInterval(), 5000u);
}

void TestServerSettings::varDumpShowsDefaultsInOrder()
{
    const ServerSettings settings;
    LogCapture log;
    settings.varDump();

    // varDump writes a single debug message: a header, one line per key in a fixed order, then a
    // blank line.
    QCOMPARE(log.getLines(QtDebugMsg), QStringList({
        "[ void ServerSettings::varDump() const ] Configuration :\n"
        "\"enable_contest_timing_statistics\" = true\n"
        "\"enable_statistics\" = true\n"
        "\"enable_chat\" = false\n"
        "\"app_update_check_interval\" = 720\n"
        "\"userdata_update_interval\" = 240\n"
        "\"delay_before_autoconnexion\" = 10\n"
        "\"disable_server_scripts_usage\" = true\n"
        "\"use_autofill_button\" = false\n"
        "\"use_autofill_disabling_rules\" = false\n"
        "\"quiet_autofill_disabling_rules\" = false\n"
        "\"autofill_tries_limit\" = 2\n"
        "\"autofill_tries_reset_interval\" = 5000\n\n"}));
}

TOLVI_TEST_MAIN(TestServerSettings)
#include "tst_ServerSettings.moc"
