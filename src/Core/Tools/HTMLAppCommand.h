#ifndef HTMLAPPCOMMAND_H
#define HTMLAPPCOMMAND_H

#include <QList>
#include <QMetaType>
#include <QString>

// One instruction that a service page leaves for the program inside an HTML
// comment: "<!--[tolvi:NAME:VALUE]-->", or "<!--[+tolvi:NAME:VALUE]-->" when
// the service wants to hear that it was carried out. The parser accepts any
// name and value; what they mean is the executor's business.
class HTMLAppCommand
{
public:
    HTMLAppCommand() = default;

    const QString &getName() const { return m_name; }
    const QString &getValue() const { return m_value; }
    bool isNotificationRequired() const { return m_notificationRequired; }

    void setName(const QString &name) { m_name = name; }
    void setValue(const QString &value) { m_value = value; }
    void setNotificationRequired(bool required) { m_notificationRequired = required; }

    // Consumes the next command comment that starts at or after pos and moves
    // pos just past it. False, with pos, name and value untouched, when no
    // complete comment is left. An invalid comment is reported and consumed
    // (true) without changing name or value, so that a caller goes on after it.
    static bool getNextHTMLCommand(const QString &html, int &pos, HTMLAppCommand &command);

    // Appends every valid command of the text in document order; returns how
    // many were appended. The invalid comments make one report, the first
    // one's, that counts the others.
    static int parseAll(const QString &html, QList<HTMLAppCommand> &list);

private:
    QString m_name;
    QString m_value;
    bool m_notificationRequired = false;
};

Q_DECLARE_METATYPE(HTMLAppCommand)

#endif // HTMLAPPCOMMAND_H
