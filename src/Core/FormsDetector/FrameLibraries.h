#ifndef FRAMELIBRARIES_H
#define FRAMELIBRARIES_H

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>

class LibraryChannel;
class QWebFrame;
class QWebPage;

// The script libraries of every document of one page: each document, as
// soon as its window object exists and before any of its own scripts, gets
// the built-ins library and a channel of its own (LibraryChannel), through
// which alone the program evaluates the other libraries there and runs its
// own lines with them. Nothing of it is a name of the page's window.
//
// A document whose window object came before this object watched its frame
// (its page's scripts may have run) gets no channel: the libraries do not
// run there, and the frame says nothing.
class FrameLibraries : public QObject
{
    Q_OBJECT

public:
    // The window's name under which a new document's built-ins find their
    // channel, and remove it.
    static const QString ChannelName;

    FrameLibraries(QWebPage *page, const QString &builtins, QObject *parent = nullptr);

    // The channel of the frame's document; one is made where the frame has
    // no window object yet (a document no script ran in). Null where the
    // document has none.
    LibraryChannel *channelOf(QWebFrame *frame);

    // Shorthands of the frame's channel; false or invalid without one.
    bool evaluateLibrary(QWebFrame *frame, const QString &text);
    QVariant run(QWebFrame *frame, const QString &lines);

private:
    void watchFrame(QWebFrame *frame);
    void openDocument(QWebFrame *frame);
    void forgetFrame(QObject *frame);

    QString m_builtins;
    QHash<QObject *, LibraryChannel *> m_channels;
};

#endif // FRAMELIBRARIES_H
