#ifndef FILEDOWNLOADER_H
#define FILEDOWNLOADER_H

#include <QMap>
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>

class Download;
class QNetworkReply;

// Downloads a set of files in parallel, each from an address to a local path,
// and reports every file and then the end of the whole set.
//
// It has a network access manager of its own on purpose: its requests must
// carry none of the service's query items or cookies, and no disk cache.
// Build it, add the files, call download() once, and release it only after
// sig_downloadFinished.
class FileDownloader : public QObject
{
    Q_OBJECT

public:
    // A file whose reply brings nothing new for this long fails.
    static constexpr int DefaultStallTimeout = 60000;

    explicit FileDownloader(QObject *parent = nullptr);
    ~FileDownloader() override;

    // Queues url for location; a url queued again keeps only the new location.
    void addFile(const QUrl &url, const QString &location);
    int getFilesCount() const;

    void setStallTimeout(int msecs);
    int getStallTimeout() const;

    void download();

signals:
    void sig_downloadProgress(qlonglong bytesReceived, qlonglong bytesTotal);
    void sig_fileDownloaded(QUrl url, QString location, bool success);
    void sig_downloadFinished(uint downloaded, uint total);

private slots:
    void slot_downloadProgress();
    void slot_downloadFinished(QNetworkReply *reply);

private:
    static bool isSuccessful(const QNetworkReply *reply);
    bool isEveryFileFinished() const;
    uint getSuccessfulCount() const;

    QNetworkAccessManager m_manager;
    QMap<QUrl, Download *> m_downloads;
};

#endif // FILEDOWNLOADER_H
