#ifndef TOLVIIDENTITY_H
#define TOLVIIDENTITY_H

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

} // namespace TolviIdentity

#endif // TOLVIIDENTITY_H
