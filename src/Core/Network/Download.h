#ifndef DOWNLOAD_H
#define DOWNLOAD_H

#include <QObject>
#include <QString>

// The state of one file of a FileDownloader: where it goes, how far its reply
// got, and how it ended. A download only ever goes from queued to finished.
class Download : public QObject
{
    Q_OBJECT

public:
    explicit Download(const QString &location, QObject *parent = nullptr);

    QString getLocation() const;
    qint64 getBytesReceived() const;
    qint64 getBytesTotal() const;  // -1 while the reply cannot tell the size
    bool isFinished() const;
    bool isSuccessful() const;

    // Ends the download without a file, for a reply that failed.
    void setFailed();

    // Replaces the file at the location by data, or leaves whatever was there
    // untouched when the file cannot be written whole. Marks the download
    // finished either way.
    bool saveToLocation(const QByteArray &data);

signals:
    void sig_downloadProgress();

public slots:
    void slot_downloadProgress(qint64 bytesReceived, qint64 bytesTotal);

private:
    QString m_location;
    qint64 m_bytesReceived = 0;
    qint64 m_bytesTotal = 0;
    bool m_finished = false;
    bool m_success = false;
};

#endif // DOWNLOAD_H
