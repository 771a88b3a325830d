#ifndef PAGEBOXES_H
#define PAGEBOXES_H

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWebElement>

class QCheckBox;
class QDialog;
class QEvent;
class QWebFrame;
class QWidget;
class WebPage;

// The boxes a page opens itself (alert, confirm, prompt), titled in French as
// the program's boxes are, with the page's words as plain text.
//
// A box comes in front of its page's window, which comes back from the tray
// or the task bar with it. It keeps the member's input from the page's own
// view only: every other window, the rest of the view's window and that
// window's own frame stay usable, so that whatever holds the page (a
// contest, a window it opened) can still be closed. The page's script waits
// beneath the box in an event loop of the box's own, where anything may
// happen to the page: whoever replaces its document or lets its view go
// ends its script first (end()). A wait that the program's end cut short
// ends it too.
//
// From the second box of a document shortly after the member answered the
// previous one, the member may stop that document's boxes: the later ones
// are answered at once (nothing, false, nothing typed), and a script that
// keeps asking them without ever letting the program turn is ended, in its
// own frame only (an advertisement's loop leaves the page's own boxes as
// they were). Stopped and ended boxes are those of the documents shown: the
// next ones have boxes again.
//
// A script that the program ended goes on only where it keeps the engine's
// own functions or catches what they throw: its calls are answered at once,
// and if it keeps calling, it waits in the program's park (ScriptPark) until
// the program ends.
class PageBoxes : public QObject
{
    Q_OBJECT

public:
    explicit PageBoxes(WebPage *page);
    ~PageBoxes() override;

    // For a script of the frame's document.
    void alert(QWebFrame *frame, const QString &message);
    bool confirm(QWebFrame *frame, const QString &message);
    bool prompt(QWebFrame *frame, const QString &message, const QString &defaultValue, QString *result);

    // The engine logs a message of the page's script. A script the program
    // ended goes on there where the engine answers its calls without the
    // program (its frame shows another site's document now, and the engine
    // refuses): this is the one sign of it the program gets.
    void noteMessage();

    // Whether the page's script waits beneath a box for the member, or in
    // the program's park.
    bool isWaiting() const;
    // Whether the boxes of the document shown are answered at once.
    bool areStopped() const;

    // The script of the document shown holds the page no longer: a box of
    // it that waits closes, and the script beneath ends at its next box,
    // whose functions then throw in every frame. The document's later boxes
    // are answered at once.
    void end();

    // While the program itself puts another document in place, the page's
    // leave prompt lets it go.
    void setLeaving(bool leaving);

signals:
    // A box's wait is over, answered by the member or closed by the program
    // (its page left, the program's end). Direct, from within the page's
    // call of the box: what acts on it waits for that call to return.
    void sig_waitEnded(bool answered);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Kind { Alert, Confirm, Prompt };
    struct Answer {
        bool accepted = false;
        QString text;
    };
    // A box waited for now, and whether the program closed it.
    struct Wait {
        QPointer<QDialog> dialog;
        bool closedByProgram = false;
    };

    Answer ask(QWebFrame *frame, Kind kind, const QString &message, const QString &defaultValue);
    Answer askMember(QWebFrame *frame, Kind kind, const QString &message, const QString &defaultValue,
                     QWidget *view);
    QDialog *makeDialog(Kind kind, const QString &message, const QString &defaultValue, QWidget *view,
                        QCheckBox *stopBox);
    static void bringBack(QWidget *window);
    // Whether the member answered it; the wait is over.
    bool endWait(const QDialog *dialog);
    bool answersAtOnce(QWebFrame *frame);
    // A call the program answered at once, of a script to end at the first
    // limit (null: ended already); at the second it waits in the park.
    void countCallAnsweredAtOnce(QWebFrame *frame);
    bool isRecent(const QWebElement &document) const;
    bool isStopped(const QWebElement &document) const;
    void stop(const QWebElement &document);
    // The script that runs in the frame's document now ends at its next box.
    void endScript(QWebFrame *frame);
    // The same for the scripts of every frame of the page.
    void endRunningScripts();
    // Until the program turns again, the calls come from a script that a
    // wait the program ended returned to.
    void markEndedScriptRunning();
    // Adds the document to the list, which keeps only the documents shown.
    void remember(QList<QWebElement> &documents, const QWebElement &document);
    void park();
    void blockInput(QWidget *view);
    void unblockInput();
    void closeWaitingDialogs();
    QWebElement shownDocument() const;

    WebPage *const m_page;
    // The boxes waited for now, the latest last.
    QList<Wait> m_waiting;
    QPointer<QWidget> m_blockedView;
    // The documents whose boxes the member stopped, and those ended.
    QList<QWebElement> m_stoppedDocuments;
    QList<QWebElement> m_endedDocuments;
    bool m_leaving = false;
    bool m_endedScriptRunning = false;
    // Once a script of the page waited in the park, every call of the page
    // does; how many wait there now.
    bool m_setAside = false;
    int m_parkDepth = 0;
    // When the member last answered a box, and in which document.
    qint64 m_lastAnswerMs = 0;
    QWebElement m_lastAnswerDocument;
    bool m_answeredBefore = false;
    // Boxes answered at once since the program last turned.
    int m_answeredAtOnce = 0;
};

#endif // PAGEBOXES_H
