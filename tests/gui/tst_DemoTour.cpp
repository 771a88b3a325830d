// What a newcomer does with ./scripts/run, against the real development
// service program: the demo member logs in, the main window shows the home
// page (greeting and summary through the bridge, a command in a comment,
// acknowledged), the contest list, and a contest played to the end on its
// organiser's site (a typed step, then a form that the built-in analysis
// fills); the statuses reach the service. The real program, on an X server
// with a window manager, fills an entry form on a member's triple click, by
// its own analysis or from rules that no longer fit the form. The service's
// log says what crossed the wire.

#include "TolviGuiTest.h"

#include "AppWebView.h"
#include "ContestPage.h"
#include "ContestWebView.h"
#include "DevServiceProcess.h"
#include "FormPages.h"
#include "LogCapture.h"
#include "Screenshots.h"
#include "TolviFixture.h"
#include "VirtualDisplay.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTextEdit>
#include <QUrlQuery>
#include <QWebFrame>

#include <memory>

// Waits for a request in the development service's log; prints the log when
// it does not come.
#define QVERIFY_REQUESTED(target, items)                                                                           \
    QVERIFY2(m_service->waitForRequest(target, items),                                                      \
             qPrintable(QStringLiteral("Not in the log: ") + (target) + QLatin1Char(' ')                           \
                        + QStringList(items).join(QLatin1Char('&')) + QStringLiteral("\n") + m_service->log()))

// The same for a request that the real program makes, which fails at once,
// saying how, when the program ends first.
#define QVERIFY_REQUESTED_ALIVE(target, items)                                                                     \
    QVERIFY2(waitWhileAlive(target, items),                                                                        \
             qPrintable(programState() + QStringLiteral(", not in the log: ") + (target) + QLatin1Char(' ')        \
                        + QStringList(items).join(QLatin1Char('&')) + QStringLiteral("\n") + m_service->log()))

namespace {

const QString kMaskedKey = QStringLiteral("auth_key=********");
const QString kStatusPage = QStringLiteral("GET /app_send_contests_status.php");

QStringList status(int contestId, int status)
{
    return {QStringLiteral("cid=%1").arg(contestId), QStringLiteral("set=%1").arg(status), kMaskedKey};
}

QString evaluate(QWebView *view, const QString &script)
{
    return view->page()->mainFrame()->evaluateJavaScript(script).toString();
}

QString quoted(const QString &text)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

// Where the member clicks on an element of the page: its middle, scrolled
// into sight first. A null point when the page has no such element.
QPoint elementCentre(QWebView *view, const QString &selector)
{
    const QVariantList centre =
        view->page()
            ->mainFrame()
            ->evaluateJavaScript(QStringLiteral("(function () { var e = document.querySelector(%1); if (!e) return [];"
                                                " e.scrollIntoView(false); var r = e.getBoundingClientRect();"
                                                " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
                                     .arg(quoted(selector)))
            .toList();
    if (centre.size() != 2)
        return {};
    return QPoint(qRound(centre.at(0).toDouble() * view->zoomFactor()),
                  qRound(centre.at(1).toDouble() * view->zoomFactor()));
}

bool click(QWebView *view, const QString &selector, int times = 1)
{
    const QPoint centre = elementCentre(view, selector);
    if (centre.isNull())
        return false;
    for (int i = 0; i < times; ++i)
        QTest::mouseClick(view, Qt::LeftButton, {}, centre);
    return true;
}

// What the organisers' entry form (organisateur.css) shows on a screen, read
// from its colours, as the member sees it in the real program: the band at
// the page's top, the lower border of the box around the fields, and the
// send button. Empty parts where the screen shows none.
struct FormOnScreen {
    QRect band;
    int fieldsBottom = -1;
    QRect button;

    bool isComplete() const { return !band.isEmpty() && fieldsBottom > band.bottom() && button.top() > fieldsBottom; }
    // The line of the rules' box, alone between the fields and the button.
    QPoint rulesBox() const { return QPoint(button.left() + button.height(), (fieldsBottom + button.top()) / 2); }
};

FormOnScreen findForm(const QImage &screen)
{
    const QRgb accent = qRgb(0xc2, 0x57, 0x1a);
    const QRgb border = qRgb(0xe3, 0xc9, 0xa8);
    // The band spans the page; the button, in the same colour, is narrower.
    const int wide = 400;
    FormOnScreen form;
    for (int y = 0; y < screen.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(screen.constScanLine(y));
        int first = -1;
        int last = -1;
        int borders = 0;
        for (int x = 0; x < screen.width(); ++x) {
            const QRgb pixel = line[x] | 0xff000000;
            borders += pixel == border;
            if (pixel != accent)
                continue;
            first = first < 0 ? x : first;
            last = x;
        }
        const QRect row(first, y, last - first + 1, 1);
        if (first >= 0 && row.width() >= wide && (form.band.isEmpty() || form.band.bottom() == y - 1))
            form.band |= row;
        else if (first >= 0 && !form.band.isEmpty() && form.fieldsBottom > form.band.bottom())
            form.button |= row;
        else if (borders >= wide / 2 && !form.band.isEmpty() && form.button.isEmpty())
            form.fieldsBottom = y;
    }
    return form;
}

} // namespace

class TestDemoTour : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void realProgram_data();
    void realProgram();
    void realProgramFillsAForm_data();
    void realProgramFillsAForm();
    void realProgramLoadsOneAddressTwice();
    void tour();
    void sessionEndedOnTheService();

private:
    static bool waitForPage(QWebView *view, const QString &path);
    bool isProgramAlive() const;
    QString programState() const;
    bool waitWhileAlive(const QString &target, const QStringList &items);
    static void checkWhereNextIsSaid(ContestPage *page);
    void nextStep(ContestPage *page);
    void logIn();
    void playKeyboardStep(ContestWebView *view, MainWindow *window);
    // The form of the contest's site named slug; a screenshot name grabs it.
    void playDetectionStep(ContestWebView *view, const QString &slug, MainWindow *window = nullptr,
                           const QString &screenshot = QString());

