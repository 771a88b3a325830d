/*
 * Downloads the document behind a reply's address to a file the member picks. The constructor asks
 * for a location through a non-blocking save dialog; useSaveLocation then opens a QSaveFile and
 * sends a fresh GET through the shared access manager. Bytes are written as they arrive, and the
 * finished handler writes the remainder, checks the reply's error and HTTP status, and commits the
 * file only then. Each failure stops the transfer, drops the uncommitted file and shows a box
 * whose answer closes the window, which then deletes itself.
 */
#include "DownloadDialog.h"
#include "ui_DownloadDialog.h"

#include "Connectivity.h"
#include "Dialogs.h"
#include "TextRoom.h"

#include <QCloseEvent>
#include <QDebug>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

#include <climits>

namespace {

const qint64 kKibi = 1024;
const qint64 kMebi = 1024 * 1024;

// Refused in file names on the member's system.
bool isRefusedInFileName(QChar character)
{
    // Control characters (code below 0x20, such as a tab) and the nine listed punctuation
    // characters are refused.
    return character.unicode() < 0x20 || QStringLiteral("<>:\"/\\|?*").contains(character);
}

} // namespace

DownloadDialog::DownloadDialog(QNetworkReply *reply, QWidget *parent)
    : QWidget(parent, Qt::Window),
      ui(new Ui_DownloadDialog)
{
    // Without a reply the address stays invalid, so useSaveLocation cancels once the save dialog
    // is answered.
    if (reply)
        url = reply->url();
    fileName = suggestedFileName(url);

    // Every way of closing, cancel included, deletes the widget, and the destructor then stops any
    // transfer still running.
    setAttribute(Qt::WA_DeleteOnClose);
    ui->setupUi(this);
    ui->open->setEnabled(false);
    // Close stays hidden and Open disabled until showFinished puts them in place of Cancel.
    ui->close->hide();
    showFileName();
    TextRoom::fitForm(this);

    connect(ui->open, &QPushButton::clicked, this, &DownloadDialog::slot_openDir);
    connect(ui->close, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->cancel, &QPushButton::clicked, this, &DownloadDialog::slot_cancelDownload);

    // The window is shown only in download(), so a cancelled save dialog closes it before it ever
    // appears.
    askSaveLocation();
}

// The name comes from the address: a long one is shortened in its middle,
// so that it keeps its place instead of widening the window, and is whole in
// its tip.
void DownloadDialog::showFileName()
{
    QLabel *title = ui->downloadTitle;
    // Polished first so that the font metrics used for eliding match the label's final font.
    title->ensurePolished();
    title->setToolTip(fileName);
    title->setText(title->fontMetrics().elidedText(fileName, Qt::ElideMiddle, title->width()));
}

DownloadDialog::~DownloadDialog()
{
    stopTransfer();
}

QString DownloadDialog::formatSize(qint64 bytes)
{
    // Integer division truncates: 1024 gives "1024o", 1536 gives "1Kio", 1048576 gives "1024Kio"
    // and 1048577 gives "1Mio".
    if (bytes > kMebi)
        return QString::number(bytes / kMebi) + QStringLiteral("Mio");
    if (bytes <= kKibi)
        return QString::number(bytes) + QStringLiteral("o");
    return QString::number(bytes / kKibi) + QStringLiteral("Kio");
}

QString DownloadDialog::suggestedFileName(const QUrl &url)
{
    // The segment is cut while still encoded: an encoded "/" is part of the name.
    const QString segment = url.path(QUrl::FullyEncoded).section(QLatin1Char('/'), -1);
    // For example, "/a/b%2Fc.pdf" gives the segment "b%2Fc.pdf", decoded to "b/c.pdf" and stored
    // as "b_c.pdf"; a path ending in "/" gives an empty name.
    QString name = QUrl::fromPercentEncoding(segment.toUtf8());
    for (QChar &character : name) {
        if (isRefusedInFileName(character))
            character = QLatin1Char('_');
    }
    return name;
}

void DownloadDialog::askSaveLocation()
{
    Dialogs::askSaveFileName(this, QString(), fileName, QString(), this,
                             [this](const QString &path) { useSaveLocation(path); });
}

void DownloadDialog::useSaveLocation(const QString &path)
{
    // An empty path is the cancelled save dialog.
    if (path.isEmpty() || !url.isValid()) {
        slot_cancelDownload();
        return;
    }
    filePath = path;
    download();
}

