/*
 * Checks for a newer version of the application and installs it, and refreshes the script
 * libraries. checkForApplicationUpdate tries, in order, a version the account imposes, one it
 * suggests, and the version in an enciphered file the service publishes. A chosen version goes
 * through forceVersion or initUpdate, which download the setup synchronously with progress shown
 * through the optional UpdateUserInterface. The setup is then written into a private temporary
 * directory, passed to the SetupVerifier, and started by the SetupLauncher. Script libraries
 * download asynchronously through a FileDownloader, and when it finishes the updater deletes
 * itself. Versions are dotted numbers compared part by part, with missing parts counting as 0.
 */
#include "Updater.h"

#include "BlowfishCipher.h"
#include "Connectivity.h"
#include "DetachedSetupLauncher.h"
#include "FileDownloader.h"
#include "Globals.h"
#include "PlatformSetupVerifier.h"
#include "RemoteLog.h"
#include "ScriptLibraries.h"
#include "ServerRequest.h"
#include "ServerResponse.h"
#include "Statistics.h"
#include "UpdateUserInterface.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

const QString NoVersion = QStringLiteral("0.0.0");
const QString VersionFileName = QStringLiteral("versionTolvi_win.txt");
const QString VersionPrefix = QStringLiteral("version:");
const QString CurrentSetup = QStringLiteral("tolvisetup.exe");
const QString ScriptsDirectory = QStringLiteral("/JSLibraries/");
// This is in seconds and bounds each wait for a short reply from the service.
constexpr int ReplyTimeout = 30;

// Statistics record these events in the order an update reaches them, so the service can see how
// far each update got.
enum UpdateEvent : uint {
    NewVersionFound = 1,
    VersionSaved = 2,
    SetupStarted = 3
};

void report(uint code, const char *function, const QString &text, int line)
{
    RemoteLog::instance()->sendError(code, function, text, "Core/Updater", line);
}

// A reply that ended with a network error is left to its sender by the
// reading: release it here.
ServerResponse::ParseResult waitFor(ServerResponse &response, QNetworkReply *reply, int timeoutSeconds)
{
    const ServerResponse::ParseResult result = response.waitForReply(reply, timeoutSeconds);
    if (result == ServerResponse::NetworkError)
        reply->deleteLater();
    return result;
}

QUrl getChannelUrl(const QString &suffix)
{
    return QUrl(Connectivity::instance()->getURL(Connectivity::TolviV2, suffix), QUrl::TolerantMode);
}

// The deciphered file up to its first zero byte: "version:" and the version,
// which may be empty when none is published.
bool readVersionFile(const QByteArray &clearText, QString &version)
{
    // Everything from the first zero byte on is dropped. "version:1.2.3" followed by zeros reads
    // as "1.2.3".
    const int end = clearText.indexOf('\0');
    const QString text = QString::fromUtf8(end < 0 ? clearText : clearText.left(end));
    if (!text.startsWith(VersionPrefix))
        return false;
    version = QString(text).remove(VersionPrefix).trimmed();
    return true;
}

// Digits only, so that a part can never hold a sign, a blank or a separator.
bool readVersionPart(const QStringList &parts, int index, qulonglong &value)
{
    // A missing part reads as 0, so "1.2" compares equal to "1.2.0".
    if (index >= parts.size()) {
        value = 0;
        return true;
    }
    static const QRegularExpression digits(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+")));
    bool ok = false;
    // A part that is not all digits, or that overflows 64 bits, makes this return false.
    if (digits.match(parts.at(index)).hasMatch())
        value = parts.at(index).toULongLong(&ok);
    return ok;
}

} // namespace

// Both defaults can be replaced through setSetupVerifier and setSetupLauncher.
Updater::Updater(QObject *parent)
    : QObject(parent)
    , m_verifier(std::make_unique<PlatformSetupVerifier>())
    , m_launcher(std::make_unique<DetachedSetupLauncher>())
{
}

Updater::~Updater() = default;

void Updater::setUserInterface(std::unique_ptr<UpdateUserInterface> userInterface)
{
    // Without a user interface, no box or progress window is shown, and updates proceed without
    // asking the member.
    m_userInterface = std::move(userInterface);
}

void Updater::setSetupVerifier(std::unique_ptr<SetupVerifier> verifier)
{
    m_verifier = std::move(verifier);
}

void Updater::setSetupLauncher(std::unique_ptr<SetupLauncher> launcher)
{
    m_launcher = std::move(launcher);
}

void Updater::setStallTimeout(int msecs)
{
    // In milliseconds. This is handed to each setup download as its transfer timeout, which cuts
    // off a download that stalls.
    m_stallTimeout = msecs;
}

