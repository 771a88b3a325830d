#include "PageBoxes.h"

#include "Clock.h"
#include "Dialogs.h"
#include "FrameWalk.h"
#include "ScriptPark.h"
#include "WebPage.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QDebug>
#include <QEvent>
#include <QInputDialog>
#include <QMessageBox>
#include <QMetaObject>
#include <QTimer>
#include <QWebFrame>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

// The engine's own titles are English and name the host, long enough for a
// window manager to cut them.
const QString kAlertTitle = QStringLiteral("Tolvi - Message de la page");
const QString kConfirmTitle = QStringLiteral("Tolvi - Confirmation");
const QString kPromptTitle = QStringLiteral("Tolvi - Question de la page");
const QString kStopText = QStringLiteral("Empêcher cette page d'ouvrir d'autres boîtes de dialogue");

// As browsers do: a box that comes within a few seconds of the member's
// answer to the previous one offers to stop them.
const qint64 kRecentMs = 3000;
// A script that asks this many boxes answered at once before the program
// turns again loops on them: it would hold the program for good. It is
// ended; one that goes on as many times again waits in the program's park.
const int kAtOnceLimit = 100;
const int kParkLimit = 2 * kAtOnceLimit;

// How long a box waits for the window it brings back to be on screen.
const int kExposureCheckMs = 20;
const int kExposureChecks = 50;

// Makes the box functions of a frame's window throw, for good, once they
// have handed the call over as they did: a script waiting beneath a box
// ends at its next one, also once its document is gone, since its window
// object outlives it; one that catches what they throw still comes back to
// the program with each call, where it is answered.
const QString kEndScript = QStringLiteral(
    "(function (w) {"
    "var ending = function (kept) { return function () {"
    "try { kept.apply(w, arguments); } catch (e) {}"
    "throw new Error('This page was ended by the program.'); }; };"
    "['alert', 'confirm', 'prompt', 'showModalDialog'].forEach(function (name) {"
    "try { Object.defineProperty(w, name, {value: ending(w[name]), writable: false, configurable: false}); }"
    "catch (e) {}"
    "});"
    "return true;"
    "})(window);");

// What the member does to a view, as the window system delivers it.
bool isMemberInput(const QEvent *event)
{
    if (!event->spontaneous())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::InputMethod:
        return true;
    default:
        return false;
    }
}

// The document a frame's script belongs to, as far as the program can
// tell: the one the frame shows.
QWebElement documentOf(const QWebFrame *frame)
{
    return frame ? frame->documentElement() : QWebElement();
}

} // namespace

PageBoxes::PageBoxes(WebPage *page)
    : QObject(page)
    , m_page(page)
{
}

PageBoxes::~PageBoxes()
{
    unblockInput();
}

void PageBoxes::alert(QWebFrame *frame, const QString &message)
{
    ask(frame, Kind::Alert, message, QString());
}

bool PageBoxes::confirm(QWebFrame *frame, const QString &message)
{
    // Nothing of the page's own may show a box while its document goes: this
    // is the engine asking whether it may.
    if (m_leaving)
        return true;
    return ask(frame, Kind::Confirm, message, QString()).accepted;
}

bool PageBoxes::prompt(QWebFrame *frame, const QString &message, const QString &defaultValue, QString *result)
{
    const Answer answer = ask(frame, Kind::Prompt, message, defaultValue);
    if (answer.accepted && result)
        *result = answer.text;
    return answer.accepted;
}

bool PageBoxes::isWaiting() const
{
    return !m_waiting.isEmpty() || m_parkDepth > 0;
}

bool PageBoxes::areStopped() const
{
    return isStopped(shownDocument());
}

bool PageBoxes::isStopped(const QWebElement &document) const
{
    return !document.isNull() && (m_stoppedDocuments.contains(document) || m_endedDocuments.contains(document));
}

void PageBoxes::setLeaving(bool leaving)
{
    m_leaving = leaving;
}

QWebElement PageBoxes::shownDocument() const
{
    return m_page->mainFrame()->documentElement();
}

PageBoxes::Answer PageBoxes::ask(QWebFrame *frame, Kind kind, const QString &message, const QString &defaultValue)
{
    if (answersAtOnce(frame))
        return {};
    // A page whose view went has nobody to ask.
    QWidget *view = m_page->view();
    if (!view)
        return {};
    return askMember(frame, kind, message, defaultValue, view);
}

