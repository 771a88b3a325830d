#ifndef PAINTJUDGEMENT_H
#define PAINTJUDGEMENT_H

#include <QRgb>

class QImage;
class QRect;

// Whether what an element paints is what a member sees, from two renderings
// of the same area: the page's (opaque) and the element's alone
// (transparent where it paints nothing). Inner is the rectangle asked
// about, in the images' coordinates; what lies around it tells what is
// behind the element. The element shows where enough of what it paints
// apart from what lies behind it is in the page, across enough of its rows
// and columns, or through a veil less than half opaque.
class PaintJudgement
{
public:
    enum Verdict {
        // Nothing a member could tell from what lies behind it.
        Nothing = -1,
        // It paints there, under something else.
        Covered = 0,
        Shows = 1,
        // Not judged: the element is left to the style checks.
        Unknown = 2
    };

    PaintJudgement() = delete;

    static Verdict judge(const QImage &page, const QImage &own, const QRect &inner);

private:
    static bool isVeiled(const QImage &page, const QImage &own, const QRect &inner, QRgb back);
};

#endif // PAINTJUDGEMENT_H
