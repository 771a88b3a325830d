#include "ToolTipStyle.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOption>
#include <QToolTip>

void ToolTipStyle::install(QApplication &application)
{
    // Without a base, the proxy takes the style the toolkit would have used
    // (the desktop's, or the one asked for with -style).
    application.setStyle(new ToolTipStyle);
    QPalette colours = QToolTip::palette();
    colours.setColor(QPalette::ToolTipBase, QColor(0xff, 0xfc, 0xc4));
    colours.setColor(QPalette::ToolTipText, QColor(0x33, 0x33, 0x33));
    QToolTip::setPalette(colours);
}

void ToolTipStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                 const QWidget *widget) const
{
    if (element != PE_PanelTipLabel) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    painter->fillRect(option->rect, option->palette.toolTipBase());
}

int ToolTipStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    if (metric == PM_ToolTipLabelFrameWidth)
        return 0;
    return QProxyStyle::pixelMetric(metric, option, widget);
}
