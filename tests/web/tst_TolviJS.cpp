/*
 * Checks the Tolvi object that AppWebView exposes to the script of the service's pages. init
 * starts the fake sites, loads the service's app.php into a fresh AppWebView and waits for it;
 * cleanup deletes the view before stopping the sites. Tests call the bridge from page script
 * through evaluateJavaScript. They watch it through QSignalSpy on TolviJS's own signals or on the
 * signals the view relays, through LogCapture for its log lines, and through the global Account
 * for its getters. Other tests load the other site, or an iframe from it, to check that the bridge
 * can neither be reached nor answer there.
 */
#include "TolviGuiTest.h"

#include "Account.h"
#include "AppWebView.h"
#include "Globals.h"
#include "LogCapture.h"
#include "TolviJS.h"
#include "WebFixture.h"

#include <QPointer>
#include <QSignalSpy>
#include <QWebFrame>

#include <memory>

namespace {

// Returns false on timeout or when loadFinished reports a failed load. The caller has already
// called load, which finishes asynchronously, so the spy is in place before the event loop runs.
bool waitForLoad(QWebView *view)
{
    QSignalSpy finished(view, &QWebView::loadFinished);
    return finished.wait(TestWaits::EventMs) && finished.first().first().toBool();
}

QVariant evaluate(QWebFrame *frame, const QString &script)
{
    return frame->evaluateJavaScript(script);
}

// Each value is read twice, as a property and through its getter, inside one JSON.stringify. A
// single string comparison then checks all sixteen, in this fixed order.
const char *const kGetters =
    "JSON.stringify([Tolvi.dummyInterface, Tolvi.version, Tolvi.userConnexion, Tolvi.userId, "
    "Tolvi.userProfileId, Tolvi.userLevel, Tolvi.userName, Tolvi.userAuthkey, Tolvi.isDummyInterface(), "
    "Tolvi.getVersion(), Tolvi.isUserConnected(), Tolvi.getUserId(), Tolvi.getUserProfileId(), "
    "Tolvi.getUserLevel(), Tolvi.getUserName(), Tolvi.getUserAuthkey()])";

} // namespace

class TestTolviJS : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void gettersReadTheAccountNow();
    void frameNames_data();
    void frameNames();
    void setNames_data();
    void setNames();
    void statuses_data();
    void statuses();
    void notificationBytes_data();
    void notificationBytes();
    void relays_data();
    void relays();
    void logLines();
    void foreignPageFindsNoBridge();
    void foreignIframeReachesNothing();
    void bridgeLeftBehindAnswersNothing();
    void scriptCannotDeleteTheBridge();
    void receiverMayDeleteTheView();

private:
    // m_view is replaced by init for every test function, so the frame is always the current
    // view's.
    QWebFrame *frame() const { return m_view->page()->mainFrame(); }
    // The bridge is found as a child object of the view; findChild gives null if there is none.
    TolviJS *bridge() const { return m_view->findChild<TolviJS *>(); }

    // Holds the service and the other site, two fake servers whose origins differ.
    WebFixture m_sites;
    // Held by pointer so that cleanup, or a receiver as in receiverMayDeleteTheView, decides when
    // the view dies; reset on an empty pointer does nothing.
    std::unique_ptr<AppWebView> m_view;
};

void TestTolviJS::init()
{
    QVERIFY(m_sites.start());
    // Both sites answer with the same page, so only the origin differs between them.
    const auto page = FakeService::Reply::text("<html><body>page</body></html>");
    m_sites.service().setDefaultReply(page);
    m_sites.otherSite().setDefaultReply(page);
    m_view = std::make_unique<AppWebView>();
    m_view->load(QUrl(m_sites.service().baseUrl() + QStringLiteral("app.php")));
    QVERIFY(waitForLoad(m_view.get()));
}

void TestTolviJS::cleanup()
{
    m_view.reset();
    m_sites.stop();
}

