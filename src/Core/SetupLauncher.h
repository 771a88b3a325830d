#ifndef SETUPLAUNCHER_H
#define SETUPLAUNCHER_H

#include <QString>
#include <QStringList>

// Starts a setup program on its own: the caller neither waits for it nor
// keeps a hold on it, so that the setup can replace the running program.
class SetupLauncher
{
public:
    virtual ~SetupLauncher() = default;

    virtual bool startDetached(const QString &program, const QStringList &arguments) = 0;
};

#endif // SETUPLAUNCHER_H
