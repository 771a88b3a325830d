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
class QWidget;
class WebPage;

// The boxes a page opens itself (alert, confirm, prompt), titled in French as
// the program's boxes are, with the page's words as plain text.
//
// A box keeps the member's input from the page's own view only: every other
// window, the rest of the view's window and that window's own frame stay
// usable, so that whatever holds the page (a contest, a window it opened)
// can still be closed. The page's script waits beneath the box in an event
// loop of the box's own, where anything may happen to the page: whoever
// replaces its document or lets its view go ends its script first (end()).
// A wait that the program's end cut short ends it too.
//
// From the second box of a page shortly after the member answered the
// previous one, the member may stop the page's boxes: the later ones are
// answered at once (nothing, false, nothing typed), and a script that keeps
// asking them without ever letting the program turn is ended. Stopped and
// ended boxes are those of the document shown: the next one has boxes again.
class PageBoxes : public QObject
{
    Q_OBJECT

public:
    explicit PageBoxes(WebPage *page);
    ~PageBoxes() override;

    void alert(const QString &message);
    bool confirm(const QString &message);
    bool prompt(const QString &message, const QString &defaultValue, QString *result);

    // Whether a box of the page waits for the member, the page's script
    // beneath it.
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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Kind { Alert, Confirm, Prompt };
    struct Answer {
        bool accepted = false;
        QString text;
    };

    Answer ask(Kind kind, const QString &message, const QString &defaultValue);
    Answer askMember(Kind kind, const QString &message, const QString &defaultValue, QWidget *view);
    bool answersAtOnce();
    bool isRecent() const;
    void stop();
    // The script that runs now ends at its next box.
    void endRunningScript();
    void blockInput(QWidget *view);
    void unblockInput();
    void closeWaitingDialogs();
    QWebElement shownDocument() const;

    WebPage *const m_page;
    // The dialogs waited for now, the latest last.
    QList<QPointer<QDialog>> m_waiting;
    QPointer<QWidget> m_blockedView;
    // The document whose boxes the member stopped, and the one ended.
    QWebElement m_stoppedDocument;
    QWebElement m_endedDocument;
    bool m_stopped = false;
    bool m_ended = false;
    bool m_leaving = false;
    // When the member last answered a box, and in which document.
    qint64 m_lastAnswerMs = 0;
    QWebElement m_lastAnswerDocument;
    bool m_answeredBefore = false;
    // Boxes answered at once since the program last turned.
    int m_answeredAtOnce = 0;
};

#endif // PAGEBOXES_H