int Updater::getStallTimeout() const
{
    return m_stallTimeout;
}

Updater::Return Updater::checkForApplicationUpdate(QWidget *parent)
{
    // Kept as the parent of the progress window that downloadData opens.
    m_parentWidget = parent;
    const Account *account = Globals::instance()->getAccount();

    const QString forced = account->getForceAppVersionTo();
    qDebug() << "[" << Q_FUNC_INFO << "] Forced version : " << forced;
    // An imposed version takes precedence over the others, even when it is older than the running
    // one.
    if (isVersionGiven(forced)) {
        // Installing the running version again would start the same setup at
        // every check for as long as the service keeps the version imposed.
        if (isSameVersion(forced, Globals::appVersion)) {
            qDebug() << "[" << Q_FUNC_INFO << "] Forced version is already running.";
            return NoUpdate;
        }
        return forceVersion(forced) ? SetupLaunched : UpdateFailed;
    }

    const QString suggested = account->getUpdateAppTo();
    qDebug() << "[" << Q_FUNC_INFO << "] User version : " << suggested;
    // A suggestion that is not newer than the running version falls through to the published
    // version; with 2.3.0 running, "2.2.9" is skipped.
    if (isNewerThanRunning(suggested))
        return initUpdate(suggested) ? SetupLaunched : UpdateFailed;

    // Every failure yields "0.0.0", and an empty text means none is published. isVersionGiven
    // rejects both.
    const QString published = getServerVersion();
    qDebug() << "[" << Q_FUNC_INFO << "] Server version : " << published;
    if (isNewerThanRunning(published))
        return initUpdate(published) ? SetupLaunched : UpdateFailed;

    return NoUpdate;
}

QString Updater::getServerVersion()
{
    const ServerRequest request(Connectivity::instance()->getURL(Connectivity::TolviV2, VersionFileName), false);
    QNetworkReply *reply = request.generateRequest(false);
    if (!reply) {
        report(1008, Q_FUNC_INFO, QStringLiteral("Unable to generate the request to get the server version !"),
               __LINE__);
        return NoVersion;
    }

    ServerResponse response(false);
    if (waitFor(response, reply, ReplyTimeout) != ServerResponse::Parsed) {
        report(1007, Q_FUNC_INFO, QStringLiteral("Unable to read the response : ") + response.getLastError(),
               __LINE__);
        return NoVersion;
    }

    BlowfishCipher cipher(Globals::instance()->getCipherKey());
    // An empty result means the file could not be deciphered.
    const QByteArray clearText = cipher.decrypt(response.getRawData());
    if (clearText.isEmpty()) {
        report(5001, Q_FUNC_INFO, QStringLiteral("Unable to decrypt the server version file !"), __LINE__);
        return NoVersion;
    }

    QString version;
    // An empty version passes this check and is returned as published-but-absent.
    if (!readVersionFile(clearText, version) || (!version.isEmpty() && !isValidVersion(version))) {
        report(5000, Q_FUNC_INFO, QStringLiteral("The server version file ") + VersionFileName
                                      + QStringLiteral(" is invalid !"), __LINE__);
        return NoVersion;
    }
    return version;
}

// Returns true when first is lower. "1.9" against "1.10" compares 9 with 10 and returns true, and
// "1.2" against "1.2.0" returns false.
bool Updater::isVersionOlder(const QString &first, const QString &second)
{
    const QStringList firstParts = first.split(QLatin1Char('.'));
    const QStringList secondParts = second.split(QLatin1Char('.'));
    const int count = qMax(firstParts.size(), secondParts.size());
    for (int index = 0; index < count; ++index) {
        qulonglong firstPart = 0;
        qulonglong secondPart = 0;
        if (!readVersionPart(firstParts, index, firstPart) || !readVersionPart(secondParts, index, secondPart))
            return true;
        if (firstPart != secondPart)
            return firstPart < secondPart;
    }
    return false;
}

bool Updater::isValidVersion(const QString &version)
{
    // Anchored on the whole text: "$" alone also matches before a final line
    // feed. Nine digits at most, so that every part reads as a number exactly.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,9}(\\.[0-9]{1,9}){0,3}")));
    return pattern.match(version).hasMatch();
}

