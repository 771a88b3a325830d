// Opening a contest and its steps in the contest view: the contest's
// browsing switches, the view notification, the entry page's address, key
// and Referer, the tries-reset timer, the keyring of keyboard steps and the
// fall-backs of steps that cannot run as described, and the loading page.

#include "ActionsParser.h"
#include "Clock.h"
#include "ContestViewTest.h"
#include "DeliveredReports.h"
#include "DialogSeam.h"
#include "FormPages.h"
#include "LogCapture.h"
#include "Profile.h"
#include "Screenshots.h"
#include "TolviGuiTest.h"
#include "WebFixture.h"

#include <QAbstractEventDispatcher>
#include <QWebElement>
#include <QWebFrame>
#include <QWebSettings>

#include <memory>

using namespace ContestViewTest;

namespace {

// A block link to /target.html, 300 by 60 pixels, so that a click at the centre of its geometry
// lands on it; init serves it on both sites, next to the target page.
const QByteArray kLinkPage = "<!DOCTYPE html><html><body>"
                             "<a id='link' href='/target.html' style='display:block;width:300px;height:60px'>go</a>"
                             "</body></html>";
// Prefix of each log line written by loadContestPage; switches cuts it off with mid(qstrlen) so
// only the message is compared, and the other slots prepend it to build the full expected line.
const char *const kLoadSignature = "[ void ContestWebView::loadContestPage(const DataContest&) ] ";
// Name under which Clock::setInterval sets the tries-reset interval; cleanup clears it with
// Clock::clearIntervals, so a later slot's view is not given kTriesInterval.
const QString kTriesTimer = QStringLiteral("autofillTriesReset");
// An interval no other timer of the view has.
constexpr int kTriesInterval = 4321;

// Counts the timers registered for object whose interval equals interval; with kTriesInterval only
// the tries-reset timer matches, e.g. two loads with a 5000 ms setting give 1 and a setting of 0
// gives 0.
int timersOf(QObject *object, int interval)
{
    int count = 0;
    // registeredTimers lists the timers registered for this very object, not for its children, so
    // a child's timer with the same interval is not counted.
    for (const QAbstractEventDispatcher::TimerInfo &timer :
         QAbstractEventDispatcher::instance()->registeredTimers(object)) {
        if (timer.interval == interval)
            ++count;
    }
    return count;
}

} // namespace

// QtTest runs init before and cleanup after every slot, so each slot gets fresh sites, a logged-in
// account and a new view, and no contest state carries over from one slot to the next.
class TestContestWebViewLoading : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void switches_data();
    void switches();
    void linksDelegatedOnce();
    void viewNotification();
    void entryAddress_data();
    void entryAddress();
    void entryNotWebAddress();
    void referer_data();
    void referer();
    void triesTimer_data();
    void triesTimer();
    void keyring_data();
    void keyring();
    void unparsedProgram();
    void emptyCache_data();
    void emptyCache();
    void loadingPage();
    void unsentRequests();

private:
    QString otherPage(const QString &path) const;
    void clickLink();

    WebFixture m_sites;
    std::unique_ptr<ContestWebView> m_view;
};

void TestContestWebViewLoading::init()
{
    // If the sites cannot start, init fails and the slot it precedes is not run.
    QVERIFY(m_sites.start());
    // The account is logged in before the view exists; notifications and the service's entry
    // addresses are expected to carry its key, kAuthKey.
    logIn();
    // Both sites serve the form pages, so a contest's entry page can be put on either one and
    // entryAddress can tell the service's pages from another site's.
    FormPages::serve(m_sites.otherSite());
    FormPages::serve(m_sites.service());
    for (FakeService *site : {&m_sites.service(), &m_sites.otherSite()}) {
        site->setReply(QStringLiteral("/links.html"), FakeService::Reply::text(kLinkPage));
        site->setReply(QStringLiteral("/target.html"), FakeService::Reply::text("<html><body>cible</body></html>"));
    }
    // Every slot gets a new view, sized and shown so that clickLink's mouse click falls on real
    // page geometry.
    m_view = std::make_unique<ContestWebView>();
    m_view->resize(800, 600);
    m_view->show();
}

