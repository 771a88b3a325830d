/*
 * Tests the login dialog, which loads the service's login page in a web view and takes a JSON
 * notification from that page through a script bridge. Each test points the fake service's
 * /fblogin.php at a page, usually built by deliveringPage, whose script calls
 * Tolvi.processNotification once per given text. openDialog then opens the dialog under a plain
 * parent widget, records each signal and deletes the dialog once it signals. The tests check the
 * signals in order, the Account held by Globals, the log lines and, for unreadable replies, the
 * report delivered back to the service.
 */
#include "TolviGuiTest.h"

#include "Account.h"
#include "DeliveredReports.h"
#include "FacebookDialog.h"
#include "Globals.h"
#include "LogCapture.h"
#include "Screenshots.h"
#include "TolviJS.h"
#include "WebFixture.h"
#include "WebView.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSignalSpy>
#include <QWebFrame>

#include <memory>

namespace {

// The function name that the dialog's warnings and reports carry, used to build the expected
// texts.
const char *const kSignature = "void FacebookDialog::slot_processServerResponse(const QByteArray&)";

// The service's login page handing the given texts to the program, one call
// each, as soon as it runs.
QByteArray deliveringPage(const QStringList &notifications)
{
    // Each text is wrapped in a one-element JSON array and indexed with [0], which yields a
    // correctly escaped JavaScript string literal whatever quotes or accents it holds. An empty
    // list gives an empty script.
    QByteArray page = "<html><body>connexion<script>";
    for (const QString &text : notifications)
        page += "Tolvi.processNotification(" + QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)
                + "[0]);";
    return page + "</script></body></html>";
}

QString envelopeText(const QJsonObject &envelope)
{
    // Compact JSON, the form in which the page hands the notification over.
    return QString::fromUtf8(QJsonDocument(envelope).toJson(QJsonDocument::Compact));
}

QJsonObject success()
{
    // A successful auth envelope with error 0 and the variables the account should take. Other
    // cases derive variants from it by editing CUSTOM_VARIABLES.
    return FakeService::envelope(0, QString(),
                                 {{"login", "marie"}, {"pwd_clear", "pa55-w0rd"}, {"authkey", "k3y-9f"},
                                  {"user_id", 41}, {"profile_id", 7}, {"level", 255}},
                                 QStringLiteral("auth"));
}

} // namespace

class TestFacebookDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void opensTheServicePage();
    void results_data();
    void results();
    void unreadableResultReported_data();
    void unreadableResultReported();
    void twoDeliveriesLogInOnce();
    void foreignPageDeliversNothing();
    void closedByHand();

private:
    // The dialog as the login window keeps it: deleted once it signals.
    FacebookDialog *openDialog();

    WebFixture m_sites;
    // Parent of every dialog; resetting it in cleanup deletes any dialog still alive, as Qt
    // children go with their parent.
    std::unique_ptr<QWidget> m_loginWindow;
    // Signal names in arrival order, as "connected" or "cancelled".
    QStringList m_signals;
};

void TestFacebookDialog::init()
{
    QVERIFY(m_sites.start());
    m_loginWindow = std::make_unique<QWidget>();
    m_signals.clear();
}

void TestFacebookDialog::cleanup()
{
    m_loginWindow.reset();
    m_sites.stop();
}

FacebookDialog *TestFacebookDialog::openDialog()
{
    // Both signals lead to deleteLater, so a dialog that emits both is deleted once, when the
    // event loop runs. The recording connections come first, so they run before the deletion is
    // queued.
    auto *dialog = new FacebookDialog(m_loginWindow.get());
    connect(dialog, &FacebookDialog::sig_userConnected, this, [this] { m_signals << "connected"; });
    connect(dialog, &FacebookDialog::sig_cancelled, this, [this] { m_signals << "cancelled"; });
    connect(dialog, &FacebookDialog::sig_userConnected, dialog, &QObject::deleteLater);
    connect(dialog, &FacebookDialog::sig_cancelled, dialog, &QObject::deleteLater);
    dialog->open();
    return dialog;
}