    std::unique_ptr<DevServiceProcess> m_service;
    std::unique_ptr<QProcess> m_tolvi;
    TolviFixture m_fixture;
    // How far the program's clock is ahead of the real one: the contest
    // page wants its instructions read before the next step.
    int m_clockAhead = 0;
};

void TestDemoTour::init()
{
    QVERIFY(m_fixture.setUp());
    m_service = std::make_unique<DevServiceProcess>();
    QVERIFY(m_service->start());
}

void TestDemoTour::cleanup()
{
    if (m_tolvi) {
        m_tolvi->kill();
        m_tolvi->waitForFinished();
        m_tolvi.reset();
    }
    m_fixture.tearDown();
    // Every page the program asked for exists, and no key ever shows.
    const QStringList lines = m_service->logLines();
    QVERIFY2(lines.filter(QRegularExpression(QStringLiteral(" 404$"))).isEmpty(), qPrintable(m_service->log()));
    QVERIFY(!m_service->log().contains(QRegularExpression(QStringLiteral("[0-9a-f]{32}"))));
    m_service.reset();
    m_clockAhead = 0;
}

// A complete document: the view's own work at the end of its load (page
// commands, the forms' checkers) is done by then too.
bool TestDemoTour::waitForPage(QWebView *view, const QString &path)
{
    return QTest::qWaitFor(
        [&] {
            return view->url().path() == path
                   && evaluate(view, QStringLiteral("document.readyState")) == QLatin1String("complete");
        },
        TestWaits::EventMs);
}

bool TestDemoTour::isProgramAlive() const
{
    return m_tolvi && m_tolvi->state() == QProcess::Running;
}

QString TestDemoTour::programState() const
{
    if (isProgramAlive())
        return QStringLiteral("the program runs");
    if (m_tolvi && m_tolvi->exitStatus() == QProcess::CrashExit)
        return QStringLiteral("the program crashed");
    return QStringLiteral("the program ended with %1").arg(m_tolvi ? m_tolvi->exitCode() : -1);
}

