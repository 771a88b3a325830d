#include "WebPage.h"

#include "Connectivity.h"
#include "Dialogs.h"
#include "LoadErrorPage.h"
#include "NetworkAccessManager.h"
#include "PageBoxes.h"
#include "ScriptText.h"
#include "SecretMask.h"
#include "ToolBox.h"

#include <QDebug>
#include <QMessageBox>
#include <QMetaObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QWebElement>
#include <QWebFrame>
#include <QWebHistory>
#include <QWebSettings>

namespace {

const char *const kRefererHeader = "Referer";

// Gives the document the referrer policy "origin", the only one this engine
// knows that keeps a path and a query from other sites. A policy element is
// read as it enters the document and holds after it leaves, so the
// document's own content is left as it came. It runs as the engine announces
// a new document to script, before anything is in it, on the engine's own
// methods: no code of the page is there yet to hear of it.
const QString kPolicyScript = QStringLiteral(
    "(function (d) {"
    "var m = d.createElementNS('http://www.w3.org/1999/xhtml', 'meta');"
    "m.setAttribute('name', 'referrer');"
    "m.setAttribute('content', 'origin');"
    "var p = d.documentElement || d;"
    "p.appendChild(m);"
    "p.removeChild(m);"
    "return true;"
    "})(document);");

// The same element, written in from this side where no script may run; the
// namespace makes it the same element in an XML document.
const QString kPolicyMarkup =
    QStringLiteral("<meta xmlns=\"http://www.w3.org/1999/xhtml\" name=\"referrer\" content=\"origin\"/>");

// The policies that give another site no more than the origin.
const QStringList kOriginOrLess = {QStringLiteral("origin"), QStringLiteral("never"), QStringLiteral("no-referrer")};

// The empty document a view or a window starts with, or one written into it.
bool hasNoAddressOfItsOwn(const QUrl &url)
{
    return url.isEmpty() || url.scheme() == QLatin1String("about");
}

// The engine says a body goes with a navigation by its type; a plain one has
// none.
bool sendsBody(const QNetworkRequest &request)
{
    return request.hasRawHeader("Content-Type");
}

} // namespace

WebPage::WebPage(OriginPolicy policy, QObject *parent)
    : QWebPage(parent)
    , m_policy(policy)
    , m_boxes(new PageBoxes(this))
{
    connect(m_boxes, &PageBoxes::sig_waitEnded, this, &WebPage::sig_boxClosed);
    connect(this, &QWebPage::frameCreated, this, &WebPage::watchFrame);
    watchFrame(mainFrame());
    // Only a frame that has its window object hears of its later documents
    // before anything runs in them: the top frame gets it now, even when its
    // first document says nothing.
    if (m_policy != OriginPolicy::Nowhere)
        mainFrame()->evaluateJavaScript(QString());
}

WebPage::~WebPage()
{
    // The engine ends a load still under way as it takes the frames down,
    // after this part of the page is gone: nothing of it may hear that.
    disconnect(this, nullptr, this, nullptr);
    for (QWebFrame *frame : findChildren<QWebFrame *>())
        frame->disconnect(this);
    if (m_watchedManager)
        m_watchedManager->disconnect(this);
}

bool WebPage::statesOriginPolicy() const
{
    return wantsPolicy();
}

bool WebPage::wantsPolicy() const
{
    switch (m_policy) {
    case OriginPolicy::EveryDocument:
        return true;
    case OriginPolicy::WhileServiceShown: {
        const QUrl shown = mainFrame()->url();
        return hasNoAddressOfItsOwn(shown) || Connectivity::instance()->isServiceOrigin(shown);
    }
    case OriginPolicy::Nowhere:
        break;
    }
    return false;
}