void TestTolviJS::gettersReadTheAccountNow()
{
    Account *account = Globals::instance()->getAccount();
    // A fresh account reads as not connected, with zeros and empty strings; the version comes from
    // the program and the interface is never the dummy one.
    QCOMPARE(evaluate(frame(), kGetters).toString(),
             QStringLiteral("[false,\"0.9.20\",false,0,0,0,\"\",\"\",false,\"0.9.20\",false,0,0,0,\"\",\"\"]"));

    account->setCredentials(QStringLiteral("marie"), QStringLiteral("secret"));
    // The expected string places these values as user id 41, profile id 7, level 255 and authkey.
    // The getters read the account at each call, with no reload of the page.
    account->setIdentity(41, 7, QStringLiteral("k3y"), 255);
    account->setConnected(true);
    QCOMPARE(evaluate(frame(), kGetters).toString(),
             QStringLiteral("[false,\"0.9.20\",true,41,7,255,\"marie\",\"k3y\","
                            "false,\"0.9.20\",true,41,7,255,\"marie\",\"k3y\"]"));

    // clear brings every value, the name included, back to the state of a fresh account.
    account->clear();
    QCOMPARE(evaluate(frame(), kGetters).toString(),
             QStringLiteral("[false,\"0.9.20\",false,0,0,0,\"\",\"\",false,\"0.9.20\",false,0,0,0,\"\",\"\"]"));
}

void TestTolviJS::frameNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("frame"); // -1: nothing

    // The rows show that a name matches when it contains a frame's word, whatever its case, that
    // Index is tried ahead of Keyring, and that a part of a word such as "Prizes", or an empty
    // name, opens nothing.
    QTest::newRow("playbycontestslist") << "playbycontestslist" << int(FrameType::PlayByContestsList);
    QTest::newRow("PlayByContest") << "PlayByContest" << int(FrameType::PlayByContest);
    QTest::newRow("chatroom") << "chatroom" << int(FrameType::Chat);
    QTest::newRow("Contacts") << "Contacts" << int(FrameType::Contact);
    QTest::newRow("MainIndexPage") << "MainIndexPage" << int(FrameType::Index);
    QTest::newRow("accountsettings") << "accountsettings" << int(FrameType::AccountSettings);
    QTest::newRow("Keyring") << "Keyring" << int(FrameType::Keyring);
    QTest::newRow("PlayByPrizes") << "PlayByPrizes" << int(FrameType::PlayByPrizes);
    QTest::newRow("PlayByDetailedList") << "PlayByDetailedList" << int(FrameType::PlayByDetailedList);
    QTest::newRow("WheelGame") << "WheelGame" << int(FrameType::WheelGame);
    QTest::newRow("FormsDetector") << "FormsDetector" << int(FrameType::FormsDetector);
    QTest::newRow("Index before Keyring") << "KeyringIndex" << int(FrameType::Index);
    QTest::newRow("Prizes") << "Prizes" << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestTolviJS::frameNames()
{
    QFETCH(QString, name);
    QFETCH(int, frame);

    // The bridge's own signal fires while evaluate runs, so it is counted without waiting.
    QSignalSpy opened(bridge(), &TolviJS::sig_openFrame);
    evaluate(this->frame(), QStringLiteral("Tolvi.openFrame('%1')").arg(name));
    QCOMPARE(opened.size(), frame < 0 ? 0 : 1);
    if (frame >= 0)
        QCOMPARE(int(opened.first().first().value<FrameType>()), frame);
}

void TestTolviJS::setNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("set"); // -1: refused

    // Set names are matched exactly and with their case: "All" and "all of it" are refused.
    QTest::newRow("all") << "all" << int(DataLoader::All);
    QTest::newRow("options") << "options" << int(DataLoader::Options);
    QTest::newRow("essential") << "essential" << int(DataLoader::Essential);
    QTest::newRow("All") << "All" << -1;
    QTest::newRow("all of it") << "all of it" << -1;
}

