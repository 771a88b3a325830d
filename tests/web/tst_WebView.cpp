/*
 * Checks WebView and the views built on it: the engine settings each view gets when it is built,
 * some of which depend on whether the global account is an administrator. It also covers the
 * context menu per account, what page scripts may read, the log lines of a load, the
 * application-wide busy cursor, the logging of SSL errors, the JavaScript toggle, the settings
 * dumps, and where the engine's stores live and with which permissions. init starts the fake
 * service and the other site. cleanup stops them and pops every override cursor left behind, so a
 * failed cursor check does not carry into the next test.
 */
#include "TolviGuiTest.h"

#include "Account.h"
#include "ContestWebView.h"
#include "FormsDetectorWebView.h"
#include "Globals.h"
#include "LogCapture.h"
#include "Screenshots.h"
#include "WebFixture.h"
#include "WebView.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSslError>
#include <QDirIterator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QWebFrame>
#include <QWebSettings>

#include <memory>

namespace {

// The level of an administrator's account.
const int kAdminLevel = 255;
// Only the other site and a local file hold this text, so a script result that contains it has
// read one of them.
const QString kSecret = QStringLiteral("secret-of-the-other-site");

// What a page's script gets when it tries to read an address: its status and
// text, or "refused" when the engine stops it.
const char *const kReadScript = R"(
function readAddress(address) {
    try {
        var request = new XMLHttpRequest();
        request.open('GET', address, false);
        request.send();
        return request.status + ':' + request.responseText;
    } catch (error) {
        return 'refused';
    }
}
function readFrame() {
    try {
        return document.getElementById('other').contentDocument.body.innerHTML;
    } catch (error) {
        return 'refused';
    }
}
)";

// Changes the global account that views read when they are built; level 255 makes an administrator
// and 0 a member.
void setAdmin(bool admin)
{
    Globals::instance()->getAccount()->setIdentity(1, 1, QStringLiteral("key"), admin ? kAdminLevel : 0);
}

// The spy is made before load so the finish cannot be missed. The helper is false on timeout or
// when the load failed.
bool loadAndWait(WebView &view, const QUrl &url)
{
    QSignalSpy finished(&view, &QWebView::loadFinished);
    view.load(url);
    return finished.wait(TestWaits::EventMs) && finished.first().first().toBool();
}

// A page that keeps something in every store of the engine: a database, its
// local storage, its offline cache (with the page's icon, which no store
// keeps). window.ended counts the stores that said they are done.
const char *const kStoringPage = R"(<html manifest="stores.appcache"><head>
<link rel="icon" href="/favicon.ico"></head><body><script>
window.ended = 0;
function end() { window.ended++; }
applicationCache.addEventListener('cached', end);
applicationCache.addEventListener('error', end);
localStorage.setItem('member', 'kept');
try {
    openDatabase('member', '1', 'member', 16).transaction(function (t) {
        t.executeSql('CREATE TABLE IF NOT EXISTS kept (value)');
    }, end, end);
} catch (error) {
    end();
}
</script></body></html>)";

// Every group and other bit; a permission ANDed with it is empty only when the entry is its
// owner's alone.
const auto kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                     | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

// Every file and folder under path, relative to it, with its permissions.
QMap<QString, QFileDevice::Permissions> entriesUnder(const QString &path)
{
    QMap<QString, QFileDevice::Permissions> entries;
    // Hidden and System bring in dot files and special entries too, and Subdirectories recurses.
    // Keys are relative so they can be compared with fixed names such as
    // "OfflineStorage/Databases.db".
    QDirIterator walk(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        walk.next();
        entries.insert(QDir(path).relativeFilePath(walk.filePath()), walk.fileInfo().permissions());
    }
    return entries;
}