bool Updater::initUpdate(const QString &version)
{
    // isNewerThanRunning counts an unreadable version as newer, so this check is what keeps such a
    // version from being installed.
    if (!acceptVersion(version, Q_FUNC_INFO))
        return false;

    Statistics statistics(Globals::instance()->getAccount()->getID());
    statistics.setUpdateRelative(NewVersionFound, version);
    statistics.send();

    // This blocks until the member closes the box, and the download starts only afterwards.
    showInformation(version);

    // The setup is fetched from the channel as "tolvisetup.exe". An empty path means the download
    // or the write failed and has already been reported.
    const QString path = saveSetup(CurrentSetup, version, Q_FUNC_INFO);
    if (path.isEmpty())
        return false;
    statistics.setUpdateRelative(VersionSaved, version);
    statistics.send();

    if (!executeSetupFile(path)) {
        qWarning() << "[" << Q_FUNC_INFO << "] Setup execution failed, update cancelled...";
        return false;
    }
    statistics.setUpdateRelative(SetupStarted, version);
    statistics.send();
    return true;
}

bool Updater::forceVersion(const QString &version)
{
    if (!acceptVersion(version, Q_FUNC_INFO))
        return false;

    // The service is told about the forced install before anything is downloaded. A failed notice
    // stops the update, and this path sends no statistics.
    ServerRequest request(Connectivity::AppVersionForced, false);
    request.addGETVariable(QStringLiteral("user_id"),
                           QString::number(Globals::instance()->getAccount()->getID()), true);
    QNetworkReply *reply = request.generateRequest(false);
    if (!reply) {
        report(1036, Q_FUNC_INFO, QStringLiteral("Unable to generate request !"), __LINE__);
        return false;
    }

    ServerResponse response(true);
    if (waitFor(response, reply, ReplyTimeout) != ServerResponse::Parsed) {
        report(1037, Q_FUNC_INFO, QStringLiteral("Unable to read the response : ") + response.getLastError(),
               __LINE__);
        return false;
    }
    // A parsed reply whose error code is 1 or more counts as a refusal.
    if (response.getError() >= 1) {
        report(2016, Q_FUNC_INFO,
               QStringLiteral("Unable to send forced version notification : ") + response.getMessage(), __LINE__);
        return false;
    }

    // The setup comes from the version's own directory, for example "2.1.0/tolvisetup.exe".
    const QString path = saveSetup(version + QLatin1Char('/') + CurrentSetup, version, Q_FUNC_INFO);
    if (path.isEmpty())
        return false;
    if (!executeSetupFile(path)) {
        qWarning() << "[" << Q_FUNC_INFO << "] Unable to launch the setup, update cancelled...";
        return false;
    }
    return true;
}

bool Updater::downloadData(const QUrl &url, QByteArray &data)
{
    const QString address = url.toString();
    qDebug() << "[" << Q_FUNC_INFO << "] Downloading " << address << " ... ";

    QNetworkAccessManager *manager = Connectivity::instance()->getNetworkAccessManager();
    // A missing network manager and an invalid address both give error 1009.
    if (!manager || !url.isValid()) {
        report(1009, Q_FUNC_INFO, QStringLiteral("Unable to generate the request !"), __LINE__);
        return false;
    }

    // The download has no overall limit, but one that stalls must not hold
    // the program in its wait for ever.
    QNetworkRequest request(url);
    request.setTransferTimeout(m_stallTimeout);
    // Every version's setup has the same address: a cached copy must never
    // stand in for the one the service serves now.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply *reply = manager->get(request);

    // m_progressOpen records that a window is up, so progress updates and closing touch the
    // interface only while one is shown.
    if (m_userInterface) {
        m_userInterface->openProgress(m_parentWidget);
        m_progressOpen = true;
    }
    connect(reply, &QNetworkReply::downloadProgress, this, &Updater::slot_downloadProgress);

    ServerResponse response(false);
    bool result = false;
    // There is no overall limit here; the transfer timeout set above is what ends a stalled
    // download.
    if (waitFor(response, reply, 0) != ServerResponse::Parsed) {
        report(1010, Q_FUNC_INFO, QStringLiteral("Unable to read response : ") + response.getLastError(), __LINE__);
    } else {
        data = response.getRawData();
        // The data must be strictly larger than MinimumSetupSize; anything smaller is reported as
        // empty or invalid.
        result = data.size() > MinimumSetupSize;
        if (!result)
            report(2007, Q_FUNC_INFO, QStringLiteral("Downloaded data from ") + address
                                          + QStringLiteral(" is empty or invalid !"), __LINE__);
    }
    // The window closes whether the download succeeded or failed.
    closeProgress();
    return result;
}

