// Loading the four script libraries: one library from the resources or the
// local data directory (deciphering, cuts, refusals, fallbacks), and the
// once-per-process loading with its choice of source and its reports.

#include "BlowfishCipher.h"
#include "DeliveredReports.h"
#include "FakeService.h"
#include "FormsDetector.h"
#include "Globals.h"
#include "LogCapture.h"
#include "ScriptLibraries.h"
#include "ServerSettings.h"
#include "ServiceFixture.h"
#include "TestSandbox.h"
#include "TolviGuiTest.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QWebView>

#include <memory>

namespace {

// Expected log lines start with these prefixes and are compared whole, so each must match the
// logged signature exactly, spaces included.
const QString kLoadSignature = QStringLiteral("[ static bool FormsDetector::loadLibrary(QString&, const QString&, bool) ]");
const QString kReadSignature = QStringLiteral(
    "[ static FormsDetector::LoadResult FormsDetector::readLibrary(const QString&, const QString&, QString&) ]");

// Pads the clear text with zero bytes to a multiple of 8, the Blowfish block size, then enciphers
// it. For example, "var fresh = 1;" has 14 bytes, so 2 zeros are added and 16 bytes are
// enciphered. The "zero byte" row expects the loaded text to end at the first zero, so the padding
// never shows in what is loaded.
QByteArray enciphered(const QByteArray &clearText, const QByteArray &key)
{
    QByteArray padded = clearText;
    if (padded.size() % 8 != 0)
        padded.append(8 - padded.size() % 8, '\0');
    return BlowfishCipher(key).encrypt(padded);
}

// The name is appended to the data location with no separator added.
QString localPath(const QString &name)
{
    return Globals::instance()->getLocalDataLocation() + name;
}

// Returns true only when the file opens and every byte is written. WriteOnly truncates, so each
// call replaces the earlier copy. Empty data writes 0 bytes, which equals its size, so this leaves
// an empty file and returns true.
bool writeLocal(const QString &name, const QByteArray &data)
{
    QFile file(localPath(name));
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Uses the program's own key, so the loader can decipher the result; the "wrong key" row uses a
// different key on purpose.
QByteArray forKey(const QByteArray &clearText)
{
    return enciphered(clearText, Globals::instance()->getCipherKey());
}

// The true argument is taken throughout as "read the embedded copy", and the result is the
// reference text for fallbacks. The return value is ignored, so a failed load yields an empty
// string.
QString embedded(const QString &name)
{
    QString text;
    FormsDetector::loadLibrary(text, name, true);
    return text;
}

} // namespace

// Each test starts from fresh Globals and an emptied sandbox, with the once-per-process libraries
// unloaded by init.
class TestFormsDetectorLibraries : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void embeddedCopies();
    void loadLibrary_data();
    void loadLibrary();
    void unreadableCopy();
    void embeddedWhen_data();
    void embeddedWhen();
    void partialDownloads();
    void failuresReported();
    void firstInEveryDocument_data();
    void firstInEveryDocument();

private:
    // The service lets the downloaded copies be used, and the updater found them.
    void allowDownloads();

    // Started once for the whole case and dropped in cleanupTestCase.
    std::unique_ptr<FakeService> m_service;
};

void TestFormsDetectorLibraries::initTestCase()
{
    m_service = startServiceForClient();
    QVERIFY(m_service);
}

// Globals is destroyed before the sandbox is reset and created again after it, so the new instance
// starts on the emptied sandbox. Without unloadLibraries, libraries loaded by an earlier test
// would be reused, as partialDownloads shows a second detector does.
void TestFormsDetectorLibraries::init()
{
    Globals::destroy();
    TestSandbox::current()->reset();
    Globals::instance();
    FormsDetector::unloadLibraries();
}

void TestFormsDetectorLibraries::cleanupTestCase()
{
    m_service.reset();
}