void TestFacebookDialog::opensTheServicePage()
{
    m_sites.service().setReply(QStringLiteral("/fblogin.php"),
                               FakeService::Reply::text("<html><body>connexion</body></html>"));
    // Set beforehand to show that the request carries only use_old_sdk and none of the account's
    // identity.
    Globals::instance()->getAccount()->setIdentity(41, 7, QStringLiteral("k3y-9f"), 0);
    FacebookDialog *dialog = openDialog();
    QVERIFY(m_sites.service().waitForRequests(1));

    const QList<FakeService::Request> sent = m_sites.service().getRequests(QStringLiteral("/fblogin.php"));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().queryItems, (FakeService::ItemList{{"use_old_sdk", "1"}}));
    QVERIFY(dialog->isWindow());
    QCOMPARE(dialog->parentWidget(), m_loginWindow.get());
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->size(), QSize(1024, 768));
    QVERIFY(dialog->windowTitle().isEmpty());
    // The page loads asynchronously, so its text is polled.
    QTRY_COMPARE(dialog->findChild<WebView *>()->page()->mainFrame()->toPlainText(), QStringLiteral("connexion"));
    Screenshots::grab(dialog, QStringLiteral("facebookdialog"));
}

void TestFacebookDialog::results_data()
{
    QTest::addColumn<QString>("notification");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("authKey");
    QTest::addColumn<uint>("userId");
    QTest::addColumn<int>("profileId");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("warning");

    // The columns after the text give the account's expected state afterwards; warning is the one
    // expected dialog warning, or empty for none.
    QTest::newRow("success") << envelopeText(success()) << true << "marie" << "k3y-9f" << 41u << 7 << 255 << "";
    QJsonObject textId = success();
    QJsonObject variables = textId.value("CUSTOM_VARIABLES").toObject();
    variables.insert("user_id", "41");
    textId.insert("CUSTOM_VARIABLES", variables);
    // A user_id sent as text leaves the ID at 0 while the other values are still taken.
    QTest::newRow("id as text") << envelopeText(textId) << true << "marie" << "k3y-9f" << 0u << 7 << 255 << "";
    QJsonObject accented = success();
    variables = accented.value("CUSTOM_VARIABLES").toObject();
    variables.insert("login", QStringLiteral("hélène"));
    accented.insert("CUSTOM_VARIABLES", variables);
    QTest::newRow("accented login") << envelopeText(accented) << true << "hélène" << "k3y-9f" << 41u << 7 << 255 << "";
    // An envelope with no CUSTOM_VARIABLES still connects, leaving every value empty or zero.
    QTest::newRow("no variables") << "{\"TYPE\":\"auth\",\"ERROR\":0}" << true << "" << "" << 0u << 0 << 0 << "";
    // A non-zero error code does not connect and logs the service's message as a single warning.
    QTest::newRow("refused") << envelopeText(FakeService::envelope(2, QStringLiteral("Compte suspendu")))
                             << false << "" << "" << 0u << 0 << 0
                             << QStringLiteral("[ %1 ]  \"Compte suspendu\"").arg(kSignature);
}

