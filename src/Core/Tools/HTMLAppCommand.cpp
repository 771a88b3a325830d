#include "HTMLAppCommand.h"

#include "RemoteLog.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include <QStringMatcher>
#include <QStringView>

namespace {

const char *const kSignature =
    "static bool HTMLAppCommand::getNextHTMLCommand(const QString&, int&, HTMLAppCommand&)";

const QString kPlainMarker = QStringLiteral("<!--[tolvi:");
const QString kAcknowledgedMarker = QStringLiteral("<!--[+tolvi:");
const QString kClosing = QStringLiteral("]-->");

// Finds the next opening marker of either form in one sweep: a Horspool
// search over the last characters that both markers have in common length,
// "<!--[tolvi:" and "!--[+tolvi:", shifting by the smaller of their shifts.
// Two searches, one per form, would each sweep the page (and one that looks
// for an absent form again after every command, once per command).
class OpeningFinder
{
public:
    OpeningFinder()
    {
        std::fill(std::begin(m_shifts), std::end(m_shifts), uchar(Window));
        for (const QString &marker : {kPlainMarker, kAcknowledgedMarker}) {
            const QStringView window = QStringView(marker).right(Window);
            for (int index = 0; index < Window - 1; ++index) {
                uchar &shift = m_shifts[window.at(index).unicode() & 0xff];
                shift = std::min(shift, uchar(Window - 1 - index));
            }
        }
    }

    // Where the body of the first opening marker that starts at or after
    // pos begins, or -1; acknowledged tells its form.
    int nextBody(const QString &html, int pos, bool &acknowledged) const
    {
        const QStringView text(html);
        for (int end = pos + Window; end <= text.size(); end += m_shifts[text.at(end - 1).unicode() & 0xff]) {
            if (text.at(end - 1) != QLatin1Char(':'))
                continue;
            acknowledged = endsWith(text, end, kAcknowledgedMarker) && end - kAcknowledgedMarker.size() >= pos;
            if (acknowledged || endsWith(text, end, kPlainMarker))
                return end;
        }
        return -1;
    }

private:
    static constexpr int Window = 11;

    static bool endsWith(QStringView text, int end, const QString &marker)
    {
        return end >= marker.size() && text.mid(end - marker.size(), marker.size()) == marker;
    }

    uchar m_shifts[256];
};

const OpeningFinder &openingFinder()
{
    static const OpeningFinder finder;
    return finder;
}

const QStringMatcher &closingMatcher()
{
    static const QStringMatcher matcher(kClosing);
    return matcher;
}

} // namespace

namespace {

// One step of the scan, without any report: false when no complete comment
// is left; invalid, when set, receives the body of a comment that holds no
// command.
bool readNext(const QString &html, int &pos, HTMLAppCommand &command, std::optional<QString> &invalid)
{
    bool acknowledged = false;
    const int bodyStart = openingFinder().nextBody(html, pos, acknowledged);
    if (bodyStart < 0)
        return false;
    command.setNotificationRequired(acknowledged);
    const int closing = closingMatcher().indexIn(html, bodyStart);
    if (closing < 0)
        return false;
    pos = closing + kClosing.size();

    // The body splits at every ':' with the empty pieces dropped; only a
    // body of exactly two pieces is a command. Split in place: a page holds
    // many commands, and the pieces of a valid one are all that is kept.
    QStringView pieces[2];
    int count = 0;
    int pieceStart = bodyStart;
    for (int index = bodyStart; index <= closing; ++index) {
        if (index < closing && html.at(index) != QLatin1Char(':'))
            continue;
        if (index > pieceStart && ++count <= 2)
            pieces[count - 1] = QStringView(html).mid(pieceStart, index - pieceStart);
        pieceStart = index + 1;
    }
    if (count != 2) {
        invalid = html.mid(bodyStart, closing - bodyStart);
        return true;
    }
    command.setName(pieces[0].toString());
    command.setValue(pieces[1].toString());
    return true;
}

void reportInvalid(const QString &body, int others)
{
    QString text = QStringLiteral("Invalid command \"") + body + QStringLiteral("\" !");
    if (others > 0)
        text += QStringLiteral(" (%1 more invalid commands on this page)").arg(others);
    RemoteLog::instance()->sendError(3007, kSignature, text, "Core/Tools/HTMLAppCommand", __LINE__);
}

} // namespace

bool HTMLAppCommand::getNextHTMLCommand(const QString &html, int &pos, HTMLAppCommand &command)
{
    std::optional<QString> invalid;
    if (!readNext(html, pos, command, invalid))
        return false;
    if (invalid)
        reportInvalid(*invalid, 0);
    return true;
}

// A page full of invalid comments, loaded again and again, must not flood the
// report queue: one report a page, the first comment's, the others counted.
int HTMLAppCommand::parseAll(const QString &html, QList<HTMLAppCommand> &list)
{
    int pos = 0;
    int count = 0;
    int invalidCount = 0;
    QString firstInvalid;
    for (;;) {
        HTMLAppCommand command;
        std::optional<QString> invalid;
        if (!readNext(html, pos, command, invalid))
            break;
        if (invalid) {
            if (invalidCount++ == 0)
                firstInvalid = *invalid;
            continue;
        }
        list.append(command);
        ++count;
    }
    if (invalidCount > 0)
        reportInvalid(firstInvalid, invalidCount - 1);
    return count;
}
