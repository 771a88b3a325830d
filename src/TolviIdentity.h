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

// The single-instance identifier: the maker's web domain reversed, then the
// product name.
inline QString singleInstanceId()
{
    return QStringLiteral("fr.dunmarel.Tolvi");
}

} // namespace TolviIdentity

#endif // TOLVIIDENTITY_H
