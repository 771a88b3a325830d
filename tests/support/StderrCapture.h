#ifndef STDERRCAPTURE_H
#define STDERRCAPTURE_H

#include <QStringList>

#include <iostream>
#include <sstream>
#include <string>

// Collects what std::cerr receives while it lives: the byte-string classes
// write their diagnostics there, not to the message log.
class StderrCapture
{
public:
    StderrCapture() : m_previous(std::cerr.rdbuf(m_buffer.rdbuf())) {}
    ~StderrCapture() { std::cerr.rdbuf(m_previous); }

    StderrCapture(const StderrCapture &) = delete;
    StderrCapture &operator=(const StderrCapture &) = delete;

    std::string getText() const { return m_buffer.str(); }
    // One entry per line written, without the line ends.
    QStringList getLines() const
    {
        QStringList lines = QString::fromStdString(getText()).split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
    void clear() { m_buffer.str(std::string()); }

private:
    std::ostringstream m_buffer;
    std::streambuf *m_previous;
};

#endif // STDERRCAPTURE_H
