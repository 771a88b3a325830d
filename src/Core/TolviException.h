#ifndef TOLVIEXCEPTION_H
#define TOLVIEXCEPTION_H

#include <QString>

#include <string>

// Thrown by pointer; whoever catches it owns and deletes it.
class TolviException
{
public:
    TolviException();
    explicit TolviException(const QString &message);
    explicit TolviException(const char *message);
    explicit TolviException(const std::string &message);

    const QString &getMessage() const;

private:
    QString m_message;
};

#endif // TOLVIEXCEPTION_H
