/*
 * Tests the login window against a fake service that is started again for each test. The tests
 * cover the form's widgets, the remember boxes and what they store, every answer the service can
 * give to a login together with the boxes, reports and browser pages that follow, the temporary
 * credentials asked for on a first run, a login made through the social-network page, the busy and
 * keyring states, and where the window is placed and focused. `init` resets the sandbox, starts
 * the service and installs seams that record message boxes and opened pages instead of showing
 * them. `cleanup` destroys the Login first, drains queued reports and destroys the service last.
 * Each test builds its window through `makeLogin`, and `field` and `box` always look inside the
 * newest window.
 */
#include "TolviGuiTest.h"

#include "Arguments.h"
#include "BrowserSeam.h"
#include "BusyIconThread.h"
#include "DeliveredReports.h"
#include "DialogSeam.h"
#include "FacebookDialog.h"
#include "Globals.h"
#include "LogCapture.h"
#include "Login.h"
#include "ModalWatcher.h"
#include "Screenshots.h"
#include "ServerResponse.h"
#include "ServiceFixture.h"
#include "StoredSecrets.h"
#include "VirtualDisplay.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <QUrlQuery>

#include <memory>

namespace {

const QString LoginPage = QStringLiteral("/member_login.php");
const QString CredentialPage = QStringLiteral("/app_credential.php");
// The prefix every login report's message carries: the function's signature in brackets, then a
// space. Tests compare a message against this prefix followed by the expected text.
const QString ConnexionFunction = QStringLiteral("[bool Login::connexion(const QString&, const QString&, bool)] ");
// The typed secret. Tests check that it never appears in captured log lines, in the settings file
// or in a report, where it must show as `********` instead.
const QString Password = QStringLiteral("s3cret-pw");

// How the service answers a login.
enum class Answer { Envelope, NotJson, ServiceDown, TooLate };

// The variables of a successful login envelope. `identityFromTheReply` checks that each one
// reaches the account, and `loginAnswers` expects the auth key "key-1001" taken from here.
const QJsonObject Identity{
    {QStringLiteral("user_id"), 1001},
    {QStringLiteral("profile_id"), 2001},
    {QStringLiteral("authkey"), QStringLiteral("key-1001")},
    {QStringLiteral("level"), 255},
};

// Counts the mouse presses that reach a widget: those its child did not take.
class PressCounter : public QObject
{
public:
    // The number of `MouseButtonPress` events seen by the object the filter is installed on.
    // `eventFilter` returns false, so the counted events still reach their target.
    int presses = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            ++presses;
        return false;
    }
};

} // namespace

// Lets `QTest::addColumn<Answer>` and `QFETCH` carry the enum in data rows.
Q_DECLARE_METATYPE(Answer)

class TestLogin : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void form();
    void languageChangeKeepsTheLabels();
    void connectEnabledWithBothFields_data();
    void connectEnabledWithBothFields();
    void rememberBoxesInterlock();
    void emptyFieldIsRefused();
    void confirmationStoresTheRememberChoices_data();
    void confirmationStoresTheRememberChoices();
    void rememberedCredentialsFillTheForm();
    void loginAnswers_data();
    void loginAnswers();
    void reportsHideTheSecrets_data();
    void reportsHideTheSecrets();
    void identityFromTheReply_data();
    void identityFromTheReply();
    void refusalBoxesLeadToTheAccountDialogs_data();
    void refusalBoxesLeadToTheAccountDialogs();
    void linksOpenTheAccountDialogs_data();
    void linksOpenTheAccountDialogs();
    void registrationFillsTheForm();
    void oneLoginAtATime();
    void temporaryCredentials_data();
    void temporaryCredentials();
    void temporaryCredentialsUnreadable();
    void bannerClicks_data();
    void bannerClicks();
    void busyState();
    void centredOnEveryShow();
    void samePlaceAfterLogout();
    void focusOnTheFirstEmptyBox_data();
    void focusOnTheFirstEmptyBox();
    void socialNetworkLogin();

private:
    Login *makeLogin(const QString &arguments = QString());
    QLineEdit *field(const char *name) const;
    QCheckBox *box(const char *name) const;
    void fillForm(const QString &login, const QString &password, bool keepLogin, bool keepPassword);
    bool clickConnect();
    LocalSettings *settings() const;

    // Each member is rebuilt by `init` or `makeLogin` and released explicitly in `cleanup` in an
    // order of its own, not the reverse of declaration.
    std::unique_ptr<FakeService> m_service;
    std::unique_ptr<DialogSeam> m_dialogs;
    std::unique_ptr<BrowserSeam> m_browser;
    std::unique_ptr<Arguments> m_arguments;
    std::unique_ptr<Login> m_login;
};

void TestLogin::init()
{
    // Starts each test from an empty sandbox, so settings stored by one test are not read by the
    // next.
    TestSandbox::current()->reset();
    m_service = startServiceForClient();
    QVERIFY(m_service);
    // A later run unless a test says otherwise: no temporary credentials.
    settings()->setValue(LocalSettings::KeyAppExecutionsCount, 5);
    m_dialogs = std::make_unique<DialogSeam>();
    m_browser = std::make_unique<BrowserSeam>();
}

void TestLogin::cleanup()
{
    // The Login goes before the report drain, the seams, `Connectivity` and `Globals`, and the
    // service goes last, because `DeliveredReports` reads what reached it.
    m_login.reset();
    {
        // Reports left queued would reach the next test's service.
        DeliveredReports drain(*m_service);
        drain.take();
    }
    m_browser.reset();
    m_dialogs.reset();
    Connectivity::destroy();
    Globals::destroy();
    m_service.reset();
    // Restores the 1000 ms timeout unit, which the `TooLate` row of `loginAnswers` lowers to 10
    // ms.
    ServerResponse::setTimeoutUnitMs(1000);
}

Login *TestLogin::makeLogin(const QString &arguments)
{
    // Assigning `m_login` destroys any earlier window. This lets `form` and
    // `rememberedCredentialsFillTheForm` build a second window with different arguments or
    // settings, and later lookups go to the new one.
    m_arguments = std::make_unique<Arguments>(arguments);
    m_login = std::make_unique<Login>(*m_arguments);
    return m_login.get();
}