void PageBoxes::noteMessage()
{
    if (m_setAside)
        park();
    else if (m_endedScriptRunning)
        countCallAnsweredAtOnce(nullptr);
}

bool PageBoxes::answersAtOnce(QWebFrame *frame)
{
    if (m_setAside) {
        park();
        return true;
    }
    // The script of a document the program ended has been ended already, in
    // the window that was its own.
    const bool endedScript = m_endedScriptRunning;
    if (!endedScript && !isStopped(documentOf(frame)))
        return false;
    countCallAnsweredAtOnce(endedScript ? nullptr : frame);
    return true;
}

void PageBoxes::countCallAnsweredAtOnce(QWebFrame *frame)
{
    if (m_answeredAtOnce++ == 0)
        QMetaObject::invokeMethod(this, [this] { m_answeredAtOnce = 0; }, Qt::QueuedConnection);
    if (m_answeredAtOnce == kAtOnceLimit && frame) {
        qWarning() << "[" << Q_FUNC_INFO << "] The page keeps asking for boxes that are answered at once: its script is ended.";
        endScript(frame);
    } else if (m_answeredAtOnce >= kParkLimit) {
        park();
    }
}

bool PageBoxes::isRecent(const QWebElement &document) const
{
    return m_answeredBefore && document == m_lastAnswerDocument
           && Clock::currentMSecsSinceEpoch() - m_lastAnswerMs < kRecentMs;
}

PageBoxes::Answer PageBoxes::askMember(QWebFrame *frame, Kind kind, const QString &message,
                                       const QString &defaultValue, QWidget *view)
{
    const QWebElement document = documentOf(frame);
    const QPointer<PageBoxes> self(this);
    const QPointer<QWidget> shownView(view);
    bringBack(view->window());
    if (!self || !shownView)
        return {};
    auto *stopBox = isRecent(document) ? new QCheckBox(kStopText) : nullptr;
    const QPointer<QDialog> dialog = makeDialog(kind, message, defaultValue, view, stopBox);
    Answer answer;
    blockInput(view);
    m_waiting << Wait{dialog};
    if (auto *input = qobject_cast<QInputDialog *>(dialog.data())) {
        const QVariant text = Dialogs::waitFor(*input, message, stopBox);
        answer = {text.isValid(), text.toString()};
    } else {
        auto *box = static_cast<QMessageBox *>(dialog.data());
        QAbstractButton *pressed = Dialogs::waitFor(*box);
        answer.accepted = pressed && dialog && box->buttonRole(pressed) == QMessageBox::AcceptRole;
    }
    // The page went during the wait, its view left behind: nothing of it is
    // touched any more.
    if (!self) {
        delete dialog.data();
        return {};
    }
    const bool answered = endWait(dialog);
    // Still up: the program's end ended the wait, and every later wait.
    const bool cutShort = dialog && dialog->isVisible();
    const bool stopAsked = dialog && stopBox && stopBox->isChecked();
    delete dialog.data();
    emit sig_waitEnded(answered && !cutShort);
    if (cutShort) {
        qWarning() << "[" << Q_FUNC_INFO << "] The wait for a page's box was cut short: the page's script is ended.";
        endRunningScripts();
        markEndedScriptRunning();
        return {};
    }
    if (!answered) {
        markEndedScriptRunning();
        return answer;
    }
    if (stopAsked)
        stop(document);
    m_answeredBefore = true;
    m_lastAnswerMs = Clock::currentMSecsSinceEpoch();
    m_lastAnswerDocument = document;
    return answer;
}

// A box stands in front of the page it comes from: a window put away (in
// the tray, down in the task bar) comes back with it, where the member sees
// whose box it is. The box, shown after it, takes the member's keys; it is
// centred on the window once the window system shows the window where it
// stands (for a second at most). A dialog is its owner's to show: hidden,
// it is closed.
void PageBoxes::bringBack(QWidget *window)
{
    if (qobject_cast<QDialog *>(window))
        return;
    const bool away = window->isMinimized() || window->isHidden();
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    if (window->isHidden())
        window->show();
    window->raise();
    if (!away || !window->windowHandle())
        return;
    const QPointer<QWidget> shown(window);
    int checks = 0;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (!shown || shown->windowHandle()->isExposed() || ++checks >= kExposureChecks)
            loop.quit();
    });
    check.start(kExposureCheckMs);
    loop.exec();
}