void TestContestWebViewLoading::cleanup()
{
    // The view is destroyed first, then the intervals a slot set are forgotten, then the sites
    // stop.
    m_view.reset();
    Clock::clearIntervals();
    m_sites.stop();
}

QString TestContestWebViewLoading::otherPage(const QString &path) const
{
    // Plain concatenation: paths are given without a leading slash, e.g. "links.html" is appended
    // directly to the other site's base address.
    return m_sites.otherSite().baseUrl() + path;
}

// A real click on the page's link.
void TestContestWebViewLoading::clickLink()
{
    // The link is looked up in the main frame of the contest page now loaded; its geometry is in
    // view coordinates, which mouseClick expects.
    const QWebElement link = m_view->page()->mainFrame()->findFirstElement(QStringLiteral("#link"));
    // A real mouse event goes through the page's own link handling, so the page's delegation
    // policy decides whether the view or the page loads the target.
    QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::NoModifier, link.geometry().center());
}

void TestContestWebViewLoading::switches_data()
{
    QTest::addColumn<bool>("javascriptDisabled");
    QTest::addColumn<bool>("windowsDisabled");
    QTest::addColumn<bool>("plugins");
    QTest::addColumn<QStringList>("lines");

    // Each row lists the only lines expected for contest #7: the pop-up line appears only when
    // windows are allowed, the javascript line only when it is disabled, and the plug-ins line
    // only when they are asked for.
    QTest::newRow("defaults") << false << false << false
                              << QStringList{"Contest #7 allows javascript pop-up/pop-under."};
    QTest::newRow("no javascript, no windows") << true << true << false
                                               << QStringList{"Contest #7 requests to disable javascript engine."};
    QTest::newRow("plug-ins asked for") << false << true << true
                                        << QStringList{"Contest #7 requests plugins loading."};
}

// The switches hold for the contest's pages; plug-ins are never loaded,
// the request is only noted.
void TestContestWebViewLoading::switches()
{
    QFETCH(bool, javascriptDisabled);
    QFETCH(bool, windowsDisabled);
    QFETCH(bool, plugins);
    QFETCH(QStringList, lines);

    DataContest described = contest(7, otherPage(QStringLiteral("forms/run.html")));
    described.setJavascriptDisabled(javascriptDisabled);
    described.setJavascriptWindowsDisabled(windowsDisabled);
    described.setWebkitPluginsEnabled(plugins);
    LogCapture log;
    // An OnlineDetection step is used so the contest opens with a detection-ready page;
    // openContest returns false if the load does not complete.
    QVERIFY(openContest(*m_view, described, step(7, 1, DataContestStep::OnlineDetection)));

    const QWebSettings *settings = m_view->settings();
    QCOMPARE(settings->testAttribute(QWebSettings::JavascriptEnabled), !javascriptDisabled);
    QCOMPARE(settings->testAttribute(QWebSettings::JavascriptCanOpenWindows), !windowsDisabled);
    QCOMPARE(settings->testAttribute(QWebSettings::JavascriptCanCloseWindows), !windowsDisabled);
    // Plug-ins stay off in every row, even in "plug-ins asked for"; the request shows only in the
    // log.
    QVERIFY(!settings->testAttribute(QWebSettings::PluginsEnabled));
    // Java is expected to be on in every row, whatever the contest's switches.
    QVERIFY(settings->testAttribute(QWebSettings::JavaEnabled));
    QStringList logged;
    // Only lines from loadContestPage that name contest #7 are kept, so log lines from other code
    // or other contests do not change the comparison.
    for (const QString &line : log.getLines(QtDebugMsg)) {
        if (line.startsWith(QLatin1String(kLoadSignature)) && line.contains(QLatin1String("Contest #7 ")))
            logged << line.mid(int(qstrlen(kLoadSignature)));
    }
    QCOMPARE(logged, lines);
    // Without javascript no checker runs in the page: only its frames count.
    QCOMPARE(m_view->getFramesCount(), 2u);
    // The run page has two forms; with javascript off the view counts none of them, though its two
    // frames are still counted.
    QCOMPARE(m_view->getFormsCount(), javascriptDisabled ? 0u : 2u);
}