QLineEdit *TestLogin::field(const char *name) const
{
    // Looks the child up by object name. Callers dereference the result directly, so a misspelled
    // name fails as a null pointer rather than as a failed check.
    return m_login->findChild<QLineEdit *>(QLatin1String(name));
}

QCheckBox *TestLogin::box(const char *name) const
{
    return m_login->findChild<QCheckBox *>(QLatin1String(name));
}

LocalSettings *TestLogin::settings() const
{
    return Globals::instance()->getLocalSettings();
}

void TestLogin::fillForm(const QString &login, const QString &password, bool keepLogin, bool keepPassword)
{
    field("m_inputUsername")->setText(login);
    field("m_inputPassword")->setText(password);
    box("m_keepLogin")->setChecked(keepLogin);
    box("m_keepPassword")->setChecked(keepPassword);
}

// The click returns once the login it started has ended.
bool TestLogin::clickConnect()
{
    // A disabled button yields false without a click. `connectEnabledWithBothFields` shows the
    // button is disabled unless both fields hold text, so callers wrap this in `QVERIFY`.
    auto *connect = m_login->findChild<QPushButton *>(QStringLiteral("m_inputConnect"));
    if (!connect->isEnabled())
        return false;
    QTest::mouseClick(connect, Qt::LeftButton);
    return true;
}

void TestLogin::form()
{
    // The "-d" argument adds " [D]" to the version label; the second window, built with no
    // arguments, shows the bare version.
    Login *login = makeLogin(QStringLiteral("-d"));
    login->show();
    QVERIFY(QTest::qWaitForWindowExposed(login, TestWaits::EventMs));
    QVERIFY(!Screenshots::grab(login, QStringLiteral("login")).isEmpty());

    // Fixed at 300×414. `centredOnEveryShow` and `samePlaceAfterLogout` derive the centred corner
    // from half of this size: 150 and 207.
    QCOMPARE(login->size(), QSize(300, 414));
    QCOMPARE(login->minimumSize(), QSize(300, 414));
    QCOMPARE(login->maximumSize(), QSize(300, 414));
    QCOMPARE(login->objectName(), QString("Login"));
    QCOMPARE(login->windowTitle(), QString("Tolvi"));
    QVERIFY(!login->windowIcon().isNull());
    QVERIFY(login->styleSheet().contains("login_background_new.png"));
    QCOMPARE(login->findChild<QLabel *>("m_version")->text(), QString("Version: 0.9.20 [D]"));
    QCOMPARE(login->findChild<QLabel *>("m_copyright")->text(), Globals::legalNotice);
    QCOMPARE(field("m_inputPassword")->echoMode(), QLineEdit::Password);
    // The social-network login stays out of reach; the busy text waits.
    QVERIFY(login->findChild<QPushButton *>("m_fblogin")->isHidden());
    QVERIFY(login->findChild<QLabel *>("m_busyNotification")->isHidden());
    // Each link is an anchor to "#" that the label must not open itself; the window handles it.
    // The link colour of the disabled palette is white, and `busyState` shows these labels are
    // disabled while busy.
    for (const char *name : {"m_registration", "m_lostCredentials", "m_configureProxy"}) {
        auto *link = login->findChild<QLabel *>(name);
        QVERIFY2(link->text().contains("<a href=\"#\">"), name);
        QVERIFY(!link->openExternalLinks());
        QCOMPARE(link->palette().color(QPalette::Disabled, QPalette::Link), QColor(Qt::white));
    }

    QSignalSpy proxy(login, &Login::sig_openProxyDialog);
    // Emitting `linkActivated` directly checks the label's connection to the window without
    // locating the link text on screen.
    emit login->findChild<QLabel *>("m_configureProxy")->linkActivated("#");
    QCOMPARE(proxy.count(), 1);

    makeLogin();
    QCOMPARE(m_login->findChild<QLabel *>("m_version")->text(), QString("Version: 0.9.20"));
}

void TestLogin::languageChangeKeepsTheLabels()
{
    Login *login = makeLogin();
    field("m_inputUsername")->setText("membre");
    // A `LanguageChange` event makes the window retranslate itself. The labels must keep their
    // texts, version and notice included, and text already typed must survive.
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(login, &change);
    QCOMPARE(box("m_keepLogin")->text(), QString("Se souvenir de moi"));
    QCOMPARE(login->findChild<QLabel *>("m_version")->text(), QString("Version: 0.9.20"));
    QCOMPARE(login->findChild<QLabel *>("m_copyright")->text(), Globals::legalNotice);
    QCOMPARE(field("m_inputUsername")->text(), QString("membre"));
}

void TestLogin::connectEnabledWithBothFields_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("both empty") << "" << "" << false;
    QTest::newRow("no password") << "membre" << "" << false;
    QTest::newRow("no login") << "" << "pw" << false;
    // A single blank in each field enables the button: only empty text counts as missing, and
    // nothing is trimmed.
    QTest::newRow("blanks count as text") << " " << " " << true;
}

void TestLogin::connectEnabledWithBothFields()
{
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(bool, enabled);

    makeLogin();
    field("m_inputUsername")->setText(login);
    field("m_inputPassword")->setText(password);
    QCOMPARE(m_login->findChild<QPushButton *>("m_inputConnect")->isEnabled(), enabled);
}

void TestLogin::rememberBoxesInterlock()
{
    makeLogin();
    QCheckBox *keepLogin = box("m_keepLogin");
    QCheckBox *keepPassword = box("m_keepPassword");

    // Traced: ticking keep-password ticks keep-login too, and unticking keep-password leaves
    // keep-login ticked. Ticking keep-password again and then unticking keep-login unticks
    // keep-password, so a password is never remembered without the user name.
    keepPassword->click();
    QVERIFY(keepLogin->isChecked());
    keepPassword->click();
    QVERIFY(keepLogin->isChecked());
    keepPassword->click();
    keepLogin->click();
    QVERIFY(!keepPassword->isChecked());
}

