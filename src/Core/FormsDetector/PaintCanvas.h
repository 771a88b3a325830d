#ifndef PAINTCANVAS_H
#define PAINTCANVAS_H

#include <QWidget>

#include <functional>

class QImage;
class QPainter;

// A widget that is never shown, through which the paint judgement renders a
// page or an element onto an image.
//
// The engine draws a page's controls (text boxes, lists, buttons) with its
// page's style (PageStyle), and hands the style the widget its painter
// paints on: none when the painter paints on an image. Rendered through this
// widget, a page's controls are drawn as in a view, the style given a widget
// to read; those the engine paints onto an image of its own on the way (an
// element under a CSS filter) are drawn without one all the same.
class PaintCanvas : public QWidget
{
    Q_OBJECT

public:
    using Painting = std::function<void(QPainter &)>;

    PaintCanvas();

    // Paints onto the image, from its top left corner, whatever the painting
    // draws with the painter it is given.
    void paint(QImage &image, const Painting &painting);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const Painting *m_painting = nullptr;
};

#endif // PAINTCANVAS_H
