#include "WebView.h"

#include "Account.h"
#include "Connectivity.h"
#include "Dialogs.h"
#include "DiskCache.h"
#include "DownloadDialog.h"
#include "Globals.h"
#include "NetworkAccessManager.h"
#include "NetworkCookieJar.h"
#include "ScriptPark.h"
#include "SecretMask.h"
#include "ToolBox.h"

#include <QAction>
#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebFrame>
#include <QWebSecurityOrigin>
#include <QWebSettings>

namespace {

const int kPagesInCache = 3;
const int kObjectCacheMinDead = 1024 * 1024;
const int kObjectCacheMaxDead = 10 * 1024 * 1024;
const int kObjectCacheTotal = 64 * 1024 * 1024;
// A byte count, not a size in MiB: pages get next to no offline storage.
const qint64 kOfflineQuota = 16;

// Documents a page may hand over for saving; compared with the name's last
// suffix, as the member's system will read it.
const QStringList kDownloadableTypes = {QStringLiteral("doc"), QStringLiteral("docx"),
                                        QStringLiteral("pdf"), QStringLiteral("csv"),
                                        QStringLiteral("odt")};

const char *const kRuler = "========================";

// A pop-up and a pop-under, as a contest's switch names them: what one
// gesture of the member may open.
const int kWindowsPerGesture = 2;

enum class DocumentType { Unidentified, NotAllowed, Allowed };

DocumentType documentTypeOf(const QUrl &url)
{
    const QString fileName = url.path(QUrl::FullyDecoded).section(QLatin1Char('/'), -1);
    const QStringList parts = fileName.split(QLatin1Char('.'));
    if (parts.size() < 2)
        return DocumentType::Unidentified;
    return kDownloadableTypes.contains(parts.last()) ? DocumentType::Allowed : DocumentType::NotAllowed;
}

const QFileDevice::Permissions kOwnerFolder = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
const QFileDevice::Permissions kOwnerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Where the engine keeps one kind of what pages store; empty without a data
// location.
QString storeDirectory(const char *name)
{
    const QStringList locations = QStandardPaths::standardLocations(QStandardPaths::AppLocalDataLocation);
    if (locations.isEmpty())
        return {};
    return locations.first() + QLatin1Char('/') + QLatin1String(name);
}

QString localStorageDirectory()
{
    return storeDirectory("LocalStorage");
}

// The folders of the local storage, the databases pages open and their
// offline cache; none without a data location.
QStringList storeDirectories()
{
    const QString localStorage = localStorageDirectory();
    if (localStorage.isEmpty())
        return {};
    return {localStorage, storeDirectory("OfflineStorage"), storeDirectory("ApplicationCache")};
}

// Pages keep what they like in their stores, the member's data included,
// and the sites visited show in their names: each folder is the owner's
// alone.
void createPrivateDirectory(const QString &path)
{
    QDir().mkpath(path);
    QFile::setPermissions(path, kOwnerFolder);
}

// The engine has no say over the permissions of the files it makes, which
// the folders guard meanwhile.
void restrictContentsToOwner(const QString &path)
{
    QDirIterator entries(path, QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden
                                   | QDir::System,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        entries.next();
        QFile::setPermissions(entries.filePath(), entries.fileInfo().isDir() ? kOwnerFolder : kOwnerFile);
    }
}

// The engine takes the paths of the engine-wide settings when it builds a
// page, before the view's own settings exist, and keeps a store whose path
// was never set in the current directory (often the member's home, where an
// autostart runs the program). Returns the local storage's path, empty
// without a data location.
QString prepareStorePaths()
{
    const QStringList stores = storeDirectories();
    if (stores.isEmpty())
        return QString();
    for (const QString &path : stores)
        createPrivateDirectory(path);
    QWebSettings::globalSettings()->setLocalStoragePath(stores.at(0));
    // Set again, the engine would close and open its databases anew.
    if (QWebSettings::offlineStoragePath() != stores.at(1))
        QWebSettings::setOfflineStoragePath(stores.at(1));
    if (QWebSettings::offlineWebApplicationCachePath() != stores.at(2))
        QWebSettings::setOfflineWebApplicationCachePath(stores.at(2));
    return stores.at(0);
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The member pressing a button or a key (held, it repeats the same gesture),
// as the window system delivers it: what the program types or clicks itself
// (the keyboard autofill) is no gesture of the member's.
bool startsGesture(const QEvent *event)
{
    if (!event->spontaneous())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
        return true;
    case QEvent::KeyPress:
        return !static_cast<const QKeyEvent *>(event)->isAutoRepeat();
    default:
        return false;
    }
}

} // namespace

