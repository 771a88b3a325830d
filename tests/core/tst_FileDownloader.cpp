/*
 * Drives FileDownloader against the scripted FakeService and a raw truncating TCP server. The
 * checks cover the per-file sig_fileDownloaded signal (URL, location, success), the single
 * sig_downloadFinished (files saved, files queued), the summed sig_downloadProgress, and what ends
 * up on disk. A shared service is started once in initTestCase, and init clears its replies and
 * recorded requests and gives each test a fresh temporary directory. Tests that need long delays
 * start a private service, so its pending replies end when it is destroyed at the end of the test.
 * Failure cases go through expectOlderCopyKept, which requires a failed download to leave an
 * existing file untouched and nothing beside it.
 */
#include "TolviTest.h"

#include "Download.h"
#include "FakeService.h"
#include "FileDownloader.h"
#include "LogCapture.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <memory>

// Declaring the metatype lets a scripted reply be a QTest data column in
// failureKeepsOlderFile_data.
Q_DECLARE_METATYPE(FakeService::Reply)

namespace {

// Long enough to outlast any test; the service cuts it short when it stops.
constexpr int kHoldMs = 60000;

// Written to the target before a download, so the test can tell whether a failure overwrote the
// file.
const QByteArray kOlderCopy("older copy");

// Answers every request with a body shorter than its announced length, then
// closes the connection: a transfer cut off half-way.
class TruncatingServer : public QTcpServer
{
public:
    TruncatingServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *socket = nextPendingConnection();
            // Headers may arrive over several readyRead calls, so they are accumulated in a buffer
            // shared with the lambda until the blank line ending them appears.
            auto request = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::readyRead, socket, [socket, request] {
                request->append(socket->readAll());
                if (!request->contains("\r\n\r\n"))
                    return;
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 100\r\n\r\n");
                // Only 40 of the 100 announced bytes are sent before the connection closes.
                socket->write(QByteArray(40, 'x'));
                socket->disconnectFromHost();
            });
            // Each socket deletes itself once the peer or this side disconnects.
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        });
    }
};

} // namespace

class TestFileDownloader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void nothingQueued();
    void successAndFailure();
    void sameAddressTwice();
    void missingDirectory();
    void progressSumsEveryFile();
    void progressOfCompletedFiles();
    void destroyedWithFileInFlight();
    void failureKeepsOlderFile_data();
    void failureKeepsOlderFile();
    void truncatedBodyKeepsOlderFile();

private:
    QUrl urlOf(const QString &path) const;
    QString pathOf(const QString &name) const;
    void expectOlderCopyKept(FileDownloader &downloader, const QUrl &url);

    FakeService m_service;
    // Held by pointer so that init can replace it each test; the previous temporary directory is
    // removed on reset.
    QScopedPointer<QTemporaryDir> m_dir;
};

void TestFileDownloader::initTestCase()
{
    QVERIFY(m_service.start());
}

