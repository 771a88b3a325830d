#include "AppWebView.h"

#include "Account.h"
#include "FrameWalk.h"
#include "Globals.h"
#include "LocalSettings.h"
#include "Profile.h"
#include "SecretMask.h"
#include "ServerResponse.h"
#include "TolviException.h"
#include "TolviJS.h"
#include "ToolBox.h"
#include "WebViewDialog.h"

#include <QDebug>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QStyleHints>
#include <QUrl>
#include <QUrlQuery>
#include <QWebElementCollection>
#include <QWebFrame>
#include <QWebHitTestResult>
#include <QWebPage>
#include <QWebSettings>

#include <utility>

namespace {

const QString kInternalMarker = QStringLiteral("#tolviin");
const QString kInternalCommand = QStringLiteral("#tolviin:");
const QString kExternalMarker = QStringLiteral("#tolviext");
const char *const kLinkSignature = "void AppWebView::slot_linkClicked(const QUrl&)";
const char *const kCommandSignature = "void AppWebView::processCommandFromURL(const QString&)";
const char *const kExternalSignature = "void AppWebView::openExternalURL(const QUrl&, bool)";
const char *const kLoadSignature = "virtual void AppWebView::slot_loadFinished(bool)";
// An envelope longer than this is a page, not the service's verdict.
const int kEnvelopeMaxLength = 255;
const QString kKeyName = QStringLiteral("auth_key");

QString s_socialNetworkDomain = QStringLiteral("facebook.com");

bool isSocialNetwork(const QUrl &url)
{
    const QString host = url.host().toLower();
    const QString domain = s_socialNetworkDomain.toLower();
    return !domain.isEmpty() && (host == domain || host.endsWith(QLatin1Char('.') + domain));
}

// Titles travel as Base64 of the system's 8-bit text: no page text is ever
// written into the script itself.
QString base64Of(const QString &text)
{
    return QString::fromLatin1(text.toLocal8Bit().toBase64());
}

// The command of an internal link: what follows the first "#tolviin:", up to
// the next one, without any query.
QString commandOf(const QString &address)
{
    const int start = address.indexOf(kInternalCommand);
    if (start < 0)
        return {};
    QString command = address.mid(start + kInternalCommand.size());
    const int next = command.indexOf(kInternalCommand);
    if (next >= 0)
        command.truncate(next);
    const int query = command.indexOf(QLatin1Char('?'));
    if (query >= 0)
        command.truncate(query);
    return command;
}

// The service's verdict of an expired login, in a page's text: its short
// envelope, or its older word anywhere.
bool saysLoginExpired(const QString &text)
{
    if (!text.isEmpty() && text.size() <= kEnvelopeMaxLength
        && (text.startsWith(QLatin1Char('[')) || text.startsWith(QLatin1Char('{')))) {
        // The envelope is read as the page's characters: the service's
        // messages are French, and an accent is not Latin-1's byte in JSON.
        ServerResponse envelope(true);
        if (envelope.parse(text.toUtf8()) == ServerResponse::Parsed
            && envelope.getType() == QLatin1String("auth") && envelope.getError() == 1)
            return true;
    }
    return text.contains(QLatin1String("NOT_CONNECTED"));
}

} // namespace

AppWebView::AppWebView(QWidget *parent)
    : WebView(parent, false)
    , bridge(new TolviJS(this))
    , contestToRemove(0)
{
    qRegisterMetaType<HTMLAppCommand>("HTMLAppCommand");
    qRegisterMetaType<SpecialActionType>("SpecialActionType");
    // The service's pages ask for plug-ins, but this view also shows other
    // sites' pages (links stay in it), and the engine would load any NPAPI
    // plug-in installed: they stay off, the request is only noted.
    qDebug() << "[" << Q_FUNC_INFO << "] The application requests plugins loading, left off.";

    // Queued: a click may come from a page's script, and what a link leads to
    // (a popup, a closed dialog, a contest) must not run inside the engine.
    connect(this, &QWebView::linkClicked, this, &AppWebView::slot_noteLinkOrigin, Qt::DirectConnection);
    connect(this, &QWebView::linkClicked, this, &AppWebView::slot_linkClicked, Qt::QueuedConnection);
    bindPage();
    renewPageOnPark();

    showCacheSettings();
    showWebSettings();
    relayBridge();
    qDebug() << "[" << Q_FUNC_INFO << "] AppFrame built.";
}

