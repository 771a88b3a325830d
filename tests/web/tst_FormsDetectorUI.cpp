// The detector page: which of the member's contests it lists, its function
// keys, the address field, the two ways of opening a contest, and its
// default address against the development service.

#include "Clock.h"
#include "DataContest.h"
#include "DataContestStep.h"
#include "DevServiceProcess.h"
#include "FakeService.h"
#include "FieldPurpose.h"
#include "FormPages.h"
#include "FormsDetector.h"
#include "FormsDetectorUI.h"
#include "FormsDetectorWebView.h"
#include "Globals.h"
#include "PurposeReplacements.h"
#include "Screenshots.h"
#include "ServiceFixture.h"
#include "TolviGuiTest.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextEdit>
#include <QWebSettings>

#include <memory>

namespace {

// Fixed instant that init hands to Clock, so readiness checks compare against a known time instead
// of the wall clock; it has no sub-second part, so it survives the seconds-since-epoch round trip
// in contest().
const QDateTime kNow(QDate(2024, 5, 14), QTime(12, 0));

// The contest map of the global profile that the page reads when it fills its list; cleanup clears
// it so one test's contests never reach the next.
QMap<uint, DataContest> &contests()
{
    return Globals::instance()->getAccount()->getProfile()->getContests();
}

// A contest whose steps have these autofill modes, by their service names.
DataContest contest(uint id, const QDateTime &cronReady, const QStringList &modes, const QString &pageUrl = QString())
{
    // The ready time is stored as whole seconds since the epoch; the other ids are fixed because
    // only id, title, address, ready time and steps vary between tests.
    DataContest record(QJsonObject{{"id", int(id)},
                                   {"title", QStringLiteral("Concours %1").arg(id)},
                                   {"page_url", pageUrl},
                                   {"_cron_ready", cronReady.toSecsSinceEpoch()},
                                   {"type_id", 1},
                                   {"manager_id", 1},
                                   {"participation_type_id", 1}});
    // Steps are numbered from 1 by pre-increment, so modes {"OnlineDetection",
    // "KeyboardSimulation"} give action numbers 1 and 2; an empty list gives a contest with no
    // step.
    uint number = 0;
    for (const QString &mode : modes) {
        record.addStep(DataContestStep(
            QJsonObject{{"contest_id", int(id)}, {"action_number", int(++number)}, {"autofill_mode", mode}}));
    }
    return record;
}

} // namespace

// m_service lives across the whole run, while m_page and the profile's contests are rebuilt for
// each test and torn down in cleanup.
class TestFormsDetectorUI : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void contestFilter_data();
    void contestFilter();
    void refreshOnlyOnDemand();
    void functionKeys_data();
    void functionKeys();
    void clearLogOnly();
    void logIsPlainText();
    void loadAddress();
    void openingModes();
    void defaultPageOnDevelopmentService();

private:
    // Searches every descendant of the page by object name, so tests reach the page's widgets
    // without accessors.
    template <typename T>
    T *child(const char *name) const
    {
        T *widget = m_page->findChild<T *>(QLatin1String(name));
        return widget;
    }
    QString log() const;
    // Key clicks only reach the page's shortcuts once its window is shown and active, so every key
    // test calls this first; it waits at most TestWaits::EventMs.
    void showActive();

    std::unique_ptr<FakeService> m_service;
    std::unique_ptr<FormsDetectorUI> m_page;
};

void TestFormsDetectorUI::initTestCase()
{
    // One fake service for all tests, with the form pages served from it; the statistics endpoint
    // gets a canned JSON reply so requests the page sends there are answered.
    m_service = startServiceForClient();
    QVERIFY(m_service);
    FormPages::serve(*m_service);
    m_service->setReply(QStringLiteral("/app_statistics.php"), FakeService::Reply::json(FakeService::envelope(0)));
    // The identity is set once here and is not reset in cleanup, so every test runs as the same
    // member.
    Globals::instance()->getAccount()->setIdentity(1001, 2001, QStringLiteral("page-key"), 255);
}

void TestFormsDetectorUI::init()
{
    // Each test starts with Clock returning kNow; cleanup restores the default provider with an
    // empty function.
    Clock::setNowProvider([] { return kNow; });
}

void TestFormsDetectorUI::cleanup()
{
    // The page is destroyed before the contests are cleared and the recorded requests dropped,
    // leaving the next test a bare profile and service.
    m_page.reset();
    contests().clear();
    Clock::setNowProvider({});
    m_service->clearRequests();
}

void TestFormsDetectorUI::cleanupTestCase()
{
    m_service.reset();
}

QString TestFormsDetectorUI::log() const
{
    // Plain text is compared, so checks see exactly the characters written, not any formatting.
    return child<QTextEdit>("m_log")->toPlainText();
}