void TestFacebookDialog::results()
{
    QFETCH(QString, notification);
    QFETCH(bool, connected);
    QFETCH(QString, login);
    QFETCH(QString, authKey);
    QFETCH(uint, userId);
    QFETCH(int, profileId);
    QFETCH(int, level);
    QFETCH(QString, warning);

    m_sites.service().setReply(QStringLiteral("/fblogin.php"), FakeService::Reply::text(deliveringPage({notification})));
    LogCapture log;
    QPointer<FacebookDialog> dialog = openDialog();
    // Found before any signal, so the lambda can query the bridge while the dialog still exists.
    const TolviJS *bridge = dialog->findChild<TolviJS *>();
    bool seenByPages = false;
    // Made after openDialog's connections, so seenByPages holds whether the bridge still reports a
    // connected user at the moment cancelled is emitted.
    connect(dialog, &FacebookDialog::sig_cancelled, this, [&] { seenByPages = bridge->isUserConnected(); });
    QTRY_VERIFY(m_signals.contains("cancelled"));
    // Success emits connected and then cancelled; a refusal emits only cancelled.
    QCOMPARE(m_signals, connected ? QStringList({"connected", "cancelled"}) : QStringList({"cancelled"}));
    QCOMPARE(seenByPages, connected);

    const Account *account = Globals::instance()->getAccount();
    QCOMPARE(account->isConnected(), connected);
    QCOMPARE(account->getLogin(), login);
    // A password is expected only when the connection succeeded with a login.
    QCOMPARE(account->getPassword(), connected && !login.isEmpty() ? QStringLiteral("pa55-w0rd") : QString());
    QCOMPARE(account->getAuthKey(), authKey);
    QCOMPARE(account->getID(), userId);
    QCOMPARE(account->getProfileID(), profileId);
    QCOMPARE(account->getLevel(), level);

    const QStringList warnings = log.getLines(QtWarningMsg).filter(QStringLiteral("FacebookDialog"));
    QCOMPARE(warnings, warning.isEmpty() ? QStringList() : QStringList{warning});
    QCOMPARE(log.getLines(QtDebugMsg).filter(QStringLiteral("FacebookDialog::closeEvent")),
             QStringList{QStringLiteral("[ virtual void FacebookDialog::closeEvent(QCloseEvent*) ] Ended.")});
    // No log line may carry the password or the auth key of success().
    for (const QString &line : log.getLines())
        QVERIFY2(!line.contains(QLatin1String("pa55-w0rd")) && !line.contains(QLatin1String("k3y-9f")),
                 qPrintable(line));
    // Each signal queued a deleteLater, so the dialog must go away.
    QTRY_VERIFY(!dialog);
}

void TestFacebookDialog::unreadableResultReported_data()
{
    QTest::addColumn<QString>("notification");
    QTest::addColumn<QString>("reason");

    const QString notJson = QStringLiteral("[ServerResponse::parse] Unable to parse JSON response from server.");
    QTest::newRow("not JSON") << "<html>erreur</html>" << notJson;
    // chopped(3) drops the closing characters, so the text no longer parses.
    QTest::newRow("cut short") << envelopeText(success()).chopped(3) << notJson;
    QTest::newRow("empty") << ""
                           << "[ServerResponse::parse] Server response is an empty string, parsing cancelled !";
    // Valid JSON that is not an object is refused by the dialog itself rather than by the parser.
    QTest::newRow("an array") << "[" + envelopeText(success()) + "]"
                              << "[FacebookDialog] The response is not a JSON object.";
}

void TestFacebookDialog::unreadableResultReported()
{
    QFETCH(QString, notification);
    QFETCH(QString, reason);

    DeliveredReports reports(m_sites.service());
    // Clears reports delivered before the dialog opens, so the one taken below belongs to this
    // case.
    reports.take();
    m_sites.service().setReply(QStringLiteral("/fblogin.php"), FakeService::Reply::text(deliveringPage({notification})));
    const LogCapture log;
    openDialog();
    QTRY_COMPARE(m_signals, QStringList{"cancelled"});

    const QList<DeliveredReports::Report> delivered = reports.take(1);
    QCOMPARE(delivered.size(), 1);
    QCOMPARE(delivered.first().code, 1023u);
    QCOMPARE(delivered.first().type, 1);
    QCOMPARE(delivered.first().file, QStringLiteral("FacebookDialog"));
    // The service's line for this report, not the one of our source.
    QCOMPARE(delivered.first().line, 95);
    QCOMPARE(delivered.first().message, QStringLiteral("[%1] Unable to read response : ").arg(kSignature) + reason);
    // An unreadable reply leaves the account disconnected, with no login.
    QVERIFY(!Globals::instance()->getAccount()->isConnected());
    QVERIFY(Globals::instance()->getAccount()->getLogin().isEmpty());
    for (const QString &line : log.getLines())
        QVERIFY2(!line.contains(QLatin1String("pa55-w0rd")) && !line.contains(QLatin1String("k3y-9f")),
                 qPrintable(line));
}

