#ifndef LIBRARYCHANNEL_H
#define LIBRARYCHANNEL_H

#include "PaintProbe.h"

#include <QObject>
#include <QPointer>
#include <QVariant>

class QWebElement;
class QWebFrame;

// How the program reaches the script libraries of one document, and they
// the program's paint judgement, out of the page's reach.
//
// The built-ins library takes the channel from the document's window the
// moment the window object exists, before any script of the page, and
// removes it from there: no page script ever finds it, nor the libraries'
// registry it keeps. Through it, and only through it:
//  - a library's text is handed the registry: the channel puts the hand-over
//    under the window's name "TolviBuiltins" for the one call the text
//    begins with, and takes it away in that call (or at once after the text
//    when the text did not make it); nothing of the page runs in between;
//  - the program's own lines run with the libraries the document keeps, by
//    the names the lines call them ("TolviDetector", "TolviAutofill",
//    "TolviFormsChecker"), none of them a name of the window: the lines are
//    the body of a strict function, evaluated as they stand and handed to
//    the same hand-over, which calls it with the libraries as its
//    parameters (no eval, which a page's security policy may forbid);
//  - the libraries ask whether what a field paints is what a member sees.
//
// A page's call of deleteLater() cannot reach it; it is ignored all the
// same, as on every object the program lends a page.
class LibraryChannel : public QObject
{
    Q_OBJECT

public:
    explicit LibraryChannel(QWebFrame *frame, QObject *parent = nullptr);

    QWebFrame *getFrame() const { return m_frame; }

    // Evaluates a library's text in the frame, the registry handed over for
    // it; false when the document did not take the hand-over (its built-ins
    // never ran, or the page holds the name for good).
    bool evaluateLibrary(const QString &text);
    // What the program's lines return, run with the libraries the document
    // keeps; invalid when the document has no built-ins or the lines
    // failed.
    QVariant run(const QString &lines);
    // The judgement that answers the libraries for the run under way; none
    // between runs.
    void setPaintProbe(PaintProbe *probe) { m_probe = probe; }

    // The built-ins' side.
    Q_INVOKABLE void answer(const QVariant &value);
    Q_INVOKABLE int paints(const QWebElement &element, const QWebElement &rival, double left, double top,
                           double width, double height);

signals:
    void sig_arm();
    void sig_armLines();
    void sig_disarm();

protected:
    bool event(QEvent *event) override;

private:
    // The answer the built-ins give to what was just emitted.
    template <typename Emit> QVariant ask(Emit emitter);
    // The text evaluated in the frame with the hand-over the emitter armed;
    // invalid when the document did not take it.
    template <typename Emit> QVariant evaluateArmed(Emit armer, const QString &text, bool &armed);

    QPointer<QWebFrame> m_frame;
    QPointer<PaintProbe> m_probe;
    QVariant m_answer;
    bool m_answered = false;
};

#endif // LIBRARYCHANNEL_H