void TestTolviJS::setNames()
{
    QFETCH(QString, name);
    QFETCH(int, set);

    // Captures the messages logged from here on, so only this call's warnings are counted.
    LogCapture log;
    QSignalSpy updated(bridge(), &TolviJS::sig_updateUserData);
    evaluate(frame(), QStringLiteral("Tolvi.updateUserdata('%1')").arg(name));
    const QStringList warnings = log.getLines(QtWarningMsg);
    if (set < 0) {
        QCOMPARE(updated.size(), 0);
        QCOMPARE(warnings.size(), 1);
        // One warning per refused name, ending with the bridge's qualified signature in brackets
        // and then the name as the page gave it.
        QVERIFY(warnings.first().endsWith(
            "[ void TolviJS::updateUserdata(const QString&) ] Unknow JSON set : " + name));
        return;
    }
    QCOMPARE(updated.size(), 1);
    QCOMPARE(int(updated.first().at(0).value<DataLoader::SetType>()), set);
    // A page's request always carries true as its second argument.
    QCOMPARE(updated.first().at(1).toBool(), true);
    QVERIFY(warnings.isEmpty());
}

void TestTolviJS::statuses_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("emitted"); // -1: nothing

    // Statuses 0 to 3 map to the enum in order; any other number emits nothing and, as checked
    // below, logs no warning either.
    QTest::newRow("0 New") << "0" << int(DataContestStatus::New);
    QTest::newRow("1 Bookmarked") << "1" << int(DataContestStatus::Bookmarked);
    QTest::newRow("2 Played") << "2" << int(DataContestStatus::Played);
    QTest::newRow("3 Ignored") << "3" << int(DataContestStatus::Ignored);
    QTest::newRow("4") << "4" << -1;
    QTest::newRow("-1") << "-1" << -1;
}

void TestTolviJS::statuses()
{
    QFETCH(QString, status);
    QFETCH(int, emitted);

    LogCapture log;
    QSignalSpy set(bridge(), &TolviJS::sig_setContestStatus);
    // The status is inserted unquoted, so the script passes a number; the contest id 512 arrives
    // as an unsigned value.
    evaluate(frame(), QStringLiteral("Tolvi.setContestStatus(512, %1)").arg(status));
    QCOMPARE(set.size(), emitted < 0 ? 0 : 1);
    if (emitted >= 0) {
        QCOMPARE(set.first().at(0).toUInt(), 512u);
        QCOMPARE(int(set.first().at(1).value<DataContestStatus::Type>()), emitted);
    }
    QVERIFY(log.getLines(QtWarningMsg).isEmpty());
}

void TestTolviJS::notificationBytes_data()
{
    // The script literal keeps its JavaScript escapes; the engine turns them into characters
    // before the bridge sees the string.
    QTest::addColumn<QString>("literal"); // as written in the script
    QTest::addColumn<QByteArray>("bytes");

    // The bridge forwards the string as UTF-8 bytes. The last row's character lies outside Latin-1
    // and needs three bytes, and an empty string still emits one signal, with empty bytes.
    QTest::newRow("ascii") << "'{\"TYPE\":\"auth\",\"ERROR\":0}'" << QByteArray("{\"TYPE\":\"auth\",\"ERROR\":0}");
    QTest::newRow("empty") << "''" << QByteArray();
    QTest::newRow("accent") << "'caf\\u00e9'" << QByteArray("caf\xc3\xa9");
    QTest::newRow("outside latin-1") << "'5 \\u20ac'" << QByteArray("5 \xe2\x82\xac");
}

void TestTolviJS::notificationBytes()
{
    QFETCH(QString, literal);
    QFETCH(QByteArray, bytes);

    QSignalSpy notified(bridge(), &TolviJS::sig_jsonNotification);
    evaluate(frame(), QStringLiteral("Tolvi.processNotification(%1)").arg(literal));
    QCOMPARE(notified.size(), 1);
    QCOMPARE(notified.first().first().toByteArray(), bytes);
}

