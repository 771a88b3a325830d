#include "DiskCache.h"
#include "TolviGuiTest.h"

#include "Globals.h"
#include "LogCapture.h"
#include "NetworkCookieJar.h"
#include "WebFixture.h"
#include "WebView.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>

#include <functional>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace {

QString storageFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/LocalStorage");
}

QStringList storageFiles()
{
    QStringList files;
    QDirIterator walk(storageFolder(), QDir::Files, QDirIterator::Subdirectories);
    while (walk.hasNext())
        files << QDir(storageFolder()).relativeFilePath(walk.next());
    files.sort();
    return files;
}

bool writeFile(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("data") == 4;
}

// A storage file that the erase finds and cannot remove, whoever runs the
// test (root removes any file it can name): it lies so deep that its full
// path is longer than the system takes, while its folder's path is not.
const QByteArray kDeepStorageName = QByteArray(240, 'f') + ".localstorage";

// Between 3850 and 4050 characters: the folder within the system's 4096,
// the file's path beyond it.
QString deepStorageFolder()
{
    QString folder = storageFolder() + QStringLiteral("/locked");
    while (folder.size() < 3850)
        folder += QLatin1Char('/') + QString(200, QLatin1Char('d'));
    return folder;
}

// Reached from its folder, as the system still allows.
bool onDeepStorage(const std::function<bool(int folder)> &action)
{
    if (!QDir().mkpath(deepStorageFolder()))
        return false;
    const int folder = ::open(QFile::encodeName(deepStorageFolder()).constData(), O_RDONLY | O_DIRECTORY);
    if (folder < 0)
        return false;
    const bool done = action(folder);
    ::close(folder);
    return done;
}

bool writeDeepStorage()
{
    return onDeepStorage([](int folder) {
        const int file = ::openat(folder, kDeepStorageName.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        return file >= 0 && ::close(file) == 0;
    });
}

bool deepStorageExists()
{
    return onDeepStorage([](int folder) { return ::faccessat(folder, kDeepStorageName.constData(), F_OK, 0) == 0; });
}

void removeDeepStorage()
{
    onDeepStorage([](int folder) { return ::unlinkat(folder, kDeepStorageName.constData(), 0) == 0; });
    QDir(storageFolder() + QStringLiteral("/locked")).removeRecursively();
}

QNetworkCookie persistentCookie(const QByteArray &name)
{
    QNetworkCookie cookie(name, "value");
    cookie.setDomain(QStringLiteral("127.0.0.1"));
    cookie.setPath(QStringLiteral("/"));
    cookie.setExpirationDate(QDateTime::currentDateTimeUtc().addDays(30));
    return cookie;
}

} // namespace

class TestWebViewErase : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void eraseCookies_data();
    void eraseCookies();
    void eraseLocalStorageAfterARealPage();
    void eraseLocalStorageWithNothingToDelete_data();
    void eraseLocalStorageWithNothingToDelete();
    void eraseLocalStorageWithUndeletableFiles_data();
    void eraseLocalStorageWithUndeletableFiles();
    void eraseCacheBeforeAnyView();

private:
    WebFixture m_sites;
};

void TestWebViewErase::init()
{
    QVERIFY(m_sites.start());
}

void TestWebViewErase::cleanup()
{
    removeDeepStorage();
    m_sites.stop();
}

void TestWebViewErase::eraseCookies_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("line");

    QTest::newRow("none") << 0 << "There was no cookie to delete !";
    QTest::newRow("one") << 1 << "1 cookie deleted !";
    QTest::newRow("three") << 3 << "3 cookie(s) deleted !";
}

void TestWebViewErase::eraseCookies()
{
    QFETCH(int, count);
    QFETCH(QString, line);

    NetworkCookieJar *jar = Connectivity::instance()->getCookieJar();
    for (int index = 0; index < count; ++index)
        QVERIFY(jar->insertCookie(persistentCookie("c" + QByteArray::number(index))));
    QVERIFY(jar->save());
    QFile file(jar->getCookieFile());
    QCOMPARE(file.size() > 0, count > 0);

    for (const QString &expected : {line, QStringLiteral("There was no cookie to delete !")}) {
        LogCapture log;
        QVERIFY(WebView::eraseCookies());
        const QStringList lines = log.getLines(QtDebugMsg).filter(QStringLiteral("WebView::eraseCookies"));
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().endsWith(QStringLiteral("] ") + expected), qPrintable(lines.first()));
        // On disk at once, not only at shutdown.
        QCOMPARE(file.size(), qint64(0));
    }
    QVERIFY(jar->cookiesForUrl(QUrl(m_sites.service().baseUrl())).isEmpty());
}