WebView::WebView(QWidget *parent, bool asWindow)
    : WebView(parent, asWindow, WebPage::OriginPolicy::EveryDocument)
{
}

WebView::WebView(QWidget *parent, bool asWindow, WebPage::OriginPolicy originPolicy)
    : QWebView(parent)
    , m_originPolicy(originPolicy)
{
    installPage();
    connectSignals();
    if (asWindow)
        wrapInWindow(parent);
}

void WebView::installPage()
{
    // The engine reads where its stores go when it makes the page.
    const QString localStorage = prepareStorePaths();
    setPage(new WebPage(m_originPolicy, this));
    applySettings();
    enableLocalStorage(localStorage);
}

WebView::~WebView()
{
    // The page goes with the widgets below this class; what it still signals
    // then must not reach the slots of a view half destroyed.
    page()->disconnect(this);
    disconnect(this, nullptr, this, nullptr);
    popBusyCursor();
    auto *shown = static_cast<WebPage *>(page());
    if (shown->isWaitingForBox())
        shown->outliveView();
}

void WebView::applySettings()
{
    QWebSettings *viewSettings = settings();
    viewSettings->setAttribute(QWebSettings::OfflineStorageDatabaseEnabled, true);
    viewSettings->setAttribute(QWebSettings::OfflineWebApplicationCacheEnabled, true);

    QWebSettings::setMaximumPagesInCache(kPagesInCache);
    QWebSettings::setObjectCacheCapacities(kObjectCacheMinDead, kObjectCacheMaxDead, kObjectCacheTotal);
    QWebSettings::setOfflineStorageDefaultQuota(kOfflineQuota);
    QWebSettings::setOfflineWebApplicationCacheQuota(kOfflineQuota);

    viewSettings->setAttribute(QWebSettings::JavascriptEnabled, true);
    viewSettings->setAttribute(QWebSettings::JavascriptCanOpenWindows, true);
    viewSettings->setAttribute(QWebSettings::JavascriptCanCloseWindows, true);
    viewSettings->setAttribute(QWebSettings::DnsPrefetchEnabled, true);
    // Only local content is concerned, and no scheme of the web is ever made
    // local: the views that run script libraries reach every frame of their
    // pages from this side, not by opening other origins to page script.
    viewSettings->setAttribute(QWebSettings::LocalContentCanAccessRemoteUrls, true);
    // Never a page reading the member's files.
    viewSettings->setAttribute(QWebSettings::LocalContentCanAccessFileUrls, false);
    // Nor one starting a plug-in: no view turns them on.
    viewSettings->setAttribute(QWebSettings::PluginsEnabled, false);
    if (Globals::instance()->getAccount()->isAdmin())
        viewSettings->setAttribute(QWebSettings::DeveloperExtrasEnabled, true);
}

void WebView::connectSignals()
{
    connect(this, &QWebView::urlChanged, this, &WebView::slot_urlChanged);
    connect(this, &QWebView::loadStarted, this, &WebView::slot_loadStarted);
    connect(this, &QWebView::loadProgress, this, &WebView::slot_loadProgress);
    connect(this, &QWebView::loadFinished, this, &WebView::slot_loadFinished);

    QNetworkAccessManager *manager = Connectivity::instance()->getNetworkAccessManager();
    connect(manager, &QNetworkAccessManager::sslErrors, this, &WebView::slot_handleSslErrors);
    connectPage();
}

void WebView::connectPage()
{
    page()->setNetworkAccessManager(Connectivity::instance()->getNetworkAccessManager());
    page()->setForwardUnsupportedContent(true);
    connect(page(), &QWebPage::unsupportedContent, this, &WebView::slot_handleUnsupportedContent);
    if (wrapperWindow)
        connect(page(), &QWebPage::windowCloseRequested, this, &WebView::slot_closeWindow);
}

