/*
 * Tests DownloadDialog against a local web service: each test serves a document, scripts the save
 * dialog's answer through DialogSeam, starts a dialog, and checks the saved file, the dialog's
 * widgets, the requests the service received and any message box. init gives every test a running
 * service, a fresh temporary folder and an owner widget; cleanup deletes the owner before stopping
 * the service. startDialog builds the dialog from a reply that carries only the document's
 * address, so the document request the service records is the dialog's own. The static helpers
 * formatSize and suggestedFileName are checked through data rows.
 */
#include "TolviGuiTest.h"

#include "BrowserSeam.h"
#include "DialogSeam.h"
#include "DownloadDialog.h"
#include "Globals.h"
#include "LogCapture.h"
#include "Screenshots.h"
#include "WebFixture.h"
#include "WebView.h"

#include <QDir>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebElement>
#include <QWebFrame>

#include <climits>
#include <memory>

namespace {

// The leading slash is dropped with mid(1) when appended to the service's base address, which
// already ends in a slash, as "docs.html" appended directly shows.
const QString kDocumentPath = QStringLiteral("/files/report.pdf");
// Written to the target before each failing download; it must still be there afterwards.
const QByteArray kOldContent = "the member's earlier copy";

// A document large enough to arrive in several pieces.
QByteArray documentBytes()
{
    // 200 × 1024 = 204800 bytes, shown as 200Kio; the bytes vary with the index, so a lost or
    // misplaced piece changes the comparison.
    QByteArray bytes;
    for (int index = 0; index < 200 * 1024; ++index)
        bytes.append(char((index * 7919) >> 3));
    return bytes;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, which never equals the document or the old
    // content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the view hands to the dialog, without anything sent: the dialog uses
// the address alone.
class AddressOnlyReply : public QNetworkReply
{
public:
    // Opened read-only with nothing to read: readData reports -1 and abort has no transfer to
    // stop.
    explicit AddressOnlyReply(const QUrl &url)
    {
        setUrl(url);
        open(QIODevice::ReadOnly);
    }
    void abort() override {}

protected:
    qint64 readData(char *, qint64) override { return -1; }
};

QPushButton *button(QWidget *dialog, const char *name)
{
    // Null when the dialog has no button of that object name.
    return dialog->findChild<QPushButton *>(QLatin1String(name));
}

} // namespace

class TestDownloadDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void downloadFromPageLink();
    void failuresKeepTheExistingFile_data();
    void failuresKeepTheExistingFile();
    void longNameKeepsItsPlace();
    void refusedSaveDialogAsksNothing();
    void unwritableDestination();
    void sizeText_data();
    void sizeText();
    void progressOfUnknownAndHugeSizes();
    void suggestedFileName_data();
    void suggestedFileName();

private:
    // A dialog for the document, as the view's handler makes it.
    QPointer<DownloadDialog> startDialog();

    WebFixture m_sites;
    // Passed to every dialog the tests make, so resetting it in cleanup takes along any dialog
    // still open.
    std::unique_ptr<QWidget> m_owner;
    // Replaced each test; the old directory is removed with its files when the previous pointer
    // lets go of it.
    std::unique_ptr<QTemporaryDir> m_folder;
};

void TestDownloadDialog::init()
{
    QVERIFY(m_sites.start());
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_owner = std::make_unique<QWidget>();
}

void TestDownloadDialog::cleanup()
{
    // The owner goes first so that no dialog still open is left running against a stopped service.
    m_owner.reset();
    m_sites.stop();
}

QPointer<DownloadDialog> TestDownloadDialog::startDialog()
{
    // The reply is destroyed on return; the QPointer lets tests see when the dialog deletes
    // itself.
    AddressOnlyReply reply(QUrl(m_sites.service().baseUrl() + kDocumentPath.mid(1)));
    return new DownloadDialog(&reply, m_owner.get());
}

