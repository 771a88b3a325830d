#include "SecretMask.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

namespace {

const QStringList &secretNames()
{
    static const QStringList names = {
        QStringLiteral("auth_key"), QStringLiteral("password"),
        QStringLiteral("pwd"), QStringLiteral("pwd_check")};
    return names;
}

QString baseName(const QString &name)
{
    static const QStringList listSuffixes = {QStringLiteral("[]"), QStringLiteral("%5B%5D")};
    for (const QString &suffix : listSuffixes) {
        if (name.endsWith(suffix, Qt::CaseInsensitive))
            return name.left(name.size() - suffix.size());
    }
    return name;
}

} // namespace

QString SecretMask::mask()
{
    return QStringLiteral("********");
}

bool SecretMask::isSecretName(const QString &name)
{
    return secretNames().contains(baseName(name), Qt::CaseInsensitive);
}

QString SecretMask::maskValue(const QString &name, const QString &value)
{
    return isSecretName(name) ? mask() : value;
}

QString SecretMask::maskUrl(const QUrl &url)
{
    if (!url.hasQuery())
        return url.toString();

    const QUrlQuery query(url);
    QUrlQuery masked;
    for (const auto &item : query.queryItems(QUrl::FullyEncoded)) {
        const QString name = QUrl::fromPercentEncoding(item.first.toUtf8());
        masked.addQueryItem(item.first, isSecretName(name) ? mask() : item.second);
    }
    QUrl copy(url);
    copy.setQuery(masked);
    return copy.toString();
}

QString SecretMask::maskText(const QString &text)
{
    // The name must start the text or follow a separator, so that a longer
    // name ending in a secret one ("my_pwd") is left alone.
    static const QRegularExpression pattern(
        QStringLiteral("(^|[?&;\\s\"'])((?:auth_key|password|pwd|pwd_check)(?:\\[\\]|%5B%5D)?=)[^&\\s\"'#]*"),
        QRegularExpression::CaseInsensitiveOption);
    QString result(text);
    return result.replace(pattern, QStringLiteral("\\1\\2") + mask());
}

QString SecretMask::maskText(const QString &text, const QUrl &url)
{
    QString result(text);
    const QString masked = maskUrl(url);
    for (const QString &form : {url.toString(), url.toString(QUrl::FullyEncoded)}) {
        if (!form.isEmpty())
            result.replace(form, masked);
    }
    return maskText(result);
}
