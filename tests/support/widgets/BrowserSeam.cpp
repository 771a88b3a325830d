/*
 * Registers its open slot as the handler of each listed scheme, so opened addresses are appended
 * to a list; the destructor unregisters the same schemes.
 */
#include "BrowserSeam.h"

#include <QDesktopServices>

BrowserSeam::BrowserSeam(const QStringList &schemes)
    : m_schemes(schemes)
{
    for (const QString &scheme : m_schemes)
        QDesktopServices::setUrlHandler(scheme, this, "open");
}

BrowserSeam::~BrowserSeam()
{
    for (const QString &scheme : m_schemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

const QList<QUrl> &BrowserSeam::getOpened() const
{
    return m_opened;
}

void BrowserSeam::clear()
{
    m_opened.clear();
}

void BrowserSeam::open(const QUrl &url)
{
    m_opened << url;
}