void TestLogin::emptyFieldIsRefused()
{
    settings()->setRememberUsername(true);
    settings()->setUsername("ancien");
    Login *login = makeLogin();
    fillForm("membre", "", false, false);
    login->show();
    QVERIFY(QTest::qWaitForWindowActive(login, TestWaits::EventMs));
    // Return with the password empty shows the refusal box instead of logging in. The earlier
    // stored user name and its remember flag stay as they were.
    QTest::keyClick(login, Qt::Key_Return);

    QCOMPARE(m_dialogs->boxes().size(), 1);
    QCOMPARE(m_dialogs->boxes().first().title, QString("Login impossible"));
    QCOMPARE(m_dialogs->boxes().first().text,
             QString("Veuillez remplir tous les champs pour pouvoir vous connecter"));
    QVERIFY(settings()->isRememberUsername());
    QCOMPARE(settings()->getUsername(), QString("ancien"));
    // No request reaching the service within 200 ms stands for no login attempt at all.
    QVERIFY(!m_service->waitForRequests(1, 200));
}

void TestLogin::confirmationStoresTheRememberChoices_data()
{
    QTest::addColumn<bool>("keepLogin");
    QTest::addColumn<bool>("keepPassword");
    QTest::addColumn<QString>("storedUsername");
    QTest::addColumn<QString>("storedPassword");

    // Each row gives the two boxes' states and what is read back afterwards. An unticked box
    // stores an empty value, not the earlier one.
    QTest::newRow("both") << true << true << "membre" << Password;
    QTest::newRow("user name only") << true << false << "membre" << "";
    QTest::newRow("neither") << false << false << "" << "";
}

// Stored before the request, whatever its outcome: this one is refused.
void TestLogin::confirmationStoresTheRememberChoices()
{
    QFETCH(bool, keepLogin);
    QFETCH(bool, keepPassword);
    QFETCH(QString, storedUsername);
    QFETCH(QString, storedPassword);

    // The stored values start out different from the form's, so each comparison below shows they
    // were overwritten, or cleared, when the member confirmed.
    settings()->setRememberUsername(true);
    settings()->setRememberPassword(true);
    settings()->setUsername("ancien");
    settings()->setPassword("ancien-pw");
    m_service->setReply(LoginPage, FakeService::Reply::json(FakeService::envelope(3, "Mot de passe incorrect.")));
    makeLogin();
    fillForm("membre", Password, keepLogin, keepPassword);
    QVERIFY(clickConnect());

    QCOMPARE(m_service->getRequests(LoginPage).size(), 1);
    QCOMPARE(settings()->isRememberUsername(), keepLogin);
    QCOMPARE(settings()->isRememberPassword(), keepPassword);
    QCOMPARE(settings()->getUsername(), storedUsername);
    QCOMPARE(StoredSecrets::password(*settings()), storedPassword);
    // True only for the "both" row: remembered credentials need the user name and the password.
    QCOMPARE(Login::hasRememberedCredentials(), keepLogin && keepPassword);

    // The settings file holds a reference to the credential store, never
    // the password.
    settings()->sync();
    QFile file(settings()->fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains(Password.toUtf8()));
}

void TestLogin::rememberedCredentialsFillTheForm()
{
    settings()->setRememberUsername(true);
    settings()->setUsername("membre");
    settings()->setRememberPassword(true);
    settings()->setPassword(Password);
    makeLogin();
    QCOMPARE(field("m_inputUsername")->text(), QString("membre"));
    // Retried because the password shows up after construction, unlike the user name, which is
    // already in the box when the window is built.
    QTRY_COMPARE(field("m_inputPassword")->text(), Password);
    QVERIFY(box("m_keepLogin")->isChecked());
    QVERIFY(box("m_keepPassword")->isChecked());
    QVERIFY(m_login->findChild<QPushButton *>("m_inputConnect")->isEnabled());

    // The password is only read when the user name is remembered too.
    settings()->setRememberUsername(false);
    makeLogin();
    QVERIFY(field("m_inputUsername")->text().isEmpty());
    QVERIFY(field("m_inputPassword")->text().isEmpty());
    QVERIFY(!box("m_keepPassword")->isChecked());
}

void TestLogin::loginAnswers_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<uint>("report");
    QTest::addColumn<QString>("reportText");

    const QString down = QStringLiteral("Service indisponible");
    const QString refused = QStringLiteral("Erreur d'authentification");
    const QString network = QStringLiteral("Problèmes de connexion à Internet");
    // Columns: how the service answers, the envelope's error code, whether the login is silent,
    // the titles of the boxes expected, the report code (0 for none) and the text following the
    // function prefix. For "1 maintenance" the report reads "Database is down : " plus the
    // service's message "Refus.", a period, and the masked credentials.
    QTest::newRow("0 logged in") << Answer::Envelope << 0 << false << QStringList() << 0u << "";
    QTest::newRow("1 maintenance") << Answer::Envelope << 1 << false << QStringList(down) << 2009u
                                   << "Database is down : Refus.. (membre/********)";
    QTest::newRow("1 maintenance, silent") << Answer::Envelope << 1 << true << QStringList() << 2009u
                                           << "Database is down : Refus.. (membre/********)";
    // Error 2 shows the down box but sends no report; when silent it shows nothing.
    QTest::newRow("2 suspended") << Answer::Envelope << 2 << false << QStringList(down) << 0u << "";
    QTest::newRow("2 suspended, silent") << Answer::Envelope << 2 << true << QStringList() << 0u << "";
    QTest::newRow("3 bad password") << Answer::Envelope << 3 << false << QStringList(refused) << 3002u
                                    << "Bad password used : Refus.. (membre/********)";
    QTest::newRow("3 bad password, silent") << Answer::Envelope << 3 << true << QStringList() << 3002u
                                            << "Bad password used : Refus.. (membre/********)";
    QTest::newRow("4 unknown account") << Answer::Envelope << 4 << false << QStringList(refused) << 3003u
                                       << "Inexistant account used : Refus.. (membre/********)";
    // Error 5 shows no box but still reports; codes -1 and 6 lead to neither a box nor a report.
    QTest::newRow("5 bad parameters") << Answer::Envelope << 5 << false << QStringList() << 3004u
                                      << "Bad parameters : Refus.. (membre/********)";
    QTest::newRow("-1") << Answer::Envelope << -1 << false << QStringList() << 0u << "";
    QTest::newRow("6") << Answer::Envelope << 6 << false << QStringList() << 0u << "";
    QTest::newRow("unreadable") << Answer::NotJson << 0 << false << QStringList() << 2010u
                                << "Unable to read server response : ";
    // Network failures show their box even when the login is silent, unlike the envelope errors
    // whose silent rows show none.
    QTest::newRow("service down") << Answer::ServiceDown << 0 << false << QStringList(network) << 1014u
                                  << "Network error : ";
    QTest::newRow("service down, silent") << Answer::ServiceDown << 0 << true << QStringList(network) << 1014u
                                          << "Network error : ";
    QTest::newRow("no answer in time") << Answer::TooLate << 0 << true << QStringList(network) << 1014u
                                       << "Network error : ";
}