void TestFileDownloader::init()
{
    m_service.clearReplies();
    m_service.clearRequests();
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

QUrl TestFileDownloader::urlOf(const QString &path) const
{
    return QUrl(m_service.baseUrl() + path);
}

QString TestFileDownloader::pathOf(const QString &name) const
{
    return m_dir->filePath(name);
}

void TestFileDownloader::nothingQueued()
{
    FileDownloader downloader;
    QSignalSpy files(&downloader, &FileDownloader::sig_fileDownloaded);
    QSignalSpy finished(&downloader, &FileDownloader::sig_downloadFinished);

    LogCapture log;
    downloader.download();
    // Any signal posted by download would be delivered here, so the zero counts below also cover
    // queued emissions.
    QCoreApplication::processEvents();

    QCOMPARE(log.getLines(QtDebugMsg).filter(QStringLiteral("FileDownloader::")),
             QStringList(QStringLiteral("[ void FileDownloader::download() ] No file to download !")));
    QCOMPARE(files.count(), 0);
    QCOMPARE(finished.count(), 0);
}

void TestFileDownloader::successAndFailure()
{
    m_service.setReply(QStringLiteral("/lib/ok.js"), FakeService::Reply::text("new body", 200, "text/javascript"));
    QVERIFY(TestFiles::write(pathOf(QStringLiteral("ok.js")), kOlderCopy));

    FileDownloader downloader;
    downloader.addFile(urlOf(QStringLiteral("lib/ok.js")), pathOf(QStringLiteral("ok.js")));
    downloader.addFile(urlOf(QStringLiteral("lib/missing.js")), pathOf(QStringLiteral("missing.js")));
    QCOMPARE(downloader.getFilesCount(), 2);

    QSignalSpy files(&downloader, &FileDownloader::sig_fileDownloaded);
    QSignalSpy finished(&downloader, &FileDownloader::sig_downloadFinished);
    int filesWhenFinished = -1;
    // Captures the per-file count at the moment finished fires, proving that every file signal
    // comes before it.
    connect(&downloader, &FileDownloader::sig_downloadFinished, this, [&] { filesWhenFinished = files.count(); });

    downloader.download();
    QVERIFY(finished.wait(TestWaits::EventMs));

    QCOMPARE(files.count(), 2);
    QCOMPARE(filesWhenFinished, 2);
    QHash<QUrl, QPair<QString, bool>> results;
    // Results are keyed by URL so the check does not depend on which file finishes first.
    for (const QList<QVariant> &file : qAsConst(files))
        results.insert(file.at(0).toUrl(), {file.at(1).toString(), file.at(2).toBool()});
    QCOMPARE(results.value(urlOf(QStringLiteral("lib/ok.js"))), qMakePair(pathOf(QStringLiteral("ok.js")), true));
    QCOMPARE(results.value(urlOf(QStringLiteral("lib/missing.js"))),
             qMakePair(pathOf(QStringLiteral("missing.js")), false));

    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first(), QList<QVariant>({1u, 2u}));
    QCOMPARE(TestFiles::read(pathOf(QStringLiteral("ok.js"))), QByteArray("new body"));
    // The failed download leaves no file at its location, not even an empty one.
    QVERIFY(!QFile::exists(pathOf(QStringLiteral("missing.js"))));
}

void TestFileDownloader::sameAddressTwice()
{
    m_service.setReply(QStringLiteral("/lib/a.js"), FakeService::Reply::text("a"));

    FileDownloader downloader;
    downloader.addFile(urlOf(QStringLiteral("lib/a.js")), pathOf(QStringLiteral("first.js")));
    downloader.addFile(urlOf(QStringLiteral("lib/a.js")), pathOf(QStringLiteral("second.js")));
    // Adding a URL already queued keeps a single entry whose location is the later one, so only
    // one request is made and only second.js is written.
    QCOMPARE(downloader.getFilesCount(), 1);

    QSignalSpy files(&downloader, &FileDownloader::sig_fileDownloaded);
    QSignalSpy finished(&downloader, &FileDownloader::sig_downloadFinished);
    downloader.download();
    QVERIFY(finished.wait(TestWaits::EventMs));

    QCOMPARE(m_service.getRequests(QStringLiteral("/lib/a.js")).size(), 1);
    QCOMPARE(files.count(), 1);
    QCOMPARE(files.first().at(1).toString(), pathOf(QStringLiteral("second.js")));
    QCOMPARE(finished.first(), QList<QVariant>({1u, 1u}));
    QVERIFY(!QFile::exists(pathOf(QStringLiteral("first.js"))));
    QCOMPARE(TestFiles::read(pathOf(QStringLiteral("second.js"))), QByteArray("a"));
}

