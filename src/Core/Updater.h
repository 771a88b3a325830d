#ifndef UPDATER_H
#define UPDATER_H

#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

class QFile;
class QWidget;
class SetupLauncher;
class SetupVerifier;
class UpdateUserInterface;

// Keeps the installed client current: finds the version to install (imposed
// by the service, suggested to the member, or published in the update
// channel), downloads its setup program, checks its signature and starts it;
// and refreshes the script libraries from the update channel.
//
// The application object builds one per check. When checkForServerScriptsUpdate()
// has started downloads, the updater releases itself once they have ended;
// otherwise its owner releases it.
//
// Versions that come from the service reach an address or a path only when
// they are digits and dots (isValidVersion); any other is refused.
class Updater : public QObject
{
    Q_OBJECT

public:
    enum Return {
        NoUpdate = 0,
        SetupLaunched = 1,
        UpdateFailed = 2
    };
    Q_ENUM(Return)

    // A setup download that receives nothing for this long fails.
    static constexpr int DefaultStallTimeout = 60000;
    // A setup program is bigger than this; anything smaller is an error page.
    static constexpr int MinimumSetupSize = 1048576;

    explicit Updater(QObject *parent = nullptr);
    ~Updater() override;

    // Without a user interface nothing is shown (tests, core-only use).
    void setUserInterface(std::unique_ptr<UpdateUserInterface> userInterface);
    void setSetupVerifier(std::unique_ptr<SetupVerifier> verifier);
    void setSetupLauncher(std::unique_ptr<SetupLauncher> launcher);
    void setStallTimeout(int msecs);
    int getStallTimeout() const;

    // parent: the window the progress is shown over; null for a check that
    // the member did not ask for.
    Return checkForApplicationUpdate(QWidget *parent);
    // True when downloads were started (they end later); false when every
    // library was already present, in which case the local copies are marked
    // available at once.
    bool checkForServerScriptsUpdate(bool force);

    // The version published in the update channel, or "0.0.0".
    static QString getServerVersion();
    // Part by part as numbers, a missing part counting as 0; a part that is
    // not a number on either side makes the first version the older.
    static bool isVersionOlder(const QString &first, const QString &second);
    // One to four parts of one to nine decimal digits, separated by dots.
    static bool isValidVersion(const QString &version);

    bool initUpdate(const QString &version);
    bool forceVersion(const QString &version);
    bool downloadData(const QUrl &url, QByteArray &data);
    // The file is created anew in a private directory of its own under the
    // system's temporary directory; file comes back naming it.
    bool writeTemporaryFile(const QString &fileName, const QByteArray &data, QFile &file) const;
    bool executeSetupFile(const QString &path) const;

signals:
    // The library downloads that checkForServerScriptsUpdate() started have
    // all ended, just before the updater releases itself; complete when every
    // one of them arrived.
    void sig_scriptsDownloaded(bool complete);

private slots:
    void slot_downloadProgress(qlonglong bytesReceived, qlonglong bytesTotal);
    void slot_scriptDownloaded(QUrl url, QString location, bool success);
    void slot_scriptDownloadFinished(uint downloaded, uint total);

private:
    static bool isVersionGiven(const QString &version);
    static bool isSameVersion(const QString &first, const QString &second);
    static bool isNewerThanRunning(const QString &version);
    static bool acceptVersion(const QString &version, const char *function);
    static QString getTemporaryFileName(const QString &fileName);
    static QString createPrivateDirectory();

    // Downloads the setup at suffix under the update channel and writes it to
    // a temporary file; the local failure lines carry function.
    QString saveSetup(const QString &suffix, const QString &version, const char *function);
    void showInformation(const QString &version) const;
    void closeProgress();

    QWidget *m_parentWidget = nullptr;
    bool m_progressOpen = false;
    int m_stallTimeout = DefaultStallTimeout;
    std::unique_ptr<UpdateUserInterface> m_userInterface;
    std::unique_ptr<SetupVerifier> m_verifier;
    std::unique_ptr<SetupLauncher> m_launcher;
};

#endif // UPDATER_H
