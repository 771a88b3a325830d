/*
 * Builds contest country icons: the constructor loads six flag pictures, scaled to 16 by 12
 * regardless of proportions, into a table by code. getIcon joins the codes with '+' into a cache
 * key and builds a missing icon once: one flag, the globe for an empty list, or a 60 by 30 mosaic.
 */
#include "CountryFlags.h"

#include <QPainter>
#include <QPoint>

namespace {

constexpr QSize FlagSize(16, 12);
constexpr QSize MosaicSize(60, 30);
// Where each flag of a mosaic goes: two on the top row, then two below.
constexpr QPoint MosaicPlaces[] = {QPoint(0, 2), QPoint(19, 2), QPoint(0, 16), QPoint(19, 16)};
constexpr int MosaicPlaceCount = int(sizeof(MosaicPlaces) / sizeof(MosaicPlaces[0]));

} // namespace

CountryFlags::CountryFlags()
    : m_icons(MaxCachedIcons)
{
    static const struct {
        const char *code;
        const char *path;
    } flags[] = {
        {"be", ":img/resources/index_flag_be.png"},
        {"fr", ":img/resources/index_flag_fr.png"},
        {"ch", ":img/resources/index_flag_ch.png"},
        {"lu", ":img/resources/index_flag_lu.png"},
        {"ca", ":img/resources/index_flag_ca.png"},
        {"world", ":img/resources/index_flag_earth.png"},
    };
    for (const auto &flag : flags) {
        const QPixmap picture(QString::fromLatin1(flag.path));
        m_flags.insert(QString::fromLatin1(flag.code),
                       picture.scaled(FlagSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
}

QIcon CountryFlags::getIcon(const QStringList &codes)
{
    const QString key = codes.join(QLatin1Char('+'));
    // Order counts in the key: "fr+be" and "be+fr" are cached apart.
    if (const QIcon *cached = m_icons.object(key))
        return *cached;

    const QIcon icon = buildIcon(codes);
    // The cache owns the new icon; at cost 1 each, at most MaxCachedIcons stay, and the returned
    // copy outlives eviction.
    m_icons.insert(key, new QIcon(icon), 1);
    return icon;
}

QIcon CountryFlags::buildIcon(const QStringList &codes) const
{
    QIcon icon;
    if (codes.isEmpty())
        icon.addPixmap(m_flags.value(QStringLiteral("world")));
    else if (codes.size() == 1)
        icon.addPixmap(m_flags.value(codes.first()));
    else
        icon.addPixmap(buildMosaic(codes));
    return icon;
}

QPixmap CountryFlags::buildMosaic(const QStringList &codes) const
{
    QPixmap mosaic(MosaicSize);
    mosaic.fill(Qt::transparent);
    // Five codes and more no longer fit two rows: only the first two show.
    const int shown = codes.size() > MosaicPlaceCount ? 2 : codes.size();
    QPainter painter(&mosaic);
    for (int i = 0; i < shown; ++i) {
        const auto flag = m_flags.constFind(codes.at(i));
        // An unknown code leaves its place transparent; later flags keep their own places.
        if (flag != m_flags.constEnd())
            painter.drawPixmap(MosaicPlaces[i], *flag);
    }
    return mosaic;
}