// Both conditions that embeddedWhen checks must hold before downloads are read: the service
// setting must be off and local scripts must be marked available.
void TestFormsDetectorLibraries::allowDownloads()
{
    // The flag is sent as the string "false", not a JSON boolean.
    const QJsonObject settings{{QStringLiteral("disable_server_scripts_usage"), QStringLiteral("false")}};
    m_service->setReply(QStringLiteral("/app_config.php"),
                        FakeService::Reply::json(FakeService::envelope(0, QString(), settings)));
    ServerSettings *serverSettings = Globals::instance()->getServerSettings();
    // The spy exists before load() is called, so the signal cannot go unseen.
    QSignalSpy loaded(serverSettings, &ServerSettings::sig_loaded);
    QVERIFY(serverSettings->load());
    QVERIFY(loaded.wait(TestWaits::EventMs));
    QVERIFY(!serverSettings->isServerScriptsUsageDisabled());
    Globals::instance()->setLocalScriptsAvailable(true);
}

// The build enciphered every library with the program's key, as whole
// texts that each define their object.
void TestFormsDetectorLibraries::embeddedCopies()
{
    // Each pair holds a library name and a fragment its embedded text must contain.
    const QList<QPair<QString, QString>> libraries{
        {ScriptLibraries::DetectorNotifier, QStringLiteral("B.keep(NAME, B.freeze(notifier));")},
        {ScriptLibraries::Detector, QStringLiteral("B.keep('TolviDetector', detector);")},
        {ScriptLibraries::Autofill, QStringLiteral("install(api);")},
        {ScriptLibraries::FormsChecker, QStringLiteral("B.keep(NAME, checker);")},
        {ScriptLibraries::Builtins, QStringLiteral("channel.sig_armLines.connect(")},
    };
    for (const auto &library : libraries) {
        const QString text = embedded(library.first);
        QVERIFY2(text.contains(library.second), qPrintable(library.first));
        // The section after the last '}' is kept. For a text ending "})('TolviLibraryChannel'));"
        // that section is ")('TolviLibraryChannel'));", and for one ending "});" it is ");". So
        // every library must end by invoking what it defined.
        const QString end = text.trimmed().section(QLatin1Char('}'), -1);
        QVERIFY2(end == QStringLiteral(");") || end == QStringLiteral(")('TolviLibraryChannel'));"),
                 qPrintable(library.first + QStringLiteral(" ends with ") + end));
    }
    QVERIFY2(embedded(ScriptLibraries::FormsChecker).contains(QStringLiteral("var LIBRARY = 'TolviPageModel';")),
             "the forms checker counts forms with the shared model");
}

void TestFormsDetectorLibraries::loadLibrary_data()
{
    QTest::addColumn<QByteArray>("file"); // as stored; null: no file
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QString>("text");    // "embedded": the embedded copy
    QTest::addColumn<QString>("line");    // a log line that says why

    // Text deciphered with this key is garbage, so the loader falls back to the embedded copy.
    const QByteArray otherKey = BlowfishCipher::keyFromPassPhrase("another phrase");
    QTest::newRow("downloaded") << forKey("var fresh = 1;") << true << "var fresh = 1;" << QString();
    QTest::newRow("missing") << QByteArray() << true << "embedded"
                             << kLoadSignature + " File  \"%1\"  doesn't exists ! Using embedded one.";
    // The explicit length keeps the bytes after the zero: 12 characters, then the zero, then
    // "tail", 17 bytes in all. Only the 12 characters before the zero are expected.
    QTest::newRow("zero byte") << forKey(QByteArray("var cut = 1;\0tail", 17)) << true << "var cut = 1;" << QString();
    // The bytes 0xff 0xfe are not valid UTF-8.
    QTest::newRow("not UTF-8") << forKey("var x = '\xff\xfe';") << true << "embedded"
                               << kReadSignature + " The content of  \"%1\"  is not a script !";
    QTest::newRow("control byte") << forKey("var x = 1;\x01") << true << "embedded" << QString();
    QTest::newRow("wrong key") << enciphered("var other = 1;", otherKey) << true << "embedded" << QString();
    // The enciphered text has 16 bytes; cutting it to 13 leaves a length that is not a multiple of
    // 8. Loading returns false with no fallback.
    QTest::newRow("bad length") << forKey("var cut = 1;").left(13) << false << QString()
                                << kReadSignature + " Unable to decrypt file  \"%1\"  !";
    // This is a non-null but empty array, so a zero-byte file is written. The null QByteArray of
    // the "missing" row writes no file at all.
    QTest::newRow("empty") << QByteArray("") << false << QString()
                           << kReadSignature + " Crypted content  \"%1\"  is empty !";
}