bool TestDemoTour::waitWhileAlive(const QString &target, const QStringList &items)
{
    const auto requested = [&] { return m_service->indexOf(target, items) >= 0; };
    return QTest::qWaitFor([&] { return requested() || !isProgramAlive(); }, TestWaits::EventMs) && requested();
}

// The real program, remembered credentials and all: it logs in at start and
// shows the home page, or the contest asked for on its command line.
void TestDemoTour::realProgram_data()
{
    const QString version = QStringLiteral("app_version=") + Globals::appVersion;
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("targets");
    QTest::addColumn<QList<QStringList>>("items");
    QTest::newRow("home page") << QStringList{"-x"} << QStringList{"GET /index.php", "GET /app_home_summary.php",
                                              "GET /app_set_command_processed.php"}
                               << QList<QStringList>{{"is_app=1", version, kMaskedKey},
                                                     {"user_id=1001", version, kMaskedKey},
                                                     {"user_id=1001", "cmd_name=profil", "cmd_value=valided",
                                                      kMaskedKey}};
    QTest::newRow("contest") << QStringList{"-c", "101"}
                             << QStringList{"GET /app_contest_view_notifier.php", "organiser GET /week-end-lyon/"}
                             << QList<QStringList>{{"id=101", kMaskedKey}, {}};
}

void TestDemoTour::realProgram()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, targets);
    QFETCH(QList<QStringList>, items);
    m_fixture.remember(QStringLiteral("demo"), QStringLiteral("demo"));
    // The program reads the settings store itself.
    TolviFixture::settings()->sync();

    m_tolvi = std::make_unique<QProcess>();
    // The program asks the platform whether it is online before probing the
    // service (which is on loopback): the platform's answer, not the test's.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_EXCLUDE_GENERIC_BEARER"));
    m_tolvi->setProcessEnvironment(environment);
    m_tolvi->setProcessChannelMode(QProcess::ForwardedChannels);
    m_tolvi->start(QStringLiteral(TOLVI_EXECUTABLE), QStringList{"-s", m_service->host()} + options);
    QVERIFY(m_tolvi->waitForStarted());

    QVERIFY_REQUESTED(QStringLiteral("POST /member_login.php"),
                      (QStringList{"mode=log", "name=demo", "password=********"}));
    QVERIFY_REQUESTED(QStringLiteral("GET /app_user_data.php"), (QStringList{"type=all", kMaskedKey}));
    for (int i = 0; i < targets.size(); ++i)
        QVERIFY_REQUESTED(targets.at(i), items.at(i));
    QCOMPARE(m_tolvi->state(), QProcess::Running);
}

// The real program, on an X server of its own with a window manager, opens
// a contest asked for on its command line; the member triple-clicks in the
// organiser's form, which the program fills: by its own analysis, or from
// rules made before the form changed, which no longer find its fields and
// hand over to the analysis. The member ticks the rules' box and sends the
// form, which reaches the organiser filled; the program lives on.
void TestDemoTour::realProgramFillsAForm_data()
{
    QTest::addColumn<int>("contest");
    QTest::addColumn<QString>("slug");
    QTest::addColumn<QStringList>("endings");

    const QString fieldNotFound = QStringLiteral("AutofillScriptExecutionFieldNotFound");
    QTest::newRow("analysed") << 103 << "velo" << QStringList{"NoError"};
    QTest::newRow("stale cached rules") << 104 << "montgolfiere" << QStringList{fieldNotFound, "NoError"};
}