void TestLogin::loginAnswers()
{
    QFETCH(Answer, answer);
    QFETCH(int, error);
    QFETCH(bool, silent);
    QFETCH(QStringList, boxes);
    QFETCH(uint, report);
    QFETCH(QString, reportText);

    const QString serviceHost = m_service->host();
    switch (answer) {
    case Answer::Envelope:
        m_service->setReply(LoginPage, FakeService::Reply::json(FakeService::envelope(error, "Refus.", Identity)));
        break;
    case Answer::NotJson:
        m_service->setReply(LoginPage, FakeService::Reply::text("<html>maintenance</html>"));
        break;
    case Answer::ServiceDown:
        Connectivity::instance()->setHostname(QStringLiteral("127.0.0.1:%1").arg(FakeService::closedPort()));
        break;
    case Answer::TooLate:
        // A 10 ms unit makes the client give up long before the held reply, which is never
        // released here, could arrive.
        ServerResponse::setTimeoutUnitMs(10);
        m_service->setReply(LoginPage, FakeService::Reply::json(FakeService::envelope(0, {}, Identity))
                                           .heldUntilReleased());
        break;
    }
    // Boxes are accepted: "Recommencer" does nothing more, OK of the
    // connection-error box opens the contact page.
    Login *login = makeLogin();
    QSignalSpy connected(login, &Login::sig_userConnected);
    LogCapture log;

    // Returns once the login has ended. The dialog seam answers the boxes meanwhile, so nothing
    // waits for a member.
    const bool success = login->connexion("membre", Password, silent);
    Connectivity::instance()->setHostname(serviceHost);

    QCOMPARE(success, answer == Answer::Envelope && error == 0);
    QCOMPARE(connected.count(), success ? 1 : 0);
    const Account *account = Globals::instance()->getAccount();
    QCOMPARE(account->isConnected(), success);
    QCOMPARE(account->getLogin(), success ? QString("membre") : QString());
    QCOMPARE(account->getAuthKey(), success ? QString("key-1001") : QString());

    QStringList titles;
    for (const Dialogs::Box &shown : m_dialogs->boxes())
        titles << shown.title;
    QCOMPARE(titles, boxes);
    // A network failure also opens a page whose `errorstr` query item is "Login failed" encoded in
    // base64.
    if (answer == Answer::ServiceDown || answer == Answer::TooLate) {
        QCOMPARE(m_browser->getOpened().size(), 1);
        QCOMPARE(QUrlQuery(m_browser->getOpened().first()).queryItemValue("errorstr"),
                 QString::fromLatin1(QByteArray("Login failed").toBase64()));
    }

    DeliveredReports delivered(*m_service);
    // Rows with report code 0 expect no report at all.
    const QList<DeliveredReports::Report> reports = delivered.take(report ? 1 : 0);
    QCOMPARE(reports.size(), report ? 1 : 0);
    if (report) {
        QCOMPARE(reports.first().code, report);
        QCOMPARE(reports.first().type, 1);
        QCOMPARE(reports.first().file, QString("Login"));
        // The message must begin with the prefix and expected text and end with the user name and
        // a masked password.
        QVERIFY2(reports.first().message.startsWith(ConnexionFunction + reportText), qPrintable(reports.first().message));
        QVERIFY(reports.first().message.endsWith(". (membre/********)"));
    }
    // The password may appear in no log line, whatever the outcome.
    for (const QString &line : log.getLines())
        QVERIFY2(!line.contains(Password), qPrintable(line));
    // The form is usable again.
    QVERIFY(field("m_inputUsername")->isEnabled());
}

// Before the login succeeds nothing knows the key or the password: an
// unreadable answer (the member's record dumped, an error page quoting the
// request) is not quoted, and the service's message is masked by the
// password just typed.
void TestLogin::reportsHideTheSecrets_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<uint>("report");
    QTest::addColumn<QString>("reportText");

    // Every unreadable body gives the same report, whatever it contains, so none of its content is
    // quoted.
    const QString unreadable = QStringLiteral(
        "Unable to read server response : [ServerResponse::parse] Unable to parse JSON response from server.. "
        "(membre/********)");
    QTest::newRow("print_r") << QByteArray("Array\n(\n    [user_id] => 1001\n    [authkey] => key-1001\n"
                                           "    [password] => s3cret-pw\n)\n")
                             << 2010u << unreadable;
    QTest::newRow("var_dump") << QByteArray("array(3) {\n  [\"user_id\"]=>\n  int(1001)\n  [\"authkey\"]=>\n"
                                            "  string(8) \"key-1001\"\n  [\"password\"]=>\n  string(9) \"s3cret-pw\"\n}\n")
                              << 2010u << unreadable;
    QTest::newRow("var_export") << QByteArray("array (\n  'authkey' => 'key-1001',\n  'pwd' => 's3cret-pw',\n)")
                                << 2010u << unreadable;
    QTest::newRow("error page quoting the request")
        << QByteArray("<html><body><h1>Erreur 500</h1><table><tr><td>name</td><td>membre</td></tr><tr><td>password"
                      "</td><td>s3cret-pw</td></tr></table><p>mode=log&amp;name=membre&amp;password=s3cret-pw</p>"
                      "<p>key-1001</p></body></html>")
        << 2010u << unreadable;
    QTest::newRow("notice before the envelope")
        << QByteArray("Notice: Undefined index in member_login.php on line 3\n{\"ERROR\":0,\"CUSTOM_VARIABLES\":"
                      "{\"authkey\":\"key-1001\"}}")
        << 2010u << unreadable;
    // A readable refusal is quoted. The password it contains is replaced by `********` before the
    // report goes out.
    QTest::newRow("refusal quoting the password")
        << QByteArray("{\"TYPE\":\"x\",\"ERROR\":3,\"MESSAGE\":\"Mot de passe s3cret-pw refus\u00e9\"}") << 3002u
        << QString("Bad password used : Mot de passe ******** refusé. (membre/********)");
}