void AppWebView::bindPage()
{
    bridge->setFrame(page()->mainFrame());
    page()->setLinkDelegationPolicy(QWebPage::DelegateAllLinks);
    connect(page()->mainFrame(), &QWebFrame::javaScriptWindowObjectCleared, this,
            &AppWebView::slot_installTolviJS);
    connect(static_cast<WebPage *>(page()), &WebPage::sig_navigationAccepted, this,
            &AppWebView::slot_noteNavigation, Qt::DirectConnection);
}

void AppWebView::pageReplaced()
{
    bindPage();
}

// The frames go with the page, after this part of the view.
AppWebView::~AppWebView()
{
    for (QWebFrame *frame : page()->findChildren<QWebFrame *>())
        frame->disconnect(this);
}

// Queued, so that whatever the main window does with a request (a nested
// loop, a closed window, this view deleted) happens after the page's call
// into the bridge has returned.
void AppWebView::relayBridge()
{
    const auto queued = Qt::QueuedConnection;
    connect(bridge, &TolviJS::sig_openContest, this, &AppWebView::sig_openContest, queued);
    connect(bridge, &TolviJS::sig_setContestStatus, this, &AppWebView::sig_setContestStatus, queued);
    connect(bridge, &TolviJS::sig_goBack, this, &AppWebView::sig_goBack, queued);
    connect(bridge, &TolviJS::sig_openURL, this, &AppWebView::sig_openURL, queued);
    connect(bridge, &TolviJS::sig_openURLWithDeviceBrowser, this, &AppWebView::sig_openURLWithDeviceBrowser,
            queued);
    connect(bridge, &TolviJS::sig_updateUserData, this, &AppWebView::sig_updateUserData, queued);
    connect(bridge, &TolviJS::sig_disconnect, this, &AppWebView::sig_disconnect, queued);
    connect(bridge, &TolviJS::sig_quit, this, &AppWebView::sig_quit, queued);
    connect(bridge, &TolviJS::sig_openFrame, this, &AppWebView::sig_gotoFrame, queued);
}

void AppWebView::setSocialNetworkDomain(const QString &domain)
{
    s_socialNetworkDomain = domain;
}

QString AppWebView::getSocialNetworkDomain()
{
    return s_socialNetworkDomain;
}

void AppWebView::setContestToRemove(uint contestID)
{
    contestToRemove = contestID;
}

void AppWebView::slot_installTolviJS()
{
    QWebFrame *frame = page()->mainFrame();
    if (!isServiceFrame(frame))
        return;
    frame->addToJavaScriptWindowObject(QStringLiteral("Tolvi"), bridge);
}

// The frame whose document the service's trust goes to: the focused frame
// when it is the service's, else the main frame; none unless the main frame
// is the service's.
QWebFrame *AppWebView::checkedFrame() const
{
    QWebFrame *main = page()->mainFrame();
    if (!isServiceFrame(main))
        return nullptr;
    QWebFrame *current = page()->currentFrame();
    return isServiceFrame(current) ? current : main;
}

bool AppWebView::isShowing(Connectivity::Page servicePage) const
{
    const QUrl address = url();
    return Connectivity::instance()->isServiceOrigin(address)
           && address.path() == QUrl(Connectivity::instance()->getURL(servicePage)).path();
}

// A service document that a frame of another site holds is placed, sized and
// covered by that site: what the member clicks there is that site's choice.
bool AppWebView::isWithinService(const QWebFrame *frame)
{
    if (!frame)
        return false;
    for (; frame; frame = frame->parentFrame()) {
        if (!isServiceFrame(frame))
            return false;
    }
    return true;
}

