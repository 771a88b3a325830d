#include "FrameLibraries.h"

#include "FrameWalk.h"
#include "LibraryChannel.h"

#include <QWebFrame>
#include <QWebPage>

const QString FrameLibraries::ChannelName = QStringLiteral("TolviLibraryChannel");

FrameLibraries::FrameLibraries(QWebPage *page, const QString &builtins, QObject *parent)
    : QObject(parent), m_builtins(builtins)
{
    if (!page)
        return;
    connect(page, &QWebPage::frameCreated, this, &FrameLibraries::watchFrame);
    for (QWebFrame *frame : FrameWalk::frames(page))
        watchFrame(frame);
}

void FrameLibraries::watchFrame(QWebFrame *frame)
{
    connect(frame, &QWebFrame::javaScriptWindowObjectCleared, this, [this, frame] { openDocument(frame); });
    connect(frame, &QObject::destroyed, this, &FrameLibraries::forgetFrame);
}

// The window object is new and nothing of the document ran yet: the name
// the channel is put under is free, and gone before the page's first
// script. The document before keeps nothing of the program: its channel
// goes, and with it what its built-ins could still be asked.
void FrameLibraries::openDocument(QWebFrame *frame)
{
    forgetFrame(frame);
    if (m_builtins.isEmpty())
        return;
    auto *channel = new LibraryChannel(frame, this);
    m_channels.insert(frame, channel);
    frame->addToJavaScriptWindowObject(ChannelName, channel);
    frame->evaluateJavaScript(m_builtins);
}

void FrameLibraries::forgetFrame(QObject *frame)
{
    delete m_channels.take(frame);
}

LibraryChannel *FrameLibraries::channelOf(QWebFrame *frame)
{
    if (!frame)
        return nullptr;
    if (!m_channels.contains(frame)) {
        // The engine makes the window object for a first script, and says
        // so before it runs it.
        frame->evaluateJavaScript(QString());
    }
    return m_channels.value(frame);
}

bool FrameLibraries::evaluateLibrary(QWebFrame *frame, const QString &text)
{
    LibraryChannel *channel = channelOf(frame);
    return channel && channel->evaluateLibrary(text);
}

QVariant FrameLibraries::run(QWebFrame *frame, const QString &lines)
{
    LibraryChannel *channel = channelOf(frame);
    return channel ? channel->run(lines) : QVariant();
}
