#include "PaintProbe.h"

#include "PaintCanvas.h"

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QRegion>
#include <QWebElement>
#include <QWebFrame>
#include <QWebHitTestResult>

#include <cmath>

namespace {

// The page around the rectangle asked about, which tells what lies behind
// the element there.
constexpr int kSurroundings = 3;
// Where a rectangle is hit-tested, across and down: a grid inside its
// edges (a border or a rounded corner is no field a member types into).
constexpr double kSamples[] = {1.0 / 6, 0.5, 5.0 / 6};
bool isBlank(const QImage &image)
{
    const int width = image.width();
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            if (qAlpha(line[x]))
                return false;
        }
    }
    return true;
}

QWebElement outermostInlineBox(const QWebElement &element)
{
    QWebElement outermost;
    for (QWebElement node = element.parent(); !node.isNull(); node = node.parent()) {
        const QString display = node.styleProperty(QStringLiteral("display"), QWebElement::ComputedStyle);
        if (display.startsWith(QLatin1String("inline-")) || display.startsWith(QLatin1String("-webkit-inline-")))
            outermost = node;
    }
    return outermost;
}

} // namespace

PaintProbe::PaintProbe(QWebFrame *frame, QObject *parent) : QObject(parent), m_frame(frame)
{
}

PaintProbe::~PaintProbe() = default;

int PaintProbe::paints(const QWebElement &element, const QWebElement &rival, double left, double top, double width,
                       double height)
{
    if (!m_frame || element.webFrame() != m_frame || ++m_answers > MaxAnswers)
        return PaintJudgement::Unknown;
    if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(width) || !std::isfinite(height))
        return PaintJudgement::Unknown;
    const QRect window(QPoint(0, 0), m_frame->geometry().size());
    const QRect inner = QRectF(left, top, width, height).toAlignedRect() & window;
    if (inner.isEmpty())
        return PaintJudgement::Unknown;
    const QRect area = inner.adjusted(-kSurroundings, -kSurroundings, kSurroundings, kSurroundings) & window;
    // The render lays the page out first: only then do the child frames lie
    // where the rendering shows them.
    const QImage page = renderPage(area);
    if (meetsChildFrame(area))
        return isUnderChildFrames(inner) ? PaintJudgement::Covered : PaintJudgement::Unknown;
    const Verdict verdict = verdictOf(element, page, area, inner);
    if (verdict != PaintJudgement::Shows || rival == element || rival.webFrame() != m_frame)
        return verdict;
    const bool rivalShows = verdictOf(rival, page, area, inner) == PaintJudgement::Shows;
    return rivalShows ? PaintJudgement::Covered : PaintJudgement::Shows;
}

// A child frame lies where its parent's document places it.
bool PaintProbe::meetsChildFrame(const QRect &area) const
{
    const QPoint scrolled = m_frame->scrollPosition();
    const QList<QWebFrame *> children = m_frame->childFrames();
    for (const QWebFrame *child : children) {
        if (child->geometry().translated(-scrolled).intersects(area))
            return true;
    }
    return false;
}

// The engine's hit test finds a child frame's document on top of a point
// whether or not its frame lets the pointer through: such a frame covers
// what lies under it. Nothing of the child frame is read but where it lies.
bool PaintProbe::isUnderChildFrames(const QRect &inner) const
{
    const QPoint origin = windowOrigin();
    for (const double across : kSamples) {
        for (const double down : kSamples) {
            const QPoint point(inner.left() + int(across * inner.width()), inner.top() + int(down * inner.height()));
            if (!isChildFrame(m_frame->hitTestContent(point + origin).frame()))
                return false;
        }
    }
    return true;
}

// Where the frame's window lies in the view's: the hit test takes the
// view's coordinates.
QPoint PaintProbe::windowOrigin() const
{
    QPoint origin;
    for (const QWebFrame *frame = m_frame; frame->parentFrame(); frame = frame->parentFrame())
        origin += frame->geometry().topLeft() - frame->parentFrame()->scrollPosition();
    return origin;
}

bool PaintProbe::isChildFrame(const QWebFrame *frame) const
{
    if (!frame || frame == m_frame)
        return false;
    while (frame && frame != m_frame)
        frame = frame->parentFrame();
    return frame == m_frame;
}

PaintProbe::Verdict PaintProbe::verdictOf(const QWebElement &element, const QImage &page, const QRect &area,
                                          const QRect &inner)
{
    return PaintJudgement::judge(page, renderElement(element, area), inner.translated(-area.topLeft()));
}

// An image of that size over the buffer, which grows to the largest asked
// (a field's box, at most the window): a run asks about hundreds of
// fields, and each one's images are done with before the next's.
QImage PaintProbe::canvas(QImage &buffer, const QSize &size)
{
    if (buffer.width() < size.width() || buffer.height() < size.height())
        buffer = QImage(size.expandedTo(buffer.size()), QImage::Format_ARGB32_Premultiplied);
    return QImage(buffer.bits(), size.width(), size.height(), buffer.bytesPerLine(), buffer.format());
}

// A frame renders itself where it lies in its parent's window.
QImage PaintProbe::renderPage(const QRect &area)
{
    QImage image = canvas(m_pageCanvas, area.size());
    image.fill(Qt::white);
    const QRect placed = area.translated(m_frame->geometry().topLeft());
    paint(image, [this, &placed](QPainter &painter) {
        painter.translate(-placed.topLeft());
        m_frame->render(&painter, QWebFrame::ContentsLayer, QRegion(placed));
    });
    return image;
}

// The element renders itself from its corner in the document. The engine
// paints nothing of an element alone inside a box laid out as a word of its
// line ("inline-block" and the like) unless that box is the one painted:
// there the outermost such box is painted alone, with what else it holds.
QImage PaintProbe::renderElement(const QWebElement &element, const QRect &area)
{
    const QImage image = renderSubtree(element, area);
    if (!isBlank(image))
        return image;
    const QWebElement word = outermostInlineBox(element);
    return word.isNull() ? image : renderSubtree(word, area);
}

QImage PaintProbe::renderSubtree(QWebElement element, const QRect &area)
{
    QImage image = canvas(m_ownCanvas, area.size());
    image.fill(Qt::transparent);
    const QPoint corner = element.geometry().topLeft() - m_frame->scrollPosition() - area.topLeft();
    paint(image, [&element, &corner](QPainter &painter) {
        painter.translate(corner);
        element.render(&painter);
    });
    return image;
}

// Never straight onto the image: the engine would draw the page's controls
// with the style and no widget.
void PaintProbe::paint(QImage &image, const std::function<void(QPainter &)> &painting)
{
    if (!m_paintCanvas)
        m_paintCanvas = std::make_unique<PaintCanvas>();
    m_paintCanvas->paint(image, painting);
}