void TestDemoTour::realProgramFillsAForm()
{
    QFETCH(int, contest);
    QFETCH(QString, slug);
    QFETCH(QStringList, endings);

    VirtualDisplay display;
    QVERIFY(display.start());
    QVERIFY(display.startWindowManager());
    m_fixture.remember(QStringLiteral("demo"), QStringLiteral("demo"));
    TolviFixture::settings()->sync();
    m_tolvi = std::make_unique<QProcess>();
    QProcessEnvironment environment = display.environment(QProcessEnvironment::systemEnvironment());
    environment.remove(QStringLiteral("QT_EXCLUDE_GENERIC_BEARER"));
    m_tolvi->setProcessEnvironment(environment);
    m_tolvi->setProcessChannelMode(QProcess::ForwardedChannels);
    m_tolvi->start(QStringLiteral(TOLVI_EXECUTABLE), {"-s", m_service->host(), "-c", QString::number(contest)});
    QVERIFY(m_tolvi->waitForStarted());

    const QString site = QLatin1Char('/') + slug + QLatin1Char('/');
    QVERIFY_REQUESTED_ALIVE(QStringLiteral("organiser GET ") + site, QStringList());
    FormOnScreen form;
    const auto shown = [&] { return (form = findForm(display.grab())).isComplete() || !isProgramAlive(); };
    QVERIFY2(QTest::qWaitFor(shown, TestWaits::EventMs) && isProgramAlive(),
             qPrintable(programState() + QLatin1Char(' ')
                        + Screenshots::save(display.grab(), QStringLiteral("xcb/real-program-") + slug)));
    // Anywhere in the page: on its band, where a click changes nothing.
    QVERIFY(display.clickAt(QPoint(form.band.left() + 20, form.band.center().y()), 1, 3));
    const QStringList step{QStringLiteral("contest_id=%1").arg(contest), QStringLiteral("action_number=1"),
                           QStringLiteral("type=end")};
    const QString stats = QStringLiteral("GET /app_autofill_set_stats.php");
    int previous = -1;
    for (const QString &ending : endings) {
        const QStringList ended = step + QStringList{QStringLiteral("status=") + ending};
        QVERIFY_REQUESTED_ALIVE(stats, ended);
        QVERIFY(m_service->indexOf(stats, ended) > previous);
        previous = m_service->indexOf(stats, ended);
    }
    // Rules that no longer fit are told to the service, which makes them
    // again.
    const int unfit = m_service->indexOf(QStringLiteral("POST /app_contest_set_error.php"),
                                         {QStringLiteral("cid=%1").arg(contest), QStringLiteral("cat_num=6")});
    QCOMPARE(unfit >= 0, endings.size() > 1);
    if (unfit >= 0)
        QCOMPARE(m_service->requests().at(unfit).items.filter(QStringLiteral(": JSCacheInvalid")).size(), 1);

    QVERIFY(display.clickAt(form.rulesBox(), 1));
    QVERIFY(display.clickAt(form.button.center(), 1));
    const QString posted = QStringLiteral("organiser POST ") + site + QStringLiteral("participation");
    const QStringList sent{"civilite=mme", "prenom=Camille", "nom=Demo", "email=demo@127.0.0.1", "jour=17", "mois=5",
                           "annee=1990", "code_postal=69001", "ville=Lyon", "reglement=1"};
    QVERIFY_REQUESTED_ALIVE(posted, sent);
    QCOMPARE(m_service->requests().at(m_service->indexOf(posted)).items, sent);
    QVERIFY(!Screenshots::save(display.grab(), QStringLiteral("xcb/real-program-") + slug).isEmpty());
    QVERIFY2(isProgramAlive(), qPrintable(programState()));
}

