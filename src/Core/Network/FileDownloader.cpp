/*
 * Queues Download objects in a map keyed by url, owned as children, and download() then sends one
 * GET per entry through its own manager. Each reply's progress goes to its Download, whose signal
 * brings control back here to sum every file. The manager's finished signal routes each reply to
 * slot_downloadFinished, which saves or fails that file, reports it, and reports the whole set
 * once every Download is finished. Files must be added before download() runs.
 */
#include "FileDownloader.h"

#include "Download.h"

#include <QDebug>
#include <QNetworkReply>
#include <QNetworkRequest>

FileDownloader::FileDownloader(QObject *parent)
    : QObject(parent)
{
    m_manager.setTransferTimeout(DefaultStallTimeout);
    connect(&m_manager, &QNetworkAccessManager::finished, this, &FileDownloader::slot_downloadFinished);
}

FileDownloader::~FileDownloader()
{
    if (!isEveryFileFinished())
        qWarning() << "[" << Q_FUNC_INFO << "] FileDownloader destroyed before all files downloaded ...";

    // The manager aborts its replies when it goes, after this object has
    // stopped being a FileDownloader: nothing they emit may reach it then.
    m_manager.disconnect(this);
    // The Downloads are children too, and would otherwise keep forwarding progress into this
    // object while it is being torn down.
    for (Download *download : qAsConst(m_downloads))
        download->disconnect(this);
}

void FileDownloader::addFile(const QUrl &url, const QString &location)
{
    // value() yields null for a new url, and deleting null does nothing, so only an earlier
    // Download of the same url is deleted before its replacement goes in.
    delete m_downloads.value(url);
    m_downloads.insert(url, new Download(location, this));
}

int FileDownloader::getFilesCount() const
{
    return m_downloads.size();
}

void FileDownloader::setStallTimeout(int msecs)
{
    m_manager.setTransferTimeout(msecs);
}

int FileDownloader::getStallTimeout() const
{
    return m_manager.transferTimeout();
}

void FileDownloader::download()
{
    if (m_downloads.isEmpty()) {
        qDebug() << "[" << Q_FUNC_INFO << "] No file to download !";
        return;
    }

    for (auto entry = m_downloads.cbegin(); entry != m_downloads.cend(); ++entry) {
        QNetworkReply *reply = m_manager.get(QNetworkRequest(entry.key()));
        connect(reply, &QNetworkReply::downloadProgress, entry.value(), &Download::slot_downloadProgress);
        connect(entry.value(), &Download::sig_downloadProgress, this, &FileDownloader::slot_downloadProgress);
    }
}

void FileDownloader::slot_downloadProgress()
{
    // Sums over every queued file, including those with no report yet, which count 0. A total the
    // reply cannot tell counts -1, so totals of 1000 and -1 report 999.
    qlonglong received = 0;
    qlonglong total = 0;
    for (const Download *download : qAsConst(m_downloads)) {
        received += download->getBytesReceived();
        total += download->getBytesTotal();
    }
    emit sig_downloadProgress(received, total);
}

void FileDownloader::slot_downloadFinished(QNetworkReply *reply)
{
    // Deferred deletion keeps the reply readable for url() and readAll() through the rest of this
    // call.
    reply->deleteLater();
    const QUrl url = reply->url();
    Download *download = m_downloads.value(url);
    // A reply whose url matches no queued key is ignored and ends no file.
    if (!download)
        return;

    bool saved = false;
    if (isSuccessful(reply))
        saved = download->saveToLocation(reply->readAll());
    else
        download->setFailed();
    emit sig_fileDownloaded(url, download->getLocation(), saved);

    if (isEveryFileFinished())
        emit sig_downloadFinished(getSuccessfulCount(), static_cast<uint>(m_downloads.size()));
}

// An answer the manager does not follow (a redirection, say) carries a page
// about the file rather than the file: it must not replace the older copy.
bool FileDownloader::isSuccessful(const QNetworkReply *reply)
{
    // Status 200 to 299 passes, while 301 or 404 fails. A reply with no HTTP status at all passes
    // as long as it has no error.
    if (reply->error() != QNetworkReply::NoError)
        return false;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return !status.isValid() || (status.toInt() >= 200 && status.toInt() < 300);
}

bool FileDownloader::isEveryFileFinished() const
{
    for (const Download *download : m_downloads) {
        if (!download->isFinished())
            return false;
    }
    return true;
}

uint FileDownloader::getSuccessfulCount() const
{
    uint count = 0;
    for (const Download *download : m_downloads) {
        if (download->isSuccessful())
            ++count;
    }
    return count;
}