void TestFormsDetectorUI::showActive()
{
    m_page->show();
    QApplication::setActiveWindow(m_page.get());
    QVERIFY(QTest::qWaitForWindowActive(m_page.get(), TestWaits::EventMs));
}

void TestFormsDetectorUI::contestFilter_data()
{
    QTest::addColumn<QDateTime>("cronReady");
    QTest::addColumn<QStringList>("modes");
    QTest::addColumn<bool>("listed");

    // Rows trace the rule against kNow: ready one hour later or exactly at kNow is listed, one
    // second before or at epoch 0 is not, and only a KeyboardSimulation step qualifies, one among
    // several being enough.
    const QDateTime later = kNow.addSecs(3600);
    QTest::newRow("keyboard, ready later") << later << QStringList{"KeyboardSimulation"} << true;
    QTest::newRow("keyboard, ready now") << kNow << QStringList{"KeyboardSimulation"} << true;
    QTest::newRow("keyboard, ready before") << kNow.addSecs(-1) << QStringList{"KeyboardSimulation"} << false;
    QTest::newRow("keyboard, never ready") << QDateTime::fromSecsSinceEpoch(0) << QStringList{"KeyboardSimulation"}
                                           << false;
    QTest::newRow("detection modes only")
        << later << QStringList{"OnlineDetection", "OfflineDetection", "AutofillLibJSCache", "None"} << false;
    QTest::newRow("no step") << later << QStringList{} << false;
    QTest::newRow("one keyboard step is enough")
        << later << QStringList{"OnlineDetection", "None", "KeyboardSimulation"} << true;
}

void TestFormsDetectorUI::contestFilter()
{
    QFETCH(QDateTime, cronReady);
    QFETCH(QStringList, modes);
    QFETCH(bool, listed);

    // Contest 7 is always listed and acts as the control, so the count is 2 when 42 qualifies and
    // 1 when it does not, with #7 always first.
    contests().insert(7, contest(7, kNow.addDays(1), {"KeyboardSimulation"}));
    contests().insert(42, contest(42, cronReady, modes));
    m_page = std::make_unique<FormsDetectorUI>();
    auto *combo = child<QComboBox>("m_contestsCombo");

    QCOMPARE(combo->count(), listed ? 2 : 1);
    // Entries read "#id : title" and carry the id as item data.
    QCOMPARE(combo->itemText(0), QStringLiteral("#7 : Concours 7"));
    QCOMPARE(combo->itemData(0).toUInt(), 7u);
    if (listed) {
        QCOMPARE(combo->itemText(1), QStringLiteral("#42 : Concours 42"));
        QCOMPARE(combo->itemData(1).toUInt(), 42u);
    }
}

// The list follows the member's contests only when asked.
void TestFormsDetectorUI::refreshOnlyOnDemand()
{
    contests().insert(7, contest(7, kNow.addDays(1), {"KeyboardSimulation"}));
    m_page = std::make_unique<FormsDetectorUI>();
    auto *combo = child<QComboBox>("m_contestsCombo");
    // Added after the page was built, so the list must still show one entry until refresh is
    // clicked.
    contests().insert(3, contest(3, kNow.addDays(1), {"KeyboardSimulation"}));
    QCOMPARE(combo->count(), 1);

    QTest::mouseClick(child<QPushButton>("m_refreshButton"), Qt::LeftButton);
    QCOMPARE(combo->count(), 2);
    // After refresh both appear in ascending id order, 3 before 7, whatever the order of
    // insertion.
    QCOMPARE(combo->itemData(0).toUInt(), 3u);
    QCOMPARE(combo->itemData(1).toUInt(), 7u);
}

void TestFormsDetectorUI::functionKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("logged");

    // Each row pairs a key with a fragment the bench writes to the log in answer to it.
    QTest::newRow("F1") << int(Qt::Key_F1) << "[FormsDetector:Options] Le détecteur utilise l'analyseur online.";
    QTest::newRow("F2") << int(Qt::Key_F2) << "[FormsDetector:Options] Le détecteur est en mode encodeur.";
    QTest::newRow("F3") << int(Qt::Key_F3) << "/* Script d'autoremplissage : */";
    QTest::newRow("F4") << int(Qt::Key_F4) << "[FormsDetector:Options] Moteur javascript désactivé.";
    QTest::newRow("F5") << int(Qt::Key_F5) << "Le système n'est pas prêt à lancer l'auto-détection !";
    QTest::newRow("F12") << int(Qt::Key_F12) << "Unable to parse the raw response ! Error message : ";
}