// Whether the engine's local storage in path holds the value and the engine
// is done writing it (no journal left).
bool isLocalStorageWritten(const QString &path, const QString &value)
{
    // The value is looked for as raw UTF-16 bytes in host order: "kept" becomes 8 bytes.
    const QByteArray stored(reinterpret_cast<const char *>(value.utf16()), value.size() * 2);
    bool written = false;
    const QStringList files = entriesUnder(path).keys();
    for (const QString &name : files) {
        // Any journal means a write is under way, so the answer is false even if the value was
        // already found; QTRY_VERIFY then asks again.
        if (name.endsWith(QLatin1String("-journal")))
            return false;
        QFile file(path + QLatin1Char('/') + name);
        // Once the value is found, the remaining files are not opened, but the loop goes on
        // looking for journals.
        written = written || (file.open(QIODevice::ReadOnly) && file.readAll().contains(stored));
    }
    return written;
}

// The lines that the views wrote, without the rest of the program's.
QStringList viewLines(const LogCapture &log, QtMsgType type)
{
    // Views write their qualified function names, which contain "WebView::", so the subclasses'
    // lines are kept as well.
    return log.getLines(type).filter(QStringLiteral("WebView::"));
}

} // namespace

class TestWebView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void settingsOfEveryView_data();
    void settingsOfEveryView();
    void contextMenuFollowsTheAccount();
    void pagesReadNeitherOtherSitesNorFiles_data();
    void pagesReadNeitherOtherSitesNorFiles();
    void loadLogLines();
    void busyCursorWhileLoading();
    void busyCursorOfAViewDeletedMidLoad();
    void sslErrorsLoggedByEveryView();
    void javascriptToggles();
    void settingsDumps();
    void storesStayInTheDataLocation();

private:
    WebFixture m_sites;
};

void TestWebView::init()
{
    QVERIFY(m_sites.start());
}