void TestFileDownloader::missingDirectory()
{
    m_service.setReply(QStringLiteral("/lib/a.js"), FakeService::Reply::text("a"));
    const QString location = pathOf(QStringLiteral("no/such/dir/a.js"));

    FileDownloader downloader;
    downloader.addFile(urlOf(QStringLiteral("lib/a.js")), location);
    QSignalSpy files(&downloader, &FileDownloader::sig_fileDownloaded);
    QSignalSpy finished(&downloader, &FileDownloader::sig_downloadFinished);

    LogCapture log;
    downloader.download();
    QVERIFY(finished.wait(TestWaits::EventMs));

    QCOMPARE(log.getLines(QtWarningMsg).filter(QStringLiteral("Download::saveToLocation")),
             QStringList(QStringLiteral("[ bool Download::saveToLocation(const QByteArray&) ] Unable to open ")
                         + location + QStringLiteral(" file for writting !")));
    QCOMPARE(files.first().at(2).toBool(), false);
    QCOMPARE(finished.first(), QList<QVariant>({0u, 1u}));
    // The downloader does not create missing directories: the save fails, a warning is logged, the
    // result is {0, 1}, and not even the first missing level exists afterwards.
    QVERIFY(!QDir(pathOf(QStringLiteral("no"))).exists());
}

void TestFileDownloader::progressSumsEveryFile()
{
    // Held replies keep both files in flight while their progress is played.
    FakeService service;
    QVERIFY(service.start());
    // The default reply applies to every path without its own reply, so both a.js and b.js are
    // delayed.
    service.setDefaultReply(FakeService::Reply::text("late").withDelay(kHoldMs));

    LogCapture log;  // the downloader goes with both files in flight
    FileDownloader downloader;
    downloader.addFile(QUrl(service.baseUrl() + QStringLiteral("a.js")), pathOf(QStringLiteral("a.js")));
    downloader.addFile(QUrl(service.baseUrl() + QStringLiteral("b.js")), pathOf(QStringLiteral("b.js")));
    QSignalSpy progress(&downloader, &FileDownloader::sig_downloadProgress);
    downloader.download();

    // One Download child exists per queued file, and progress is played by calling its slot
    // directly instead of waiting for real transfer.
    const QList<Download *> downloads = downloader.findChildren<Download *>();
    QCOMPARE(downloads.size(), 2);
    downloads.at(0)->slot_downloadProgress(50, 100);
    downloads.at(1)->slot_downloadProgress(100, 300);

    QCOMPARE(progress.count(), 2);
    QCOMPARE(progress.at(0), QList<QVariant>({50ll, 100ll}));
    // Progress is summed over files: after the first report the total is 50 of 100, and after the
    // second file reports 100 of 300 it becomes 150 of 400.
    QCOMPARE(progress.at(1), QList<QVariant>({150ll, 400ll}));
}

void TestFileDownloader::progressOfCompletedFiles()
{
    m_service.setReply(QStringLiteral("/a.js"), FakeService::Reply::text(QByteArray(1000, 'a')));
    m_service.setReply(QStringLiteral("/b.js"), FakeService::Reply::text(QByteArray(3000, 'b')));

    FileDownloader downloader;
    downloader.addFile(urlOf(QStringLiteral("a.js")), pathOf(QStringLiteral("a.js")));
    downloader.addFile(urlOf(QStringLiteral("b.js")), pathOf(QStringLiteral("b.js")));
    QSignalSpy progress(&downloader, &FileDownloader::sig_downloadProgress);
    QSignalSpy finished(&downloader, &FileDownloader::sig_downloadFinished);
    downloader.download();
    QVERIFY(finished.wait(TestWaits::EventMs));

    QVERIFY(!progress.isEmpty());
    // A 1000-byte and a 3000-byte file end at 4000 of 4000 once both complete.
    QCOMPARE(progress.last(), QList<QVariant>({4000ll, 4000ll}));
}