// Each key reaches the bench, whose answer lands in the log.
void TestFormsDetectorUI::functionKeys()
{
    QFETCH(int, key);
    QFETCH(QString, logged);

    m_page = std::make_unique<FormsDetectorUI>();
    showActive();
    QTest::keyClick(m_page.get(), Qt::Key(key));
    QVERIFY2(log().contains(logged), qPrintable(log()));
    // The key's output is appended after the initialisation line rather than replacing the log.
    QVERIFY(log().startsWith(QStringLiteral("Initialisation ...\n")));
}

// F7 empties the log and touches nothing else; F8 stops a detection.
void TestFormsDetectorUI::clearLogOnly()
{
    m_page = std::make_unique<FormsDetectorUI>();
    showActive();
    FormsDetectorWebView *bench = m_page->getTestBench();
    auto *detector = bench->findChild<FormsDetector *>();
    QVERIFY(FormPages::load(*bench, QUrl(m_service->baseUrl() + QStringLiteral("forms/run.html"))));
    QTest::keyClick(m_page.get(), Qt::Key_F2);
    QVERIFY(!log().isEmpty());

    QTest::keyClick(m_page.get(), Qt::Key_F7);
    QCOMPARE(log(), QString());
    QCOMPARE(detector->getDetectionMode(), FormsDetector::Encoder);
    // The loaded page is not reloaded or changed by F7.
    QCOMPARE(bench->url(), QUrl(m_service->baseUrl() + QStringLiteral("forms/run.html")));

    // Held by a page that waits long before typing.
    FormPages::evaluate(*bench, 0, QStringLiteral("window.setTimeout = function () { return 0; };"));
    QTest::keyClick(m_page.get(), Qt::Key_F5);
    // Polled because the detection may start after the key event returns.
    QTRY_VERIFY(detector->isRunning());
    QTest::keyClick(m_page.get(), Qt::Key_F8);
    // Checked without waiting: F8 must stop the detection before the key event returns.
    QVERIFY(!detector->isRunning());
}

// What the service or a page says is shown as it was written.
void TestFormsDetectorUI::logIsPlainText()
{
    m_page = std::make_unique<FormsDetectorUI>();
    const QString line = QStringLiteral("<b>Acc\u00e8s</b> refus\u00e9 <img src=x>\n  indent\u00e9");
    // The signal is emitted directly, standing for any message the service or a page passes to the
    // bench.
    emit m_page->getTestBench()->sig_message(line);
    // Markup, accented characters and leading spaces come back unchanged after the initialisation
    // line and an empty line.
    QCOMPARE(log(), QStringLiteral("Initialisation ...\n\n") + line);
}

void TestFormsDetectorUI::loadAddress()
{
    m_page = std::make_unique<FormsDetectorUI>();
    FormsDetectorWebView *bench = m_page->getTestBench();
    auto *address = child<QLineEdit>("m_urlEdit");
    QSignalSpy loads(bench, &QWebView::loadStarted);

    // Port 99999999 is above 65535, so the address is invalid and must be refused before any load.
    address->setText(QStringLiteral("http://127.0.0.1:99999999/"));
    QTest::mouseClick(child<QPushButton>("m_loadButton"), Qt::LeftButton);
    QVERIFY(log().endsWith(QStringLiteral("L'URL n'est pas valide !\n")));
    // Gives a wrongly started load time to show up in the spy before counting.
    QTest::qWait(50);
    QCOMPARE(loads.count(), 0);

    address->setText(m_service->baseUrl() + QStringLiteral("forms/run.html"));
    QSignalSpy finished(bench, &QWebView::loadFinished);
    QTest::mouseClick(child<QPushButton>("m_loadButton"), Qt::LeftButton);
    QVERIFY(finished.wait(TestWaits::EventMs));
    // The title proves the served form page, not just any page, was loaded.
    QCOMPARE(bench->title(), QStringLiteral("Inscription"));
}

