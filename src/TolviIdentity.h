#ifndef TOLVIIDENTITY_H
#define TOLVIIDENTITY_H

#include "Globals.h"

#include <QCoreApplication>
#include <QString>

// The program's identity, set by the entry function before anything reads a
// setting: the organisation and application names are the key of the
// platform's settings store (the organisation name lives in Globals).
namespace TolviIdentity {

inline QString organizationDomain()
{
    return QStringLiteral("dunmarel.fr");
}

inline QString applicationName()
{
    return QStringLiteral("Tolvi");
}

// The program's identifier on the desktop (its autostart entry's name): the
// maker's web domain reversed, then the product name.
inline QString applicationId()
{
    return QStringLiteral("fr.dunmarel.Tolvi");
}

// The single-instance identifier: the program's identifier.
inline QString singleInstanceId()
{
    return applicationId();
}

// The key of the settings store and the version, on the application
// (start-up step 3 of the entry function; the tests' application too).
inline void set()
{
    QCoreApplication::setOrganizationName(Globals::organizationName);
    QCoreApplication::setOrganizationDomain(organizationDomain());
    QCoreApplication::setApplicationName(applicationName());
    QCoreApplication::setApplicationVersion(Globals::appVersion);
}

} // namespace TolviIdentity

#endif // TOLVIIDENTITY_H