// The real program, on an X server of its own, opens a contest off the
// member's list whose page loads one slow address in two frames at once,
// its length unsaid, and takes the second frame away while both load: the
// engine gives that load up, and the toolkit has the disk cache give up
// what it was writing for the address. The first frame's page arrives
// whole, and the program lives on.
void TestDemoTour::realProgramLoadsOneAddressTwice()
{
    VirtualDisplay display;
    QVERIFY(display.start());
    m_fixture.remember(QStringLiteral("demo"), QStringLiteral("demo"));
    TolviFixture::settings()->sync();
    m_tolvi = std::make_unique<QProcess>();
    QProcessEnvironment environment = display.environment(QProcessEnvironment::systemEnvironment());
    environment.remove(QStringLiteral("QT_EXCLUDE_GENERIC_BEARER"));
    m_tolvi->setProcessEnvironment(environment);
    m_tolvi->setProcessChannelMode(QProcess::ForwardedChannels);
    m_tolvi->start(QStringLiteral(TOLVI_EXECUTABLE), {"-s", m_service->host(), "-c", "190"});
    QVERIFY(m_tolvi->waitForStarted());

    QVERIFY_REQUESTED_ALIVE(QStringLiteral("GET /app_contest_data.php"), (QStringList{"id=190", kMaskedKey}));
    QVERIFY_REQUESTED_ALIVE(QStringLiteral("organiser GET /cadres/retire"), QStringList());
    QVERIFY_REQUESTED_ALIVE(QStringLiteral("organiser GET /cadres/fini"), QStringList());
    const QString frame = QStringLiteral("organiser GET /cadres/lent");
    QVERIFY(m_service->indexOf(frame, {}, m_service->indexOf(frame) + 1) >= 0);
    QVERIFY2(isProgramAlive(), qPrintable(programState()));
}

void TestDemoTour::logIn()
{
    // A first run: the service hands out the demo member.
    TolviFixture::settings()->setValue(LocalSettings::KeyAppExecutionsCount, 0);
    // With the debug log on, as ./scripts/run -d.
    m_fixture.tolvi = std::make_unique<Tolvi>(Arguments(QStringLiteral("-d -s ") + m_service->host()));
    m_fixture.tolvi->init();
    Login *login = TolviFixture::loginWindow();
    QVERIFY(login && login->isVisible());
    QTRY_COMPARE(login->findChild<QLineEdit *>("m_inputUsername")->text(), QStringLiteral("demo"));
    QCOMPARE(login->findChild<QLineEdit *>("m_inputPassword")->text(), QStringLiteral("demo"));
    QTest::mouseClick(login->findChild<QPushButton *>("m_inputConnect"), Qt::LeftButton);
    QVERIFY(TolviFixture::account()->isConnected());
    // The demo member keeps autostart off: trying the program adds nothing
    // to the member's session.
    QVERIFY(!QFileInfo::exists(Tolvi::getAutostartLocation()));
}

// The step's last words send the member to the button that leads on, on
// the side of the window where it stands.
void TestDemoTour::checkWhereNextIsSaid(ContestPage *page)
{
    const QString words = page->findChild<QTextEdit *>("m_actionsDisplay")->toPlainText().trimmed();
    const auto *next = page->findChild<QPushButton *>("m_nextActionButton");
    const bool onTheLeft = next->mapTo(page, next->rect().center()).x() < page->width() / 2;
    QVERIFY2(words.endsWith(onTheLeft ? QStringLiteral("en haut à gauche") : QStringLiteral("en haut à droite")),
             qPrintable(words));
}

// The contest page refuses a next step asked too soon after the last.
void TestDemoTour::nextStep(ContestPage *page)
{
    m_clockAhead += 5;
    QTest::mouseClick(page->findChild<QPushButton *>("m_nextActionButton"), Qt::LeftButton);
}

void TestDemoTour::playKeyboardStep(ContestWebView *view, MainWindow *window)
{
    QSignalSpy ended(view, &ContestWebView::sig_processEnded);
    // "Triple-Cliquez dans la case Prénom".
    QVERIFY(click(view, QStringLiteral("#prenom"), 3));
    QVERIFY(ended.wait(TestWaits::EventMs));
    QCOMPARE(ended.first().first().toBool(), true);
    const QJsonObject typed = FormPages::fieldStates(*view, 0);
    QCOMPARE(typed.value("prenom").toString(), QStringLiteral("Camille"));
    QCOMPARE(typed.value("nom").toString(), QStringLiteral("Demo"));
    QCOMPARE(typed.value("email").toString(), QStringLiteral("demo@127.0.0.1"));
    QVERIFY(!Screenshots::grab(window, QStringLiteral("demo-contest-typed")).isEmpty());

    QVERIFY(click(view, QStringLiteral("#continuer")));
    QVERIFY(waitForPage(view, QStringLiteral("/week-end-lyon/formulaire")));
    QVERIFY_REQUESTED(QStringLiteral("organiser POST /week-end-lyon/formulaire"),
                      (QStringList{"prenom=Camille", "nom=Demo", "email=demo@127.0.0.1"}));
}