void TestTolviJS::relays_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<QVariantList>("arguments");

    // Turns a signal's member pointer into its normalized signature, so every row names a signal
    // that the compiler has checked.
    const auto sig = [](auto pointer) { return QMetaMethod::fromSignal(pointer).methodSignature(); };
    // The contest id is given as unsigned because QVariantList comparison also compares types.
    QTest::newRow("openContest") << "Tolvi.openContest(0)" << sig(&AppWebView::sig_openContest)
                                 << QVariantList{0u};
    QTest::newRow("setContestStatus") << "Tolvi.setContestStatus(9, 2)" << sig(&AppWebView::sig_setContestStatus)
                                      << QVariantList{9u, QVariant::fromValue(DataContestStatus::Played)};
    QTest::newRow("goBack") << "Tolvi.goBack('http://x/')" << sig(&AppWebView::sig_goBack)
                            << QVariantList{"http://x/"};
    QTest::newRow("openURL") << "Tolvi.openURL('a.php', 'b.php')" << sig(&AppWebView::sig_openURL)
                             << QVariantList{"a.php", "b.php"};
    QTest::newRow("openURLWithDeviceBrowser") << "Tolvi.openURLWithDeviceBrowser('c.php')"
                                              << sig(&AppWebView::sig_openURLWithDeviceBrowser)
                                              << QVariantList{"c.php"};
    QTest::newRow("updateUserdata") << "Tolvi.updateUserdata('options')" << sig(&AppWebView::sig_updateUserData)
                                    << QVariantList{QVariant::fromValue(DataLoader::Options), true};
    QTest::newRow("disconnect") << "Tolvi.disconnect()" << sig(&AppWebView::sig_disconnect) << QVariantList();
    QTest::newRow("quit") << "Tolvi.quit()" << sig(&AppWebView::sig_quit) << QVariantList();
    QTest::newRow("openFrame") << "Tolvi.openFrame('WheelGame')" << sig(&AppWebView::sig_gotoFrame)
                               << QVariantList{QVariant::fromValue(FrameType::WheelGame)};
}

// Each request reaches the view's own signal, after the page's call returned.
void TestTolviJS::relays()
{
    QFETCH(QString, script);
    QFETCH(QByteArray, signal);
    QFETCH(QVariantList, arguments);

    // The leading "2" is what the SIGNAL macro adds, letting the spy take the signature text from
    // the data row.
    QSignalSpy relayed(m_view.get(), QByteArray("2" + signal).constData());
    QVERIFY(relayed.isValid());
    evaluate(frame(), script);
    // Nothing yet: the view relays through a queued call that runs only after the page's call
    // returned. QTRY_COMPARE spins the event loop until it does.
    QCOMPARE(relayed.size(), 0);
    QTRY_COMPARE(relayed.size(), 1);
    QCOMPARE(relayed.first(), arguments);
}

void TestTolviJS::logLines()
{
    LogCapture log;
    // log prints its first argument as a bracketed tag before the message; reportFlashVersion logs
    // the version after its own qualified signature.
    evaluate(frame(), QStringLiteral("Tolvi.log('Wheel', 'turned'); Tolvi.reportFlashVersion('11.2')"));
    const QStringList lines = log.getLines(QtDebugMsg);
    QVERIFY2(lines.contains(QStringLiteral("[Wheel] turned")), qPrintable(lines.join('\n')));
    QVERIFY(lines.contains(QStringLiteral("[ void TolviJS::reportFlashVersion(const QString&) ] : 11.2")));
}

void TestTolviJS::foreignPageFindsNoBridge()
{
    QCOMPARE(evaluate(frame(), QStringLiteral("typeof Tolvi")).toString(), QStringLiteral("object"));
    m_view->load(QUrl(m_sites.otherSite().baseUrl() + QStringLiteral("app.php")));
    QVERIFY(waitForLoad(m_view.get()));
    // On the other site's page the bridge is undefined both as a global name and as a property of
    // window.
    QCOMPARE(evaluate(frame(), QStringLiteral("typeof Tolvi")).toString(), QStringLiteral("undefined"));
    QCOMPARE(evaluate(frame(), QStringLiteral("typeof window.Tolvi")).toString(), QStringLiteral("undefined"));
}

