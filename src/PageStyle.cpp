#include "PageStyle.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QProxyStyle>
#include <QWebElement>
#include <QWebFrame>
#include <QWebPage>
#include <QWidget>

PageStyle *PageStyle::s_made = nullptr;

namespace {

// Where the control is laid out and painted: the engine asks the style for
// its frame then.
const QSize kLayout(200, 50);

} // namespace

// Without a base, the proxy takes the style the toolkit would have used (the
// desktop's, or the one asked for with -style).
PageStyle::PageStyle(QApplication &application)
    : m_style(new QProxyStyle),
      m_holder(new QWidget)
{
    m_style->setParent(&application);
    m_holder->setStyle(m_style);
    s_made = this;
}

PageStyle::~PageStyle()
{
    if (s_made == this)
        s_made = nullptr;
}

void PageStyle::give(QWebPage &page)
{
    if (s_made)
        s_made->lend(page);
}

void PageStyle::lend(QWebPage &page) const
{
    page.setView(m_holder.get());
    page.setViewportSize(kLayout);
    QWebElement document = page.mainFrame()->documentElement();
    document.appendInside(QStringLiteral("<input>"));
    QWebElement control = document.lastChild();
    QImage canvas(kLayout, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&canvas);
    page.mainFrame()->render(&painter);
    painter.end();
    control.removeFromDocument();
    page.setViewportSize(QSize());
}
