#ifndef DOWNLOADDIALOG_H
#define DOWNLOADDIALOG_H

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <memory>

class QCloseEvent;
class QNetworkReply;
class QSaveFile;
class Ui_DownloadDialog;

// Saves a document that a page links to: asks where, fetches it again from
// the same address through the shared access manager while showing the
// progress, then offers to open the folder that holds it. Everything runs
// from the event loop; the window deletes itself once closed.
class DownloadDialog : public QWidget
{
    Q_OBJECT

public:
    // Only the reply's address is used; the reply stays its owner's.
    DownloadDialog(QNetworkReply *reply, QWidget *parent);
    ~DownloadDialog() override;

    // "1024o", "1Kio", "1Mio": what the size label shows for a byte count.
    static QString formatSize(qint64 bytes);
    // The address's last path segment, decoded, with the characters that
    // file systems refuse replaced.
    static QString suggestedFileName(const QUrl &url);

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void slot_loadProgress(qlonglong bytesReceived, qlonglong bytesTotal);
    void slot_cancelDownload();
    void slot_openDir();
    void slot_saveReceived();
    void slot_transferFinished();

private:
    void showFileName();
    void askSaveLocation();
    void useSaveLocation(const QString &path);
    void download();
    bool isTransferComplete() const;
    void stopTransfer();
    void showFinished();
    void failWith(const QString &text);

    std::unique_ptr<Ui_DownloadDialog> ui;
    QUrl url;
    QString filePath;
    QString fileName;
    QPointer<QNetworkReply> transfer;
    // Written beside the destination and renamed only once complete, so that
    // an existing file survives a failed or cancelled transfer.
    std::unique_ptr<QSaveFile> file;
};

#endif // DOWNLOADDIALOG_H