void TestWebViewErase::eraseLocalStorageAfterARealPage()
{
    m_sites.service().setReply(QStringLiteral("/store.html"),
                               FakeService::Reply::text("<html><body><script>localStorage.setItem('member', 'kept');"
                                                        "</script></body></html>"));
    WebView view;
    QSignalSpy loaded(&view, &QWebView::loadFinished);
    view.load(QUrl(m_sites.service().baseUrl() + QStringLiteral("store.html")));
    QVERIFY(loaded.wait(TestWaits::EventMs));
    // The engine writes its storage a little after the page set it.
    QTRY_VERIFY(!storageFiles().filter(QStringLiteral(".localstorage")).isEmpty());
    const QStringList engineFiles = storageFiles().filter(QRegularExpression(QStringLiteral("\\.localstorage$")));

    QVERIFY(writeFile(storageFolder() + QStringLiteral("/deeper/still/other.localstorage")));
    QVERIFY(writeFile(storageFolder() + QStringLiteral("/old.localstorage-journal")));
    QVERIFY(writeFile(storageFolder() + QStringLiteral("/notes.txt")));
    // The engine's own journal of the database it still holds open comes and
    // goes as it writes: it is none of the erase's business either way.
    const auto withoutEngineJournals = [&engineFiles](QStringList files) {
        for (const QString &file : engineFiles)
            files.removeAll(file + QStringLiteral("-journal"));
        return files;
    };
    const QStringList before = withoutEngineJournals(storageFiles());

    LogCapture log;
    QVERIFY(WebView::eraseLocalStorage());
    QStringList expected = before;
    for (const QString &file : engineFiles)
        expected.removeAll(file);
    expected.removeAll(QStringLiteral("deeper/still/other.localstorage"));
    QCOMPARE(withoutEngineJournals(storageFiles()), expected);
    QVERIFY(expected.contains(QStringLiteral("old.localstorage-journal")));
    const QString count = QString::number(engineFiles.size() + 1);
    QVERIFY(log.getLines(QtDebugMsg).last().endsWith("] " + count + " local storage file(s) deleted !"));
}

void TestWebViewErase::eraseLocalStorageWithNothingToDelete_data()
{
    QTest::addColumn<bool>("folderExists");
    QTest::newRow("missing folder") << false;
    QTest::newRow("only other files") << true;
}

void TestWebViewErase::eraseLocalStorageWithNothingToDelete()
{
    QFETCH(bool, folderExists);

    QDir(storageFolder()).removeRecursively();
    if (folderExists)
        QVERIFY(writeFile(storageFolder() + QStringLiteral("/a.localstorage-journal")));
    LogCapture log;
    QVERIFY(WebView::eraseLocalStorage());
    QCOMPARE(log.getLines().size(), 1);
    QVERIFY(log.getLines(QtDebugMsg).first().endsWith(QLatin1String("] There was no local storage file to delete !")));
}

void TestWebViewErase::eraseLocalStorageWithUndeletableFiles_data()
{
    QTest::addColumn<bool>("anotherDeletable");
    QTest::addColumn<QString>("lastLine");

    QTest::newRow("one of two") << true << "1 local storage file deleted !";
    QTest::newRow("every one") << false << "No local storage file have been deleted !";
}

void TestWebViewErase::eraseLocalStorageWithUndeletableFiles()
{
    QFETCH(bool, anotherDeletable);
    QFETCH(QString, lastLine);

    QVERIFY(writeDeepStorage());
    if (anotherDeletable)
        QVERIFY(writeFile(storageFolder() + QStringLiteral("/free.localstorage")));

    LogCapture log;
    QVERIFY(!WebView::eraseLocalStorage());
    QVERIFY(deepStorageExists());
    QVERIFY(!QFile::exists(storageFolder() + QStringLiteral("/free.localstorage")));
    QCOMPARE(log.getLines(QtCriticalMsg).size(), 1);
    QVERIFY2(log.getLines(QtCriticalMsg).first().endsWith(QStringLiteral("] Unable to remove ")
                                                          + QString::fromLatin1(kDeepStorageName)
                                                          + QStringLiteral(" file (localstorage cleaning).")),
             qPrintable(log.getLines(QtCriticalMsg).first()));
    QVERIFY(log.getLines().last().endsWith("] " + lastLine));
    QCOMPARE(log.getLines(QtWarningMsg).size(), anotherDeletable ? 0 : 1);
}

void TestWebViewErase::eraseCacheBeforeAnyView()
{
    m_sites.service().setReply(QStringLiteral("/cached.css"),
                               FakeService::Reply::text("p {}", 200, "text/css")
                                   .withHeader("Cache-Control", "max-age=3600"));
    const QUrl address(m_sites.service().baseUrl() + QStringLiteral("cached.css"));
    QNetworkReply *reply = Connectivity::instance()->getNetworkAccessManager()->get(QNetworkRequest(address));
    QTRY_VERIFY(reply->isFinished());
    reply->readAll();
    delete reply;
    QVERIFY(Connectivity::instance()->getDiskCache()->metaData(address).isValid());
    const QString cacheFolder = Connectivity::instance()->getDiskCache()->cacheDirectory();
    Connectivity::destroy();

    QVERIFY(WebView::eraseCache());
    QVERIFY(!Connectivity::instance()->getDiskCache()->metaData(address).isValid());
    QDirIterator entries(cacheFolder, {QStringLiteral("*.d")}, QDir::Files, QDirIterator::Subdirectories);
    QVERIFY(!entries.hasNext());
}

TOLVI_TEST_GUI_MAIN(TestWebViewErase)
#include "tst_WebViewErase.moc"
