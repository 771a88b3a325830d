#ifndef PAGETEMPLATE_H
#define PAGETEMPLATE_H

#include <QByteArray>
#include <QHash>
#include <QString>

// One page of the development service, from its template among the compiled-in
// resources (":/pages/<name>"), set in its site's layout when one is named
// (the layout's "{{BODY}}"): each "{{KEY}}" of either is replaced by a text,
// escaped for HTML, or by a fragment of markup that the service built itself.
//
//     PageTemplate("merci.html", "layout.html").text("PRENOM", name).html("RECEIVED", rows).page()
class PageTemplate
{
public:
    explicit PageTemplate(const QString &name, const QString &layout = QString());

    PageTemplate &text(const QString &key, const QString &value);
    PageTemplate &html(const QString &key, const QString &fragment);
    QByteArray page() const;

private:
    QString m_source;
    QHash<QString, QString> m_values;
};

#endif // PAGETEMPLATE_H