void WebView::wrapInWindow(QWidget *parent)
{
    wrapperWindow = new QWidget(parent, Qt::Window);
    // Closed by the member, it goes with the view inside, as when the page
    // closes it.
    wrapperWindow->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(wrapperWindow);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(this);
    wrapperWindow->show();
    connect(page(), &QWebPage::windowCloseRequested, this, &WebView::slot_closeWindow);
}

void WebView::renewPageOnPark()
{
    connect(ScriptPark::of(QCoreApplication::instance()), &ScriptPark::sig_newcomer, this,
            &WebView::slot_renewPage, Qt::QueuedConnection);
}

// A page whose own script waits there stays with it, out of the view: what
// the program last put in place of its document, if anything, waited beneath
// that script and comes to the new page. Any other page goes, and the new
// one shows what it showed.
void WebView::slot_renewPage()
{
    auto *old = static_cast<WebPage *>(page());
    const bool parked = old->isWaitingForBox();
    const QUrl shown = old->mainFrame()->url();
    const bool showsSite = ToolBox::isWebAddress(shown);
    const std::function<void()> next = parked ? (old->isAbandonedBeneathScript() ? m_lastDocument : nullptr)
                                              : (showsSite ? nullptr : m_lastDocument);
    old->disconnect(this);
    for (QWebFrame *frame : old->findChildren<QWebFrame *>())
        frame->disconnect(this);
    if (parked) {
        old->outliveView();
    } else {
        old->setParent(nullptr);
        old->deleteLater();
    }
    installPage();
    connectPage();
    pageReplaced();
    qWarning() << "[" << Q_FUNC_INFO << "] A page's script waits until the program's end: the view goes on with "
                                        "a page of its own.";
    if (next)
        abandonPage(next);
    else if (!parked && showsSite)
        load(shown);
}

void WebView::pageReplaced()
{
}

void WebView::restrictStoresToOwner()
{
    for (const QString &path : storeDirectories()) {
        createPrivateDirectory(path);
        restrictContentsToOwner(path);
    }
}

void WebView::enableLocalStorage(const QString &path)
{
    if (path.isEmpty()) {
        qWarning() << "[" << Q_FUNC_INFO << "] No cache location available !";
        // Nor the other stores, which would land in the current directory.
        settings()->setAttribute(QWebSettings::OfflineStorageDatabaseEnabled, false);
        settings()->setAttribute(QWebSettings::OfflineWebApplicationCacheEnabled, false);
        return;
    }
    settings()->setLocalStoragePath(path);
    settings()->setAttribute(QWebSettings::LocalStorageEnabled, true);
}

void WebView::updateGUI(const Account &account)
{
    const bool visible = account.isAdmin();
    for (int index = QWebPage::OpenLink; index <= QWebPage::CopyImageUrlToClipboard; ++index) {
        const auto webAction = QWebPage::WebAction(index);
        if (webAction == QWebPage::Cut || webAction == QWebPage::Copy || webAction == QWebPage::Paste)
            continue;
        if (QAction *pageAction = page()->action(webAction))
            pageAction->setVisible(visible);
    }
    qDebug() << "[" << Q_FUNC_INFO << "] GUI updated !";
}

void WebView::loadWithReferer(const QUrl &url, QString referer)
{
    if (!referer.isEmpty())
        referer = ToolBox::withWebScheme(referer);
    QNetworkRequest request(url);
    auto *manager = qobject_cast<NetworkAccessManager *>(page()->networkAccessManager());
    const QByteArray chosen = referer.isEmpty() || !manager ? QByteArray() : manager->chooseReferer(request, referer);
    if (chosen.isEmpty()) {
        qWarning() << "[" << Q_FUNC_INFO << "] No referer !";
        load(url);
        return;
    }
    qDebug().noquote() << "[" << Q_FUNC_INFO << "] Inject " + SecretMask::maskText(QString::fromLatin1(chosen));
    // The engine takes the header as the new document's referrer too.
    load(request, QNetworkAccessManager::GetOperation);
}

bool WebView::isServiceFrame(const QWebFrame *frame)
{
    if (!frame)
        return false;
    const QWebSecurityOrigin origin = frame->securityOrigin();
    QUrl address;
    address.setScheme(origin.scheme());
    address.setHost(origin.host());
    if (origin.port() > 0)
        address.setPort(origin.port());
    return Connectivity::instance()->isServiceOrigin(address);
}

