#include "LibraryChannel.h"

#include "PaintProbe.h"

#include <QEvent>
#include <QWebElement>
#include <QWebFrame>

#include <utility>

LibraryChannel::LibraryChannel(QWebFrame *frame, QObject *parent) : QObject(parent), m_frame(frame)
{
}

// The built-ins answer inside the emission; asked again from inside (a
// page's box opened by one run, whose loop runs another), each answer is
// its own: the inner one is taken before the outer one comes. What the
// emission runs may end the document, and the channel with it.
template <typename Emit> QVariant LibraryChannel::ask(Emit emitter)
{
    m_answered = false;
    m_answer.clear();
    const QPointer<LibraryChannel> self(this);
    emitter();
    if (!self)
        return {};
    const bool answered = std::exchange(m_answered, false);
    QVariant answer = std::exchange(m_answer, QVariant());
    return answered ? answer : QVariant();
}

template <typename Emit> QVariant LibraryChannel::evaluateArmed(Emit armer, const QString &text, bool &armed)
{
    armed = false;
    if (!m_frame)
        return {};
    const QVariant answer = ask(armer);
    if (answer.type() != QVariant::Bool || !answer.toBool())
        return {};
    armed = true;
    const QPointer<LibraryChannel> self(this);
    const QVariant value = m_frame->evaluateJavaScript(text);
    // The text may not have made its call (a text of another kind, a
    // syntax error): the name goes all the same.
    if (self)
        emit sig_disarm();
    return value;
}

bool LibraryChannel::evaluateLibrary(const QString &text)
{
    bool armed = false;
    evaluateArmed([this] { emit sig_arm(); }, text, armed);
    return armed;
}

// The lines are the body of a strict function, whose parameters are the
// libraries in the order the built-ins hand them (their LINES_NAMES).
QVariant LibraryChannel::run(const QString &lines)
{
    static const QString opening = QStringLiteral(
        "this.TolviBuiltins(function (TolviPageModel, TolviPageVisibility, TolviNotifier, TolviDetector, "
        "TolviAutofill, TolviFormsChecker) {\n'use strict';\n");
    static const QString closing = QStringLiteral("\n});");
    bool armed = false;
    return evaluateArmed([this] { emit sig_armLines(); }, opening + lines + closing, armed);
}

void LibraryChannel::answer(const QVariant &value)
{
    m_answer = value;
    m_answered = true;
}

int LibraryChannel::paints(const QWebElement &element, const QWebElement &rival, double left, double top,
                           double width, double height)
{
    if (!m_probe)
        return PaintJudgement::Unknown;
    return m_probe->paints(element, rival, left, top, width, height);
}

bool LibraryChannel::event(QEvent *event)
{
    if (event->type() == QEvent::DeferredDelete)
        return true;
    return QObject::event(event);
}