void TestFormsDetectorLibraries::loadLibrary()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, loaded);
    QFETCH(QString, text);
    QFETCH(QString, line);

    const QString name = ScriptLibraries::Detector;
    if (!file.isNull())
        QVERIFY(writeLocal(name, file));

    // The sentinel shows that a failed load leaves the target untouched.
    QString target = QStringLiteral("before");
    LogCapture log;
    QCOMPARE(FormsDetector::loadLibrary(target, name, false), loaded);
    // The word "embedded" in the data is replaced here by the real embedded text.
    const QString expected = text == QLatin1String("embedded") ? embedded(name) : text;
    QCOMPARE(target, loaded ? expected : QStringLiteral("before"));
    if (!line.isEmpty()) {
        const QStringList lines = log.getLines();
        // The placeholder %1 becomes the local path, as the loader logs it.
        QVERIFY2(lines.contains(line.arg(localPath(name))), qPrintable(lines.join('\n')));
    }
}

void TestFormsDetectorLibraries::unreadableCopy()
{
    // A directory is created where the library file should be. The path then exists but cannot be
    // read as a file, so loading fails without the embedded fallback.
    QVERIFY(QDir().mkpath(localPath(ScriptLibraries::Autofill)));
    QString target;
    LogCapture log;
    QVERIFY(!FormsDetector::loadLibrary(target, ScriptLibraries::Autofill, false));
    QVERIFY(log.contains(QtWarningMsg, kReadSignature + " Unable to load  \"" + localPath(ScriptLibraries::Autofill)
                                           + "\" ."));
}

// Until the service allows them and the updater found them all, downloaded
// copies are not even read.
void TestFormsDetectorLibraries::embeddedWhen_data()
{
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<QString>("line");

    QTest::newRow("forced by the service") << false << "ServerSettings forces the usage of embedded scripts.";
    QTest::newRow("not downloaded") << true << "Local scripts not available, using embedded scripts instead.";
}

// The "forced" row skips allowDownloads but marks local scripts available, so only the server
// setting blocks them. The other row allows downloads, and the next line then marks the scripts
// unavailable.
void TestFormsDetectorLibraries::embeddedWhen()
{
    QFETCH(bool, allowed);
    QFETCH(QString, line);

    if (allowed)
        allowDownloads();
    Globals::instance()->setLocalScriptsAvailable(!allowed);
    // This downloaded copy exists only so that ignoring it can be observed.
    QVERIFY(writeLocal(ScriptLibraries::FormsChecker, forKey("var downloaded = 1;")));
    LogCapture log;
    // Constructing a detector, even without a view, triggers the library loading that the log
    // shows.
    FormsDetector detector(nullptr);
    QVERIFY(log.contains(QtDebugMsg, QStringLiteral("[ static bool FormsDetector::isEmbeddedLibrariesUse() ] ") + line));
    QCOMPARE(FormsDetector::getFormsCheckerLibrary(), embedded(ScriptLibraries::FormsChecker));
}

// Each missing copy comes from the resources; a second detector shares
// what the first loaded.
void TestFormsDetectorLibraries::partialDownloads()
{
    allowDownloads();
    // Only the forms checker is downloaded; the other three are missing and each must log its own
    // fallback line.
    QVERIFY(writeLocal(ScriptLibraries::FormsChecker, forKey("var downloaded = 1;")));
    LogCapture log;
    FormsDetector first(nullptr);
    QCOMPARE(FormsDetector::getFormsCheckerLibrary(), QStringLiteral("var downloaded = 1;"));
    const QStringList lines = log.getLines();
    for (const QString &name : {ScriptLibraries::DetectorNotifier, ScriptLibraries::Detector, ScriptLibraries::Autofill})
        QVERIFY(lines.contains(kLoadSignature + " File  \"" + localPath(name) + "\"  doesn't exists ! Using embedded one."));

    // The file is replaced, yet the second detector logs nothing and keeps the first text, because
    // libraries are loaded once until unloadLibraries runs.
    log.clear();
    QVERIFY(writeLocal(ScriptLibraries::FormsChecker, forKey("var newer = 1;")));
    FormsDetector second(nullptr);
    QVERIFY(log.getLines().isEmpty());
    QCOMPARE(FormsDetector::getFormsCheckerLibrary(), QStringLiteral("var downloaded = 1;"));
}

