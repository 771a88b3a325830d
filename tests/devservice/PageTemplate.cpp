/*
 * Renders a page from a compiled-in template, optionally set inside a layout. text escapes its
 * value and html stores markup as given, both into one map, so a later call for the same key wins.
 * page replaces every key in one pass, and a key with no value becomes empty.
 */
#include "PageTemplate.h"

#include <QFile>
#include <QRegularExpression>

namespace {

QString resource(const QString &name)
{
    QFile file(QStringLiteral(":/pages/") + name);
    // A missing resource yields an empty string, so the page renders blank.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

PageTemplate::PageTemplate(const QString &name, const QString &layout)
    : m_source(resource(name))
{
    if (!layout.isEmpty())
        m_source = resource(layout).replace(QLatin1String("{{BODY}}"), m_source);
}

PageTemplate &PageTemplate::text(const QString &key, const QString &value)
{
    return html(key, value.toHtmlEscaped());
}

PageTemplate &PageTemplate::html(const QString &key, const QString &fragment)
{
    m_values.insert(key, fragment);
    return *this;
}

// In one pass: a value that holds "{{...}}" is never read as a key.
QByteArray PageTemplate::page() const
{
    // Only capitals and underscores form a key, so "{{body}}" stays as written.
    static const QRegularExpression key(QStringLiteral("\\{\\{([A-Z_]+)\\}\\}"));
    QString result;
    int last = 0;
    QRegularExpressionMatchIterator matches = key.globalMatch(m_source);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        result += m_source.midRef(last, match.capturedStart() - last);
        result += m_values.value(match.captured(1));
        last = match.capturedEnd();
    }
    result += m_source.midRef(last);
    return result.toUtf8();
}
