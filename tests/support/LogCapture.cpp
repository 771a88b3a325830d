/*
 * Sends the message log to the innermost live capture. Each constructor links itself in front of
 * the active one through a global pointer, and its destructor unlinks it; both steps and the
 * handler share one lock, so messages from worker threads land safely in a single list. Readers
 * copy that list under the lock before filtering it.
 */
#include "LogCapture.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

// Worker threads write to the message log too.
QMutex g_lock;
LogCapture *g_active = nullptr;

} // namespace

LogCapture::LogCapture()
{
    QMutexLocker locker(&g_lock);
    // Keeping the previous capture lets the destructor hand the log back to it, so nested captures
    // must end in the reverse order of their creation.
    m_outer = g_active;
    g_active = this;
    m_previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    QMutexLocker locker(&g_lock);
    g_active = m_outer;
    qInstallMessageHandler(m_previous);
}

QList<LogCapture::Entry> LogCapture::getEntries() const
{
    QMutexLocker locker(&g_lock);
    return m_entries;
}

QStringList LogCapture::getLines(QtMsgType type) const
{
    QStringList lines;
    for (const Entry &entry : getEntries()) {
        if (entry.type == type)
            lines << entry.text;
    }
    return lines;
}

QStringList LogCapture::getLines() const
{
    QStringList lines;
    for (const Entry &entry : getEntries())
        lines << entry.text;
    return lines;
}

int LogCapture::count(QtMsgType type) const
{
    return getLines(type).size();
}

bool LogCapture::contains(QtMsgType type, const QString &text) const
{
    // Matches a whole line exactly, not part of one.
    return getLines(type).contains(text);
}

void LogCapture::clear()
{
    QMutexLocker locker(&g_lock);
    m_entries.clear();
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    QMutexLocker locker(&g_lock);
    if (g_active)
        g_active->m_entries.append({type, text});
}