// The engine takes a navigation's referrer policy from the document the
// navigation replaces, whoever starts it (for a frame's first load, from the
// empty document the frame starts with): a keyed service page that sends a
// frame or a window away hands on its whole address unless the document
// standing there says otherwise. So every document says so, as soon as it
// exists: the empty one a frame or a window starts with at once, a new one
// as the engine announces it to script, or, where no script may run, as
// soon as its first part is in. A child frame tells nothing of its new
// documents but its load starting and finishing: what its requests bring
// tells the rest.
void WebPage::watchFrame(QWebFrame *frame)
{
    connect(frame, &QWebFrame::javaScriptWindowObjectCleared, this, [this, frame] { tellAtStart(frame); });
    // Only the top frame announces its new documents, and those it shows
    // again.
    connect(frame, &QWebFrame::urlChanged, this, [this, frame] { documentShown(frame); });
    connect(frame, &QWebFrame::loadStarted, this, [this, frame] {
        m_documents[frame].awaited = true;
        // The engine puts the page of a load that failed in with no start
        // of its own: a start is another document's.
        m_errorPages.remove(frame);
        watchRequests();
    });
    connect(frame, &QWebFrame::loadFinished, this, [this, frame] { documentLoaded(frame); });
    connect(frame, &QObject::destroyed, this, [this, frame] {
        m_documents.remove(frame);
        m_sentForms.remove(frame);
        m_errorPages.remove(frame);
    });
    tellDocument(frame);
}

// The access manager is the view's, given once the page is built; it is
// known by the time a load starts.
void WebPage::watchRequests()
{
    if (m_policy == OriginPolicy::Nowhere)
        return;
    auto *manager = qobject_cast<NetworkAccessManager *>(networkAccessManager());
    if (!manager || manager == m_watchedManager)
        return;
    if (m_watchedManager)
        m_watchedManager->disconnect(this);
    m_watchedManager = manager;
    connect(manager, &NetworkAccessManager::sig_requestStarted, this, &WebPage::watchReply);
}

// A frame awaiting a document asks for it, then, as it parses it, for what
// it holds: once the engine has taken in what came, the new document is
// there to be told.
void WebPage::watchReply(QNetworkReply *reply)
{
    auto *frame = qobject_cast<QWebFrame *>(reply->request().originatingObject());
    if (!frame || frame->page() != this || !m_documents.value(frame).awaited || !wantsPolicy())
        return;
    const QPointer<QWebFrame> guarded(frame);
    const auto tell = [this, guarded] {
        if (guarded)
            tellDocument(guarded);
    };
    connect(reply, &QIODevice::readyRead, this, tell, Qt::QueuedConnection);
    connect(reply, &QNetworkReply::finished, this, tell, Qt::QueuedConnection);
    QMetaObject::invokeMethod(this, tell, Qt::QueuedConnection);
}

// The engine announces each new document to script before anything runs in
// it, when scripts may run there: the program's own script states the policy
// at once, in a document still empty. A document that already holds
// something (its first script asks for the window object) is told from this
// side.
void WebPage::tellAtStart(QWebFrame *frame)
{
    if (!wantsPolicy() || frame == m_statingFrame)
        return;
    if (!frame->documentElement().isNull()) {
        tellDocument(frame);
        return;
    }
    m_statingFrame = frame;
    const bool stated = frame->evaluateJavaScript(kPolicyScript).toBool();
    m_statingFrame = nullptr;
    if (!stated)
        return;
    FrameDocument &document = m_documents[frame];
    document = FrameDocument();
    document.toldAtStart = true;
    // Its root comes with its first part.
    tellLater(frame);
}

// Tells the document the frame shows unless it was told: from this side,
// without a script, into a document where none of the page's code has run
// yet, or none can.
void WebPage::tellDocument(QWebFrame *frame)
{
    if (!wantsPolicy())
        return;
    const QWebElement root = frame->documentElement();
    if (root.isNull())
        return;
    FrameDocument &document = m_documents[frame];
    if (document.root == root)
        return;
    const bool toldAtStart = document.toldAtStart;
    document = FrameDocument();
    document.root = root;
    if (!toldAtStart)
        statePolicyInDocument(frame);
}

// Once the engine has taken in what it is handling now.
void WebPage::tellLater(QWebFrame *frame)
{
    const QPointer<QWebFrame> guarded(frame);
    QMetaObject::invokeMethod(
        this,
        [this, guarded] {
            if (guarded)
                tellDocument(guarded);
        },
        Qt::QueuedConnection);
}