bool WebView::event(QEvent *event)
{
    if (startsGesture(event)) {
        m_windowsOfGesture = 0;
        m_refusalLogged = false;
    }
    return QWebView::event(event);
}

QWebView *WebView::createWindow(QWebPage::WebWindowType type)
{
    if (m_windowsOfGesture >= kWindowsPerGesture) {
        if (!m_refusalLogged)
            qWarning().noquote() << "[" << Q_FUNC_INFO << "] Windows beyond the " + QString::number(kWindowsPerGesture)
                                        + " that one gesture of the member allows are refused !";
        m_refusalLogged = true;
        return nullptr;
    }
    ++m_windowsOfGesture;
    if (type == QWebPage::WebBrowserWindow)
        qDebug() << "[" << Q_FUNC_INFO << "] Creating a web browser window.";
    else if (type == QWebPage::WebModalDialog)
        qDebug() << "[" << Q_FUNC_INFO << "] Creating a web modal dialog.";
    // Opened by a document that states the policy, the window states it in
    // the empty document it starts with, so that what it loads first gets
    // the origin alone, and then as long as it shows the service: an
    // organiser's pages in it keep the referrers they give one another.
    const bool stated = static_cast<WebPage *>(page())->statesOriginPolicy();
    auto *window = new WebView(this, true,
                               stated ? WebPage::OriginPolicy::WhileServiceShown : WebPage::OriginPolicy::Nowhere);
    // Its pages open nothing before the member's gesture in it: else each
    // window's page would open two more, and so on without end.
    window->m_windowsOfGesture = kWindowsPerGesture;
    return window;
}

void WebView::closeOpenedWindows()
{
    // Each window a page opened, and each window view, stands right below
    // its opener.
    for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->isWindow() && child->findChild<QWebView *>())
            discardWindow(child);
    }
}

void WebView::discardWindow(QWidget *window)
{
    // The windows its pages opened in turn stand below it, windows of their
    // own, which hiding it leaves on screen.
    for (QWidget *below : window->findChildren<QWidget *>()) {
        if (below->isWindow())
            below->hide();
    }
    window->hide();
    for (WebView *view : window->findChildren<WebView *>())
        static_cast<WebPage *>(view->page())->shutDown();
    window->deleteLater();
}

void WebView::abandonPage(const std::function<void()> &next)
{
    m_lastDocument = next;
    static_cast<WebPage *>(page())->abandonDocument(next);
}

void WebView::slot_closeWindow()
{
    if (!wrapperWindow)
        return;
    wrapperWindow->hide();
    wrapperWindow->deleteLater();
    wrapperWindow = nullptr;
}

void WebView::slot_urlChanged(const QUrl &url)
{
    qDebug().noquote() << "[" << Q_FUNC_INFO << "] URL changed : " + SecretMask::maskUrl(url);
}

void WebView::slot_loadStarted()
{
    if (!m_busyCursorPushed) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        m_busyCursorPushed = true;
    }
    qDebug() << "[" << Q_FUNC_INFO << "] Load started ...";
}

void WebView::slot_loadProgress(int progress)
{
    qDebug().noquote() << "[" << Q_FUNC_INFO << "] Loaded at " + QString::number(progress) + "% ...";
}

void WebView::slot_loadFinished(bool ok)
{
    qDebug() << "[" << Q_FUNC_INFO << "] Load finished ...";
    popBusyCursor();
    const QUrl address = url();
    if (!address.isValid()) {
        if (ok)
            qDebug() << "[" << Q_FUNC_INFO << "] Local data loaded.";
        else
            qWarning() << "[" << Q_FUNC_INFO << "] Local data failed to load !";
        return;
    }
    if (ok)
        qDebug().noquote() << "[" << Q_FUNC_INFO << "] Page " + SecretMask::maskUrl(address) + " loaded.";
    else
        qWarning().noquote() << "[" << Q_FUNC_INFO << "] Error during the loading " + SecretMask::maskUrl(address);
}

void WebView::popBusyCursor()
{
    if (!m_busyCursorPushed)
        return;
    QApplication::restoreOverrideCursor();
    m_busyCursorPushed = false;
}