// Two delegating contests in a row: a click is handled once; a contest
// that does not delegate leaves its links to the page.
void TestContestWebViewLoading::linksDelegatedOnce()
{
    DataContest delegating = contest(7, otherPage(QStringLiteral("links.html")));
    delegating.setWebkitLinksDelegationEnabled(true);
    QVERIFY(openContest(*m_view, delegating, step(7, 1, DataContestStep::OnlineDetection)));
    // The same contest is reused under id 8 with delegation still on, so delegation is applied
    // twice in a row; the click below must still give one request and one "Analyzing" line.
    delegating.setID(8);
    QVERIFY(openContest(*m_view, delegating, step(8, 1, DataContestStep::OnlineDetection)));
    QCOMPARE(m_view->page()->linkDelegationPolicy(), QWebPage::DelegateAllLinks);

    LogCapture log;
    QSignalSpy loaded(m_view.get(), &QWebView::loadFinished);
    clickLink();
    QVERIFY(loaded.wait(TestWaits::EventMs));
    QCOMPARE(m_view->url().path(), QStringLiteral("/target.html"));
    // Exactly one request for the target, so the delegated click was loaded once, not by both the
    // page and the view.
    QCOMPARE(m_sites.otherSite().getRequests(QStringLiteral("/target.html")).size(), 1);
    const QStringList analysed = log.getLines(QtDebugMsg).filter(QStringLiteral("] Analyzing "));
    QCOMPARE(analysed, QStringList{"[ void ContestWebView::slot_linkClicked(const QUrl&) ] Analyzing "
                                   + otherPage(QStringLiteral("target.html")) + " ... "});

    // Contest 9 does not ask for delegation, so opening it must reset the policy left by contests
    // 7 and 8.
    QVERIFY(openContest(*m_view, contest(9, otherPage(QStringLiteral("links.html"))),
                        step(9, 1, DataContestStep::OnlineDetection)));
    QCOMPARE(m_view->page()->linkDelegationPolicy(), QWebPage::DontDelegateLinks);
    log.clear();
    clickLink();
    QVERIFY(loaded.wait(TestWaits::EventMs));
    // Two requests in all: one from the delegated click above and one from this click, which the
    // page handles itself.
    QCOMPARE(m_sites.otherSite().getRequests(QStringLiteral("/target.html")).size(), 2);
    QVERIFY(log.getLines(QtDebugMsg).filter(QStringLiteral("] Analyzing ")).isEmpty());
}

// The service learns that the contest was viewed, with the member's key;
// its reply is not waited for.
void TestContestWebViewLoading::viewNotification()
{
    // The notifier's reply is delayed by a minute; the slot passes as soon as the request arrives,
    // so loadContestPage must not wait for that reply.
    m_sites.service().setReply(kNotifierPage,
                               FakeService::Reply::json(FakeService::envelope(0)).withDelay(60000));
    m_view->loadContestPage(contest(7, otherPage(QStringLiteral("forms/run.html"))));
    QVERIFY(m_sites.service().waitForRequests(1));
    const QList<FakeService::Request> notifications = m_sites.service().getRequests(kNotifierPage);
    QCOMPARE(notifications.size(), 1);
    const FakeService::Request &notification = notifications.first();
    QCOMPARE(notification.method, QStringLiteral("GET"));
    // The notification names the contest by id, and carries the member's key and the application
    // flags as query items of a GET.
    QCOMPARE(notification.queryValue(QStringLiteral("id")), QStringLiteral("7"));
    QCOMPARE(notification.queryValue(QStringLiteral("auth_key")), kAuthKey);
    QCOMPARE(notification.queryValue(QStringLiteral("is_app")), QStringLiteral("1"));
    QVERIFY(notification.hasQueryItem(QStringLiteral("app_version")));
}

