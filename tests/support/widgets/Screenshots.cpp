#include "Screenshots.h"

#include "TextFit.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QGuiApplication>
#include <QPixmap>
#include <QTest>
#include <QWidget>

QString Screenshots::directory()
{
    // Headless pictures go to the top; those of a real window system (a test
    // run under Xvfb) beside them, in a folder named after the platform.
    const QString base = QStringLiteral(TOLVI_SCREENSHOT_DIR);
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") ? base : base + QLatin1Char('/') + platform;
}

QString Screenshots::save(const QImage &picture, const QString &name)
{
    const QString path = QStringLiteral(TOLVI_SCREENSHOT_DIR) + QLatin1Char('/') + name + QStringLiteral(".png");
    if (picture.isNull() || !QDir().mkpath(QFileInfo(path).path()))
        return QString();
    return picture.save(path) ? path : QString();
}

QString Screenshots::grab(QWidget *widget, const QString &name)
{
    if (!widget || !QDir().mkpath(directory()))
        return QString();
    const QString path = directory() + QLatin1Char('/') + name + QStringLiteral(".png");
    if (!widget->grab().save(path))
        return QString();
    // Every window a test looks at is also checked for texts it cuts.
    const QStringList clipped = TextFit::findClippedTexts(widget);
    if (!clipped.isEmpty()) {
        const QString message = name + QStringLiteral(" cuts its texts:\n  ") + clipped.join(QStringLiteral("\n  "));
        QTest::qFail(qPrintable(message), __FILE__, __LINE__);
    }
    return path;
}
