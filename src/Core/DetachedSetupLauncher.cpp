/*
 * Hands the setup program and its arguments to QProcess to start detached.
 */
#include "DetachedSetupLauncher.h"

#include <QProcess>

bool DetachedSetupLauncher::startDetached(const QString &program, const QStringList &arguments)
{
    return QProcess::startDetached(program, arguments);
}