// The member's key goes to the service's own pages only, after the page's
// query; not to another port of the service's host, nor to any other site.
void TestContestWebViewLoading::entryAddress_data()
{
    QTest::addColumn<bool>("onService");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QByteArray>("sent");

    // The key is appended after the page's own query with '&', and the query keeps its encoding:
    // "?a=1&b=x%20y" is sent as "a=1&b=x%20y&auth_key=key-5150".
    QTest::newRow("service page") << true << "?a=1&b=x%20y" << QByteArray("a=1&b=x%20y&auth_key=key-5150");
    // Without a query of its own, the key is the only query item.
    QTest::newRow("service page without query") << true << "" << QByteArray("auth_key=key-5150");
    // The other site runs on the same host under another port; it gets the page's query unchanged
    // and no key.
    QTest::newRow("same host, other port") << false << "?a=1" << QByteArray("a=1");
}

void TestContestWebViewLoading::entryAddress()
{
    QFETCH(bool, onService);
    QFETCH(QString, query);
    QFETCH(QByteArray, sent);

    FakeService &site = onService ? m_sites.service() : m_sites.otherSite();
    LogCapture log;
    QVERIFY(openContest(*m_view, contest(7, site.baseUrl() + QStringLiteral("forms/run.html") + query),
                        step(7, 1, DataContestStep::OnlineDetection)));
    const QList<FakeService::Request> entries = site.getRequests(QStringLiteral("/forms/run.html"));
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().rawQuery, sent);
    // The "internal contest" line is logged exactly in the rows that load a service page.
    QCOMPARE(log.contains(QtDebugMsg, QLatin1String(kLoadSignature)
                                          + QStringLiteral("Contest #7 is an internal contest, injecting user authkey !")),
             onService);
    // The address as loaded: a redirection is told from it.
    QCOMPARE(m_view->getAutofillJSStatus(), ContestWebView::InitialState);
    // The key that was sent is never written to any log line, whatever its level.
    QVERIFY(!log.getLines().join('\n').contains(kAuthKey));
}

// Only web pages are loaded as a contest's entry page.
void TestContestWebViewLoading::entryNotWebAddress()
{
    QSignalSpy started(m_view.get(), &QWebView::loadStarted);
    LogCapture log;
    // A file: address is refused before any load starts; the 100 ms wait leaves time for a
    // loadStarted that must not come.
    m_view->loadContestPage(contest(7, QStringLiteral("file:///etc/hostname")));
    QTest::qWait(100);
    QCOMPARE(started.size(), 0);
    QVERIFY(log.contains(QtWarningMsg, QLatin1String(kLoadSignature) + QStringLiteral("Contest #7 has no web page to load !")));
    // The refused address is not kept as the contest's address.
    QVERIFY(m_view->getContestURL().isEmpty());
}

void TestContestWebViewLoading::referer_data()
{
    QTest::addColumn<bool>("onService");
    QTest::addColumn<bool>("disabled");

    QTest::newRow("organiser's page") << false << false;
    QTest::newRow("organiser's page, no referer") << false << true;
    QTest::newRow("service page") << true << false;
}

// The entry page comes "from" the service, whose base address is an origin
// already; or from nowhere when the contest asks so.
void TestContestWebViewLoading::referer()
{
    QFETCH(bool, onService);
    QFETCH(bool, disabled);

    FakeService &site = onService ? m_sites.service() : m_sites.otherSite();
    DataContest described = contest(7, site.baseUrl() + QStringLiteral("forms/run.html"));
    described.setRefererDisabled(disabled);
    QVERIFY(openContest(*m_view, described, step(7, 1, DataContestStep::OnlineDetection)));
    const FakeService::Request entry = site.getRequests(QStringLiteral("/forms/run.html")).first();
    // In both enabled rows the Referer is the service's base address, whichever site serves the
    // page; a header that is not sent compares equal to an empty QByteArray.
    QCOMPARE(entry.header("Referer"), disabled ? QByteArray() : m_sites.service().baseUrl().toUtf8());
}

