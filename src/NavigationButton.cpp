/*
 * Turns a label into a clickable picture: setImage stores a path and shows it, setSelected and the
 * Enter and Leave events swap between that path and its hover twin, and a left press on an enabled
 * button emits clicked.
 */
#include "NavigationButton.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPixmap>

NavigationButton::NavigationButton(const QString &image, QWidget *parent)
    : QLabel(parent)
{
    if (!image.isEmpty())
        setImage(image);
    setFixedSize(40, 40);
    setCursor(Qt::PointingHandCursor);
}

void NavigationButton::setImage(const QString &path)
{
    m_image = path;
    setPixmap(QPixmap(path));
}

void NavigationButton::setSelected(bool selected)
{
    m_selected = selected;
    setPixmap(QPixmap(selected ? getHoverImage() : m_image));
}

QString NavigationButton::getHoverImage() const
{
    // Keeps the text before the first dot and adds "_hover.png": ":img/resources/home_button.png"
    // gives ":img/resources/home_button_hover.png".
    return m_image.section(QLatin1Char('.'), 0, 0) + QStringLiteral("_hover.png");
}

bool NavigationButton::event(QEvent *event)
{
    if (!event)
        return false;
    switch (event->type()) {
    case QEvent::Enter:
        if (!m_selected)
            setPixmap(QPixmap(getHoverImage()));
        break;
    case QEvent::Leave:
        if (!m_selected)
            setPixmap(QPixmap(m_image));
        break;
    case QEvent::MouseButtonPress:
        // This sees presses before the base drops those of a disabled
        // widget: a disabled button must stay silent.
        if (isEnabled() && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            emit clicked();
        break;
    default:
        break;
    }
    return QLabel::event(event);
}
