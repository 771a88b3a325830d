#ifndef COUNTRYFLAGS_H
#define COUNTRYFLAGS_H

#include <QCache>
#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

// The "Pays" icon of a contest: the flag of its one country, a mosaic of up
// to four flags, or a globe when the contest names none. Views ask for an
// icon at every paint, so each distinct list of codes is drawn once and kept.
class CountryFlags
{
public:
    static constexpr int MaxCachedIcons = 100;

    CountryFlags();

    CountryFlags(const CountryFlags &) = delete;
    CountryFlags &operator=(const CountryFlags &) = delete;

    QIcon getIcon(const QStringList &codes);

private:
    QIcon buildIcon(const QStringList &codes) const;
    QPixmap buildMosaic(const QStringList &codes) const;

    QHash<QString, QPixmap> m_flags;
    QCache<QString, QIcon> m_icons;
};

#endif // COUNTRYFLAGS_H