void TestLogin::reportsHideTheSecrets()
{
    QFETCH(QByteArray, reply);
    QFETCH(uint, report);
    QFETCH(QString, reportText);

    m_service->setReply(LoginPage, FakeService::Reply::text(reply));
    Login *login = makeLogin();
    LogCapture log;
    QVERIFY(!login->connexion("membre", Password, true));

    DeliveredReports delivered(*m_service);
    const QList<DeliveredReports::Report> reports = delivered.take(1);
    QCOMPARE(reports.size(), 1);
    QCOMPARE(reports.first().code, report);
    QCOMPARE(reports.first().message, ConnexionFunction + reportText);
    for (const QString &line : log.getLines())
        QVERIFY2(!line.contains(Password) && !line.contains(QLatin1String("key-1001")), qPrintable(line));
}

void TestLogin::identityFromTheReply_data()
{
    QTest::addColumn<QJsonObject>("variables");
    QTest::addColumn<uint>("id");
    QTest::addColumn<int>("profileID");
    QTest::addColumn<int>("level");

    QTest::newRow("complete") << Identity << 1001u << 2001 << 255;
    // Missing ids come out as zeros, and so do ids sent as JSON strings: only numeric values are
    // taken.
    QTest::newRow("missing ids") << QJsonObject{{"authkey", "key-1001"}} << 0u << 0 << 0;
    QTest::newRow("ids as text") << QJsonObject{{"authkey", "key-1001"}, {"user_id", "1001"},
                                                {"profile_id", "2001"}, {"level", "255"}}
                                 << 0u << 0 << 0;
}

// Everything is in place before the application hears of the login, and
// the window is still busy then.
void TestLogin::identityFromTheReply()
{
    QFETCH(QJsonObject, variables);
    QFETCH(uint, id);
    QFETCH(int, profileID);
    QFETCH(int, level);

    m_service->setReply(LoginPage, FakeService::Reply::json(FakeService::envelope(0, {}, variables)));
    Login *login = makeLogin();
    const Account *account = Globals::instance()->getAccount();
    bool checked = false;
    // Checked while `sig_userConnected` is emitted: the account is already filled and the
    // user-name box is still disabled. `checked` proves the lambda ran at all.
    connect(login, &Login::sig_userConnected, this, [&] {
        checked = true;
        QVERIFY(account->isConnected());
        // The user name keeps its surrounding blanks, in the account and in the request's `name`
        // field alike.
        QCOMPARE(account->getLogin(), QString(" membre "));
        QCOMPARE(account->getPassword(), Password);
        QCOMPARE(account->getID(), id);
        QCOMPARE(account->getProfileID(), profileID);
        QCOMPARE(account->getLevel(), level);
        QCOMPARE(account->getAuthKey(), QString("key-1001"));
        QVERIFY(!field("m_inputUsername")->isEnabled());
    });
    QVERIFY(login->connexion(" membre ", Password, false));
    QVERIFY(checked);

    const FakeService::Request request = m_service->getRequests(LoginPage).first();
    QCOMPARE(request.method, QString("POST"));
    QCOMPARE(request.formValue("mode"), QString("log"));
    QCOMPARE(request.formValue("name"), QString(" membre "));
    QCOMPARE(request.formValue("password"), Password);
    // The login goes out as a POST form with no `auth_key` query item, since no key exists before
    // the login.
    QVERIFY(!request.hasQueryItem("auth_key"));
}

void TestLogin::refusalBoxesLeadToTheAccountDialogs_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("role");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QString>("opened");

    const QStringList badPassword{"Recommencer", "J'ai perdu mon passe"};
    const QStringList unknown{"Recommencer", "J'ai perdu mon identifiant", "Je souhaite m'inscrire"};
    // `role` picks the button the seam answers with. `AcceptRole` is "Recommencer" and opens
    // nothing, `NoRole` opens the lost-credentials form, and `YesRole` opens registration. The
    // lost-credentials title depends on the error: password for 3, address for 4.
    QTest::newRow("bad password, again") << 3 << int(QMessageBox::AcceptRole) << badPassword << "";
    QTest::newRow("bad password, lost") << 3 << int(QMessageBox::NoRole) << badPassword
                                        << "LostCredentialsForm: Récuperation de votre mot de passe";
    QTest::newRow("unknown, again") << 4 << int(QMessageBox::AcceptRole) << unknown << "";
    QTest::newRow("unknown, lost") << 4 << int(QMessageBox::NoRole) << unknown
                                   << "LostCredentialsForm: Récuperation de votre adresse email";
    QTest::newRow("unknown, register") << 4 << int(QMessageBox::YesRole) << unknown
                                       << "RegistrationForm: Inscription";
}

void TestLogin::refusalBoxesLeadToTheAccountDialogs()
{
    QFETCH(int, error);
    QFETCH(int, role);
    QFETCH(QStringList, buttons);
    QFETCH(QString, opened);

    m_service->setReply(LoginPage, FakeService::Reply::json(FakeService::envelope(error)));
    m_dialogs->answerBoxes({QMessageBox::ButtonRole(role)});
    Login *login = makeLogin();
    ModalWatcher dialogs;
    QVERIFY(!login->connexion("membre", Password, false));

    QCOMPARE(m_dialogs->boxes().size(), 1);
    QCOMPARE(m_dialogs->boxes().first().icon, QMessageBox::Warning);
    // In the order the platform's button box lays them out.
    QStringList shown = m_dialogs->boxes().first().buttonTexts;
    // Both lists are sorted, so the check holds whatever order the button box uses.
    shown.sort();
    buttons.sort();
    QCOMPARE(shown, buttons);
    QCOMPARE(dialogs.getShown(), opened.isEmpty() ? QStringList() : QStringList{opened});
}