// A library that cannot be read is reported and left empty; the next one
// still loads, and nothing tries again.
void TestFormsDetectorLibraries::failuresReported()
{
    allowDownloads();
    DeliveredReports reports(*m_service);
    // forKey("notifier") gives 8 bytes, since no padding is needed. Keeping 5 of them makes
    // deciphering fail.
    QVERIFY(writeLocal(ScriptLibraries::DetectorNotifier, forKey("notifier").left(5)));
    // An empty file takes the "empty" refusal path.
    QVERIFY(writeLocal(ScriptLibraries::Autofill, QByteArray()));
    QVERIFY(writeLocal(ScriptLibraries::FormsChecker, forKey("var checker = 1;")));
    FormsDetector detector(nullptr);
    QCOMPARE(FormsDetector::getFormsCheckerLibrary(), QStringLiteral("var checker = 1;"));

    const QList<DeliveredReports::Report> delivered = reports.take(2);
    QCOMPARE(delivered.size(), 2);
    // The notifier's report comes first, with code 4003 and type 2; the autofill report follows
    // with code 4005 and type 1.
    QCOMPARE(delivered.at(0).code, 4003u);
    QCOMPARE(delivered.at(0).type, 2);
    QCOMPARE(delivered.at(0).message, QStringLiteral("Unable to load the detector notifier library."));
    QCOMPARE(delivered.at(0).file, QStringLiteral("Core/FormsDetector/FormsDetector"));
    QCOMPARE(delivered.at(1).code, 4005u);
    QCOMPARE(delivered.at(1).type, 1);
    QCOMPARE(delivered.at(1).message, QStringLiteral("Unable to load the autofill library script !"));

    // A second detector sends no report, because failed libraries are not loaded again.
    FormsDetector second(nullptr);
    QCOMPARE(reports.take().size(), 0);
}

// What runs first in every document is the built-ins compiled in, whatever
// the service refreshed: the page's first script finds none of the
// program's names (the channel is taken and gone before it), and the
// program reaches the document through its channel.
void TestFormsDetectorLibraries::firstInEveryDocument_data()
{
    QTest::addColumn<QByteArray>("notifier");
    // An empty value means nothing is downloaded. The other row writes a notifier that would set
    // window.freshNotifier if it ran first in the page.
    QTest::newRow("compiled in") << QByteArray();
    QTest::newRow("refreshed notifier") << QByteArray("window.freshNotifier = 1;");
}

void TestFormsDetectorLibraries::firstInEveryDocument()
{
    QFETCH(QByteArray, notifier);

    if (!notifier.isEmpty()) {
        allowDownloads();
        QVERIFY(writeLocal(ScriptLibraries::DetectorNotifier, forKey(notifier)));
    }
    QWebView view;
    FormsDetector detector(&view);
    QSignalSpy loaded(&view, &QWebView::loadFinished);
    // The page's own script writes into the title the typeof of each of the three names.
    view.setHtml(QStringLiteral("<script>document.title = [typeof window.freshNotifier, typeof window.TolviBuiltins,"
                                " typeof window.TolviLibraryChannel].join(' ');</script>"));
    // loadFinished may already have fired during setHtml, so the spy is checked before waiting.
    QVERIFY(!loaded.isEmpty() || loaded.wait(TestWaits::EventMs));
    QCOMPARE(view.title(), QStringLiteral("undefined undefined undefined"));
    // This runs through the detector's channel into the same frame and expects the model name to
    // be absent there too.
    QCOMPARE(detector.runLines(view.page()->mainFrame(), QStringLiteral("return typeof TolviPageModel;")),
             QVariant(QStringLiteral("undefined")));
}

TOLVI_TEST_GUI_MAIN(TestFormsDetectorLibraries)
#include "tst_FormsDetectorLibraries.moc"