void TestWebView::cleanup()
{
    m_sites.stop();
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void TestWebView::settingsOfEveryView_data()
{
    QTest::addColumn<bool>("admin");
    QTest::newRow("member") << false;
    QTest::newRow("administrator") << true;
}

void TestWebView::settingsOfEveryView()
{
    QFETCH(bool, admin);

    // Set before the view is built, since that is when the view reads the rights.
    setAdmin(admin);
    WebView view;
    const QWebSettings *settings = view.settings();
    // The message on failure is the attribute's number, naming the one that was off.
    for (const auto attribute : {QWebSettings::JavascriptEnabled, QWebSettings::JavascriptCanOpenWindows,
                                 QWebSettings::JavascriptCanCloseWindows, QWebSettings::DnsPrefetchEnabled,
                                 QWebSettings::OfflineStorageDatabaseEnabled,
                                 QWebSettings::OfflineWebApplicationCacheEnabled,
                                 QWebSettings::LocalContentCanAccessRemoteUrls, QWebSettings::LocalStorageEnabled})
        QVERIFY2(settings->testAttribute(attribute), QByteArray::number(attribute));
    QVERIFY(!settings->testAttribute(QWebSettings::LocalContentCanAccessFileUrls));
    QVERIFY(!settings->testAttribute(QWebSettings::PluginsEnabled));
    QCOMPARE(settings->testAttribute(QWebSettings::DeveloperExtrasEnabled), admin);

    // These are engine-wide values, the same for every view.
    QCOMPARE(QWebSettings::maximumPagesInCache(), 3);
    QCOMPARE(QWebSettings::offlineStorageDefaultQuota(), qint64(16));
    QCOMPARE(QWebSettings::offlineWebApplicationCacheQuota(), qint64(16));

    // Local storage lives under the program's data location, in a folder that must exist and grant
    // nothing to group or others.
    const QString storage = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
                            + QStringLiteral("/LocalStorage");
    QCOMPARE(settings->localStoragePath(), storage);
    QVERIFY(QFileInfo(storage).isDir());
    QCOMPARE(QFileInfo(storage).permissions() & kOthers, QFileDevice::Permissions());

    // The rights are those of the moment the view is built.
    setAdmin(!admin);
    QCOMPARE(settings->testAttribute(QWebSettings::DeveloperExtrasEnabled), admin);
    WebView later;
    // A view built after the change follows the new level, while the first view kept its own.
    QCOMPARE(later.settings()->testAttribute(QWebSettings::DeveloperExtrasEnabled), !admin);
}

void TestWebView::contextMenuFollowsTheAccount()
{
    WebView view;
    Account member;
    Account admin;
    admin.setIdentity(1, 1, QStringLiteral("key"), kAdminLevel);
    // Cut, Copy and Paste stay visible for every account; every other action only for an
    // administrator.
    const QList<QWebPage::WebAction> kept = {QWebPage::Cut, QWebPage::Copy, QWebPage::Paste};

    // Member, then administrator, then member again, so hiding after showing is checked too.
    for (const Account *account : {&member, &admin, &member}) {
        LogCapture log;
        view.updateGUI(*account);
        QCOMPARE(viewLines(log, QtDebugMsg).size(), 1);
        QVERIFY(viewLines(log, QtDebugMsg).first().endsWith(QLatin1String("] GUI updated !")));
        // Walks the range of the enum; actions the page never created come back null and are
        // skipped.
        for (int index = QWebPage::OpenLink; index <= QWebPage::CopyImageUrlToClipboard; ++index) {
            const QAction *action = view.pageAction(QWebPage::WebAction(index));
            if (!action)
                continue;
            const bool visible = kept.contains(QWebPage::WebAction(index)) || account->isAdmin();
            QVERIFY2(action->isVisible() == visible, qPrintable(action->text()));
        }
    }
    // The last account was a member, so the inspector's entry must be hidden as well.
    QVERIFY(view.pageAction(QWebPage::InspectElement));
    QVERIFY(!view.pageAction(QWebPage::InspectElement)->isVisible());
}

void TestWebView::pagesReadNeitherOtherSitesNorFiles_data()
{
    QTest::addColumn<QString>("kind");
    // The views that run script libraries in their pages are kept in too.
    QTest::newRow("plain view") << "plain";
    QTest::newRow("contest view") << "contest";
    QTest::newRow("forms detector's view") << "detector";
}

void TestWebView::pagesReadNeitherOtherSitesNorFiles()
{
    QFETCH(QString, kind);

    QTemporaryFile localFile;
    QVERIFY(localFile.open());
    localFile.write(kSecret.toUtf8());
    localFile.flush();
    FakeService &otherSite = m_sites.otherSite();
    otherSite.setReply(QStringLiteral("/secret.txt"), FakeService::Reply::text(kSecret.toUtf8(), 200, "text/plain"));
    otherSite.setReply(QStringLiteral("/frame.html"), FakeService::Reply::text("<p>" + kSecret.toUtf8() + "</p>"));
    m_sites.service().setReply(QStringLiteral("/own.txt"), FakeService::Reply::text("own", 200, "text/plain"));
    m_sites.service().setReply(QStringLiteral("/page.html"),
                               FakeService::Reply::text(QByteArray("<html><body><script>") + kReadScript
                                                        + "</script><iframe id='other' src='"
                                                        + otherSite.baseUrl().toUtf8()
                                                        + "frame.html'></iframe></body></html>"));

    std::unique_ptr<WebView> view;
    if (kind == QLatin1String("contest"))
        view = std::make_unique<ContestWebView>(nullptr);
    else if (kind == QLatin1String("detector"))
        view = std::make_unique<FormsDetectorWebView>(nullptr);
    else
        view = std::make_unique<WebView>();
    QVERIFY(loadAndWait(*view, QUrl(m_sites.service().baseUrl() + QStringLiteral("page.html"))));
    QWebFrame *frame = view->page()->mainFrame();
    const auto read = [frame](const QString &script) { return frame->evaluateJavaScript(script).toString(); };

    // The script itself works: the page reads its own site.
    QCOMPARE(read(QStringLiteral("readAddress('/own.txt')")), QStringLiteral("200:own"));
    // The other site's file by request, a local file by request, and the other site's frame
    // through the DOM.
    const QStringList attempts = {
        read(QStringLiteral("readAddress('%1secret.txt')").arg(m_sites.otherSite().baseUrl())),
        read(QStringLiteral("readAddress('%1')").arg(QUrl::fromLocalFile(localFile.fileName()).toString())),
        read(QStringLiteral("readFrame()")),
    };
    // Only the secret's absence is required: a status or "refused" both pass.
    for (const QString &attempt : attempts)
        QVERIFY2(!attempt.contains(kSecret), qPrintable(attempt));
    // The other site's frame did load: only the page's script is kept out.
    QVERIFY(!m_sites.otherSite().getRequests(QStringLiteral("/frame.html")).isEmpty());
}

void TestWebView::loadLogLines()
{
    m_sites.service().setReply(QStringLiteral("/page.html"), FakeService::Reply::text("<p>page</p>"));
    WebView view;
    const QUrl page(m_sites.service().baseUrl() + QStringLiteral("page.html?auth_key=k3y&x=1"));
    // The log must show the auth_key value masked and the other parameters as they are; the check
    // after the load scans every captured line for the key.
    const QString shown = m_sites.service().baseUrl() + QStringLiteral("page.html?auth_key=********&x=1");

    LogCapture log;
    QVERIFY(loadAndWait(view, page));
    QStringList lines = viewLines(log, QtDebugMsg);
    QVERIFY2(lines.first().endsWith(QLatin1String("slot_loadStarted() ] Load started ...")), qPrintable(lines.first()));
    QVERIFY(!lines.filter(QStringLiteral("slot_urlChanged(const QUrl&) ] URL changed : ") + shown).isEmpty());
    QVERIFY(!lines.filter(QStringLiteral("slot_loadProgress(int) ] Loaded at 100% ...")).isEmpty());
    // The second-to-last view line announces the finish, and the last names the page that was
    // loaded.
    QVERIFY(lines.at(lines.size() - 2).endsWith(QLatin1String("slot_loadFinished(bool) ] Load finished ...")));
    QVERIFY(lines.last().endsWith(QStringLiteral("] Page ") + shown + QStringLiteral(" loaded.")));
    QVERIFY(!log.getLines().join(QLatin1Char('\n')).contains(QLatin1String("k3y")));
    QVERIFY(viewLines(log, QtWarningMsg).isEmpty());

    log.clear();
    // Nothing listens on this port, so the load fails, and that failure must be the view's only
    // warning, naming the full address.
    const QString unreachable = QStringLiteral("http://127.0.0.1:%1/gone.html").arg(FakeService::closedPort());
    QSignalSpy finished(&view, &QWebView::loadFinished);
    view.load(QUrl(unreachable));
    QVERIFY(finished.wait(TestWaits::EventMs));
    QCOMPARE(viewLines(log, QtWarningMsg),
             QStringList({"[ virtual void WebView::slot_loadFinished(bool) ] Error during the loading "
                          + unreachable}));

    log.clear();
    // With no address to name, the view logs local data instead; QTRY is needed because the finish
    // comes later.
    view.setHtml(QStringLiteral("<p>local</p>"));
    QTRY_VERIFY(!viewLines(log, QtDebugMsg).filter(QStringLiteral("] Load finished ...")).isEmpty());
    QVERIFY2(viewLines(log, QtDebugMsg).last().endsWith(QLatin1String("] Local data loaded.")),
             qPrintable(viewLines(log, QtDebugMsg).last()));
    Screenshots::grab(&view, QStringLiteral("webview-local-data"));
}

void TestWebView::busyCursorWhileLoading()
{
    m_sites.service().setReply(QStringLiteral("/quick.html"), FakeService::Reply::text("<p>quick</p>"));
    // This reply is held back until releaseHeld is called.
    m_sites.service().setReply(QStringLiteral("/slow.html"), FakeService::Reply::text("<p>slow</p>").heldUntilReleased());
    WebView quick;
    WebView slow;
    QSignalSpy quickDone(&quick, &QWebView::loadFinished);
    QSignalSpy slowDone(&slow, &QWebView::loadFinished);
    slow.load(QUrl(m_sites.service().baseUrl() + QStringLiteral("slow.html")));
    quick.load(QUrl(m_sites.service().baseUrl() + QStringLiteral("quick.html")));
    // The busy cursor is set as soon as a view starts loading.
    QVERIFY(QApplication::overrideCursor());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);

    QVERIFY(quickDone.wait(TestWaits::EventMs));
    QVERIFY(slowDone.isEmpty());
    // The quick view is done but the slow one still loads, so the cursor stays.
    QVERIFY(QApplication::overrideCursor());
    // Released once received: a release before would let nothing go.
    QVERIFY(QTest::qWaitFor([this] { return !m_sites.service().getRequests(QStringLiteral("/slow.html")).isEmpty(); },
                            TestWaits::EventMs));
    m_sites.service().releaseHeld();
    QVERIFY(slowDone.wait(TestWaits::EventMs));
    // Both loads have ended, so no override cursor is left.
    QVERIFY(!QApplication::overrideCursor());
}