bool Updater::writeTemporaryFile(const QString &fileName, const QByteArray &data, QFile &file) const
{
    // An empty directory means none could be created. The write then fails below with error 5005.
    const QString directory = createPrivateDirectory();
    const QString path = (directory.isEmpty() ? QDir::tempPath() : directory) + QLatin1Char('/')
                         + getTemporaryFileName(fileName);
    qDebug() << "[" << Q_FUNC_INFO << "] Writing " << path << " ... ";
    file.setFileName(path);

    // Without a private directory the name would point into the shared
    // temporary directory, where nothing may be removed or written.
    const bool cleared = directory.isEmpty() || !file.exists() || file.remove();
    if (!cleared) {
        report(5002, Q_FUNC_INFO, QStringLiteral("Temporary file ") + path
                                      + QStringLiteral(" already exists and can't be removed !"), __LINE__);
        return false;
    }
    // NewOnly makes the open fail rather than truncate a file that appeared in between.
    if (directory.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        report(5005, Q_FUNC_INFO, QStringLiteral("Unable to open the file ") + path + QStringLiteral(" !"), __LINE__);
        return false;
    }

    const qint64 written = file.write(data);
    // The file is closed before its error is checked, so a failure to flush buffered data is
    // caught too. Any failure removes the partial file.
    file.close();
    if (written < 0 || file.error() != QFileDevice::NoError) {
        file.remove();
        report(5003, Q_FUNC_INFO, QStringLiteral("Unable to write in the file ") + path + QStringLiteral(" !"),
               __LINE__);
        return false;
    }
    if (written < data.size()) {
        file.remove();
        report(5004, Q_FUNC_INFO, QStringLiteral("Incomplete data written in the file ") + path
                                      + QStringLiteral(" !"), __LINE__);
        return false;
    }
    return true;
}

bool Updater::executeSetupFile(const QString &path) const
{
    qDebug() << "[" << Q_FUNC_INFO << "] Executing " << path << " ... ";

    // The verifier runs first, so a setup that fails verification is never started. The setup gets
    // one argument: "/VERYSILENT" when the program is minimized, "/SILENT" otherwise.
    const bool started = m_verifier->isTrusted(path)
                         && m_launcher->startDetached(path, {Globals::instance()->isMinimized()
                                                                 ? QStringLiteral("/VERYSILENT")
                                                                 : QStringLiteral("/SILENT")});
    if (!started)
        report(5006, Q_FUNC_INFO, QStringLiteral("Unable to launch the setup ") + path, __LINE__);
    return started;
}

bool Updater::checkForServerScriptsUpdate(bool force)
{
    // The remote address is the channel root, the running version, "/JSLibraries/", then each
    // name. The local path is the data location followed directly by the name.
    const QString baseUrl = Connectivity::instance()->getURL(Connectivity::TolviV2, QString())
                            + Globals::appVersion + ScriptsDirectory;
    const QString directory = Globals::instance()->getLocalDataLocation();

    // The downloader's parent is this updater, so deleting the updater at the end also deletes it.
    auto *downloader = new FileDownloader(this);
    for (const QString &name : ScriptLibraries::getFileNames()) {
        const QString remote = baseUrl + name;
        const QString local = directory + name;
        if (!force && QFile::exists(local))
            continue;
        qDebug() << "[" << Q_FUNC_INFO << "] Preparing " << remote << " to " << local << ".";
        downloader->addFile(QUrl(remote, QUrl::TolerantMode), local);
    }

    // When nothing needs downloading, the scripts are marked available at once. No signal is
    // emitted and the updater stays alive.
    if (downloader->getFilesCount() == 0) {
        delete downloader;
        Globals::instance()->setLocalScriptsAvailable(true);
        return false;
    }

    connect(downloader, &FileDownloader::sig_downloadProgress, this, &Updater::slot_downloadProgress);
    connect(downloader, &FileDownloader::sig_fileDownloaded, this, &Updater::slot_scriptDownloaded);
    connect(downloader, &FileDownloader::sig_downloadFinished, this, &Updater::slot_scriptDownloadFinished);
    downloader->download();
    // The rest happens in the slots. The last of them deletes this updater, so a caller must not
    // use it after sig_scriptsDownloaded.
    return true;
}

void Updater::slot_downloadProgress(qlonglong bytesReceived, qlonglong bytesTotal)
{
    if (bytesReceived < 0)
        return;
    // The setup download and the script downloads share this slot. Only the setup download opens a
    // window, so script progress is only logged.
    if (m_progressOpen)
        m_userInterface->setProgress(static_cast<int>(bytesReceived), static_cast<int>(bytesTotal));
    qDebug() << "[" << Q_FUNC_INFO << "]" << bytesReceived << " bytes received on " << bytesTotal << " bytes waited.";
}

