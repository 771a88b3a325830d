#include "PaintCanvas.h"

#include <QImage>
#include <QPainter>

PaintCanvas::PaintCanvas()
{
    // Rendered, never shown: nothing of it reaches the window system.
    setAttribute(Qt::WA_DontShowOnScreen);
}

// Rendering a widget onto an image paints it through a painter whose device
// is the widget, redirected to the image.
void PaintCanvas::paint(QImage &image, const Painting &painting)
{
    if (width() < image.width() || height() < image.height())
        resize(size().expandedTo(image.size()));
    m_painting = &painting;
    render(&image, QPoint(), QRegion(image.rect()), RenderFlags());
    m_painting = nullptr;
}

void PaintCanvas::paintEvent(QPaintEvent *)
{
    if (!m_painting)
        return;
    QPainter painter(this);
    (*m_painting)(painter);
}
