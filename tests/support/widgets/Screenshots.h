#ifndef SCREENSHOTS_H
#define SCREENSHOTS_H

#include <QString>

class QWidget;

// Saves what a widget shows (grabbed offscreen) as build/screenshots/name.png,
// for a reviewer to look at. Returns the file's path, empty on failure.
class Screenshots
{
public:
    static QString grab(QWidget *widget, const QString &name);
    static QString directory();
};

#endif // SCREENSHOTS_H