void Updater::slot_scriptDownloaded(QUrl url, QString location, bool success)
{
    if (success) {
        qDebug() << "[" << Q_FUNC_INFO << "] Script downloaded successfuly to " << location << ".";
        return;
    }
    // A failed file is reported here. The overall outcome is decided once, in
    // slot_scriptDownloadFinished.
    report(5007, Q_FUNC_INFO, QStringLiteral("Unable to download script \"") + url.toString()
                                  + QStringLiteral("\" to location \"") + location + QStringLiteral("\" !"),
           __LINE__);
}

// Every signal of the downloader has now been delivered: both it and this
// updater can go.
void Updater::slot_scriptDownloadFinished(uint downloaded, uint total)
{
    // A single missing file keeps the local scripts marked unavailable.
    const bool complete = downloaded == total;
    if (complete)
        Globals::instance()->setLocalScriptsAvailable(true);
    else
        report(5008, Q_FUNC_INFO,
               QStringLiteral("Unable to load every scripts ! Forcing the use of embedded scripts."), __LINE__);
    emit sig_scriptsDownloaded(complete);
    deleteLater();
}

bool Updater::isVersionGiven(const QString &version)
{
    // Empty text and "0.0.0" both mean no version.
    return !version.isEmpty() && version != NoVersion;
}

bool Updater::isSameVersion(const QString &first, const QString &second)
{
    // Equality is numeric, so "1.2" and "1.2.0" count as the same.
    return !isVersionOlder(first, second) && !isVersionOlder(second, first);
}

bool Updater::isNewerThanRunning(const QString &version)
{
    return isVersionGiven(version) && isVersionOlder(Globals::appVersion, version);
}

bool Updater::acceptVersion(const QString &version, const char *function)
{
    if (isValidVersion(version))
        return true;
    qWarning() << "[" << function << "] Version " << version << " is invalid, update refused !";
    return false;
}

// The name keeps its extension last. A separator inside it (from a version)
// must not lead the file out of its directory.
QString Updater::getTemporaryFileName(const QString &fileName)
{
    QString name = fileName;
    // Both kinds of separator become '_', so "2.1/setup.exe" becomes "2.1_setup.exe".
    name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    const QString seconds = QString::number(static_cast<quint64>(QDateTime::currentSecsSinceEpoch()));
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return name + QLatin1Char('-') + seconds;
    // The seconds go before the last dot, so "tolvisetup-2.1.0.exe" becomes
    // "tolvisetup-2.1.0-12345.exe". A name without a dot gets the seconds at its end.
    return name.left(dot) + QLatin1Char('-') + seconds + name.mid(dot);
}

// Only this user can reach the directory, so nobody can swap the setup
// between its check and its start. The directory stays: the setup runs from
// it after this program has ended.
QString Updater::createPrivateDirectory()
{
    // The toolkit gives an empty path for a temporary directory that does
    // not exist, which would put the directory at the root.
    const QString temporary = QDir::tempPath();
    if (temporary.isEmpty() || !QFileInfo(temporary).isDir())
        return QString();
    // The X's are replaced to give a new, unique directory name on each call.
    QTemporaryDir directory(temporary + QStringLiteral("/tolvisetup-XXXXXX"));
    if (!directory.isValid())
        return QString();
    directory.setAutoRemove(false);
    return directory.path();
}

QString Updater::saveSetup(const QString &suffix, const QString &version, const char *function)
{
    QByteArray data;
    if (!downloadData(getChannelUrl(suffix), data)) {
        qWarning() << "[" << function << "] Unable to download file, update cancelled...";
        return QString();
    }
    QFile file;
    // The written file's name carries the version. Its full path is read back from the file, which
    // writeTemporaryFile has pointed at it.
    if (!writeTemporaryFile(QStringLiteral("tolvisetup-") + version + QStringLiteral(".exe"), data, file)) {
        qCritical() << "[" << function << "] Unable to write temporary file, update cancelled...";
        return QString();
    }
    return file.fileName();
}

void Updater::showInformation(const QString &version) const
{
    if (!m_userInterface)
        return;
    m_userInterface->showInformation(QStringLiteral("Mise à jour de Tolvi"),
                                     QStringLiteral("La mise à jour ") + version
                                         + QStringLiteral(" est disponible pour Tolvi.\nCliquez sur 'OK' pour "
                                                          "mettre à jour votre logiciel."));
}

void Updater::closeProgress()
{
    // The guard lets this be called after any download, even when no window was opened.
    if (!m_progressOpen)
        return;
    m_userInterface->closeProgress();
    m_progressOpen = false;
}