// A new document is still empty as the top frame's address changes; one
// already full is the same document at another address within it, or one
// shown again as it was left, told when it was first shown: the page's code
// in it hears nothing more.
void WebPage::documentShown(QWebFrame *frame)
{
    const QWebElement root = frame->documentElement();
    FrameDocument &document = m_documents[frame];
    if (root.isNull()) {
        if (!document.toldAtStart || !document.root.isNull()) {
            document = FrameDocument();
            document.awaited = true;
        }
        tellLater(frame);
        return;
    }
    if (root == document.root || document.toldAtStart)
        return;
    document = FrameDocument();
    document.root = root;
    document.broughtBack = true;
}

// A document no request told (one the page wrote, one from the engine's
// memory) is told once loaded, and so is one that asked for whole
// referrers as it was parsed; one shown again as it was left stays as it is.
void WebPage::documentLoaded(QWebFrame *frame)
{
    tellDocument(frame);
    FrameDocument &document = m_documents[frame];
    document.awaited = false;
    if (wantsPolicy() && !document.broughtBack && asksForMoreThanOrigin(frame))
        statePolicyInDocument(frame);
}

// The document's own policy elements, as the engine reads them: a name in
// any case, the last one standing.
bool WebPage::asksForMoreThanOrigin(const QWebFrame *frame)
{
    bool more = false;
    for (const QWebElement &element : frame->findAllElements(QStringLiteral("meta"))) {
        const QString name = element.attribute(QStringLiteral("name")).trimmed();
        if (name.compare(QLatin1String("referrer"), Qt::CaseInsensitive) != 0)
            continue;
        more = !kOriginOrLess.contains(element.attribute(QStringLiteral("content")).trimmed().toLower());
    }
    return more;
}

void WebPage::statePolicyInDocument(QWebFrame *frame)
{
    QWebElement root = frame->documentElement();
    if (root.isNull())
        return;
    const QWebElement last = root.lastChild();
    root.appendInside(kPolicyMarkup);
    QWebElement added = root.lastChild();
    if (added != last)
        added.removeFromDocument();
}

// The program's own script runs even where the page's are off: while they
// are switched on here, the engine runs nothing but what is asked.
QVariant WebPage::evaluateOwnScript(QWebFrame *frame, const QString &script)
{
    QWebSettings *pageSettings = settings();
    if (pageSettings->testAttribute(QWebSettings::JavascriptEnabled))
        return frame->evaluateJavaScript(script);
    pageSettings->setAttribute(QWebSettings::JavascriptEnabled, true);
    const QVariant result = frame->evaluateJavaScript(script);
    pageSettings->setAttribute(QWebSettings::JavascriptEnabled, false);
    return result;
}

bool WebPage::extension(Extension extension, const ExtensionOption *option, ExtensionReturn *output)
{
    if (extension != ErrorPageExtension)
        return QWebPage::extension(extension, option, output);
    const auto *failure = static_cast<const ErrorPageExtensionOption *>(option);
    auto *page = static_cast<ErrorPageExtensionReturn *>(output);
    if (!failure || !page || !LoadErrorPage::isShown(failure->domain, failure->error))
        return false;
    // A form's body went with the navigation that failed: its address alone
    // is no second try.
    const auto sent = m_sentForms.constFind(failure->frame);
    const bool formSent = sent != m_sentForms.constEnd() && *sent == failure->url;
    m_errorPages.insert(failure->frame, {failure->url, formSent});
    // Back to a form needs the page it stood on, which a window opened for
    // the form's answer never had.
    const bool offerLink = failure->frame == mainFrame() && (!formSent || history()->count() > 0);
    // At the failed address, as the engine's own page stood: what the views
    // make of a failed load stays as it was.
    page->baseUrl = failure->url;
    page->contentType = QStringLiteral("text/html");
    page->encoding = QStringLiteral("utf-8");
    page->content = LoadErrorPage::html(failure->url, failure->domain, failure->error, formSent, offerLink);
    return true;
}

bool WebPage::showsErrorPage(const QWebFrame *frame) const
{
    return m_errorPages.contains(frame);
}

