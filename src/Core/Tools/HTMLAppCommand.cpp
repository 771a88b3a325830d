#include "HTMLAppCommand.h"

#include "RemoteLog.h"

namespace {

const char *const kSignature =
    "static bool HTMLAppCommand::getNextHTMLCommand(const QString&, int&, HTMLAppCommand&)";

// Not searched yet: below every position, so the first look searches.
constexpr int kNotSearched = -2;
constexpr int kAbsent = -1;

} // namespace

// Remembers where each opening marker next stands, so that one page's scan
// searches each stretch of text about once: a marker found ahead is reused
// until the scan passes it, and a marker absent from the rest of the page is
// never looked for again. Without it, a page of commands of one form would
// be searched to its end for the other form once per command.
class HTMLAppCommand::MarkerScan
{
public:
    explicit MarkerScan(const QString &html)
        : m_html(html)
    {
    }

    const QString &html() const { return m_html; }
    int nextPlain(int from) { return next(QStringLiteral("<!--[tolvi:"), m_plain, from); }
    int nextAcknowledged(int from) { return next(QStringLiteral("<!--[+tolvi:"), m_acknowledged, from); }

private:
    int next(const QString &marker, int &known, int from) const
    {
        if (known == kAbsent || known >= from)
            return known;
        known = m_html.indexOf(marker, from);
        return known;
    }

    const QString &m_html;
    int m_plain = kNotSearched;
    int m_acknowledged = kNotSearched;
};

bool HTMLAppCommand::getNextHTMLCommand(const QString &html, int &pos, HTMLAppCommand &command)
{
    MarkerScan scan(html);
    return takeNext(scan, pos, command);
}

int HTMLAppCommand::parseAll(const QString &html, QList<HTMLAppCommand> &list)
{
    MarkerScan scan(html);
    int pos = 0;
    int count = 0;
    for (;;) {
        HTMLAppCommand command;
        if (!takeNext(scan, pos, command))
            return count;
        if (command.m_name.isEmpty())
            continue;
        list.append(command);
        ++count;
    }
}

bool HTMLAppCommand::takeNext(MarkerScan &scan, int &pos, HTMLAppCommand &command)
{
    static const int plainLength = QStringLiteral("<!--[tolvi:").size();
    static const int acknowledgedLength = QStringLiteral("<!--[+tolvi:").size();
    static const QString closingMarker = QStringLiteral("]-->");

    const int plain = scan.nextPlain(pos);
    const int acknowledged = scan.nextAcknowledged(pos);
    if (plain < 0 && acknowledged < 0)
        return false;
    const bool isAcknowledged = plain < 0 || (acknowledged >= 0 && acknowledged < plain);
    command.m_notificationRequired = isAcknowledged;
    const int bodyStart = isAcknowledged ? acknowledged + acknowledgedLength : plain + plainLength;

    const QString &html = scan.html();
    const int closing = html.indexOf(closingMarker, bodyStart);
    if (closing < 0)
        return false;
    pos = closing + closingMarker.size();

    const QString body = html.mid(bodyStart, closing - bodyStart);
    const QStringList pieces = body.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (pieces.size() != 2) {
        RemoteLog::instance()->sendError(3007, kSignature,
                                         QStringLiteral("Invalid command \"") + body + QStringLiteral("\" !"),
                                         "Core/Tools/HTMLAppCommand", __LINE__);
        return true;
    }
    command.m_name = pieces.at(0);
    command.m_value = pieces.at(1);
    return true;
}