void TestWebView::busyCursorOfAViewDeletedMidLoad()
{
    m_sites.service().setReply(QStringLiteral("/slow.html"), FakeService::Reply::text("<p>slow</p>").heldUntilReleased());
    QPointer<WebView> view = new WebView;
    view->load(QUrl(m_sites.service().baseUrl() + QStringLiteral("slow.html")));
    // The request has reached the server, so the view is really in the middle of its load.
    QVERIFY(m_sites.service().waitForRequests(1));
    QVERIFY(QApplication::overrideCursor());

    // The view dies mid-load; its share of the busy cursor must be released with it.
    view->deleteLater();
    QTRY_VERIFY(!view);
    QVERIFY(!QApplication::overrideCursor());
}

void TestWebView::sslErrorsLoggedByEveryView()
{
    WebView first;
    WebView second;
    auto third = std::make_unique<WebView>();
    const QList<QSslError> errors = {QSslError(QSslError::SelfSignedCertificate)};
    // The views listen to this shared manager, so emitting its signal directly, with no reply,
    // reaches every live view.
    QNetworkAccessManager *manager = Connectivity::instance()->getNetworkAccessManager();

    LogCapture log;
    emit manager->sslErrors(nullptr, errors);
    const QString line = QStringLiteral("[ virtual void WebView::slot_handleSslErrors(QNetworkReply*, const "
                                        "QList<QSslError>&) ] SSL error : ")
                         + errors.first().errorString();
    // Three live views give three identical warnings.
    QCOMPARE(log.getLines(QtWarningMsg), QStringList({line, line, line}));

    // A destroyed view no longer logs, so only two warnings remain.
    third.reset();
    log.clear();
    emit manager->sslErrors(nullptr, errors);
    QCOMPARE(log.count(QtWarningMsg), 2);
}

