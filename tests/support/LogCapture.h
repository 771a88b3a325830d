#ifndef LOGCAPTURE_H
#define LOGCAPTURE_H

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects what the message log receives while it lives, so that a test can
// assert on the exact lines a call writes. Captures nest: the innermost one
// receives the messages, and the previous handler is restored on destruction.
class LogCapture
{
public:
    struct Entry {
        QtMsgType type;
        QString text;
    };

    LogCapture();
    ~LogCapture();

    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QList<Entry> getEntries() const;
    QStringList getLines(QtMsgType type) const;
    QStringList getLines() const;
    int count(QtMsgType type) const;
    bool contains(QtMsgType type, const QString &text) const;
    void clear();

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &text);

    QList<Entry> m_entries;
    QtMessageHandler m_previous;
    LogCapture *m_outer;
};

#endif // LOGCAPTURE_H
