#ifndef TEXTFIT_H
#define TEXTFIT_H

#include <QStringList>

class QWidget;

// Finds the texts a window cannot show whole: a label, a check box, a radio
// or push button, a combo box, a frameless text box, a table cell or a
// header section whose text is wider or taller than the room its widget
// gives it, so that the toolkit clips it, elides it or scrolls it. Only what
// is visible counts. Each finding names the widget, its text, the room the
// text needs and the room it has.
class TextFit
{
public:
    static QStringList findClippedTexts(const QWidget *window);
};

#endif // TEXTFIT_H
