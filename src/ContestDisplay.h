#ifndef CONTESTDISPLAY_H
#define CONTESTDISPLAY_H

#include <QString>

// Turns one line of a step's instructions, as the service's editors write
// them, into the rich text of one row of the contest page's instruction
// table: the editors' numbering goes, quoted passages are bold, a pictogram
// of the "Icons" font that matches the leading verb goes in front, warning
// words and key terms stand out.
//
// The line must already be safe as markup (its "&", "<" and ">" escaped): the
// formatter adds markup of its own and escapes nothing.
class ContestDisplay
{
public:
    static void formatStepText(QString &text);
};

#endif // CONTESTDISPLAY_H