void TestLogin::linksOpenTheAccountDialogs_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("opened");

    QTest::newRow("registration") << "m_registration" << "RegistrationForm: Inscription";
    QTest::newRow("lost credentials") << "m_lostCredentials"
                                      << "LostCredentialsForm: Récuperer vos informations de connexion";
}

void TestLogin::linksOpenTheAccountDialogs()
{
    QFETCH(QString, link);
    QFETCH(QString, opened);

    Login *login = makeLogin();
    ModalWatcher dialogs;
    emit login->findChild<QLabel *>(link)->linkActivated("#");
    QCOMPARE(dialogs.getShown(), QStringList{opened});
}

// The new member finds the form filled with the new account, both remember
// boxes ticked, and nothing stored before confirming.
void TestLogin::registrationFillsTheForm()
{
    // The reply's user name "Nouveau42" differs from the address typed in the form, so the filled
    // box shows which of the two the window takes.
    m_service->setReply("/member_registration.php",
                        FakeService::Reply::json(FakeService::envelope(
                            0, {}, {{"user_data", QJsonObject{{"name", "Nouveau42"}}}})));
    Login *login = makeLogin();
    // Fills each line edit of the registration form: password-echo fields get the new password and
    // the others get the address. Then it presses OK.
    ModalWatcher dialogs([](QDialog *dialog) {
        const QList<QLineEdit *> fields = dialog->findChildren<QLineEdit *>();
        for (QLineEdit *field : fields)
            field->setText(field->echoMode() == QLineEdit::Password ? "n0uveau-pw" : "nouveau42@localhost");
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    login->show();
    QTest::mouseClick(login->findChild<QLabel *>("m_registrationBanner"), Qt::LeftButton);

    QCOMPARE(dialogs.getShown(), QStringList{"RegistrationForm: Inscription"});
    QCOMPARE(m_dialogs->boxes().size(), 1);
    QCOMPARE(m_dialogs->boxes().first().title, QString("Bienvenue"));
    QCOMPARE(field("m_inputUsername")->text(), QString("Nouveau42"));
    QCOMPARE(field("m_inputPassword")->text(), QString("n0uveau-pw"));
    QVERIFY(box("m_keepLogin")->isChecked());
    QVERIFY(box("m_keepPassword")->isChecked());
    // Both boxes are ticked, yet nothing is stored in the settings until the member confirms a
    // login.
    QCOMPARE(settings()->getUsername(), QString());
}

// Return, a second call and the banner while a login waits for the service:
// only the banner acts.
void TestLogin::oneLoginAtATime()
{
    m_service->setReply(LoginPage,
                        FakeService::Reply::json(FakeService::envelope(0, {}, Identity)).heldUntilReleased());
    Login *login = makeLogin();
    fillForm("membre", Password, false, false);
    login->show();
    QVERIFY(QTest::qWaitForWindowActive(login, TestWaits::EventMs));
    QSignalSpy connected(login, &Login::sig_userConnected);
    ModalWatcher dialogs;

    bool nestedRefused = false;
    // Runs 50 ms after the click started, inside the event loop the pending login waits in.
    // Return, keypad Enter and a second `connexion` call must all be refused, while the banner
    // still opens registration.
    QTimer::singleShot(50, this, [&] {
        QVERIFY(login->isLoginPending());
        QTest::keyClick(login, Qt::Key_Return);
        QTest::keyClick(login, Qt::Key_Enter, Qt::KeypadModifier);
        nestedRefused = !login->connexion("autre", "pw", true);
        QTest::mouseClick(login->findChild<QLabel *>("m_registrationBanner"), Qt::LeftButton);
        // Released once received: a release before would let nothing go.
        QVERIFY(QTest::qWaitFor([this] { return !m_service->getRequests(LoginPage).isEmpty(); }, TestWaits::EventMs));
        m_service->releaseHeld();
    });
    QVERIFY(clickConnect());

    QVERIFY(nestedRefused);
    QCOMPARE(connected.count(), 1);
    // Only the first login reached the service, and it succeeded, with no box shown.
    QCOMPARE(m_service->getRequests(LoginPage).size(), 1);
    QVERIFY(m_dialogs->boxes().isEmpty());
    QCOMPARE(dialogs.getShown(), QStringList{"RegistrationForm: Inscription"});
    QVERIFY(!login->isLoginPending());
}

void TestLogin::temporaryCredentials_data()
{
    QTest::addColumn<int>("executions");
    QTest::addColumn<bool>("rememberUsername");
    QTest::addColumn<QJsonObject>("reply");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");

    // Only a first run (an execution count of 0) without a remembered user name asks for
    // credentials. A refusal or a negative code leaves the typed text as it was.
    const QJsonObject issued = FakeService::envelope(0, "ok", {{"login", "invite42"}, {"password", "tmp-pw"}});
    QTest::newRow("first run") << 0 << false << issued << true << "invite42" << "tmp-pw";
    QTest::newRow("first run, no password") << 0 << false
                                            << FakeService::envelope(0, "ok", {{"login", "invite42"}})
                                            << true << "invite42" << "";
    QTest::newRow("first run, refused") << 0 << false << FakeService::envelope(7, "non") << true << "" << "";
    QTest::newRow("first run, negative code") << 0 << false << FakeService::envelope(-1, "non") << true << ""
                                              << "";
    QTest::newRow("second run") << 1 << false << issued << false << "" << "";
    QTest::newRow("user name remembered") << 0 << true << issued << false << "" << "";
}

void TestLogin::temporaryCredentials()
{
    QFETCH(int, executions);
    QFETCH(bool, rememberUsername);
    QFETCH(QJsonObject, reply);
    QFETCH(bool, asked);
    QFETCH(QString, login);
    QFETCH(QString, password);

    settings()->setValue(LocalSettings::KeyAppExecutionsCount, executions);
    settings()->setRememberUsername(rememberUsername);
    // The 50 ms delay lets `fillForm` type before the answer, so a filled row shows the answer
    // overwriting what was typed.
    m_service->setReply(CredentialPage, FakeService::Reply::json(reply).withDelay(50));
    makeLogin();
    // Typed before the answer arrives.
    fillForm("moi", "mon-pw", false, false);

    // When no request is expected, waiting 300 ms with nothing arriving is taken as no request at
    // all.
    QCOMPARE(m_service->waitForRequests(1, asked ? TestWaits::EventMs : 300), asked);
    if (!asked)
        return;
    const FakeService::Request request = m_service->getRequests(CredentialPage).first();
    QCOMPARE(request.method, QString("GET"));
    QVERIFY(!request.hasQueryItem("auth_key"));
    QCOMPARE(request.queryValue("is_app"), QString("1"));

    const bool filled = !login.isEmpty();
    QTRY_COMPARE(field("m_inputUsername")->text(), filled ? login : QString("moi"));
    QCOMPARE(field("m_inputPassword")->text(), filled ? password : QString("mon-pw"));
    // Both boxes are ticked exactly when the answer filled the form.
    QCOMPARE(box("m_keepLogin")->isChecked(), filled);
    QCOMPARE(box("m_keepPassword")->isChecked(), filled);
    // Nothing is stored until the member confirms.
    QVERIFY(!settings()->isRememberUsername());
}

void TestLogin::temporaryCredentialsUnreadable()
{
    m_service->setReply(CredentialPage, FakeService::Reply::text("<html>oops</html>"));
    settings()->setValue(LocalSettings::KeyAppExecutionsCount, 0);
    DeliveredReports delivered(*m_service);
    makeLogin();
    const QList<DeliveredReports::Report> reports = delivered.take(1);
    QCOMPARE(reports.size(), 1);
    // An unreadable credential answer is reported with code 1012, and the user-name box stays
    // empty.
    QCOMPARE(reports.first().code, 1012u);
    QCOMPARE(reports.first().message,
             QString("[void Login::slot_processServerResponse()] "
                     "Unable to parse the response for credential retrieval !"));
    QVERIFY(field("m_inputUsername")->text().isEmpty());
}

void TestLogin::bannerClicks_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("opens");

    QTest::newRow("left") << int(Qt::LeftButton) << true;
    QTest::newRow("right") << int(Qt::RightButton) << false;
    QTest::newRow("middle") << int(Qt::MiddleButton) << false;
}

void TestLogin::bannerClicks()
{
    QFETCH(int, button);
    QFETCH(bool, opens);

    Login *login = makeLogin();
    login->show();
    QVERIFY(QTest::qWaitForWindowExposed(login, TestWaits::EventMs));
    PressCounter window;
    // Installed on the window itself, the filter counts only presses that the banner let through.
    login->installEventFilter(&window);
    ModalWatcher dialogs;

    QTest::mouseClick(login->findChild<QLabel *>("m_registrationBanner"), Qt::MouseButton(button));
    QCOMPARE(dialogs.getShown(), opens ? QStringList{"RegistrationForm: Inscription"} : QStringList());
    // Consumed by the banner: nothing reaches the window behind it.
    QCOMPARE(window.presses, 0);
}

void TestLogin::busyState()
{
    Login *login = makeLogin();
    fillForm("membre", Password, true, true);
    login->show();
    QVERIFY(QTest::qWaitForWindowExposed(login, TestWaits::EventMs));
    auto *icon = login->findChild<QLabel *>("m_busyIcon");
    auto *thread = login->findChild<BusyIconThread *>();
    // Everything the member could act on. The registration banner stays enabled, as
    // `oneLoginAtATime` relies on.
    const QStringList disabled{"m_inputUsername", "m_inputPassword", "m_inputConnect", "m_configureProxy",
                               "m_registration", "m_lostCredentials", "m_keepLogin", "m_keepPassword"};

    login->setBusy(true);
    QVERIFY(icon->isVisible());
    QVERIFY(login->findChild<QLabel *>("m_busyNotification")->isVisible());
    for (const QString &name : disabled)
        QVERIFY2(!login->findChild<QWidget *>(name)->isEnabled(), qPrintable(name));
    QVERIFY(login->findChild<QLabel *>("m_registrationBanner")->isEnabled());
    // Retried because the animation puts its first frame in the icon some time after `setBusy`.
    QTRY_VERIFY(!icon->pixmap(Qt::ReturnByValue).isNull());
    QVERIFY(!Screenshots::grab(login, QStringLiteral("login-busy")).isEmpty());

    // Hiding the window stops the animation, not the busy state.
    login->hide();
    QVERIFY(!thread->isRunning());
    QVERIFY(!field("m_inputUsername")->isEnabled());

    // Showing the window again does not restart the animation; a fresh `setBusy(true)` does.
    login->show();
    login->setBusy(true);
    QVERIFY(thread->isRunning());
    login->setBusy(false);
    QVERIFY(!thread->isRunning());
    QVERIFY(!icon->isVisible());
    QVERIFY(!login->findChild<QLabel *>("m_busyNotification")->isVisible());
    for (const QString &name : disabled)
        QVERIFY2(login->findChild<QWidget *>(name)->isEnabled(), qPrintable(name));

    // A login that waits for the keyring's prompt leaves the form to the
    // member, and says so through a login of theirs meanwhile.
    auto *notice = login->findChild<QLabel *>("m_busyNotification");
    // The keyring wait runs the animation and shows a notice mentioning the keyring, but leaves
    // every control enabled.
    login->setKeyringWait(true);
    QVERIFY(thread->isRunning());
    QVERIFY(notice->isVisible());
    const QString waiting = notice->text();
    QVERIFY2(waiting.contains(QStringLiteral("trousseau")), qPrintable(waiting));
    for (const QString &name : disabled)
        QVERIFY2(login->findChild<QWidget *>(name)->isEnabled(), qPrintable(name));
    QVERIFY(!Screenshots::grab(login, QStringLiteral("login-keyring-wait")).isEmpty());
    // A busy state laid over the keyring wait shows its own text and then gives the waiting text
    // back once it ends.
    login->setBusy(true);
    QCOMPARE(notice->text(), QStringLiteral("Connexion en cours..."));
    login->setBusy(false);
    QCOMPARE(notice->text(), waiting);
    QVERIFY(notice->isVisible());
    login->setKeyringWait(false);
    QVERIFY(!notice->isVisible());
    QVERIFY(!thread->isRunning());
}

void TestLogin::centredOnEveryShow()
{
    Login *login = makeLogin();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The screen's centre minus half the window's 300×414 size.
    const QPoint centred(screen.width() / 2 - 150, screen.height() / 2 - 207);

    login->show();
    QVERIFY(QTest::qWaitForWindowExposed(login, TestWaits::EventMs));
    QCOMPARE(login->geometry().topLeft(), centred);
    // Moved by hand, the window is centred again on the next show.
    login->move(3, 4);
    QCOMPARE(login->pos(), QPoint(3, 4));
    login->hide();
    login->show();
    QCOMPARE(login->geometry().topLeft(), centred);
}

// The window manager tells the window's frame only once the window was first
// shown: shown again (a logout), the window comes back where it first was.
// Under the headless platform the frame is known from the start. On the X
// server, the frame and the place are read from the server: the toolkit may
// keep what it read while the window manager was still framing the window.
void TestLogin::samePlaceAfterLogout()
{
    VirtualDisplay display;
    // Without a display of its own the test runs under the headless platform, with no window
    // manager.
    const bool managed = display.useOwnDisplay();
    if (managed)
        QVERIFY(display.startWindowManager());
    Login *login = makeLogin();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect centred(QPoint(screen.width() / 2 - 150, screen.height() / 2 - 207), login->size());
    // On the X server the title bar height read from the server tells whether the window is
    // framed. Headless, the frame's top lies above the client area's top.
    const auto framed = [&display, managed, login] {
        return managed ? display.getTitleBar(quint32(login->winId())).height() > 0
                       : login->frameGeometry().top() < login->geometry().top();
    };
    const auto place = [&display, managed, login] {
        return managed ? QRect(display.getPlace(quint32(login->winId())), login->size()) : login->geometry();
    };

    login->show();
    QVERIFY(QTest::qWaitForWindowExposed(login, TestWaits::EventMs));
    QTRY_VERIFY(framed());
    QTRY_COMPARE(place(), centred);
    login->hide();
    login->show();
    QVERIFY(QTest::qWaitForWindowExposed(login, TestWaits::EventMs));
    QTRY_VERIFY(framed());
    QTRY_COMPARE(place(), centred);
    if (managed)
        QVERIFY(!Screenshots::grab(login, QStringLiteral("login-after-logout")).isEmpty());
}

void TestLogin::focusOnTheFirstEmptyBox_data()
{
    QTest::addColumn<bool>("usernameRemembered");
    QTest::addColumn<QString>("focused");

    QTest::newRow("nothing remembered") << false << "m_inputUsername";
    // With the user name remembered and filled in, focus goes to the password box, the first empty
    // one.
    QTest::newRow("the user name remembered") << true << "m_inputPassword";
}

void TestLogin::focusOnTheFirstEmptyBox()
{
    QFETCH(bool, usernameRemembered);
    QFETCH(QString, focused);

    settings()->setRememberUsername(usernameRemembered);
    settings()->setUsername(QStringLiteral("membre"));
    Login *login = makeLogin();
    login->show();
    QVERIFY(QTest::qWaitForWindowActive(login, TestWaits::EventMs));
    QCOMPARE(QApplication::focusWidget(), field(qPrintable(focused)));
}

// Its button is never shown; pressed all the same, it leads to the service's
// social-network page, whose result logs the member in like a typed login.
void TestLogin::socialNetworkLogin()
{
    const QJsonObject reply = FakeService::envelope(0, QString(),
                                                    QJsonObject{{"login", "marie"}, {"pwd_clear", Password},
                                                                {"authkey", "key-1001"}, {"user_id", 1001},
                                                                {"profile_id", 2001}, {"level", 0}});
    // The page's script passes the envelope to `Tolvi.processNotification` as a JSON string. It is
    // wrapped in a one-element array and indexed with [0], which leaves a quoted, escaped string
    // literal in the script.
    const QByteArray page = "<html><body><script>Tolvi.processNotification("
                            + QJsonDocument(QJsonArray{QString::fromUtf8(QJsonDocument(reply).toJson())})
                                  .toJson(QJsonDocument::Compact)
                            + "[0]);</script></body></html>";
    m_service->setReply(QStringLiteral("/fblogin.php"), FakeService::Reply::text(page));
    Login *login = makeLogin();
    login->show();
    QSignalSpy connected(login, &Login::sig_userConnected);

    // `click()` works on a hidden button, which is how the test reaches it.
    login->findChild<QPushButton *>("m_fblogin")->click();
    QPointer<FacebookDialog> dialog = login->findChild<FacebookDialog *>();
    QVERIFY(dialog && dialog->isVisible());
    QTRY_COMPARE(connected.size(), 1);
    // The `QPointer` becomes null once the dialog is deleted, which happens after the login
    // succeeds.
    QTRY_VERIFY(!dialog);
    const Account *account = Globals::instance()->getAccount();
    QVERIFY(account->isConnected());
    QCOMPARE(account->getLogin(), QStringLiteral("marie"));
    QCOMPARE(account->getPassword(), Password);
    QCOMPARE(account->getAuthKey(), QStringLiteral("key-1001"));
    // The page is requested with the single query item `use_old_sdk=1`.
    QCOMPARE(m_service->getRequests(QStringLiteral("/fblogin.php")).first().queryItems,
             (FakeService::ItemList{{"use_old_sdk", "1"}}));
}

TOLVI_TEST_GUI_MAIN(TestLogin)
#include "tst_Login.moc"