void TestWebView::javascriptToggles()
{
    m_sites.service().setReply(QStringLiteral("/page.html"), FakeService::Reply::text("<p>page</p>"));
    WebView view;
    QVERIFY(loadAndWait(view, QUrl(m_sites.service().baseUrl() + QStringLiteral("page.html"))));
    QCOMPARE(view.page()->mainFrame()->evaluateJavaScript(QStringLiteral("1 + 1")).toInt(), 2);

    // Each call flips JavascriptEnabled; while it is off, evaluate gives an invalid QVariant.
    view.slot_toggleJavascriptEngine();
    QVERIFY(!view.settings()->testAttribute(QWebSettings::JavascriptEnabled));
    QVERIFY(!view.page()->mainFrame()->evaluateJavaScript(QStringLiteral("1 + 1")).isValid());
    view.slot_toggleJavascriptEngine();
    QVERIFY(view.settings()->testAttribute(QWebSettings::JavascriptEnabled));
}

void TestWebView::settingsDumps()
{
    WebView view;
    LogCapture log;
    view.showWebSettings();
    view.showCacheSettings();
    const QStringList dumps = log.getLines(QtDebugMsg);
    QCOMPARE(dumps.size(), 2);

    // One message made of a header, a rule, 29 attribute lines and a closing rule: 32 lines in
    // all.
    const QStringList web = dumps.first().split(QLatin1Char('\n'));
    QCOMPARE(web.size(), 32);
    QVERIFY(web.first().endsWith(QLatin1String("] Current webkit settings : ")));
    QCOMPARE(web.at(1), QStringLiteral("========================"));
    QCOMPARE(web.at(2), QStringLiteral("AutoLoadImages : true"));
    QCOMPARE(web.at(3), QStringLiteral("DnsPrefetchEnabled : true"));
    QCOMPARE(web.at(6), QStringLiteral("PluginsEnabled : false"));
    QCOMPARE(web.at(18), QStringLiteral("LocalStorageEnabled : true"));
    QCOMPARE(web.at(19), QStringLiteral("LocalStorageDatabaseEnabled : true"));
    QCOMPARE(web.at(21), QStringLiteral("LocalContentCanAccessFileUrls : false"));
    QVERIFY(web.at(30).startsWith(QLatin1String("NotificationsEnabled : ")));
    QCOMPARE(web.last(), QStringLiteral("========================"));

    const QStringList cache = dumps.last().split(QLatin1Char('\n'));
    // The dump spreads over 11 lines, with each checked value on an odd line.
    QCOMPARE(cache.at(1), QStringLiteral("Current webkit cache settings :"));
    QCOMPARE(cache.at(3), QStringLiteral("Maximum pages in cache : 3"));
    QCOMPARE(cache.at(5), QStringLiteral("Local storage path : ") + view.settings()->localStoragePath());
    QCOMPARE(cache.at(7), QStringLiteral("Offline storage default quota : 16"));
    QCOMPARE(cache.at(9), QStringLiteral("Offline webApplication cache quota : 16"));
    QCOMPARE(cache.size(), 11);
}