// One timer from a contest's load to the loading page, whatever the number
// of contests opened meanwhile; none when the service sets 0. Each tick
// forgets the attempts.
void TestContestWebViewLoading::triesTimer_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<int>("timers");

    QTest::newRow("5000 ms") << "5000" << 1;
    QTest::newRow("0: never") << "0" << 0;
}

void TestContestWebViewLoading::triesTimer()
{
    QFETCH(QString, setting);
    QFETCH(int, timers);

    // The service's setting is applied before the view loads anything, and the view reads it when
    // a contest loads.
    QVERIFY(applyServerSettings(m_sites.service(), {{"autofill_tries_reset_interval", setting}}));
    // With kTriesInterval set, timersOf can pick the tries-reset timer out of the view's other
    // timers.
    Clock::setInterval(kTriesTimer, kTriesInterval);
    m_view->loadContestPage(contest(7, otherPage(QStringLiteral("forms/run.html"))));
    // A second load while the first contest's timer runs must not add a timer: 5000 still gives
    // one.
    m_view->loadContestPage(contest(8, otherPage(QStringLiteral("forms/run.html"))));
    QCOMPARE(timersOf(m_view.get(), kTriesInterval), timers);

    m_view->showLoadingPage();
    // The loading page stops the tries-reset timer, whichever row set it up.
    QCOMPARE(timersOf(m_view.get(), kTriesInterval), 0);
}

// A keyboard step types the member's login and password at the contest's
// organiser; no other organiser's values ever reach a page.
void TestContestWebViewLoading::keyring_data()
{
    QTest::addColumn<uint>("managerID");
    QTest::addColumn<QString>("login");

    // Only organiser 5 has a keyring, inserted below; rows with managers 1 and 0 and organiser 6
    // must get empty values.
    QTest::newRow("keyring of the organiser") << 5u << "lea@site";
    QTest::newRow("manager 1: none") << 1u << "";
    QTest::newRow("manager 0: none") << 0u << "";
    QTest::newRow("organiser without keyring") << 6u << "";
}

void TestContestWebViewLoading::keyring()
{
    QFETCH(uint, managerID);
    QFETCH(QString, login);

    Profile *profile = Globals::instance()->getAccount()->getProfile();
    // The keyring is stored under organiser id 5; the login and password are what row 5 expects as
    // replacements.
    profile->getKeyrings().insert(5, DataKeyring(QJsonObject{{"id", 1}, {"manager_id", 5}, {"profile_id", 2},
                                                             {"login", "lea@site"}, {"password", "s3cr\u00e9t"}}));
    // Values left from a previous organiser are set first: each row checks that loadStep
    // overwrites them, with empty strings when there is no keyring.
    ActionsParser::setReplacement("keyring_login", "previous organiser");
    ActionsParser::setReplacement("keyring_pwd", "previous password");

    m_view->loadStep(step(7, 1, DataContestStep::KeyboardSimulation, QStringLiteral("%keyring_login%|{TAB}")),
                     managerID);
    const ActionsParser::Replacements &values = ActionsParser::getReplacements();
    QCOMPARE(QString::fromStdString(values.at("keyring_login")), login);
    QCOMPARE(QString::fromStdString(values.at("keyring_pwd")),
             login.isEmpty() ? QString() : QStringLiteral("s3cr\u00e9t"));
    // The program was read with them.
    QCOMPARE(m_view->getActions().getActions().size(), size_t(login.isEmpty() ? 1 : 2));
}

