#ifndef PAINTPROBE_H
#define PAINTPROBE_H

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRgb>

#include <functional>
#include <memory>

class PaintCanvas;
class QPainter;
class QRect;
class QWebElement;
class QWebFrame;

// The window object "TolviPaintProbe" of one frame during a detection run:
// tells the visibility library whether what an element paints is what a
// member sees at a rectangle of the frame's window. The engine renders that
// rectangle twice, the page as it shows and the element alone; the element
// shows where what it paints, told apart from what lies behind it, is what
// the page shows. A picture laid over it, a filter or a mask that leaves
// nothing of it, a text and a box in the colours of what is behind: each
// leaves nothing of its own in the page's rendering.
//
// The answer comes inside the page's call, as the library waits for it: the
// probe only renders, it never waits, shows a box or loads a page. Elements
// of another frame and rectangles out of the window are not rendered. Page
// script may call deleteLater(): the request is ignored; the detector
// deletes its probes when their run ends.
class PaintProbe : public QObject
{
    Q_OBJECT

public:
    enum Verdict {
        // Nothing a member could tell from what lies behind it.
        Nothing = -1,
        // It paints there, under something else.
        Covered = 0,
        Shows = 1
    };
    Q_ENUM(Verdict)

    // What one run may have rendered in a frame, whatever the page asks: an
    // answer beyond says Shows, as when nothing can be asked.
    static constexpr int MaxAnswers = 5000;

    explicit PaintProbe(QWebFrame *frame, QObject *parent = nullptr);
    ~PaintProbe() override;

    // Whether what the element paints shows at the rectangle (in the frame's
    // window), unless the rival (another element, or the element itself for
    // none) shows there just as well: a field laid over another may look
    // just like it.
    Q_INVOKABLE int paints(const QWebElement &element, const QWebElement &rival, double left, double top,
                           double width, double height);

    // The judgement on two renderings of the same area, the page's (opaque)
    // and the element's alone (transparent where it paints nothing); inner
    // is the rectangle asked about, in the images' coordinates, and what
    // lies around it tells what is behind the element.
    static Verdict judge(const QImage &page, const QImage &own, const QRect &inner);

protected:
    bool event(QEvent *event) override;

private:
    static bool isVeiled(const QImage &page, const QImage &own, const QRect &inner, QRgb back);
    static QImage canvas(QImage &buffer, const QSize &size);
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