void WebView::slot_handleUnsupportedContent(QNetworkReply *reply)
{
    if (!reply)
        return;
    // The reply is handed over to us; only its address and how it began count,
    // the document itself is fetched again by the download dialog.
    const QUrl address = reply->url();
    const bool failed = reply->error() != QNetworkReply::NoError;
    const bool typed = !reply->header(QNetworkRequest::ContentTypeHeader).toString().isEmpty();
    if (address.scheme() != QLatin1String("abp")) {
        const QString shown = SecretMask::maskUrl(address);
        switch (documentTypeOf(address)) {
        case DocumentType::Unidentified:
            qWarning().noquote() << "[" << Q_FUNC_INFO << "] This file (" + shown + ") can't be identified !";
            break;
        case DocumentType::NotAllowed:
            qCritical().noquote() << "[" << Q_FUNC_INFO << "] This file (" + shown
                                         + ") is not allowed to be downloaded !";
            break;
        case DocumentType::Allowed:
            if (failed)
                refuseFailedDownload();
            else if (typed)
                new DownloadDialog(reply, this);
            break;
        }
    }
    reply->abort();
    reply->deleteLater();
}

void WebView::refuseFailedDownload()
{
    auto *box = new QMessageBox(QMessageBox::Information, QStringLiteral("Lien inconnu"),
                                QStringLiteral("Le lien pointe vers un document inconnu, pour votre "
                                               "sécurité, nous l'avons bloqué."),
                                QMessageBox::Ok, this);
    // Not a nested loop inside the engine's handler: the box waits on its own.
    Dialogs::open(box, this);
}

void WebView::slot_handleSslErrors(QNetworkReply *, const QList<QSslError> &errors)
{
    for (const QSslError &error : errors)
        qWarning().noquote() << "[" << Q_FUNC_INFO << "] SSL error : " + error.errorString();
}

void WebView::slot_toggleJavascriptEngine()
{
    QWebSettings *viewSettings = settings();
    viewSettings->setAttribute(QWebSettings::JavascriptEnabled,
                               !viewSettings->testAttribute(QWebSettings::JavascriptEnabled));
}

void WebView::showCacheSettings() const
{
    const QStringList lines = {
        QStringLiteral("Current webkit cache settings :"),
        QLatin1String(kRuler),
        QStringLiteral("Maximum pages in cache : ") + QString::number(QWebSettings::maximumPagesInCache()),
        QStringLiteral("Icon database path : ") + QWebSettings::iconDatabasePath(),
        QStringLiteral("Local storage path : ") + settings()->localStoragePath(),
        QStringLiteral("Offline storage path : ") + QWebSettings::offlineStoragePath(),
        QStringLiteral("Offline storage default quota : ")
            + QString::number(QWebSettings::offlineStorageDefaultQuota()),
        QStringLiteral("Offline web application cache path : ") + QWebSettings::offlineWebApplicationCachePath(),
        QStringLiteral("Offline webApplication cache quota : ")
            + QString::number(QWebSettings::offlineWebApplicationCacheQuota()),
        QLatin1String(kRuler),
    };
    qDebug().noquote() << "[" << Q_FUNC_INFO << "]\n" + lines.join(QLatin1Char('\n'));
}

