#ifndef FRAMEWALK_H
#define FRAMEWALK_H

#include <QList>
#include <QString>

class QWebFrame;
class QWebPage;

// The frames of a page in the one order that every user of frame numbers
// shares (the forms detector, its libraries and the contest view's forms
// checker): the main frame first, then each frame's children depth first, in
// document order. A frame's index is its place in this list.
//
// Other origins and sandboxed frames are listed like any other: the program
// reaches every frame from its side, whatever the page's own rules between
// frames.
class FrameWalk
{
public:
    FrameWalk() = delete;

    // Empty without a page. Walked with a list of its own rather than by
    // recursion, so that a page nesting frames deeply cannot exhaust the
    // stack.
    static QList<QWebFrame *> frames(QWebPage *page);

    // The frame's address as the walk reports it: child frames give an empty
    // url() in this engine, their document's address is the base address.
    static QString address(const QWebFrame *frame);
};

#endif // FRAMEWALK_H