bool WebPage::supportsExtension(Extension extension) const
{
    return extension == ErrorPageExtension || QWebPage::supportsExtension(extension);
}

bool WebPage::acceptNavigationRequest(QWebFrame *frame, const QNetworkRequest &request, NavigationType type)
{
    if (retriesFailedForm(frame, request) || !decideNavigation(frame, request, type))
        return false;
    if (frame && sendsBody(request))
        m_sentForms.insert(frame, request.url());
    else if (frame)
        m_sentForms.remove(frame);
    emit sig_navigationAccepted(frame);
    return true;
}

// Whoever asks for the address of a form that failed without its body (the
// error page's link, a reload, the page) would get a page that is not the
// answer to what the member sent, or send an empty form: the member goes
// back to the form instead, where the page that stood before it allows.
bool WebPage::retriesFailedForm(QWebFrame *frame, const QNetworkRequest &request)
{
    const auto shown = m_errorPages.constFind(frame);
    if (shown == m_errorPages.constEnd() || !shown->formSent || sendsBody(request)
        || request.url().adjusted(QUrl::RemoveFragment) != shown->url.adjusted(QUrl::RemoveFragment))
        return false;
    qDebug().noquote() << "[" << Q_FUNC_INFO << "] " + SecretMask::maskUrl(request.url())
                              + " is a form that failed: not asked again without it, back to the form.";
    if (frame != mainFrame())
        return true;
    // Not inside the engine's decision.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_errorPages.value(mainFrame()).formSent && history()->canGoBack())
                history()->back();
        },
        Qt::QueuedConnection);
    return true;
}

bool WebPage::decideNavigation(QWebFrame *frame, const QNetworkRequest &request, NavigationType type)
{
    if (!QWebPage::acceptNavigationRequest(frame, request, type))
        return false;
    // The frame started again in place of its document comes back here once.
    const bool again = frame && frame == m_replacedFrame;
    if (again)
        m_replacedFrame = nullptr;
    const QByteArray referrer = request.rawHeader(kRefererHeader);
    // A document the page writes itself (empty, srcdoc, data) stays with the
    // page: only what goes to a site counts.
    if (referrer.isEmpty() || !ToolBox::isWebAddress(request.url()))
        return true;
    const QString referrerText = QString::fromLatin1(referrer);
    const QByteArray allowed = NetworkAccessManager::allowedReferer(referrerText, request.url());
    if (allowed == referrer || !Connectivity::instance()->isServiceOrigin(QUrl(referrerText)))
        return true;
    const QString target = SecretMask::maskUrl(request.url());
    // Refused before a new window would open for it.
    if (sendsBody(request)) {
        refuseForm(target);
        return false;
    }
    // A new window: its own page meets the navigation next.
    if (!frame)
        return true;
    qDebug().noquote() << "[" << Q_FUNC_INFO << "] " + target + " loaded again with the referrer cut.";
    QNetworkRequest cut(request);
    cut.setRawHeader(kRefererHeader, allowed);
    // The member's own step adds to the history, as it would have; any other
    // (a frame's first load, a script's or a refresh's) takes the place of
    // the document it would have replaced, so that the history stays as the
    // page made it. Back with the whole address all the same, the document
    // insists on whole referrers: only a direct load escapes it.
    const bool memberStep = type == NavigationTypeLinkClicked || type == NavigationTypeFormSubmitted;
    loadAgain(frame, cut, !memberStep && !again);
    return false;
}

// Not inside the engine's own decision: the frame loads once it is over.
void WebPage::loadAgain(QWebFrame *frame, const QNetworkRequest &request, bool inPlace)
{
    const QPointer<QWebFrame> guarded(frame);
    QMetaObject::invokeMethod(
        this,
        [this, guarded, request, inPlace] {
            if (!guarded)
                return;
            if (inPlace && replaceDocument(guarded, request)) {
                m_replacedFrame = guarded;
                return;
            }
            guarded->load(request);
        },
        Qt::QueuedConnection);
}

