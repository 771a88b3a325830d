#ifndef FORMSCHECKERHOST_H
#define FORMSCHECKERHOST_H

#include <QObject>
#include <QPointer>
#include <QWebFrame>

class ContestWebView;

// The window object "TolviFormsCheckerHost" of one frame of a contest page:
// all that the forms checker library (and the page itself) reaches of the
// contest view. The library numbers nothing itself; the host knows its
// frame's place in the view's walk of the page and puts it in every call,
// whatever number the script passes.
//
// Calls only record what the page says in the view: nothing waits, shows a
// box or loads a page inside them. Page script may call deleteLater(): the
// request is ignored, the view deletes its hosts.
class FormsCheckerHost : public QObject
{
    Q_OBJECT

public:
    FormsCheckerHost(ContestWebView *view, QWebFrame *frame, uint frameIndex);

    QWebFrame *getFrame() const { return m_frame; }
    uint getFrameIndex() const { return m_frameIndex; }

    // The view counts the frames itself, from its walk: a script's count is
    // ignored.
    Q_INVOKABLE void declareFramesCount(uint framesCount);
    Q_INVOKABLE void declareForm(uint frameIndex, uint formIndex, uint formElementsCount);
    Q_INVOKABLE void contentChanged(uint frameIndex);
    Q_INVOKABLE void urlChanged(uint frameIndex);

protected:
    bool event(QEvent *event) override;

private:
    QPointer<ContestWebView> m_view;
    QPointer<QWebFrame> m_frame;
    const uint m_frameIndex;
};

#endif // FORMSCHECKERHOST_H