template<typename Handler>
void AppWebView::handleInput(const QUrl &activatedLink, const QUrl &repeatedLink, Handler handler)
{
    const QUrl previousLink = std::exchange(m_activatedLink, activatedLink);
    const QUrl previousRepetition = std::exchange(m_repeatedLink, repeatedLink);
    const QPointer<AppWebView> alive(this);
    handler();
    if (!alive)
        return;
    m_activatedLink = previousLink;
    m_repeatedLink = previousRepetition;
}

// The engine counts a triple click from the double click on, and the toolkit
// starts counting afresh after a double click: measured from the press
// before, each further click of one gesture counts, however many there are.
// A gesture is on one link of one document: a quick click on the next page,
// or on another link put where the last one was, is the member's new choice.
bool AppWebView::notePress(const QMouseEvent *event, const QWebHitTestResult &hit, bool toolkitDoubleClick)
{
    const QStyleHints *hints = QGuiApplication::styleHints();
    const QPoint moved = event->pos() - m_pressPosition;
    const bool quick = toolkitDoubleClick
                       || (event->button() == m_pressButton
                           && event->timestamp() - m_pressTime < ulong(hints->mouseDoubleClickInterval())
                           && qAbs(moved.x()) <= hints->mouseDoubleClickDistance()
                           && qAbs(moved.y()) <= hints->mouseDoubleClickDistance());
    const QWebElement document = (hit.frame() ? hit.frame() : page()->mainFrame())->documentElement();
    const QWebElement link = hit.linkElement();
    const bool sameTarget = document == m_pressDocument && link == m_pressLinkUnder;
    m_pressTime = event->timestamp();
    m_pressPosition = event->pos();
    m_pressButton = event->button();
    m_pressDocument = document;
    m_pressLinkUnder = link;
    return quick && sameTarget;
}

void AppWebView::notePressAndHandle(QMouseEvent *event, bool toolkitDoubleClick)
{
    const QWebHitTestResult hit = page()->mainFrame()->hitTestContent(event->pos());
    const bool repeats = notePress(event, hit, toolkitDoubleClick);
    m_pressedLink = repeats ? QWebElement() : hit.linkElement();
    m_repeatedPressLink = repeats ? hit.linkUrl() : QUrl();
    handleInput(QUrl(), m_repeatedPressLink, [this, event, toolkitDoubleClick] {
        if (toolkitDoubleClick)
            WebView::mouseDoubleClickEvent(event);
        else
            WebView::mousePressEvent(event);
    });
}

void AppWebView::mousePressEvent(QMouseEvent *event)
{
    notePressAndHandle(event, false);
}

// The toolkit gives the second press of a double click as this event alone.
void AppWebView::mouseDoubleClickEvent(QMouseEvent *event)
{
    notePressAndHandle(event, true);
}

// A click activates the link that both its press and its release landed on;
// where the release lands alone says nothing (a frame that had the press
// gets the release wherever it lands).
void AppWebView::mouseReleaseEvent(QMouseEvent *event)
{
    const QWebHitTestResult released = page()->mainFrame()->hitTestContent(event->pos());
    const QWebElement pressed = std::exchange(m_pressedLink, QWebElement());
    const bool activated =
        !pressed.isNull() && released.linkElement() == pressed && isWithinService(pressed.webFrame());
    handleInput(activated ? released.linkUrl() : QUrl(), std::exchange(m_repeatedPressLink, QUrl()),
                [this, event] { WebView::mouseReleaseEvent(event); });
}

void AppWebView::keyPressEvent(QKeyEvent *event)
{
    const QUrl link = linkActivatedBy(event);
    const bool repeats = event->isAutoRepeat();
    const QUrl activated = !repeats && isWithinService(page()->currentFrame()) ? link : QUrl();
    handleInput(activated, repeats ? link : QUrl(), [this, event] { WebView::keyPressEvent(event); });
}