void TestTolviJS::foreignIframeReachesNothing()
{
    // The service's page embeds an iframe from the other site, so the inner frame's parent is a
    // page that does have the bridge.
    m_sites.service().setReply(QStringLiteral("/framed.php"),
                               FakeService::Reply::text(QStringLiteral("<html><body><iframe src='%1inner.html'>"
                                                                       "</iframe></body></html>")
                                                            .arg(m_sites.otherSite().baseUrl())
                                                            .toUtf8()));
    m_view->load(QUrl(m_sites.service().baseUrl() + QStringLiteral("framed.php")));
    QVERIFY(waitForLoad(m_view.get()));
    QCOMPARE(frame()->childFrames().size(), 1);
    QWebFrame *inner = frame()->childFrames().first();

    QSignalSpy quitBridge(bridge(), &TolviJS::sig_quit);
    QSignalSpy quitView(m_view.get(), &AppWebView::sig_quit);
    // The try/catch turns the engine's refusal to reach the parent's objects into "refused",
    // rather than leaving evaluate with no value.
    const QString outcome = evaluate(inner, QStringLiteral("(function() { try { parent.Tolvi.quit(); return 'called'; }"
                                                           " catch (e) { return 'refused'; } })()"))
                                .toString();
    QCOMPARE(outcome, QStringLiteral("refused"));
    QCOMPARE(evaluate(inner, QStringLiteral("typeof Tolvi")).toString(), QStringLiteral("undefined"));
    // Lets any relay that might have been queued arrive before the spies are counted.
    QCoreApplication::processEvents();
    QCOMPARE(quitBridge.size(), 0);
    QCOMPARE(quitView.size(), 0);
}

// A reference kept from a service page answers nothing once the view shows
// another site's page.
void TestTolviJS::bridgeLeftBehindAnswersNothing()
{
    Account *account = Globals::instance()->getAccount();
    // Gives the getters known non-empty values, so their emptiness after leaving the site means
    // something.
    account->setIdentity(41, 7, QStringLiteral("k3y"), 255);
    account->setConnected(true);
    // Kept from the C++ side: the same object that the service's page saw.
    TolviJS *kept = bridge();
    QCOMPARE(kept->getUserAuthkey(), QStringLiteral("k3y"));

    m_view->load(QUrl(m_sites.otherSite().baseUrl() + QStringLiteral("app.php")));
    QVERIFY(waitForLoad(m_view.get()));
    QSignalSpy quit(kept, &TolviJS::sig_quit);
    QSignalSpy notified(kept, &TolviJS::sig_jsonNotification);
    // Called directly after the view moved to the other site: it must emit nothing, and every
    // getter, the version included, answers empty or zero.
    kept->quit();
    kept->processNotification(QStringLiteral("{}"));
    QCOMPARE(quit.size(), 0);
    QCOMPARE(notified.size(), 0);
    QCOMPARE(kept->getUserAuthkey(), QString());
    QCOMPARE(kept->getUserId(), 0);
    QCOMPARE(kept->getUserLevel(), 0);
    QCOMPARE(kept->isUserConnected(), false);
    QCOMPARE(kept->getVersion(), QString());
}

void TestTolviJS::scriptCannotDeleteTheBridge()
{
    // The QPointer becomes null if the bridge is deleted.
    QPointer<TolviJS> kept = bridge();
    evaluate(frame(), QStringLiteral("Tolvi.deleteLater()"));
    // Delivers any deferred deletion the script's call posted, so a bridge that is still alive is
    // not just a deletion still waiting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QVERIFY(kept);
    // The page can still call the same bridge afterwards.
    QCOMPARE(evaluate(frame(), QStringLiteral("Tolvi.getVersion()")).toString(), Globals::appVersion);
}

void TestTolviJS::receiverMayDeleteTheView()
{
    QPointer<AppWebView> view = m_view.get();
    // The receiver deletes the view from inside its own sig_quit, while the disconnect relay
    // queued by the same script is still pending; cleanup's reset then does nothing.
    connect(m_view.get(), &AppWebView::sig_quit, this, [this] { m_view.reset(); });
    evaluate(frame(), QStringLiteral("Tolvi.quit(); Tolvi.disconnect()"));
    QTRY_VERIFY(!view);
}

TOLVI_TEST_GUI_MAIN(TestTolviJS)
#include "tst_TolviJS.moc"
