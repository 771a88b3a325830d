#include "WebPage.h"

#include "Connectivity.h"
#include "Dialogs.h"
#include "LoadErrorPage.h"
#include "NetworkAccessManager.h"
#include "ScriptText.h"
#include "SecretMask.h"
#include "ToolBox.h"

#include <QDebug>
#include <QMessageBox>
#include <QMetaObject>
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
// document's own content is left as it came. It runs before any script of
// the document, on the engine's own methods.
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

} // namespace

WebPage::WebPage(OriginPolicy policy, QObject *parent)
    : QWebPage(parent)
    , m_policy(policy)
{
    connect(this, &QWebPage::frameCreated, this, &WebPage::watchFrame);
    watchFrame(mainFrame());
}

WebPage::~WebPage()
{
    // The engine ends a load still under way as it takes the frames down,
    // after this part of the page is gone: nothing of it may hear that.
    disconnect(this, nullptr, this, nullptr);
    for (QWebFrame *frame : findChildren<QWebFrame *>())
        frame->disconnect(this);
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
    case OriginPolicy::WhileServiceShown:
        return Connectivity::instance()->isServiceOrigin(mainFrame()->url());
    case OriginPolicy::Nowhere:
        break;
    }
    return false;
}

// The engine takes a navigation's referrer policy from the document the
// navigation replaces, whoever starts it (for a frame's first load, from the
// document around it): a keyed service page that sends a frame or a window
// away hands on its whole address unless the document standing there says
// otherwise. So every document says so, from the empty one a frame or a
// window starts with to every one it loads.
void WebPage::watchFrame(QWebFrame *frame)
{
    // The engine announces each new document to script before anything runs
    // in it...
    connect(frame, &QWebFrame::javaScriptWindowObjectCleared, this, [this, frame] { statePolicy(frame); });
    // ...unless scripts are off: then the new document is there, still
    // empty, once the address has changed.
    connect(frame, &QWebFrame::urlChanged, this, [this, frame] {
        if (!settings()->testAttribute(QWebSettings::JavascriptEnabled))
            statePolicy(frame);
    });
    // A whole document is told again: a sandboxed one, where no script runs
    // at all, and one that asked for whole referrers as it was parsed.
    connect(frame, &QWebFrame::loadFinished, this, [this, frame] {
        if (wantsPolicy())
            statePolicyInDocument(frame);
    });
    statePolicy(frame);
    // Only a frame that has its window object hears of its later documents:
    // the top frame gets it now even when its first document says nothing.
    if (frame == mainFrame() && m_policy == OriginPolicy::WhileServiceShown)
        frame->evaluateJavaScript(QString());
}

// The first script of a frame gives it its window object, which the engine
// announces before running that script: the policy is stated once.
void WebPage::statePolicy(QWebFrame *frame)
{
    if (!wantsPolicy() || frame == m_statingFrame)
        return;
    m_statingFrame = frame;
    const bool stated = evaluateOwnScript(frame, kPolicyScript).toBool();
    m_statingFrame = nullptr;
    if (!stated)
        statePolicyInDocument(frame);
}

void WebPage::statePolicyInDocument(QWebFrame *frame) const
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
    // At the failed address, as the engine's own page stood: what the views
    // make of a failed load stays as it was.
    page->baseUrl = failure->url;
    page->contentType = QStringLiteral("text/html");
    page->encoding = QStringLiteral("utf-8");
    page->content = LoadErrorPage::html(failure->url, failure->domain, failure->error,
                                        failure->frame == mainFrame());
    return true;
}

bool WebPage::supportsExtension(Extension extension) const
{
    return extension == ErrorPageExtension || QWebPage::supportsExtension(extension);
}

bool WebPage::acceptNavigationRequest(QWebFrame *frame, const QNetworkRequest &request, NavigationType type)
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
    // The engine says a body goes with the request by its type; a plain
    // navigation has none. Refused before a new window would open for it.
    if (request.hasRawHeader("Content-Type")) {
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
            if (inPlace && replaceDocument(guarded, request.url())) {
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
// one in the frame. False where no script may run there, and for a window
// still without history, where a load adds nothing to replace.
bool WebPage::replaceDocument(QWebFrame *frame, const QUrl &url)
{
    if (!frame->parentFrame() && history()->count() == 0)
        return false;
    statePolicyInDocument(frame);
    QString target;
    for (QWebFrame *child = frame; child->parentFrame(); child = child->parentFrame()) {
        const int index = child->parentFrame()->childFrames().indexOf(child);
        if (index < 0)
            return false;
        target.prepend(QStringLiteral("[%1]").arg(index));
    }
    const QString replace = QStringLiteral("window") + target + QStringLiteral(".location.replace(\"")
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