void TestDemoTour::playDetectionStep(ContestWebView *view, const QString &slug, MainWindow *window,
                                     const QString &screenshot)
{
    QCOMPARE(view->getCurrentStep().getAutofillMode(), DataContestStep::OfflineDetection);
    QSignalSpy ended(view, &ContestWebView::sig_processEnded);
    QVERIFY(click(view, QStringLiteral("#ville"), 3));
    QVERIFY(ended.wait(TestWaits::EventMs));
    QCOMPARE(ended.first().first().toBool(), true);
    const QJsonObject filled = FormPages::fieldStates(*view, 0);
    const QJsonObject expected{{"civ-mme", true}, {"civ-m", false}, {"prenom", "Camille"}, {"nom", "Demo"},
                               {"email", "demo@127.0.0.1"}, {"jour", "17"}, {"mois", "5"}, {"annee", "1990"},
                               {"cp", "69001"}, {"ville", "Lyon"}, {"reglement", false}};
    QCOMPARE(filled, expected);

    // The rules are the member's to accept.
    QVERIFY(click(view, QStringLiteral("#reglement")));
    QCOMPARE(FormPages::fieldStates(*view, 0).value("reglement").toBool(), true);
    if (!screenshot.isEmpty())
        QVERIFY(!Screenshots::grab(window, screenshot).isEmpty());
    QVERIFY(click(view, QStringLiteral("#valider")));
    const QString participation = QLatin1Char('/') + slug + QStringLiteral("/participation");
    QVERIFY(waitForPage(view, participation));
    const QStringList sent{"civilite=mme", "prenom=Camille", "nom=Demo", "email=demo@127.0.0.1", "jour=17", "mois=5",
                           "annee=1990", "code_postal=69001", "ville=Lyon", "reglement=1"};
    const QString posted = QStringLiteral("organiser POST ") + participation;
    QVERIFY_REQUESTED(posted, sent);
    // The page's own form, in its own order, nothing else.
    const QList<DevServiceProcess::Request> requests = m_service->requests();
    QCOMPARE(requests.at(m_service->indexOf(posted)).items, sent);
    QCOMPARE(evaluate(view, QStringLiteral("document.querySelector('h1').textContent")),
             QStringLiteral("Merci Camille !"));
}