// The document standing in the frame is told first, then the navigation
// starts again as a page's own would, from the top document (which any
// frame below it, sandboxed ones included, lets navigate it), replacing the
// one in the frame. The top document's own replace gives the top document's
// address as the referrer, cut by the policy just told (the frame's would
// give the frame's, and none at all from its first empty document): false
// where that is not the cut referrer of the request (a window its opener
// sends on), where no script may run there, and for a window still without
// history, where a load adds nothing to replace.
bool WebPage::replaceDocument(QWebFrame *frame, const QNetworkRequest &request)
{
    const QUrl url = request.url();
    if (!frame->parentFrame() && history()->count() == 0)
        return false;
    const QString top = mainFrame()->url().toString(QUrl::FullyEncoded);
    if (NetworkAccessManager::allowedReferer(top, url) != request.rawHeader(kRefererHeader))
        return false;
    statePolicyInDocument(frame);
    QString target;
    for (QWebFrame *child = frame; child->parentFrame(); child = child->parentFrame()) {
        const int index = child->parentFrame()->childFrames().indexOf(child);
        if (index < 0)
            return false;
        target.prepend(QStringLiteral("[%1]").arg(index));
    }
    const QString replace = QStringLiteral("location.replace.call(window") + target + QStringLiteral(".location, \"")
                            + ScriptText::escaped(url.toString(QUrl::FullyEncoded)) + QStringLiteral("\"); true");
    return evaluateOwnScript(mainFrame(), replace).toBool();
}

void WebPage::refuseForm(const QString &target)
{
    qWarning().noquote() << "[" << Q_FUNC_INFO << "] A form sent to " + target
                                + " would carry the page's whole address, refused !";
    if (m_refusalShown)
        return;
    m_refusalShown = true;
    // Not a box inside the engine's decision either.
    QMetaObject::invokeMethod(
        this,
        [this] {
            auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Formulaire non envoyé"),
                                        QStringLiteral("Ce formulaire n'a pas été envoyé : il aurait donné à un "
                                                       "autre site l'adresse de la page, qui contient votre clé "
                                                       "de connexion."),
                                        QMessageBox::Ok, view());
            Dialogs::open(box, this, [this](QAbstractButton *) { m_refusalShown = false; });
        },
        Qt::QueuedConnection);
}

void WebPage::javaScriptAlert(QWebFrame *frame, const QString &message)
{
    m_boxes->alert(frame, message);
    boxReturned();
}

bool WebPage::javaScriptConfirm(QWebFrame *frame, const QString &message)
{
    const bool accepted = m_boxes->confirm(frame, message);
    boxReturned();
    return accepted;
}

bool WebPage::javaScriptPrompt(QWebFrame *frame, const QString &message, const QString &defaultValue,
                               QString *result)
{
    const bool accepted = m_boxes->prompt(frame, message, defaultValue, result);
    boxReturned();
    return accepted;
}

void WebPage::javaScriptConsoleMessage(const QString &message, int lineNumber, const QString &sourceID)
{
    m_boxes->noteMessage();
    QWebPage::javaScriptConsoleMessage(message, lineNumber, sourceID);
    boxReturned();
}

bool WebPage::isWaitingForBox() const
{
    return m_boxes->isWaiting();
}

bool WebPage::areBoxesStopped() const
{
    return m_boxes->areStopped();
}

bool WebPage::isAbandonedBeneathScript() const
{
    return m_abandonedBeneathScript;
}

void WebPage::abandonDocument(const std::function<void()> &next)
{
    if (m_boxes->isWaiting())
        m_abandonedBeneathScript = true;
    m_boxes->end();
    m_boxes->setLeaving(true);
    next();
    m_boxes->setLeaving(false);
}

void WebPage::shutDown()
{
    settings()->setAttribute(QWebSettings::JavascriptEnabled, false);
    m_boxes->end();
    triggerAction(Stop);
}

void WebPage::outliveView()
{
    setParent(nullptr);
    shutDown();
    m_orphan = true;
}

// A page its view left goes once the script that called its last box has
// unwound, which it has by the time the event loop runs again.
void WebPage::boxReturned()
{
    if (m_orphan && !m_boxes->isWaiting())
        QMetaObject::invokeMethod(this, &QObject::deleteLater, Qt::QueuedConnection);
}