void TestFileDownloader::destroyedWithFileInFlight()
{
    FakeService service;
    QVERIFY(service.start());
    service.setReply(QStringLiteral("/fast.js"), FakeService::Reply::text("fast"));
    service.setReply(QStringLiteral("/slow.js"), FakeService::Reply::text("slow").withDelay(kHoldMs));

    QPointer<FileDownloader> downloader = new FileDownloader;
    downloader->addFile(QUrl(service.baseUrl() + QStringLiteral("fast.js")), pathOf(QStringLiteral("fast.js")));
    downloader->addFile(QUrl(service.baseUrl() + QStringLiteral("slow.js")), pathOf(QStringLiteral("slow.js")));
    QSignalSpy files(downloader, &FileDownloader::sig_fileDownloaded);
    QSignalSpy finished(downloader, &FileDownloader::sig_downloadFinished);
    downloader->download();
    QVERIFY(files.wait(TestWaits::EventMs));
    QVERIFY(service.waitForRequests(2));

    LogCapture log;
    delete downloader;
    // Objects queued for deletion are deleted here, inside the log capture, before the checks run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();

    QCOMPARE(log.getLines(QtWarningMsg).filter(QStringLiteral("FileDownloader::")),
             QStringList(QStringLiteral("[ virtual FileDownloader::~FileDownloader() ] "
                                        "FileDownloader destroyed before all files downloaded ...")));
    QCOMPARE(files.count(), 1);
    QCOMPARE(finished.count(), 0);
    // The fast file was reported before deletion and the slow one never was; finished never fires,
    // and nothing is written for slow.js.
    QVERIFY(!QFile::exists(pathOf(QStringLiteral("slow.js"))));
}

void TestFileDownloader::failureKeepsOlderFile_data()
{
    QTest::addColumn<FakeService::Reply>("reply");
    QTest::addColumn<int>("stallTimeout");

    // Status-based failures keep the standard stall timeout; the stalled row uses 200 ms so the
    // downloader gives up on the long delay well inside the wait.
    const int standard = FileDownloader::DefaultStallTimeout;
    QTest::newRow("not found") << FakeService::Reply::text("no such file", 404) << standard;
    QTest::newRow("server error") << FakeService::Reply::text("oops", 500) << standard;
    QTest::newRow("redirection") << FakeService::Reply::text("moved", 302).withHeader("Location", "/elsewhere.js")
                                 << standard;
    QTest::newRow("connection dropped") << FakeService::Reply::dropped() << standard;
    QTest::newRow("stalled") << FakeService::Reply::text("too late").withDelay(kHoldMs) << 200;
}

void TestFileDownloader::failureKeepsOlderFile()
{
    QFETCH(FakeService::Reply, reply);
    QFETCH(int, stallTimeout);

    m_service.setReply(QStringLiteral("/lib.js"), reply);
    FileDownloader downloader;
    downloader.setStallTimeout(stallTimeout);
    QCOMPARE(downloader.getStallTimeout(), stallTimeout);
    expectOlderCopyKept(downloader, urlOf(QStringLiteral("lib.js")));
}

void TestFileDownloader::truncatedBodyKeepsOlderFile()
{
    TruncatingServer server;
    // Listening on any free local port; the URL below uses whatever port was chosen.
    QVERIFY(server.listen(QHostAddress::LocalHost));

    FileDownloader downloader;
    expectOlderCopyKept(downloader, QUrl(QStringLiteral("http://127.0.0.1:%1/lib.js").arg(server.serverPort())));
}

void TestFileDownloader::expectOlderCopyKept(FileDownloader &downloader, const QUrl &url)
{
    const QString location = pathOf(QStringLiteral("lib.js"));
    QVERIFY(TestFiles::write(location, kOlderCopy));
    downloader.addFile(url, location);

    QSignalSpy files(&downloader, &FileDownloader::sig_fileDownloaded);
    QSignalSpy finished(&downloader, &FileDownloader::sig_downloadFinished);
    downloader.download();
    QVERIFY(finished.wait(TestWaits::EventMs));

    QCOMPARE(files.count(), 1);
    QCOMPARE(files.first().at(2).toBool(), false);
    QCOMPARE(finished.first(), QList<QVariant>({0u, 1u}));
    QCOMPARE(TestFiles::read(location), kOlderCopy);
    // Listing hidden files too checks that no temporary or partial file is left beside lib.js.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList(QStringLiteral("lib.js")));
}

TOLVI_TEST_MAIN(TestFileDownloader)
#include "tst_FileDownloader.moc"
