#ifndef TOOLTIPSTYLE_H
#define TOOLTIPSTYLE_H

#include <QProxyStyle>

class QApplication;

// The program's tooltips: dark grey on pale yellow, without a frame. The
// rest is the desktop's style, untouched.
//
// A style rather than a style sheet on the application: under one, every
// widget's style is a style sheet's, which the web engine asks to draw a
// page's text boxes onto images (an element under a CSS filter, a page
// rendered to a picture) with no widget to read, and the program dies.
class ToolTipStyle : public QProxyStyle
{
    Q_OBJECT

public:
    // The style (over the one the toolkit would have chosen) and the
    // tooltips' colours, on the application, which owns the style.
    static void install(QApplication &application);

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
};

#endif // TOOLTIPSTYLE_H