void TestDownloadDialog::downloadFromPageLink()
{
    const QByteArray document = documentBytes();
    m_sites.service().setReply(QStringLiteral("/docs.html"),
                               FakeService::Reply::text("<html><body><a id='doc' href='files/report.pdf'>rapport</a>"
                                                        "</body></html>"));
    m_sites.service().setReply(kDocumentPath, FakeService::Reply::text(document, 200, "application/pdf"));
    const QString target = m_folder->filePath(QStringLiteral("chosen name.pdf"));
    DialogSeam dialogs;
    dialogs.answerFiles({target});
    BrowserSeam browser;

    // The full path: a click on a page link, the view's handler, the save dialog, then the saved
    // file.
    WebView view;
    view.resize(400, 300);
    view.show();
    QSignalSpy loaded(&view, &QWebView::loadFinished);
    view.load(QUrl(m_sites.service().baseUrl() + QStringLiteral("docs.html")));
    QVERIFY(loaded.wait(TestWaits::EventMs));
    // The link's centre in view coordinates, clicked as a person would.
    const QRect link = view.page()->mainFrame()->findFirstElement(QStringLiteral("#doc")).geometry();
    QTest::mouseClick(&view, Qt::LeftButton, {}, link.center());

    QTRY_VERIFY(view.findChild<DownloadDialog *>());
    QPointer<DownloadDialog> dialog = view.findChild<DownloadDialog *>();
    // The open button turns enabled once the file is complete.
    QTRY_VERIFY(button(dialog, "open")->isEnabled());
    QCOMPARE(readFile(target), document);
    QCOMPARE(dialogs.fileRequests().size(), 1);
    // The save dialog was offered "report.pdf", taken from the address, not the name finally
    // chosen.
    QCOMPARE(dialogs.fileRequests().first().path, QStringLiteral("report.pdf"));
    // Two requests for the document: the dialog fetches the address again rather than reading the
    // view's reply.
    QCOMPARE(m_sites.service().getRequests(kDocumentPath).size(), 2);

    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Téléchargement"));
    // Its size is fixed: 460 x 100, or more where the desktop's font needs it.
    QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
    // Equal after expanding to 460 × 100 means at least that wide and that high.
    QCOMPARE(dialog->size().expandedTo(QSize(460, 100)), dialog->size());
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("downloadTitle"))->text(), QStringLiteral("report.pdf"));
    // 204800 bytes received out of 204800 expected.
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("sizeProgress"))->text(), QStringLiteral("200Kio sur 200Kio"));
    QVERIFY(button(dialog, "close")->isVisible());
    QVERIFY(!button(dialog, "cancel")->isVisible());
    Screenshots::grab(dialog, QStringLiteral("download-dialog-finished"));

    // Each press of open hands the containing folder, as a file address with a trailing slash, to
    // the desktop; here BrowserSeam only records it.
    const QUrl folder = QUrl::fromLocalFile(m_folder->path() + QLatin1Char('/'));
    QTest::mouseClick(button(dialog, "open"), Qt::LeftButton);
    QTest::mouseClick(button(dialog, "open"), Qt::LeftButton);
    QCOMPARE(browser.getOpened(), QList<QUrl>({folder, folder}));

    QTest::mouseClick(button(dialog, "close"), Qt::LeftButton);
    // Closing deletes the dialog, which nulls the QPointer.
    QTRY_VERIFY(!dialog);
}

void TestDownloadDialog::failuresKeepTheExistingFile_data()
{
    // Indexes the replies list below: 0 a server error, 1 a dropped transfer, 2 a held reply
    // cancelled with the button, 3 a held reply whose window is closed; only the first two show a
    // box.
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("boxText"); // empty: no box

    QTest::newRow("server error") << 0 << "Votre téléchargement n'a pas pu se terminer.";
    QTest::newRow("dropped transfer") << 1 << "Votre téléchargement n'a pas pu se terminer.";
    QTest::newRow("cancelled") << 2 << "";
    QTest::newRow("window closed") << 3 << "";
}