// A chosen contest's address always goes into the field; it is loaded in
// the bench, or, in the normal opening mode, handed to the main window.
void TestFormsDetectorUI::openingModes()
{
    const QString address = m_service->baseUrl() + QStringLiteral("forms/run.html");
    // Contest 7 points to a served page; contest 8 points to an address that is never loaded,
    // because it is only opened in normal mode.
    contests().insert(7, contest(7, kNow.addDays(1), {"KeyboardSimulation"}, address));
    contests().insert(8, contest(8, kNow.addDays(1), {"KeyboardSimulation"}, QStringLiteral("http://127.0.0.1:1/8")));
    m_page = std::make_unique<FormsDetectorUI>();
    FormsDetectorWebView *bench = m_page->getTestBench();
    auto *combo = child<QComboBox>("m_contestsCombo");
    auto *urlEdit = child<QLineEdit>("m_urlEdit");
    QSignalSpy opened(m_page.get(), &FormsDetectorUI::sig_openContestDisplay);
    QSignalSpy finished(bench, &QWebView::loadFinished);

    // Emitted directly, as a user choosing the first entry would; the address field is filled
    // before the load finishes.
    emit combo->activated(0);
    QCOMPARE(urlEdit->text(), address);
    QVERIFY(finished.wait(TestWaits::EventMs));
    // The entry already chosen, chosen again, loads again.
    emit combo->activated(0);
    QVERIFY(finished.wait(TestWaits::EventMs));
    QCOMPARE(finished.count(), 2);
    QCOMPARE(opened.count(), 0);

    auto *modeButton = child<QPushButton>("m_openNormallyButton");
    // The button is checkable; checked means normal mode, where a chosen contest goes to the main
    // window through sig_openContestDisplay with its id.
    QTest::mouseClick(modeButton, Qt::LeftButton);
    QVERIFY(modeButton->isChecked());
    // Started after the switch, so it counts only loads caused by the choices that follow.
    QSignalSpy loads(bench, &QWebView::loadStarted);
    emit combo->activated(1);
    QCOMPARE(urlEdit->text(), QStringLiteral("http://127.0.0.1:1/8"));
    QCOMPARE(opened.count(), 1);
    QCOMPARE(opened.first().first().toUInt(), 8u);

    // A contest gone from the profile since the list was filled.
    contests().remove(7);
    // The entry's id no longer matches a profile contest, so neither the field nor the signal
    // count may change.
    emit combo->activated(0);
    QCOMPARE(urlEdit->text(), QStringLiteral("http://127.0.0.1:1/8"));
    QCOMPARE(opened.count(), 1);

    QTest::mouseClick(modeButton, Qt::LeftButton);
    QVERIFY(!modeButton->isChecked());
    // Switching back to bench mode must not reload anything either, so no load is seen across any
    // step since the spy started.
    QTest::qWait(50);
    QCOMPARE(loads.count(), 0);
}

// The page opens on the detector's test page of the service it talks to:
// the development service has it. Detected there, it is grabbed for review.
void TestFormsDetectorUI::defaultPageOnDevelopmentService()
{
    DevServiceProcess service;
    QVERIFY(service.start());
    // The default address is taken from the host in use when the page is built, so the development
    // service is set first.
    Connectivity::instance()->setHostname(service.host());

    const QList<QPair<int, std::string>> member{
        {FieldPurpose::FirstName, "Zo\xc3\xa9"}, {FieldPurpose::LastName, "Dalembert"},
        {FieldPurpose::Sexe, "0"},             {FieldPurpose::BirthDay, "05"},
        {FieldPurpose::BirthMonth, "03"},      {FieldPurpose::BirthYear, "1985"},
        {FieldPurpose::AddressRoad, "Rue Haute 5"}, {FieldPurpose::Country, "be"},
        {FieldPurpose::PostalCode, "1000"},    {FieldPurpose::City, "Bruxelles"},
        {FieldPurpose::Phone, "0470123456"}};
    // Member values for each field purpose, giving the detection something to fill on the test
    // page.
    for (const auto &value : member)
        PurposeReplacements::setValue(value.first, value.second);

    m_page = std::make_unique<FormsDetectorUI>();
    // Switched back after construction: the field keeps the development service's address, showing
    // it is fixed when the page is built.
    Connectivity::instance()->setHostname(m_service->host());
    QCOMPARE(child<QLineEdit>("m_urlEdit")->text(),
             QStringLiteral("http://") + service.host() + QStringLiteral("/forms/concours.html"));
    FormsDetectorWebView *bench = m_page->getTestBench();
    QSignalSpy finished(bench, &QWebView::loadFinished);
    QTest::mouseClick(child<QPushButton>("m_loadButton"), Qt::LeftButton);
    QVERIFY(finished.wait(TestWaits::EventMs));
    // The load flag must be true, not just the signal emitted.
    QVERIFY(finished.first().first().toBool());
    QCOMPARE(bench->title(), QString::fromUtf8("Grand jeu de l'\xc3\xa9t\xc3\xa9"));

    showActive();
    QSignalSpy ended(bench->findChild<FormsDetector *>(), &FormsDetector::sig_processEnded);
    QTest::keyClick(m_page.get(), Qt::Key_F5);
    QVERIFY(ended.wait(TestWaits::EventMs));
    QVERIFY(log().contains(QStringLiteral("[FormsDetector:process] Processus terminé !")));
    // The screenshot is taken after detection ended, and an empty grab fails the test.
    QVERIFY(!Screenshots::grab(m_page.get(), QStringLiteral("forms-detector-page")).isEmpty());
}

TOLVI_TEST_GUI_MAIN(TestFormsDetectorUI)
#include "tst_FormsDetectorUI.moc"
