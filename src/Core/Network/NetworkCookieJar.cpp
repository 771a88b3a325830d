/*
 * Keeps the program's cookies in a file under the local data location. The constructor loads it
 * line by line, and the destructor or save() writes back the cookies that carry an expiry.
 * backupCookies and restoreCookies swap the jar's content with one stored list, while takeCookies
 * and putBackCookies hand that content to the caller instead. All of them go through
 * setAllCookies, so the jar is always replaced whole.
 */
#include "NetworkCookieJar.h"

#include "Globals.h"
#include "SecretMask.h"

#include <QDebug>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>

namespace {

// The cookies hold the member's sessions: nobody else may read them.
const QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

NetworkCookieJar::NetworkCookieJar(QObject *parent)
    : QNetworkCookieJar(parent),
      m_cookieFile(Globals::instance()->getLocalDataLocation() + QStringLiteral("Cookies.txt"))
{
    qDebug() << "[" << Q_FUNC_INFO << "] Current cookies file : " << m_cookieFile;
    load();
}

NetworkCookieJar::~NetworkCookieJar()
{
    save();
}

NetworkCookieJar &NetworkCookieJar::operator=(const NetworkCookieJar &other)
{
    if (this != &other)
        setAllCookies(other.allCookies());
    return *this;
}

void NetworkCookieJar::backupCookies(bool clear)
{
    // Each call overwrites the only slot, so a second backup before a restore loses the first.
    m_backup = allCookies();
    if (clear)
        setAllCookies({});
}

void NetworkCookieJar::restoreCookies(bool force)
{
    // With force, an empty backup empties the jar.
    if (m_backup.isEmpty() && !force)
        return;
    setAllCookies(m_backup);
}

int NetworkCookieJar::clearCookies()
{
    // Counted before clearing, so the caller learns how many cookies were dropped.
    const int count = allCookies().size();
    setAllCookies({});
    return count;
}

bool NetworkCookieJar::save() const
{
    // Written aside and renamed, so that a failed save keeps the last file.
    QSaveFile file(m_cookieFile);
    int count = 0;
    // Permissions are set before any cookie is written. A failed open skips writing and falls into
    // the failure branch below.
    if (file.open(QIODevice::WriteOnly)) {
        file.setPermissions(kOwnerOnly);
        count = writePersistentCookies(file);
    }
    if (!file.isOpen() || !file.commit()) {
        qWarning() << "[" << Q_FUNC_INFO << "] Unable to open " << m_cookieFile << " !";
        return false;
    }
    qDebug() << "[" << Q_FUNC_INFO << "] " << count << " cookies saved !";
    return true;
}

const QString &NetworkCookieJar::getCookieFile() const
{
    return m_cookieFile;
}

void NetworkCookieJar::varDump() const
{
    const QList<QNetworkCookie> cookies = allCookies();
    if (cookies.isEmpty()) {
        qDebug() << "[" << Q_FUNC_INFO << "] There is no cookie !";
        return;
    }
    qDebug() << "[" << Q_FUNC_INFO << "] " << cookies.size() << " cookie(s).";
    for (const QNetworkCookie &cookie : cookies)
        qDebug() << QString::fromUtf8(cookie.name()) << " = " << SecretMask::mask();
}

QList<QNetworkCookie> NetworkCookieJar::takeCookies()
{
    const QList<QNetworkCookie> cookies = allCookies();
    setAllCookies({});
    return cookies;
}

void NetworkCookieJar::putBackCookies(const QList<QNetworkCookie> &cookies)
{
    // An empty list leaves the jar as it is.
    if (!cookies.isEmpty())
        setAllCookies(cookies);
}

void NetworkCookieJar::load()
{
    QFile file(m_cookieFile);
    // A missing file is created empty with owner-only permissions, and the jar starts empty.
    if (!file.exists()) {
        if (file.open(QIODevice::WriteOnly))
            file.setPermissions(kOwnerOnly);
        return;
    }
    if (!file.open(QIODevice::ReadOnly))
        return;

    QList<QNetworkCookie> cookies;
    while (!file.atEnd())
        cookies += QNetworkCookie::parseCookies(file.readLine().trimmed());
    setAllCookies(cookies);
}

int NetworkCookieJar::writePersistentCookies(QIODevice &device) const
{
    // Cookies without an expiry date belong to this run only.
    int count = 0;
    for (const QNetworkCookie &cookie : allCookies()) {
        if (cookie.isSessionCookie())
            continue;
        // The full raw form keeps domain, path and expiry, which load() reads back through
        // parseCookies.
        device.write(cookie.toRawForm(QNetworkCookie::Full) + '\n');
        ++count;
    }
    return count;
}