void TestDownloadDialog::failuresKeepTheExistingFile()
{
    QFETCH(int, failure);
    QFETCH(QString, boxText);

    const QByteArray document = documentBytes();
    // Held replies keep the transfer open, so cancel and close land mid-download.
    const QList<FakeService::Reply> replies = {
        FakeService::Reply::text("erreur", 500),
        FakeService::Reply::dropped(),
        FakeService::Reply::text(document, 200, "application/pdf").heldUntilReleased(),
        FakeService::Reply::text(document, 200, "application/pdf").heldUntilReleased(),
    };
    m_sites.service().setReply(kDocumentPath, replies.at(failure));
    const QString target = m_folder->filePath(QStringLiteral("report.pdf"));
    QFile existing(target);
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write(kOldContent);
    existing.close();
    DialogSeam dialogs;
    dialogs.answerFiles({target});

    LogCapture log;
    QPointer<DownloadDialog> dialog = startDialog();
    QVERIFY(m_sites.service().waitForRequests(1));
    // For failures 0 and 1 the dialog may already be gone, so the wait also accepts a deleted
    // dialog.
    QTRY_VERIFY(!dialog || dialog->isVisible());
    if (failure == 2)
        QTest::mouseClick(button(dialog, "cancel"), Qt::LeftButton);
    else if (failure == 3)
        dialog->close();

    QTRY_VERIFY(!dialog);
    QCOMPARE(readFile(target), kOldContent);
    // Hidden files included: nothing partial is left beside the target.
    QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files | QDir::Hidden), QStringList({"report.pdf"}));
    if (boxText.isEmpty()) {
        QVERIFY(dialogs.boxes().isEmpty());
    } else {
        QCOMPARE(dialogs.boxes().size(), 1);
        QCOMPARE(dialogs.boxes().first().title, QStringLiteral("Erreur de téléchargement"));
        QCOMPARE(dialogs.boxes().first().text, boxText);
    }
    // No reply remains under the shared network manager once the dialog is gone.
    QTRY_VERIFY(Connectivity::instance()->getNetworkAccessManager()->findChildren<QNetworkReply *>().isEmpty());
}

// A long file name, from the address, is shortened in its middle and whole
// in its tip: it keeps its place and the window its width.
void TestDownloadDialog::longNameKeepsItsPlace()
{
    // 34 + 150 + 4 = 188 characters, far more than the title label's width.
    const QString name = QStringLiteral("reglement-complet-du-jeu-concours-") + QString(150, QLatin1Char('x'))
                         + QStringLiteral(".pdf");
    const QString path = QStringLiteral("/files/") + name;
    m_sites.service().setReply(path, FakeService::Reply::text("x", 200, "application/pdf").heldUntilReleased());
    DialogSeam dialogs;
    dialogs.answerFiles({m_folder->filePath(QStringLiteral("report.pdf"))});
    AddressOnlyReply reply(QUrl(m_sites.service().baseUrl() + path.mid(1)));
    QPointer<DownloadDialog> dialog = new DownloadDialog(&reply, m_owner.get());
    QTRY_VERIFY(dialog->isVisible());

    auto *title = dialog->findChild<QLabel *>(QStringLiteral("downloadTitle"));
    QCOMPARE(title->toolTip(), name);
    QVERIFY(title->text().startsWith(QStringLiteral("reglement")));
    QVERIFY(title->text().endsWith(QStringLiteral(".pdf")));
    QVERIFY(title->text().contains(QChar(0x2026)));
    // The title starts 10 pixels from the dialog's left edge, however long the name.
    QCOMPARE(title->geometry().left(), 10);
    QVERIFY2(dialog->width() < 2 * 460, qPrintable(QString::number(dialog->width())));
    QVERIFY(!Screenshots::grab(dialog, QStringLiteral("DownloadDialog_long_name")).isEmpty());
    dialog->close();
}

// No file is scripted, so the save request gets no path: the dialog closes itself, its last logged
// line is the cancel slot, and the service receives no request at all.
void TestDownloadDialog::refusedSaveDialogAsksNothing()
{
    DialogSeam dialogs;
    LogCapture log;
    QPointer<DownloadDialog> dialog = startDialog();
    QTRY_VERIFY(!dialog);
    QCOMPARE(dialogs.fileRequests().size(), 1);
    const QStringList dialogLines = log.getLines(QtDebugMsg).filter(QStringLiteral("DownloadDialog::"));
    QVERIFY(!dialogLines.isEmpty());
    QVERIFY(dialogLines.last().endsWith(QLatin1String("slot_cancelDownload() ] close ?")));
    QCOMPARE(m_sites.service().requestCount(), 0);
}

void TestDownloadDialog::unwritableDestination()
{
    m_sites.service().setReply(kDocumentPath, FakeService::Reply::text(documentBytes(), 200, "application/pdf"));
    DialogSeam dialogs;
    // The folder does not exist, so the file cannot be created; one box reports it and nothing is
    // fetched.
    dialogs.answerFiles({m_folder->filePath(QStringLiteral("missing-folder/report.pdf"))});

    QPointer<DownloadDialog> dialog = startDialog();
    QTRY_VERIFY(!dialog);
    QCOMPARE(dialogs.boxes().size(), 1);
    QCOMPARE(dialogs.boxes().first().text, QStringLiteral("Impossible d'écrire le fichier sur votre ordinateur"));
    QCOMPARE(m_sites.service().requestCount(), 0);
}