// Started from a folder of the member's (an autostart runs it from their
// home), the program leaves nothing there: each store of the engine lives in
// a folder of the data location that is its owner's alone.
void TestWebView::storesStayInTheDataLocation()
{
    // The working folder is changed for the test; the scope guard restores it even when a check
    // returns early.
    const QString home = QDir::currentPath();
    QTemporaryDir started;
    QVERIFY(QDir::setCurrent(started.path()));
    const auto backHome = qScopeGuard([&home] { QDir::setCurrent(home); });
    FakeService &service = m_sites.service();
    service.setReply(QStringLiteral("/stores.html"), FakeService::Reply::text(kStoringPage));
    // The manifest turns on the offline cache. The page's counter then ends at 2: one for the
    // cache's cached or error event, one for the database transaction's success or error.
    service.setReply(QStringLiteral("/stores.appcache"),
                     FakeService::Reply::text("CACHE MANIFEST\n/stores.html\n", 200, "text/cache-manifest"));
    service.setReply(QStringLiteral("/favicon.ico"), FakeService::Reply::text("icon", 200, "image/x-icon"));

    WebView view;
    QVERIFY(loadAndWait(view, QUrl(service.baseUrl() + QStringLiteral("stores.html"))));
    // Both stores have answered before any files are looked at.
    QTRY_COMPARE(view.page()->mainFrame()->evaluateJavaScript(QStringLiteral("window.ended")).toInt(), 2);
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    // The engine writes local storage a little after the page set it, on a
    // thread of its own, through a journal that lives while it writes.
    QTRY_VERIFY(isLocalStorageWritten(data + QStringLiteral("/LocalStorage"), QStringLiteral("kept")));

    // Nothing may have been created in the folder the program was started from.
    const QStringList left = entriesUnder(started.path()).keys();
    QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' '))));
    const QStringList kept = entriesUnder(data).keys();
    for (const char *file : {"OfflineStorage/Databases.db", "ApplicationCache/ApplicationCache.db"})
        QVERIFY2(kept.contains(QLatin1String(file)), qPrintable(kept.join(QLatin1Char(' '))));
    const QStringList stores = {QStringLiteral("OfflineStorage"), QStringLiteral("ApplicationCache"),
                                QStringLiteral("LocalStorage")};
    for (const QString &store : stores)
        QCOMPARE(QFileInfo(data + QLatin1Char('/') + store).permissions() & kOthers, QFileDevice::Permissions());

    // The engine makes its files as it likes, inside those folders: the
    // next start makes them the owner's too.
    WebView::restrictStoresToOwner();
    // After restrictStoresToOwner, every file and folder inside each store grants nothing to group
    // or others either.
    for (const QString &store : stores) {
        const QMap<QString, QFileDevice::Permissions> entries = entriesUnder(data + QLatin1Char('/') + store);
        for (auto entry = entries.cbegin(); entry != entries.cend(); ++entry)
            QVERIFY2((entry.value() & kOthers) == QFileDevice::Permissions(), qPrintable(store + '/' + entry.key()));
    }
}

TOLVI_TEST_GUI_MAIN(TestWebView)
#include "tst_WebView.moc"
