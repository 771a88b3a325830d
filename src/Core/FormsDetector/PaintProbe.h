#ifndef PAINTPROBE_H
#define PAINTPROBE_H

#include "PaintJudgement.h"

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>
#include <memory>

class PaintCanvas;
class QPainter;
class QRect;
class QWebElement;
class QWebFrame;

// The paint judgement of one frame during a detection run: whether what an
// element paints is what a member sees at a rectangle of the frame's window.
// The engine renders that rectangle twice, the page as it shows and the
// element alone; the element shows where what it paints, told apart from
// what lies behind it, is what the page shows. A picture laid over it, a
// filter or a mask that leaves nothing of it, a text and a box in the
// colours of what is behind: each leaves nothing of its own in the page's
// rendering.
//
// The libraries ask it through their channel (LibraryChannel), which no
// page script reaches. The answer comes inside their call: the judgement
// only renders, it never waits, shows a box or loads a page. It renders
// nothing of another frame: an element of another frame is not judged, nor
// a rectangle that meets a child frame's (whose pixels are another
// document's, perhaps of another site) unless a child frame lies on top of
// all of it, which covers it.
class PaintProbe : public QObject
{
    Q_OBJECT

public:
    using Verdict = PaintJudgement::Verdict;

    // What one run may render in a frame: asked beyond, it says Unknown.
    static constexpr int MaxAnswers = 5000;

    explicit PaintProbe(QWebFrame *frame, QObject *parent = nullptr);
    ~PaintProbe() override;

    // Whether what the element paints shows at the rectangle (in the frame's
    // window), unless the rival (another element, or the element itself for
    // none) shows there just as well: a field laid over another may look
    // just like it.
    int paints(const QWebElement &element, const QWebElement &rival, double left, double top,
                           double width, double height);

private:
    static QImage canvas(QImage &buffer, const QSize &size);
    bool meetsChildFrame(const QRect &area) const;
    bool isUnderChildFrames(const QRect &inner) const;
    QPoint windowOrigin() const;
    bool isChildFrame(const QWebFrame *frame) const;
    QImage renderPage(const QRect &area);
    QImage renderElement(const QWebElement &element, const QRect &area);
    QImage renderSubtree(QWebElement element, const QRect &area);
    void paint(QImage &image, const std::function<void(QPainter &)> &painting);
    Verdict verdictOf(const QWebElement &element, const QImage &page, const QRect &area, const QRect &inner);

    QPointer<QWebFrame> m_frame;
    int m_answers = 0;
    // What the page's and the element's renderings are painted on.
    QImage m_pageCanvas;
    QImage m_ownCanvas;
    std::unique_ptr<PaintCanvas> m_paintCanvas;
};

#endif // PAINTPROBE_H