// A program that does not read: reported, and the step falls back to the
// built-in detection for this showing; no box for a member.
void TestContestWebViewLoading::unparsedProgram()
{
    DeliveredReports reports(m_sites.service());
    DialogSeam dialogs;
    // The second item opens a quote that it never closes, so the program cannot be parsed.
    const DataContestStep keyboard = step(7, 2, DataContestStep::KeyboardSimulation, QStringLiteral("{TAB}|\"abc"));
    m_view->loadStep(keyboard, 1);

    // Only the view's current step falls back to offline detection; the step passed in keeps its
    // mode, as checked at the end.
    QCOMPARE(m_view->getCurrentStep().getAutofillMode(), DataContestStep::OfflineDetection);
    QVERIFY(m_view->getActions().getActions().empty());
    QVERIFY(dialogs.boxes().isEmpty());
    // take(1) waits for one delivered report; exactly one is expected, code 4008 of type 1 from
    // ContestWebView.
    const QList<DeliveredReports::Report> delivered = reports.take(1);
    QCOMPARE(delivered.size(), 1);
    QCOMPARE(delivered.first().code, 4008u);
    QCOMPARE(delivered.first().type, 1);
    QCOMPARE(delivered.first().file, QStringLiteral("ContestWebView"));
    QCOMPARE(delivered.first().message,
             QStringLiteral("[void ContestWebView::loadStep(const DataContestStep&, uint)] Unable to parse contest #7 "
                            "step 2."));
    // The contest keeps its step as described: the next showing tries again.
    QCOMPARE(keyboard.getAutofillMode(), DataContestStep::KeyboardSimulation);
}

// Cached rules announced but missing: the step falls back to the built-in
// detection; the service's autofill error report goes only in normal mode.
void TestContestWebViewLoading::emptyCache_data()
{
    QTest::addColumn<int>("detectionMode");
    QTest::addColumn<bool>("errorReport");

    QTest::newRow("normal") << int(FormsDetector::Normal) << true;
    QTest::newRow("encoder") << int(FormsDetector::Encoder) << false;
}

void TestContestWebViewLoading::emptyCache()
{
    QFETCH(int, detectionMode);
    QFETCH(bool, errorReport);

    DeliveredReports reports(m_sites.service());
    m_view->getFormsDetector()->setDetectionMode(FormsDetector::DetectionMode(detectionMode));
    // The step announces cached rules but is given no cache, which makes loadStep fall back and
    // report code 4000.
    m_view->loadStep(step(7, 3, DataContestStep::AutofillLibJSCache), 1);
    QCOMPARE(m_view->getCurrentStep().getAutofillMode(), DataContestStep::OfflineDetection);

    const QList<DeliveredReports::Report> delivered = reports.take(1);
    QCOMPARE(delivered.size(), 1);
    QCOMPARE(delivered.first().code, 4000u);
    QCOMPARE(delivered.first().message,
             QStringLiteral("[void ContestWebView::loadStep(const DataContestStep&, uint)] Contest #7 step 3 is set to "
                            "JS cache mode, but cache is empty !"));
    const QList<FakeService::Request> errors = m_sites.service().getRequests(kErrorPage);
    // The error page hears of it only in Normal mode; Encoder mode still delivers the 4000 report.
    QCOMPARE(errors.size(), errorReport ? 1 : 0);
    if (errorReport) {
        QCOMPARE(errors.first().method, QStringLiteral("POST"));
        // The error string names contest #7, step #3 and the status JSCacheEmpty; the key travels
        // in the query, not in the form.
        QCOMPARE(errors.first().formValue(QStringLiteral("errstr")),
                 QStringLiteral("Erreur automatique (auto-remplissage) avec le concours #7 à l'étape #3 : JSCacheEmpty"));
        QCOMPARE(errors.first().formValue(QStringLiteral("cid")), QStringLiteral("7"));
        QCOMPARE(errors.first().formValue(QStringLiteral("cat_num")), QStringLiteral("6"));
        QCOMPARE(errors.first().formValue(QStringLiteral("os_type")), Globals::osType);
        QCOMPARE(errors.first().queryValue(QStringLiteral("auth_key")), kAuthKey);
    }
}