QDialog *PageBoxes::makeDialog(Kind kind, const QString &message, const QString &defaultValue, QWidget *view,
                               QCheckBox *stopBox)
{
    if (kind == Kind::Prompt)
        return Dialogs::textDialog(view, kPromptTitle, message, defaultValue, stopBox);
    const bool alert = kind == Kind::Alert;
    auto *box = new QMessageBox(QMessageBox::NoIcon, alert ? kAlertTitle : kConfirmTitle, QString(),
                                alert ? QMessageBox::Ok : QMessageBox::Ok | QMessageBox::Cancel, view);
    box->setTextFormat(Qt::PlainText);
    box->setText(message);
    box->setCheckBox(stopBox);
    return box;
}

bool PageBoxes::endWait(const QDialog *dialog)
{
    bool answered = false;
    for (int at = m_waiting.size() - 1; at >= 0; --at) {
        const Wait &wait = m_waiting.at(at);
        if (wait.dialog && wait.dialog != dialog)
            continue;
        // Gone with its view, it was not answered either.
        if (wait.dialog)
            answered = !wait.closedByProgram;
        m_waiting.removeAt(at);
    }
    if (m_waiting.isEmpty())
        unblockInput();
    return answered;
}

void PageBoxes::stop(const QWebElement &document)
{
    remember(m_stoppedDocuments, document);
    qDebug() << "[" << Q_FUNC_INFO << "] The member stopped the page's boxes.";
}

void PageBoxes::end()
{
    for (QWebFrame *frame : FrameWalk::frames(m_page))
        remember(m_endedDocuments, documentOf(frame));
    // Nothing of the page's script runs now unless beneath a box. The window
    // object of a frame's first, empty document lives on in the document that
    // follows it: the box functions of a page that runs nothing stay.
    if (!isWaiting())
        return;
    endRunningScripts();
    closeWaitingDialogs();
}

void PageBoxes::endScript(QWebFrame *frame)
{
    remember(m_endedDocuments, documentOf(frame));
    m_page->evaluateOwnScript(frame, kEndScript);
}

void PageBoxes::endRunningScripts()
{
    for (QWebFrame *frame : FrameWalk::frames(m_page))
        endScript(frame);
}

// Queued: the program turns again only once that script has returned, or
// waits in a loop of the program's own.
void PageBoxes::markEndedScriptRunning()
{
    if (m_endedScriptRunning)
        return;
    m_endedScriptRunning = true;
    QMetaObject::invokeMethod(this, [this] { m_endedScriptRunning = false; }, Qt::QueuedConnection);
}

// The documents kept are those shown: a document's element keeps all of it
// alive.
void PageBoxes::remember(QList<QWebElement> &documents, const QWebElement &document)
{
    QList<QWebElement> shown;
    for (QWebFrame *frame : FrameWalk::frames(m_page))
        shown << documentOf(frame);
    const auto gone = [&shown](const QWebElement &kept) { return !shown.contains(kept); };
    documents.erase(std::remove_if(documents.begin(), documents.end(), gone), documents.end());
    if (!document.isNull() && !documents.contains(document))
        documents << document;
}

// From now on every call of the page's script waits there: nothing of the
// page is the program's any more.
void PageBoxes::park()
{
    const bool newcomer = !m_setAside;
    m_setAside = true;
    ++m_parkDepth;
    ScriptPark::of(QCoreApplication::instance())->wait(newcomer);
    --m_parkDepth;
}

void PageBoxes::closeWaitingDialogs()
{
    // Each ends its wait once its loop runs again.
    for (Wait &wait : m_waiting) {
        wait.closedByProgram = true;
        if (wait.dialog)
            wait.dialog->done(QDialog::Rejected);
    }
}

void PageBoxes::blockInput(QWidget *view)
{
    if (m_blockedView)
        return;
    m_blockedView = view;
    view->installEventFilter(this);
}

void PageBoxes::unblockInput()
{
    if (m_blockedView)
        m_blockedView->removeEventFilter(this);
    m_blockedView = nullptr;
}

bool PageBoxes::eventFilter(QObject *watched, QEvent *event)
{
    return watched == m_blockedView && isMemberInput(event);
}
