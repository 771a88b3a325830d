#ifndef DETACHEDSETUPLAUNCHER_H
#define DETACHEDSETUPLAUNCHER_H

#include "SetupLauncher.h"

// Starts the setup as a detached process of the system.
class DetachedSetupLauncher : public SetupLauncher
{
public:
    bool startDetached(const QString &program, const QStringList &arguments) override;
};

#endif // DETACHEDSETUPLAUNCHER_H
