#ifndef SETUPVERIFIER_H
#define SETUPVERIFIER_H

#include <QString>

// Decides whether a downloaded setup program may be started: it must carry a
// valid code signature made by the publisher of the running program. An
// answer of false is final; nothing unverified is ever started.
class SetupVerifier
{
public:
    virtual ~SetupVerifier() = default;

    virtual bool isTrusted(const QString &path) const = 0;
};

#endif // SETUPVERIFIER_H