// The same path with the program's own objects, clicked as the member
// clicks: login window, home page, list, a bookmark, a contest played, the
// bookmarked one played.
void TestDemoTour::tour()
{
    Clock::setInterval(QStringLiteral("statusDelivery"), 100);
    Clock::setInterval(QStringLiteral("contestPageLoadingNotice"), 100);
    Clock::setNowProvider([this] { return QDateTime::currentDateTime().addSecs(m_clockAhead); });
    // Every line the debug log gets.
    LogCapture log;
    logIn();
    const QString key = TolviFixture::account()->getAuthKey();
    QVERIFY(!key.isEmpty());

    MainWindow *window = TolviFixture::mainWindow();
    QVERIFY(window && window->isVisible());
    // A member's whole menu bar, the administrators' menu apart.
    QStringList menus;
    for (const QAction *menu : window->menuBar()->actions())
        menus << menu->text();
    QCOMPARE(menus, QStringList({"Fichier", "Options", "Aide"}));
    auto *app = window->findChild<AppWebView *>();
    QVERIFY(waitForPage(app, QStringLiteral("/index.php")));
    QTRY_COMPARE(evaluate(app, QStringLiteral("document.getElementById('resume').textContent")),
                 QStringLiteral("Il vous reste 3 concours à jouer, pour 2\u00a0050\u00a0€ de cadeaux."));
    QCOMPARE(evaluate(app, QStringLiteral("document.getElementById('membre').textContent")), QStringLiteral("demo"));
    QVERIFY_REQUESTED(QStringLiteral("GET /app_set_command_processed.php"),
                      (QStringList{"user_id=1001", "cmd_name=profil", "cmd_value=valided", kMaskedKey}));
    QVERIFY(!Screenshots::grab(window, QStringLiteral("demo-home")).isEmpty());

    QVERIFY(click(app, QStringLiteral("#liste")));
    QVERIFY(waitForPage(app, QStringLiteral("/app_contests_list.php")));
    QVERIFY(!Screenshots::grab(window, QStringLiteral("demo-contests-list")).isEmpty());

    // A bookmark asked through the bridge shows on the list at once.
    QVERIFY(click(app, QStringLiteral("#cote-103")));
    QTRY_COMPARE(evaluate(app, QStringLiteral("document.querySelector('#concours-103 .etat').textContent")),
                 QStringLiteral("Mis de côté"));
    QVERIFY_REQUESTED(kStatusPage, status(103, 1));

    QVERIFY(click(app, QStringLiteral("#jouer-101")));
    auto *page = window->findChild<ContestPage *>();
    QTRY_VERIFY(page->isVisible());
    ContestWebView *view = page->getContestWebView();
    QVERIFY(waitForPage(view, QStringLiteral("/week-end-lyon/")));
    // The member sees the organiser's page once the loading notice is gone.
    QTRY_VERIFY_WITH_TIMEOUT(view->isVisible(), TestWaits::EventMs);
    checkWhereNextIsSaid(page);
    playKeyboardStep(view, window);
    nextStep(page);
    QCOMPARE(page->getCurrentAction(), 2u);
    checkWhereNextIsSaid(page);
    playDetectionStep(view, QStringLiteral("week-end-lyon"), window, QStringLiteral("demo-contest-form"));

    nextStep(page);
    QTRY_VERIFY(page->isHidden());
    QVERIFY_REQUESTED(kStatusPage, status(101, 2));
    QTRY_COMPARE(evaluate(app, QStringLiteral("document.getElementById('decides').textContent")).simplified(),
                 QStringLiteral("Une croisière en Méditerranée : joué Un week-end à Lyon : joué"));
    QVERIFY(m_fixture.dialogs->boxes().isEmpty());
    QVERIFY(m_service->indexOf(kStatusPage, status(103, 1)) < m_service->indexOf(kStatusPage, status(101, 2)));

    // The bookmarked contest, played to the end, stays on the list as it
    // was; that no status went shows in the member's data reloaded below.
    QVERIFY(click(app, QStringLiteral("#jouer-103")));
    QTRY_VERIFY(page->isVisible());
    QVERIFY(waitForPage(view, QStringLiteral("/velo/")));
    QTRY_VERIFY_WITH_TIMEOUT(view->isVisible(), TestWaits::EventMs);
    checkWhereNextIsSaid(page);
    playDetectionStep(view, QStringLiteral("velo"));
    nextStep(page);
    QTRY_VERIFY(page->isHidden());
    QVERIFY(waitForPage(app, QStringLiteral("/app_contests_list.php")));
    QCOMPARE(evaluate(app, QStringLiteral("document.querySelector('#concours-103 .etat').textContent")),
             QStringLiteral("Mis de côté"));

    // Back home, where the command is gone once carried out, then the
    // account page, whose button has the member's data loaded again.
    QVERIFY(click(app, QStringLiteral("#accueil")));
    QVERIFY(waitForPage(app, QStringLiteral("/index.php")));
    QTRY_COMPARE(evaluate(app, QStringLiteral("document.getElementById('resume').textContent")),
                 QStringLiteral("Il vous reste 2 concours à jouer, pour 1\u00a0650\u00a0€ de cadeaux."));
    QVERIFY(!evaluate(app, QStringLiteral("document.documentElement.outerHTML")).contains(QStringLiteral("[+tolvi:")));
    const QString userData = QStringLiteral("GET /app_user_data.php");
    const int loads = m_service->requests().size();
    QVERIFY(click(app, QStringLiteral("#compte")));
    QVERIFY(waitForPage(app, QStringLiteral("/member_account.php")));
    QVERIFY(click(app, QStringLiteral("#recharger")));
    QTRY_VERIFY(m_service->indexOf(userData, {QStringLiteral("type=all"), kMaskedKey}, loads) >= 0);
    // The reloaded data hold what the service heard.
    QTRY_COMPARE(TolviFixture::account()->getProfile()->getContestsStatus().value(101).getStatus(),
                 DataContestStatus::Played);
    QCOMPARE(TolviFixture::account()->getProfile()->getContestsStatus().value(103).getStatus(),
             DataContestStatus::Bookmarked);
    const QString acknowledgement = QStringLiteral("GET /app_set_command_processed.php");
    QCOMPARE(m_service->indexOf(acknowledgement, {}, m_service->indexOf(acknowledgement) + 1), -1);

    // The member logs out from the account page.
    QVERIFY(click(app, QStringLiteral("#deconnexion")));
    QTRY_VERIFY(TolviFixture::loginWindow()->isVisible());
    QVERIFY(!TolviFixture::account()->isConnected());

    // Neither the member's key nor their password ever shows in clear: not
    // in the debug log, not in what the service logged of its requests, the
    // reports among them.
    const QRegularExpression password(QStringLiteral("(pass|pwd|mdp)[\\w.\\[\\]$-]*[\"']?\\s*[:=]\\s*[\"']?demo\\b"),
                                      QRegularExpression::CaseInsensitiveOption);
    const QStringList lines = log.getLines();
    QVERIFY(lines.size() > 100);
    QVERIFY2(lines.filter(key).isEmpty(), qPrintable(lines.filter(key).join('\n')));
    QVERIFY2(lines.filter(password).isEmpty(), qPrintable(lines.filter(password).join('\n')));
    QVERIFY(!m_service->log().contains(key));
    QVERIFY(!m_service->log().contains(password));
}

