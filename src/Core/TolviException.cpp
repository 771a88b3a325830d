/*
 * Holds an exception's message as a QString. Each constructor converts its argument, and the
 * default constructor supplies a fixed French message.
 */
#include "TolviException.h"

TolviException::TolviException()
    : m_message(QStringLiteral("Une erreur s'est produite"))
{
}

TolviException::TolviException(const QString &message)
    : m_message(message)
{
}

TolviException::TolviException(const char *message)
    : m_message(QString::fromUtf8(message))
{
}

TolviException::TolviException(const std::string &message)
    : m_message(QString::fromStdString(message))
{
}

const QString &TolviException::getMessage() const
{
    return m_message;
}
