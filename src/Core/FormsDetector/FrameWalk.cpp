/*
 * Lists a page's frames main frame first and each subtree depth first, using an explicit stack,
 * and gives a frame's address, falling back to its base address when its own is empty.
 */
#include "FrameWalk.h"

#include <QWebFrame>
#include <QWebPage>

#include <algorithm>

QList<QWebFrame *> FrameWalk::frames(QWebPage *page)
{
    QList<QWebFrame *> walk;
    if (!page || !page->mainFrame())
        return walk;
    QList<QWebFrame *> pending{page->mainFrame()};
    while (!pending.isEmpty()) {
        // Taking from the end makes the list a stack, so a frame's whole subtree is listed before
        // its next sibling.
        QWebFrame *frame = pending.takeLast();
        walk.append(frame);
        const QList<QWebFrame *> children = frame->childFrames();
        // Last child first on the stack, so that the first is taken next.
        std::for_each(children.crbegin(), children.crend(), [&pending](QWebFrame *child) {
            pending.append(child);
        });
    }
    return walk;
}

QString FrameWalk::address(const QWebFrame *frame)
{
    const QUrl url = frame->url();
    return (url.isEmpty() ? frame->baseUrl() : url).toString();
}