void DownloadDialog::download()
{
    file = std::make_unique<QSaveFile>(filePath);
    if (!file->open(QIODevice::WriteOnly)) {
        file.reset();
        failWith(QStringLiteral("Impossible d'écrire le fichier sur votre ordinateur"));
        return;
    }
    // transfer is a QPointer, so it reads null if the reply is destroyed elsewhere.
    transfer = Connectivity::instance()->getNetworkAccessManager()->get(QNetworkRequest(url));
    show();
    connect(transfer, &QNetworkReply::downloadProgress, this, &DownloadDialog::slot_loadProgress);
    connect(transfer, &QNetworkReply::readyRead, this, &DownloadDialog::slot_saveReceived);
    connect(transfer, &QNetworkReply::finished, this, &DownloadDialog::slot_transferFinished);
}

void DownloadDialog::slot_saveReceived()
{
    if (!transfer || !file)
        return;
    const QByteArray data = transfer->readAll();
    // A short write counts as a failure and ends the transfer.
    if (file->write(data) == data.size())
        return;
    stopTransfer();
    failWith(QStringLiteral("Impossible d'écrire le fichier sur votre ordinateur"));
}

void DownloadDialog::slot_transferFinished()
{
    // Writes the bytes still buffered; a write failure there has already stopped the transfer,
    // nulled transfer and opened the error box, hence the check that follows.
    slot_saveReceived();
    if (!transfer)
        return;
    if (!isTransferComplete()) {
        stopTransfer();
        failWith(QStringLiteral("Votre téléchargement n'a pas pu se terminer."));
        return;
    }
    transfer->deleteLater();
    transfer = nullptr;
    const bool saved = file->commit();
    file.reset();
    if (!saved) {
        failWith(QStringLiteral("Impossible d'écrire le fichier sur votre ordinateur"));
        return;
    }
    showFinished();
}

bool DownloadDialog::isTransferComplete() const
{
    if (transfer->error() != QNetworkReply::NoError)
        return false;
    // A page in place of the document (a redirection, say) is no download.
    const QVariant status = transfer->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A reply without a status code is accepted; otherwise only 200 to 299 are, so 301 or 404
    // fail.
    return !status.isValid() || (status.toInt() >= 200 && status.toInt() < 300);
}

void DownloadDialog::stopTransfer()
{
    // Without a commit the file written aside is dropped, the destination kept.
    file.reset();
    if (!transfer)
        return;
    // Disconnected before abort, so that the finished signal abort raises does not come back into
    // slot_transferFinished.
    transfer->disconnect(this);
    transfer->abort();
    transfer->deleteLater();
    transfer = nullptr;
}

void DownloadDialog::showFinished()
{
    ui->cancel->hide();
    ui->close->show();
    ui->open->setEnabled(true);
}

void DownloadDialog::failWith(const QString &text)
{
    auto *box = new QMessageBox(QMessageBox::Information, QStringLiteral("Erreur de téléchargement"),
                                text, QMessageBox::Ok, this);
    // Whatever the answer, the dialog closes; stopTransfer running again there does nothing, since
    // file and transfer are already null.
    Dialogs::open(box, this, [this](QAbstractButton *) { slot_cancelDownload(); });
}

void DownloadDialog::slot_loadProgress(qlonglong bytesReceived, qlonglong bytesTotal)
{
    // The bar counts in int: very large documents are shown in KiB steps.
    qint64 unit = 1;
    // For 3221225472 bytes (above INT_MAX, 2147483647) the unit becomes 1024 and the range
    // 3145728.
    while (bytesTotal / unit > INT_MAX)
        unit *= kKibi;
    ui->visualProgress->setRange(0, int(bytesTotal / unit));
    ui->visualProgress->setValue(int(bytesReceived / unit));
    ui->sizeProgress->setText(formatSize(bytesReceived) + QStringLiteral(" sur ") + formatSize(bytesTotal));
}

void DownloadDialog::slot_cancelDownload()
{
    stopTransfer();
    qDebug() << "[" << Q_FUNC_INFO << "] close ?";
    close();
}

void DownloadDialog::closeEvent(QCloseEvent *event)
{
    // The window goes once closed, so a transfer under way goes with it.
    stopTransfer();
    event->accept();
}

void DownloadDialog::slot_openDir()
{
    // Opens the folder that holds the saved file, not the file itself.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(filePath).absolutePath() + QLatin1Char('/')));
}
