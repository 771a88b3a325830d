#ifndef TEXTROOM_H
#define TEXTROOM_H

#include <QRect>
#include <QSize>

class QWidget;

// Room for the texts of forms whose widgets sit at fixed places. Those
// places were measured with one platform's fonts; with the fonts of another
// desktop a text may need more. A widget whose text fits keeps its place
// and size; one whose text does not grows just enough for it.
class TextRoom
{
public:
    // How much wider and taller the widget must be to show its whole text:
    // a label's, a button's (beside a check box's or radio button's
    // indicator) or a text box's. Zero when it fits or has none.
    static QSize getMissingRoom(const QWidget *widget);

    // Grows the widget by its missing room where it stands, to the right
    // (to the left for a text aligned right) and down, and keeps it inside
    // bounds; nothing else moves.
    static void growInPlace(QWidget *widget, const QRect &bounds);

    // Grows every widget of the form by its missing room, moves the widgets
    // below a taller one down by as much, and grows the form with them.
    static void fitForm(QWidget *form);
};

#endif // TEXTROOM_H
