#ifndef SCREENSHOTS_H
#define SCREENSHOTS_H

#include <QString>

class QImage;
class QWidget;

// Saves what a widget shows as build/screenshots/name.png (headless) or
// build/screenshots/<platform>/name.png (under a window system), for a
// reviewer to look at. Returns the file's path, empty on failure. A widget
// that cuts one of its texts (TextFit) fails the running test, naming them.
class Screenshots
{
public:
    static QString grab(QWidget *widget, const QString &name);
    // Saves a picture taken otherwise (a whole X screen) as
    // build/screenshots/name.png; name may hold a folder.
    static QString save(const QImage &picture, const QString &name);
    static QString directory();
};

#endif // SCREENSHOTS_H
