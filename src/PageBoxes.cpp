#include "PageBoxes.h"

#include "Clock.h"
#include "Dialogs.h"
#include "FrameWalk.h"
#include "WebPage.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDebug>
#include <QEvent>
#include <QInputDialog>
#include <QMessageBox>
#include <QMetaObject>
#include <QWebFrame>
#include <QWidget>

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
// turns again loops on them: it would hold the program for good.
const int kAtOnceLimit = 100;

// Makes the box functions of a frame's window throw, for good: a script
// waiting beneath a box ends at its next one, also once its document is
// gone, since its window object outlives it.
const QString kEndScript = QStringLiteral(
    "(function (w) {"
    "var ended = function () { throw new Error('This page was ended by the program.'); };"
    "['alert', 'confirm', 'prompt', 'showModalDialog'].forEach(function (name) {"
    "try { Object.defineProperty(w, name, {value: ended, writable: false, configurable: false}); }"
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

void PageBoxes::alert(const QString &message)
{
    ask(Kind::Alert, message, QString());
}

bool PageBoxes::confirm(const QString &message)
{
    // Nothing of the page's own may show a box while its document goes: this
    // is the engine asking whether it may.
    if (m_leaving)
        return true;
    return ask(Kind::Confirm, message, QString()).accepted;
}

bool PageBoxes::prompt(const QString &message, const QString &defaultValue, QString *result)
{
    const Answer answer = ask(Kind::Prompt, message, defaultValue);
    if (answer.accepted && result)
        *result = answer.text;
    return answer.accepted;
}

bool PageBoxes::isWaiting() const
{
    return !m_waiting.isEmpty();
}

bool PageBoxes::areStopped() const
{
    const QWebElement shown = shownDocument();
    return (m_stopped && shown == m_stoppedDocument) || (m_ended && shown == m_endedDocument);
}

void PageBoxes::setLeaving(bool leaving)
{
    m_leaving = leaving;
}

QWebElement PageBoxes::shownDocument() const
{
    return m_page->mainFrame()->documentElement();
}

PageBoxes::Answer PageBoxes::ask(Kind kind, const QString &message, const QString &defaultValue)
{
    if (answersAtOnce())
        return {};
    // A page whose view went has nobody to ask.
    QWidget *view = m_page->view();
    if (!view)
        return {};
    return askMember(kind, message, defaultValue, view);
}

bool PageBoxes::answersAtOnce()
{
    if (!areStopped())
        return false;
    if (m_answeredAtOnce++ == 0)
        QMetaObject::invokeMethod(this, [this] { m_answeredAtOnce = 0; }, Qt::QueuedConnection);
    if (m_answeredAtOnce == kAtOnceLimit) {
        qWarning() << "[" << Q_FUNC_INFO << "] The page keeps asking for boxes that are answered at once: its script is ended.";
        endRunningScript();
    }
    return true;
}

bool PageBoxes::isRecent() const
{
    return m_answeredBefore && shownDocument() == m_lastAnswerDocument
           && Clock::currentMSecsSinceEpoch() - m_lastAnswerMs < kRecentMs;
}

PageBoxes::Answer PageBoxes::askMember(Kind kind, const QString &message, const QString &defaultValue, QWidget *view)
{
    auto *stopBox = isRecent() ? new QCheckBox(kStopText) : nullptr;
    const QPointer<PageBoxes> self(this);
    QPointer<QDialog> dialog;
    Answer answer;
    blockInput(view);
    if (kind == Kind::Prompt) {
        QInputDialog *input = Dialogs::textDialog(view, kPromptTitle, message, defaultValue, stopBox);
        dialog = input;
        m_waiting << dialog;
        const QVariant text = Dialogs::waitFor(*input, message, stopBox);
        answer = {text.isValid(), text.toString()};
    } else {
        const bool alert = kind == Kind::Alert;
        auto *box = new QMessageBox(QMessageBox::NoIcon, alert ? kAlertTitle : kConfirmTitle, QString(),
                                    alert ? QMessageBox::Ok : QMessageBox::Ok | QMessageBox::Cancel, view);
        box->setTextFormat(Qt::PlainText);
        box->setText(message);
        box->setCheckBox(stopBox);
        dialog = box;
        m_waiting << dialog;
        QAbstractButton *pressed = Dialogs::waitFor(*box);
        answer.accepted = pressed && dialog && box->buttonRole(pressed) == QMessageBox::AcceptRole;
    }
    // The page went during the wait, its view left behind: nothing of it is
    // touched any more.
    if (!self) {
        delete dialog.data();
        return {};
    }
    m_waiting.removeAll(dialog);
    m_waiting.removeAll(nullptr);
    if (m_waiting.isEmpty())
        unblockInput();
    // Still up: the program's end ended the wait, and every later wait.
    const bool cutShort = dialog && dialog->isVisible();
    const bool stopAsked = dialog && stopBox && stopBox->isChecked();
    delete dialog.data();
    if (cutShort) {
        qWarning() << "[" << Q_FUNC_INFO << "] The wait for a page's box was cut short: the page's script is ended.";
        endRunningScript();
        return {};
    }
    if (stopAsked)
        stop();
    m_answeredBefore = true;
    m_lastAnswerMs = Clock::currentMSecsSinceEpoch();
    m_lastAnswerDocument = shownDocument();
    return answer;
}

void PageBoxes::stop()
{
    m_stopped = true;
    m_stoppedDocument = shownDocument();
    qDebug() << "[" << Q_FUNC_INFO << "] The member stopped the page's boxes.";
}

void PageBoxes::end()
{
    m_ended = true;
    m_endedDocument = shownDocument();
    // Nothing of the page's script runs now unless beneath a box. The window
    // object of a frame's first, empty document lives on in the document that
    // follows it: the box functions of a page that runs nothing stay.
    if (!isWaiting())
        return;
    endRunningScript();
    closeWaitingDialogs();
}

void PageBoxes::endRunningScript()
{
    m_ended = true;
    m_endedDocument = shownDocument();
    for (QWebFrame *frame : FrameWalk::frames(m_page))
        m_page->evaluateOwnScript(frame, kEndScript);
}

void PageBoxes::closeWaitingDialogs()
{
    // Each ends its wait once its loop runs again.
    for (const QPointer<QDialog> &dialog : qAsConst(m_waiting)) {
        if (dialog)
            dialog->done(QDialog::Rejected);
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
