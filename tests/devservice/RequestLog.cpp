/*
 * Writes one log entry per answered request: the site name, method, path, query, and status or
 * "dropped", then the form on a second indented line. Values of secret-named fields are masked in
 * both the query and the form.
 */
#include "RequestLog.h"

#include "SecretMask.h"

#include <cstdio>

QByteArray RequestLog::maskedQuery(const QByteArray &rawQuery)
{
    // Names are decoded only for the check; the rewritten pair keeps its raw name, and a pair
    // without "=" is left as is.
    QList<QByteArray> pairs = rawQuery.split('&');
    for (QByteArray &pair : pairs) {
        const int equals = pair.indexOf('=');
        const QByteArray name = equals < 0 ? pair : pair.left(equals);
        if (equals >= 0 && SecretMask::isSecretName(QString::fromUtf8(QByteArray::fromPercentEncoding(name))))
            pair = name + '=' + SecretMask::mask().toLatin1();
    }
    return pairs.join('&');
}

// Decoded for reading; a line break in a value stays on the line.
QString RequestLog::formText(const FakeService::ItemList &items)
{
    QStringList pairs;
    for (const auto &item : items) {
        QString value = SecretMask::maskValue(item.first, item.second);
        value.replace(QLatin1Char('\r'), QLatin1String("\\r")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
        pairs << item.first + QLatin1Char('=') + value;
    }
    return pairs.join(QLatin1Char('&'));
}

QByteArray RequestLog::entry(const QString &siteName, const FakeService::Request &request,
                             const FakeService::Reply &reply)
{
    QByteArray text;
    if (!siteName.isEmpty())
        text += siteName.toUtf8() + ' ';
    text += request.method.toUtf8() + ' ' + request.path.toUtf8();
    if (!request.rawQuery.isEmpty())
        text += '?' + maskedQuery(request.rawQuery);
    // A dropped reply has no status to show, so the word stands in its place.
    text += ' ' + (reply.drop ? QByteArray("dropped") : QByteArray::number(reply.status)) + '\n';
    if (!request.formItems.isEmpty())
        text += "    form: " + formText(request.formItems).toUtf8() + '\n';
    return text;
}

FakeService::Logger RequestLog::logger(const QString &siteName)
{
    return [siteName](const FakeService::Request &request, const FakeService::Reply &reply) {
        // One write per request: the two sites answer on threads of their own.
        std::fputs(entry(siteName, request, reply).constData(), stdout);
        std::fflush(stdout);
    };
}
