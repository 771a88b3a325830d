#ifndef PLATFORMSETUPVERIFIER_H
#define PLATFORMSETUPVERIFIER_H

#include "SetupVerifier.h"

// The platform's code-signature check. On Windows a setup is trusted when
// its Authenticode signature verifies and was made with the certificate that
// signed the running program. Elsewhere there is no such check, and no setup
// is trusted.
class PlatformSetupVerifier : public SetupVerifier
{
public:
    bool isTrusted(const QString &path) const override;
};

#endif // PLATFORMSETUPVERIFIER_H
