#ifndef TOOLTIPSTYLE_H
#define TOOLTIPSTYLE_H

#include <QProxyStyle>

class QApplication;

// The program's tooltips: dark grey on pale yellow, without a frame. The
// rest is the desktop's style, untouched.
//
// A style rather than a style sheet on the application, which would put a
// style sheet's style between every widget and the desktop's. That the
// engine never draws a page's controls with a style sheet's style, whatever
// sheets the application and the windows carry, is PageStyle's doing.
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