void TestDownloadDialog::sizeText_data()
{
    // Up to 1024 bytes are shown in o, from 1025 in Kio, from 1048577 in Mio, all by whole
    // division: 1048576 gives 1024Kio and 5 GiB gives 5120Mio; -1 is printed as it is.
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("expected");

    QTest::newRow("nothing") << qint64(0) << "0o";
    QTest::newRow("1024") << qint64(1024) << "1024o";
    QTest::newRow("1025") << qint64(1025) << "1Kio";
    QTest::newRow("1048576") << qint64(1048576) << "1024Kio";
    QTest::newRow("1048577") << qint64(1048577) << "1Mio";
    QTest::newRow("5 GiB") << qint64(5) * 1024 * 1024 * 1024 << "5120Mio";
    QTest::newRow("unknown") << qint64(-1) << "-1o";
}

void TestDownloadDialog::sizeText()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, expected);
    QCOMPARE(DownloadDialog::formatSize(bytes), expected);
}

void TestDownloadDialog::progressOfUnknownAndHugeSizes()
{
    DialogSeam dialogs;
    dialogs.answerFiles({m_folder->filePath(QStringLiteral("report.pdf"))});
    m_sites.service().setReply(kDocumentPath, FakeService::Reply::text("x", 200, "application/pdf").heldUntilReleased());
    QPointer<DownloadDialog> dialog = startDialog();
    QTRY_VERIFY(dialog->isVisible());
    auto *bar = dialog->findChild<QProgressBar *>();
    auto *label = dialog->findChild<QLabel *>(QStringLiteral("sizeProgress"));

    // Called by name through the meta-object, so slot_loadProgress must stay invokable with two
    // qlonglong arguments; an unknown total of -1 sets the bar's maximum to 0.
    QVERIFY(QMetaObject::invokeMethod(dialog, "slot_loadProgress", Q_ARG(qlonglong, 2048), Q_ARG(qlonglong, -1)));
    QCOMPARE(label->text(), QStringLiteral("2Kio sur -1o"));
    QCOMPARE(bar->maximum(), 0);
    Screenshots::grab(dialog, QStringLiteral("download-dialog-unknown-size"));

    const qlonglong gibi = 1024LL * 1024 * 1024;
    // 3 and 4 GiB exceed INT_MAX, the limit of a progress bar's int range, yet value over maximum
    // must still come to 0.75.
    QVERIFY(QMetaObject::invokeMethod(dialog, "slot_loadProgress", Q_ARG(qlonglong, 3 * gibi),
                                      Q_ARG(qlonglong, 4 * gibi)));
    QCOMPARE(label->text(), QStringLiteral("3072Mio sur 4096Mio"));
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(double(bar->value()) / bar->maximum(), 0.75);
    dialog->close();
}

void TestDownloadDialog::suggestedFileName_data()
{
    // The last path segment, without query or fragment and percent-decoded; each refused character
    // in the name becomes one underscore, and an address ending in a slash gives an empty name.
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << "http://127.0.0.1/docs/report.pdf" << "report.pdf";
    QTest::newRow("query and fragment left out") << "http://127.0.0.1/docs/report.pdf?id=3&auth_key=k#p2"
                                                 << "report.pdf";
    QTest::newRow("decoded") << "http://127.0.0.1/docs/r%C3%A9sum%C3%A9%20final.pdf" << "résumé final.pdf";
    QTest::newRow("refused characters") << "http://127.0.0.1/d/a%3Cb%3E%3Ac%22d%5Ce%7Cf%3Fg%2Ah%2Fi%0A.pdf"
                                        << "a_b__c_d_e_f_g_h_i_.pdf";
    QTest::newRow("no name") << "http://127.0.0.1/docs/" << "";
}

void TestDownloadDialog::suggestedFileName()
{
    QFETCH(QString, address);
    QFETCH(QString, expected);
    QCOMPARE(DownloadDialog::suggestedFileName(QUrl(address)), expected);
}

// The moc include follows because the Q_OBJECT class is declared in this source file.
TOLVI_TEST_GUI_MAIN(TestDownloadDialog)
#include "tst_DownloadDialog.moc"
