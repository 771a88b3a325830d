#ifndef NETWORKCOOKIEJAR_H
#define NETWORKCOOKIEJAR_H

#include <QList>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QString>

class QIODevice;

// The one cookie jar of the program, shared by the service requests and every
// web view. The member's persistent cookies outlive the run in "Cookies.txt";
// one backup slot lets a caller run with an empty jar for a while (private
// browsing of a contest, the registration) and put the cookies back after.
class NetworkCookieJar : public QNetworkCookieJar
{
public:
    explicit NetworkCookieJar(QObject *parent = nullptr);
    ~NetworkCookieJar() override;

    // Replaces the cookies with those of other; the backup and the file stay.
    NetworkCookieJar &operator=(const NetworkCookieJar &other);

    void backupCookies(bool clear);
    // Without force an empty backup leaves the jar as it is.
    void restoreCookies(bool force);
    int clearCookies();
    // Writes the persistent cookies to the file now, so that an erase is not
    // undone by a crash before the shutdown's own save. False when the file
    // could not be replaced (the last file then stays).
    bool save() const;

    const QString &getCookieFile() const;
    void varDump() const;

    // For a caller that keeps a copy of its own rather than the backup slot:
    // empties the jar and gives what it held; puts such a copy back in place
    // of whatever the jar holds then, except that no cookies leave the jar
    // as it is.
    QList<QNetworkCookie> takeCookies();
    void putBackCookies(const QList<QNetworkCookie> &cookies);

private:
    void load();
    int writePersistentCookies(QIODevice &device) const;

    QString m_cookieFile;
    QList<QNetworkCookie> m_backup;
};

#endif // NETWORKCOOKIEJAR_H