// The focused element is looked for among the links of the focused frame's
// own document, from here: no page script answers for it.
QUrl AppWebView::linkActivatedBy(const QKeyEvent *event) const
{
    QWebFrame *frame = page()->currentFrame();
    if ((event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) || !frame)
        return {};
    const QWebElementCollection links = frame->findAllElements(QStringLiteral("a[href], area[href]"));
    for (const QWebElement &link : links) {
        if (link.hasFocus())
            return frame->baseUrl().resolved(QUrl(link.attribute(QStringLiteral("href")).trimmed()));
    }
    return {};
}

// One activation leads to one link at most, and a repetition takes one
// away: a script that clicks a link of the same address meanwhile takes
// nothing more, and is followed.
void AppWebView::slot_noteLinkOrigin(const QUrl &target)
{
    if (!m_repeatedLink.isEmpty() && target == m_repeatedLink) {
        m_repeatedLink.clear();
        m_linkOrigins.append({target, LinkOrigin::Repetition});
        return;
    }
    const bool activated = !m_activatedLink.isEmpty() && target == m_activatedLink;
    if (activated)
        m_activatedLink.clear();
    m_linkOrigins.append({target, activated ? LinkOrigin::Member : LinkOrigin::Page});
}

AppWebView::LinkOrigin AppWebView::takeLinkOrigin(const QUrl &target)
{
    if (m_linkOrigins.isEmpty())
        return LinkOrigin::Page;
    const QPair<QUrl, LinkOrigin> origin = m_linkOrigins.takeFirst();
    return origin.first == target ? origin.second : LinkOrigin::Page;
}