void TestFacebookDialog::twoDeliveriesLogInOnce()
{
    QJsonObject second = success();
    // The second delivery names another login and ID; only the first delivery may be taken.
    second.insert("CUSTOM_VARIABLES", QJsonObject{{"login", "intrus"}, {"user_id", 99}});
    m_sites.service().setReply(QStringLiteral("/fblogin.php"),
                               FakeService::Reply::text(deliveringPage({envelopeText(success()), envelopeText(second)})));
    int connections = 0;
    QPointer<FacebookDialog> dialog = openDialog();
    // Connected after openDialog's recorders, counting every connected signal the dialog emits.
    connect(dialog, &FacebookDialog::sig_userConnected, this, [&connections] { ++connections; });
    QTRY_VERIFY(!dialog);
    // Runs any signal still queued after the dialog is gone, so a late second connection would
    // show in the count.
    QCoreApplication::processEvents();
    QCOMPARE(connections, 1);
    QCOMPARE(m_signals, QStringList({"connected", "cancelled"}));
    QCOMPARE(Globals::instance()->getAccount()->getLogin(), QStringLiteral("marie"));
    QCOMPARE(Globals::instance()->getAccount()->getID(), 41u);
}

void TestFacebookDialog::foreignPageDeliversNothing()
{
    const QString foreign = m_sites.otherSite().baseUrl() + QStringLiteral("fake-login.html");
    m_sites.service().setReply(QStringLiteral("/fblogin.php"),
                               FakeService::Reply::text("", 302).withHeader("Location", foreign.toUtf8()));
    QByteArray page = deliveringPage({envelopeText(success())});
    // The script writes typeof Tolvi into the title and guards the call, so a page without the
    // bridge shows "undefined" instead of stopping on an error.
    page.replace("<script>", "<script>document.title = typeof Tolvi; try {");
    page.replace("</script>", "} catch (e) {}</script>");
    m_sites.otherSite().setReply(QStringLiteral("/fake-login.html"), FakeService::Reply::text(page));

    QPointer<FacebookDialog> dialog = openDialog();
    WebView *view = dialog->findChild<WebView *>();
    // The title shows that the foreign page ran without a Tolvi object.
    QTRY_COMPARE(view->title(), QStringLiteral("undefined"));
    QCOMPARE(view->url(), QUrl(foreign));
    QCoreApplication::processEvents();
    QVERIFY(m_signals.isEmpty());
    QVERIFY(dialog && dialog->isVisible());
    QVERIFY(!Globals::instance()->getAccount()->isConnected());
    // A reference the page could have kept answers nothing either.
    QSignalSpy notified(dialog->findChild<TolviJS *>(), &TolviJS::sig_jsonNotification);
    // Even a direct call, made while the foreign page is shown, emits no notification.
    dialog->findChild<TolviJS *>()->processNotification(envelopeText(success()));
    QCOMPARE(notified.size(), 0);
}

void TestFacebookDialog::closedByHand()
{
    m_sites.service().setReply(QStringLiteral("/fblogin.php"), FakeService::Reply::text("<html><body>x</body></html>"));
    Account *account = Globals::instance()->getAccount();
    // Earlier credentials that closing the dialog must leave untouched.
    account->setCredentials(QStringLiteral("avant"), QStringLiteral("pw"));
    QPointer<FacebookDialog> dialog = openDialog();
    QVERIFY(m_sites.service().waitForRequests(1));

    dialog->close();
    // Closing by hand emits cancelled at once, before any event processing, and never connected.
    QCOMPARE(m_signals, QStringList{"cancelled"});
    // The cancelled signal queued the dialog's deletion.
    QTRY_VERIFY(!dialog);
    QCOMPARE(account->getLogin(), QStringLiteral("avant"));
    QVERIFY(!account->isConnected());
}

TOLVI_TEST_GUI_MAIN(TestFacebookDialog)
#include "tst_FacebookDialog.moc"