void WebView::showWebSettings() const
{
    static const QList<QPair<const char *, QWebSettings::WebAttribute>> attributes = {
        {"AutoLoadImages", QWebSettings::AutoLoadImages},
        {"DnsPrefetchEnabled", QWebSettings::DnsPrefetchEnabled},
        {"JavascriptEnabled", QWebSettings::JavascriptEnabled},
        {"JavaEnabled", QWebSettings::JavaEnabled},
        {"PluginsEnabled", QWebSettings::PluginsEnabled},
        {"PrivateBrowsingEnabled", QWebSettings::PrivateBrowsingEnabled},
        {"JavascriptCanOpenWindows", QWebSettings::JavascriptCanOpenWindows},
        {"JavascriptCanCloseWindows", QWebSettings::JavascriptCanCloseWindows},
        {"JavascriptCanAccessClipboard", QWebSettings::JavascriptCanAccessClipboard},
        {"DeveloperExtrasEnabled", QWebSettings::DeveloperExtrasEnabled},
        {"SpatialNavigationEnabled", QWebSettings::SpatialNavigationEnabled},
        {"LinksIncludedInFocusChain", QWebSettings::LinksIncludedInFocusChain},
        {"ZoomTextOnly", QWebSettings::ZoomTextOnly},
        {"PrintElementBackgrounds", QWebSettings::PrintElementBackgrounds},
        {"OfflineStorageDatabaseEnabled", QWebSettings::OfflineStorageDatabaseEnabled},
        {"OfflineWebApplicationCacheEnabled", QWebSettings::OfflineWebApplicationCacheEnabled},
        {"LocalStorageEnabled", QWebSettings::LocalStorageEnabled},
        // The engine's older name for the same switch.
        {"LocalStorageDatabaseEnabled", QWebSettings::LocalStorageEnabled},
        {"LocalContentCanAccessRemoteUrls", QWebSettings::LocalContentCanAccessRemoteUrls},
        {"LocalContentCanAccessFileUrls", QWebSettings::LocalContentCanAccessFileUrls},
        {"XSSAuditingEnabled", QWebSettings::XSSAuditingEnabled},
        {"AcceleratedCompositingEnabled", QWebSettings::AcceleratedCompositingEnabled},
        {"TiledBackingStoreEnabled", QWebSettings::TiledBackingStoreEnabled},
        {"FrameFlatteningEnabled", QWebSettings::FrameFlatteningEnabled},
        {"SiteSpecificQuirksEnabled", QWebSettings::SiteSpecificQuirksEnabled},
        {"CSSGridLayoutEnabled", QWebSettings::CSSGridLayoutEnabled},
        {"ScrollAnimatorEnabled", QWebSettings::ScrollAnimatorEnabled},
        {"CaretBrowsingEnabled", QWebSettings::CaretBrowsingEnabled},
        {"NotificationsEnabled", QWebSettings::NotificationsEnabled},
    };
    QStringList lines = {QStringLiteral("Current webkit settings : "), QLatin1String(kRuler)};
    for (const auto &attribute : attributes)
        lines << QLatin1String(attribute.first) + QStringLiteral(" : ")
                     + boolText(settings()->testAttribute(attribute.second));
    lines << QLatin1String(kRuler);
    qDebug().noquote() << "[" << Q_FUNC_INFO << "] " + lines.join(QLatin1Char('\n'));
}

bool WebView::eraseCache()
{
    QWebSettings::clearMemoryCaches();
    QWebSettings::clearIconDatabase();
    Connectivity::instance()->getDiskCache()->clear();
    return true;
}

bool WebView::eraseCookies()
{
    NetworkCookieJar *jar = Connectivity::instance()->getCookieJar();
    const int count = jar->clearCookies();
    // Saved at once: a crash must not bring the erased cookies back.
    jar->save();
    if (count == 0)
        qDebug() << "[" << Q_FUNC_INFO << "] There was no cookie to delete !";
    else if (count == 1)
        qDebug() << "[" << Q_FUNC_INFO << "] 1 cookie deleted !";
    else
        qDebug().noquote() << "[" << Q_FUNC_INFO << "] " + QString::number(count) + " cookie(s) deleted !";
    return true;
}

bool WebView::eraseLocalStorage()
{
    const QString directory = localStorageDirectory();
    if (directory.isEmpty()) {
        qDebug() << "[" << Q_FUNC_INFO << "] No cache location available !";
        return false;
    }
    QDirIterator files(directory, {QStringLiteral("*.localstorage")}, QDir::Files | QDir::NoSymLinks,
                       QDirIterator::Subdirectories);
    if (!files.hasNext()) {
        qDebug() << "[" << Q_FUNC_INFO << "] There was no local storage file to delete !";
        return true;
    }
    int deleted = 0;
    bool failed = false;
    while (files.hasNext()) {
        const QString path = files.next();
        if (QFile::remove(path)) {
            ++deleted;
            continue;
        }
        qCritical().noquote() << "[" << Q_FUNC_INFO << "] Unable to remove " + files.fileName()
                                     + " file (localstorage cleaning).";
        failed = true;
    }
    if (deleted == 0)
        qWarning() << "[" << Q_FUNC_INFO << "] No local storage file have been deleted !";
    else if (deleted == 1)
        qDebug() << "[" << Q_FUNC_INFO << "] 1 local storage file deleted !";
    else
        qDebug().noquote() << "[" << Q_FUNC_INFO << "] " + QString::number(deleted)
                                  + " local storage file(s) deleted !";
    return !failed;
}