void AppWebView::slot_linkClicked(const QUrl &target)
{
    const LinkOrigin origin = takeLinkOrigin(target);
    if (origin == LinkOrigin::Repetition) {
        qDebug().noquote() << "[" << kLinkSignature << "] Link of a repeated click or key left : "
                                  + SecretMask::maskUrl(target);
        return;
    }
    const bool activatedByMember = origin == LinkOrigin::Member;
    const QString current = url().toString();
    const QString targetText = target.toString();
    qDebug().noquote() << "[" << kLinkSignature << "] Current URL : " + SecretMask::maskUrl(url()) + "\n"
                              + QString(13, QLatin1Char(' ')) + "Target : " + SecretMask::maskUrl(target);
    Connectivity *connectivity = Connectivity::instance();

    if (targetText.contains(kInternalMarker)) {
        if (checkedFrame() && activatedByMember)
            processCommandFromURL(targetText);
        else
            qWarning() << "[" << kLinkSignature << "] Internal link refused outside the service's pages !";
    } else if (targetText.contains(kExternalMarker)) {
        openExternalURL(target, true);
    } else if (connectivity->isServiceOrigin(target) && targetText.contains(QLatin1String("/forum"))) {
        openExternalURL(target, false);
    } else if (targetText.contains(connectivity->getURL(Connectivity::Counter))) {
        openExternalURL(target, false);
    } else if (isSocialNetwork(target)) {
        // Modal to this view's window without a nested loop here; it goes
        // when closed, or with this view.
        auto *dialog = new WebViewDialog(target, this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
    } else if (isShowing(Connectivity::PageKeyring) && !connectivity->isServiceOrigin(target)) {
        openExternalURL(target, false);
    } else {
        loadRegularURL(target, current);
    }
}

void AppWebView::loadRegularURL(const QUrl &target, const QString &currentAddress)
{
    if (!ToolBox::isWebAddress(target)) {
        qWarning().noquote() << "[" << kLinkSignature << "] Not a web address, dropped : "
                                    + SecretMask::maskUrl(target);
        return;
    }
    qDebug().noquote() << "[" << kLinkSignature << "] Opening regular URL : " + SecretMask::maskUrl(target);
    // The referer rule keeps a service page's address (and its key) from
    // another site: in the header and in the new document's referrer alike.
    loadWithReferer(target, currentAddress);
}

void AppWebView::openExternalURL(const QUrl &url, bool explicitly)
{
    QUrl address = url;
    if (explicitly) {
        qDebug().noquote() << "[" << kExternalSignature << "] Opening external URL : " + SecretMask::maskUrl(url);
        address = QUrl(url.toString().remove(kExternalMarker));
    } else {
        qDebug().noquote() << "[" << kExternalSignature
                           << "] Opening external URL (Implicit) : " + SecretMask::maskUrl(url);
    }
    if (!ToolBox::isWebAddress(address)) {
        qWarning().noquote() << "[" << kExternalSignature << "] Not a web address, refused : "
                                    + SecretMask::maskUrl(address);
        return;
    }
    QDesktopServices::openUrl(address);
}

uint AppWebView::contestIdOf(const QString &command, const char *refusal) const
{
    int id = 0;
    try {
        id = ToolBox::extractNumber(command);
    } catch (TolviException *exception) {
        delete exception;
    }
    if (id < 1) {
        qWarning().noquote() << "[" << kCommandSignature << "] " + QLatin1String(refusal);
        return 0;
    }
    return uint(id);
}

void AppWebView::processCommandFromURL(const QString &address)
{
    qDebug().noquote() << "[" << kCommandSignature << "] Opening internal frame : "
                              + SecretMask::maskUrl(QUrl(address));
    const QString command = commandOf(address);
    auto contains = [&command](const char *word) { return command.contains(QLatin1String(word)); };
    LocalSettings *settings = Globals::instance()->getLocalSettings();

    if (contains("contest-play-")) {
        if (const uint id = contestIdOf(command, "No contest ID ! Play cancelled !")) {
            qDebug().noquote() << "[" << kCommandSignature << "] Playing contest : " + QString::number(id);
            emit sig_doSpecialAction(id, SpecialActionType::PlayContest);
        }
    } else if (contains("contest-next") && isShowing(Connectivity::AppContestsList)) {
        qDebug() << "[" << kCommandSignature << "] Next contest";
        emit sig_doSpecialAction(0, SpecialActionType::NextContest);
    } else if (contains("contest-ignore")) {
        if (const uint id = contestIdOf(command, "No contest ID ! Ignore cancelled !"))
            emit sig_doSpecialAction(id, SpecialActionType::IgnoreContest);
    } else if (contains("playmode_prizes")) {
        settings->setLastPlayMode(FrameType::PlayByPrizes);
        emit sig_gotoFrame(FrameType::PlayByPrizes);
    } else if (contains("playmode_contestslist")) {
        settings->setLastPlayMode(FrameType::PlayByContestsList);
        emit sig_gotoFrame(FrameType::PlayByContestsList);
    } else if (contains("playmode_contest")) {
        settings->setLastPlayMode(FrameType::PlayByContest);
        emit sig_gotoFrame(FrameType::PlayByContest);
    } else if (contains("playmode_applist")) {
        emit sig_gotoFrame(FrameType::PlayByDetailedList);
    } else if (contains("show")) {
        back();
    } else if (contains("hide")) {
        emit sig_closeErrorDialog();
    }
}

bool AppWebView::isUserDisconnected() const
{
    const QWebFrame *frame = checkedFrame();
    if (!frame || !saysLoginExpired(frame->toPlainText()))
        return false;
    if (speaksOfTheSession(frame))
        return true;
    qWarning() << "[" << kLoadSignature << "] An expired login that no request of the member's session was "
               << "answered with : ignored.";
    return false;
}

// The key is the wire's: the frame's document is what the engine was given
// for that address.
bool AppWebView::speaksOfTheSession(const QWebFrame *frame) const
{
    const QString key = Globals::instance()->getAccount()->getAuthKey();
    // A child frame's own address is its base address in this engine.
    const QUrl address = frame->url().isEmpty() ? frame->baseUrl() : frame->url();
    if (!key.isEmpty() && QUrlQuery(address).queryItemValue(kKeyName, QUrl::FullyDecoded) == key)
        return true;
    return m_startedByService.value(frame, false);
}

// The engine lets a document navigate the top frame from any frame below
// it, and the window that a page opened navigate its opener.
bool AppWebView::holdsOnlyServiceDocuments() const
{
    QList<QWebPage *> pages{page()};
    for (const QWebView *window : findChildren<QWebView *>())
        pages.append(window->page());
    for (QWebPage *shown : qAsConst(pages)) {
        for (const QWebFrame *frame : FrameWalk::frames(shown)) {
            const bool emptyView = frame == shown->mainFrame() && frame->childFrames().isEmpty()
                                   && (frame->url().isEmpty() || frame->url().scheme() == QLatin1String("about"));
            if (!emptyView && !isServiceFrame(frame))
                return false;
        }
    }
    return true;
}

void AppWebView::slot_noteNavigation(QWebFrame *frame)
{
    if (!frame)
        return;
    if (!m_startedByService.contains(frame))
        connect(frame, &QObject::destroyed, this, [this, frame] { m_startedByService.remove(frame); });
    m_startedByService.insert(frame, holdsOnlyServiceDocuments());
}

// True when this load asked for a re-login and must go no further. The same
// address with the same verdict right after that is only logged: a page that
// merely shows the words (a chat line) must not start endless re-logins.
bool AppWebView::askReconnection()
{
    const QString address = url().toString();
    if (!isUserDisconnected()) {
        m_reconnectAddress.clear();
        return false;
    }
    if (address == m_reconnectAddress) {
        qWarning() << "[" << kLoadSignature << "] The user still seems disconnected on the same page ! "
                   << "No new reconnection.";
        return false;
    }
    m_reconnectAddress = address;
    qWarning() << "[" << kLoadSignature << "] The user seems disconnected ! Try to reconnect him ...";
    emit sig_reconnectUser();
    return true;
}

void AppWebView::emitPageCommands(QWebFrame *frame)
{
    QList<HTMLAppCommand> commands;
    HTMLAppCommand::parseAll(frame->toHtml(), commands);
    const QPointer<AppWebView> alive(this);
    for (const HTMLAppCommand &command : qAsConst(commands)) {
        emit sig_executeHTMLAppCommand(command);
        if (!alive)
            return;
    }
}

// A frame that loads inside the page finishes a load of the page as well:
// each document of the main frame is checked and read once.
void AppWebView::slot_loadFinished(bool ok)
{
    WebView::slot_loadFinished(ok);
    QWebFrame *frame = checkedFrame();
    if (!frame) {
        m_handledDocument = QWebElement();
        return;
    }
    const QWebElement document = page()->mainFrame()->documentElement();
    if (document == m_handledDocument)
        return;
    m_handledDocument = document;
    const QPointer<AppWebView> alive(this);
    if (askReconnection())
        return;
    emitPageCommands(frame);
    if (!alive || contestToRemove == 0)
        return;
    if (isShowing(Connectivity::AppPrizes) || isShowing(Connectivity::AppContestsList)) {
        removeContestFromList(contestToRemove);
        contestToRemove = 0;
    }
}

void AppWebView::removeContestFromList(uint contestID)
{
    QWebFrame *frame = page()->mainFrame();
    if (!isServiceFrame(frame)) {
        qWarning() << "[" << Q_FUNC_INFO << "] Not a page of the service : nothing removed.";
        return;
    }
    const Profile *profile = Globals::instance()->getAccount()->getProfile();
    const auto &statuses = profile->getContestsStatus();
    const QString status = statuses.contains(contestID)
                               ? QString::number(int(statuses.value(contestID).getStatus()))
                               : QStringLiteral("1");
    QString title = QStringLiteral("Inconnu");
    QString typeTitle;
    const auto contest = profile->getContests().constFind(contestID);
    if (contest != profile->getContests().constEnd()) {
        title = contest->getTitle();
        const auto type = profile->getContestsTypes().constFind(contest->getContestTypeID());
        typeTitle = type != profile->getContestsTypes().constEnd() ? type->getTitle() : QStringLiteral("Inconnu");
    }
    frame->evaluateJavaScript(QStringLiteral("ContestsRemover.remove(") + QString::number(contestID)
                              + QStringLiteral(", ") + status + QStringLiteral(", \"") + base64Of(title)
                              + QStringLiteral("\", \"") + base64Of(typeTitle) + QStringLiteral("\");"));
}