// Closing the contest: the page goes, a detection under way is asked to
// stop, the attempts are no longer reset by time.
void TestContestWebViewLoading::loadingPage()
{
    Clock::setInterval(kTriesTimer, kTriesInterval);
    DataContest withScript = contest(7, otherPage(QStringLiteral("forms/run.html")));
    // The injected script lets the slot check that nothing of the contest's page survives on the
    // loading page.
    withScript.setInjectJavascript(QStringLiteral("window.injected = 1;"));
    QVERIFY(openContest(*m_view, withScript, step(7, 1, DataContestStep::OfflineDetection)));
    // The spy is set before the run starts, so the end that showLoadingPage causes is counted.
    QSignalSpy ended(m_view.get(), &ContestWebView::sig_processEnded);
    m_view->slot_autofill();
    // A detection must be under way, or the stop checked below would prove nothing.
    QVERIFY(m_view->getFormsDetector()->isRunning());

    m_view->showLoadingPage();
    // QTRY_COMPARE retries, as the loading page may appear only after the event loop has run.
    QTRY_COMPARE(m_view->page()->mainFrame()->toPlainText(), QStringLiteral("Chargement..."));
    QCOMPARE(m_view->page()->mainFrame()->evaluateJavaScript(QStringLiteral("typeof window.injected")).toString(),
             QStringLiteral("undefined"));
    QCOMPARE(m_view->page()->mainFrame()->baseUrl(), QUrl(QStringLiteral("about:blank")));
    QCOMPARE(timersOf(m_view.get(), kTriesInterval), 0);
    // The stopped detection ends exactly once, and the member's input is given back.
    QTRY_COMPARE(ended.size(), 1);
    QVERIFY(!m_view->getFormsDetector()->isRunning());
    QVERIFY(!m_view->isInputBlocked());
    Screenshots::grab(m_view.get(), QStringLiteral("contestview-loading-page"));
}

// A request that cannot be made is reported; the contest page still loads.
void TestContestWebViewLoading::unsentRequests()
{
    // A host name with a space leaves every request to the service impossible to build.
    Connectivity::instance()->setHostname(QStringLiteral("bad host"));
    LogCapture log;
    // The view notification cannot be sent either, yet openContest still reports a completed load.
    QVERIFY(openContest(*m_view, contest(7, otherPage(QStringLiteral("forms/run.html"))),
                        step(7, 1, DataContestStep::OnlineDetection)));
    // Each sender returns false when its request cannot be made.
    QVERIFY(!m_view->sendContestAutofillStartStat(7, 1));
    QVERIFY(!m_view->sendContestAutofillEndStat(7, 1, FormsDetector::NoError, 2));
    QVERIFY(!m_view->sendContestAutofillError(7, 1, FormsDetector::AnalyzeFailed));

    QStringList reported;
    for (const QString &line : log.getLines(QtWarningMsg)) {
        if (line.startsWith(QLatin1String("[ void RemoteLog::send")))
            reported << line.section(QStringLiteral("\""), 1, 1);
    }
    // Four reports in order: the load's notification first, then one for each of the three senders
    // called above.
    QCOMPARE(reported,
             (QStringList{"[void ContestWebView::loadContestPage(const DataContest&)] Unable to generate the request to "
                          "send a contest view notification.",
                          "[bool ContestWebView::sendContestAutofillStartStat(int, int)] Unable to generate request !",
                          "[bool ContestWebView::sendContestAutofillEndStat(int, int, FormsDetector::DetectionStatus, "
                          "int)] Unable to generate request !",
                          "[bool ContestWebView::sendContestAutofillError(int, int, FormsDetector::DetectionStatus)] "
                          "Unable to generate request !"}));
    // The autofill error is also logged at critical level as a crash of contest #7.
    QVERIFY(log.contains(QtCriticalMsg, QStringLiteral("[ bool ContestWebView::sendContestAutofillError(int, int, "
                                                        "FormsDetector::DetectionStatus) ] Contest #7 autofill crashed !")));
}

TOLVI_TEST_GUI_MAIN(TestContestWebViewLoading)
#include "tst_ContestWebViewLoading.moc"
