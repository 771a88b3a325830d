// The commands a service page leaves in its comments are read from any text
// without harm and exactly as the grammar says: both opening forms searched
// from where the last comment ended, the first one taken, its body split at
// the colons with the empty pieces dropped, a command only when two pieces
// remain. The scan only moves forward, and reading the whole page gives the
// same commands as reading it one comment at a time.
#include "FuzzSupport.h"

#include "HTMLAppCommand.h"
#include "RemoteLog.h"

#include <QStringList>

namespace {

// The grammar read literally, one indexOf per form from the last position: a
// command as "name:value:+" or "name:value:-", an invalid comment as "!".
QStringList literalReading(const QString &html)
{
    const QString plain = QStringLiteral("<!--[tolvi:");
    const QString acknowledged = QStringLiteral("<!--[+tolvi:");
    QStringList found;
    for (int pos = 0;;) {
        const int plainAt = html.indexOf(plain, pos);
        const int acknowledgedAt = html.indexOf(acknowledged, pos);
        if (plainAt < 0 && acknowledgedAt < 0)
            return found;
        const bool isAcknowledged = plainAt < 0 || (acknowledgedAt >= 0 && acknowledgedAt < plainAt);
        const int body = isAcknowledged ? acknowledgedAt + acknowledged.size() : plainAt + plain.size();
        const int closing = html.indexOf(QStringLiteral("]-->"), body);
        if (closing < 0)
            return found;
        pos = closing + 4;
        const QStringList pieces = html.mid(body, closing - body).split(QLatin1Char(':'), Qt::SkipEmptyParts);
        found << (pieces.size() == 2 ? pieces.join(QLatin1Char(':')) + (isAcknowledged ? ":+" : ":-")
                                     : QStringLiteral("!"));
    }
}

QString shown(const HTMLAppCommand &command)
{
    if (command.getName().isEmpty())
        return QStringLiteral("!");
    return command.getName() + QLatin1Char(':') + command.getValue()
           + (command.isNotificationRequired() ? QStringLiteral(":+") : QStringLiteral(":-"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString html = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));

    QStringList oneByOne;
    QStringList valid;
    int pos = 0;
    for (HTMLAppCommand command; HTMLAppCommand::getNextHTMLCommand(html, pos, command); command = {}) {
        FUZZ_CHECK(pos >= 4 && pos <= html.size() && html.midRef(pos - 4, 4) == QLatin1String("]-->"),
                   QString::number(pos));
        FUZZ_CHECK(!command.getName().contains(QLatin1Char(':')) && !command.getValue().contains(QLatin1Char(':')),
                   shown(command));
        FUZZ_CHECK(command.getName().isEmpty() == command.getValue().isEmpty(), shown(command));
        oneByOne << shown(command);
        if (!command.getName().isEmpty())
            valid << shown(command);
    }
    const int end = pos;
    HTMLAppCommand untouched;
    FUZZ_CHECK(!HTMLAppCommand::getNextHTMLCommand(html, pos, untouched) && pos == end, QString::number(pos));

    const QStringList expected = literalReading(html);
    FUZZ_CHECK(oneByOne == expected, oneByOne.join(QLatin1Char('|')) + QStringLiteral(" / ") + expected.join(QLatin1Char('|')));

    const HTMLAppCommand earlier;
    QList<HTMLAppCommand> list{earlier};
    const int count = HTMLAppCommand::parseAll(html, list);
    QStringList all;
    for (int index = 1; index < list.size(); ++index)
        all << shown(list.at(index));
    FUZZ_CHECK(count == list.size() - 1 && all == valid, all.join(QLatin1Char('|')));
    // Each invalid comment queued a report that no event loop sends here.
    RemoteLog::instance()->clearQueue();
    return 0;
}
