#include "Screenshots.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

QString Screenshots::directory()
{
    return QStringLiteral(TOLVI_SCREENSHOT_DIR);
}

QString Screenshots::grab(QWidget *widget, const QString &name)
{
    if (!widget || !QDir().mkpath(directory()))
        return QString();
    const QString path = directory() + QLatin1Char('/') + name + QStringLiteral(".png");
    return widget->grab().save(path) ? path : QString();
}
