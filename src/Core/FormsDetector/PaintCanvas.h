#ifndef PAINTCANVAS_H
#define PAINTCANVAS_H

#include <QWidget>

#include <functional>

class QImage;
class QPainter;

// A widget that is never shown, through which the paint judgement renders a
// page or an element onto an image.
//
// The engine draws a page's controls (text boxes, lists, buttons) with the
// widget style, and hands the style the widget its painter paints on: none
// when the painter paints on an image. The style of an application with a
// style sheet reads that widget without checking it is there, and the
// program dies. Painted through this widget, the style always has one; it
// matches none of the program's style sheet rules, so the controls look as
// they do in a view.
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