// The account page's button ends the session on the service's side, as a
// login that expires does: the member is logged in again without a word
// and the page comes back under the new key.
void TestDemoTour::sessionEndedOnTheService()
{
    logIn();
    const QString key = TolviFixture::account()->getAuthKey();
    MainWindow *window = TolviFixture::mainWindow();
    auto *app = window->findChild<AppWebView *>();
    QVERIFY(waitForPage(app, QStringLiteral("/index.php")));
    QVERIFY(click(app, QStringLiteral("#compte")));
    QVERIFY(waitForPage(app, QStringLiteral("/member_account.php")));
    const int shown = m_service->indexOf(QStringLiteral("GET /member_account.php"));

    QVERIFY(click(app, QStringLiteral("#expirer")));
    QVERIFY_REQUESTED(QStringLiteral("GET /demo_end_session.php"), QStringList{kMaskedKey});
    QVERIFY_REQUESTED(QStringLiteral("POST /member_login_express.php"),
                      (QStringList{"mode=log", "name=demo", "password=********", kMaskedKey}));
    QTRY_VERIFY(m_service->indexOf(QStringLiteral("GET /member_account.php"), {kMaskedKey}, shown + 1) >= 0);
    QVERIFY(waitForPage(app, QStringLiteral("/member_account.php")));
    const QString newKey = TolviFixture::account()->getAuthKey();
    QVERIFY(!newKey.isEmpty() && newKey != key);
    QCOMPARE(QUrlQuery(app->url()).queryItemValue(QStringLiteral("auth_key")), newKey);
    QVERIFY(TolviFixture::account()->isConnected());
    QVERIFY(m_fixture.dialogs->boxes().isEmpty());
    QVERIFY(!TolviFixture::loginWindow()->isVisible());
    // The new key opens the service's pages.
    QVERIFY(click(app, QStringLiteral("#accueil")));
    QVERIFY(waitForPage(app, QStringLiteral("/index.php")));
    QTRY_COMPARE(evaluate(app, QStringLiteral("document.getElementById('membre').textContent")),
                 QStringLiteral("demo"));
}

TOLVI_TEST_GUI_MAIN(TestDemoTour)
#include "tst_DemoTour.moc"
