#include "TolviGuiTest.h"

#include "DeliveredReports.h"
#include "DialogSeam.h"
#include "Globals.h"
#include "LogCapture.h"
#include "NetworkCookieJar.h"
#include "RegistrationForm.h"
#include "Screenshots.h"
#include "ServiceFixture.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkCookie>
#include <QNetworkReply>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <memory>

Q_DECLARE_METATYPE(FakeService::Reply)

namespace {

const QString Registration = QStringLiteral("/member_registration.php");
const QString Wrong = QStringLiteral("Information érronée");

using Items = FakeService::ItemList;
using Cookies = QList<QNetworkCookie>;

NetworkCookieJar *jar()
{
    return Connectivity::instance()->getCookieJar();
}

// The fields in the order of the form: login, password, e-mail address.
QList<QLineEdit *> fields(RegistrationForm &dialog)
{
    auto *form = qobject_cast<QFormLayout *>(dialog.layout());
    QList<QLineEdit *> found;
    for (int row = 0; row < form->rowCount(); ++row) {
        QLayoutItem *item = form->itemAt(row, QFormLayout::FieldRole);
        if (auto *edit = qobject_cast<QLineEdit *>(item ? item->widget() : nullptr))
            found << edit;
    }
    return found;
}

void fill(RegistrationForm &dialog, const QString &login, const QString &password, const QString &email)
{
    const QList<QLineEdit *> edits = fields(dialog);
    edits.at(0)->setText(login);
    edits.at(1)->setText(password);
    edits.at(2)->setText(email);
}

void submit(RegistrationForm &dialog)
{
    dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
}

FakeService::Reply answer(int error, const QJsonObject &variables = {})
{
    return FakeService::Reply::json(FakeService::envelope(error, QString(), variables));
}

QStringList names(const Cookies &cookies)
{
    QStringList list;
    for (const QNetworkCookie &cookie : cookies)
        list << QString::fromUtf8(cookie.name() + '=' + cookie.value());
    list.sort();
    return list;
}

} // namespace

class TestRegistrationForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void layout();
    void centerOn();
    void checkOrder_data();
    void checkOrder();
    void request();
    void cookiesAfterEveryOutcome_data();
    void cookiesAfterEveryOutcome();
    void accepted_data();
    void accepted();
    void refused_data();
    void refused();
    void unreadableAnswer_data();
    void unreadableAnswer();
    void requestNotSent();
    void secondSubmissionWhilePending();

private:
    QUrl serviceUrl() const;
    void setCookies(const QStringList &cookies) const;
    Cookies jarCookies() const;

    std::unique_ptr<FakeService> m_service;
};

void TestRegistrationForm::initTestCase()
{
    m_service = startServiceForClient();
    QVERIFY(m_service);
}

void TestRegistrationForm::init()
{
    m_service->clearReplies();
    m_service->clearRequests();
    Globals::instance()->getAccount()->setIdentity(0, 0, QStringLiteral("k3y"), 0);
    jar()->clearCookies();
}

void TestRegistrationForm::cleanup()
{
    jar()->clearCookies();
    jar()->backupCookies(false);
}

void TestRegistrationForm::cleanupTestCase()
{
    Connectivity::destroy();
    m_service.reset();
}

QUrl TestRegistrationForm::serviceUrl() const
{
    return QUrl(m_service->baseUrl());
}

void TestRegistrationForm::setCookies(const QStringList &cookies) const
{
    Cookies list;
    for (const QString &cookie : cookies)
        list += QNetworkCookie::parseCookies(cookie.toUtf8());
    jar()->setCookiesFromUrl(list, serviceUrl());
}

Cookies TestRegistrationForm::jarCookies() const
{
    return jar()->cookiesForUrl(serviceUrl());
}

void TestRegistrationForm::layout()
{
    RegistrationForm dialog(nullptr);
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Inscription"));

    auto *countries = dialog.findChild<QComboBox *>();
    QVERIFY(countries);
    QStringList shown;
    QStringList codes;
    for (int i = 0; i < countries->count(); ++i) {
        shown << countries->itemText(i);
        codes << countries->itemData(i).toString();
    }
    QCOMPARE(shown, QStringList({"Belgique", "Canada", "France", "Luxembourg", "Suisse"}));
    QCOMPARE(codes, QStringList({"be", "ca", "fr", "lu", "ch"}));
    QCOMPARE(countries->currentText(), QStringLiteral("France"));

    auto *form = qobject_cast<QFormLayout *>(dialog.layout());
    QVERIFY(form);
    QStringList labels;
    for (int row = 0; row < 4; ++row)
        labels << qobject_cast<QLabel *>(form->itemAt(row, QFormLayout::LabelRole)->widget())->text();
    QCOMPARE(labels, QStringList({"<p>Pays</p>", "<p>Choisissez un identifiant<br /><i>Exemple: joueur42</i></p>",
                                  "<p>Choisissez un mot de passe</p>", "<p>Votre email</p>"}));
    QCOMPARE(form->itemAt(0, QFormLayout::FieldRole)->widget(), countries);
    const QList<QLineEdit *> edits = fields(dialog);
    QCOMPARE(edits.size(), 3);
    QCOMPARE(edits.at(1)->echoMode(), QLineEdit::Password);
    QCOMPARE(edits.at(0)->echoMode(), QLineEdit::Normal);

    auto *terms = qobject_cast<QLabel *>(form->itemAt(4, QFormLayout::SpanningRole)->widget());
    QVERIFY(terms);
    QCOMPARE(terms->text(), QStringLiteral("En vous inscrivant, vous acceptez\nles conditions générale de\n"
                                           "Tolvi et Prizmora."));
    QCOMPARE(terms->styleSheet(), QStringLiteral("font-size:10px"));
    QVERIFY(qobject_cast<QDialogButtonBox *>(form->itemAt(5, QFormLayout::SpanningRole)->widget()));
    QVERIFY(!Screenshots::grab(&dialog, QStringLiteral("RegistrationForm")).isEmpty());
}

void TestRegistrationForm::centerOn()
{
    QWidget window;
    window.setGeometry(100, 50, 800, 600);
    RegistrationForm dialog(&window);
    QCOMPARE(dialog.geometry().topLeft(), QPoint(100 + 400 - 200, 50 + 300 - 100));
    QCOMPARE(dialog.geometry().size(), QSize(400, 200));

    dialog.centerOn(nullptr);
    const QSize screen = QGuiApplication::primaryScreen()->size();
    QCOMPARE(dialog.geometry().topLeft(), QPoint(screen.width() / 2 - 200, screen.height() / 2 - 100));
}

void TestRegistrationForm::checkOrder_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("message");

    const QString noLogin = QStringLiteral("<p>Choisissez un identifiant.<br /><i>Exemple : joueur42</i></p>");
    const QString noPassword = QStringLiteral("<p>Choisissez un mot de passe.</p>");
    const QString noEmail = QStringLiteral("<p>Entrez votre adresse email.</p>");
    QTest::newRow("all blank: the login first") << "" << "" << "" << noLogin;
    QTest::newRow("login of spaces") << "   " << "pw" << "a@localhost" << noLogin;
    QTest::newRow("password of spaces") << "joueur" << " \t" << "" << noPassword;
    QTest::newRow("no address") << "joueur" << "pw" << "  " << noEmail;
}

void TestRegistrationForm::checkOrder()
{
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(QString, email);
    QFETCH(QString, message);

    setCookies({"session=abc"});
    RegistrationForm dialog(nullptr);
    dialog.show();
    DialogSeam boxes;
    fill(dialog, login, password, email);
    submit(dialog);

    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes().first().icon, QMessageBox::Warning);
    QCOMPARE(boxes.boxes().first().title, QStringLiteral("Information manquante"));
    QCOMPARE(boxes.boxes().first().text, message);
    QCOMPARE(names(jarCookies()), QStringList{"session=abc"});
    QVERIFY(dialog.isVisible());

    // Nothing went out: the next request is the first the service sees.
    m_service->setReply(Registration, answer(1));
    fill(dialog, "joueur", "pw", "a@localhost");
    submit(dialog);
    QTRY_COMPARE(boxes.boxes().size(), 2);
    QCOMPARE(m_service->getRequests(Registration).size(), 1);
}

void TestRegistrationForm::request()
{
    setCookies({"session=abc", "other=1"});
    m_service->setReply(Registration, answer(1).heldUntilReleased());
    RegistrationForm dialog(nullptr);
    dialog.show();
    DialogSeam boxes;
    fill(dialog, " joueur42 ", "  mot de passe ", " joueur@localhost ");
    submit(dialog);

    // The member's cookies stay out of the jar while the request is in flight.
    QVERIFY(m_service->waitForRequests(1));
    QVERIFY(jarCookies().isEmpty());
    m_service->releaseHeld();

    QTRY_COMPARE(boxes.boxes().size(), 1);
    const FakeService::Request sent = m_service->getRequests(Registration).value(0);
    QCOMPARE(sent.method, QStringLiteral("POST"));
    QVERIFY(sent.header("Cookie").isNull());
    QCOMPARE(sent.queryValue(QStringLiteral("auth_key")), QStringLiteral("k3y"));
    Items items = sent.formItems;
    std::sort(items.begin(), items.end());
    Items expected = {{"form_pub", "external"}, {"submitted", "1"}, {"form_type", "0"},
                      {"user_name", "joueur42"}, {"user_mail", "joueur@localhost"}, {"simple_pwd", "1"},
                      {"pwd", "mot de passe"}, {"pwd_check", "mot de passe"}, {"country", "fr"}};
    std::sort(expected.begin(), expected.end());
    QCOMPARE(items, expected);
}

void TestRegistrationForm::cookiesAfterEveryOutcome_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<FakeService::Reply>("reply");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QStringList>("after");

    const QStringList member = {"pref=2", "session=abc"};
    const auto setting = [](FakeService::Reply reply) {
        return reply.withHeader("Set-Cookie", "fromAnswer=1; Path=/");
    };
    const FakeService::Reply welcome = setting(answer(0, {{"user_data", QJsonObject{{"name", "joueur"}}}}));
    QTest::newRow("accepted") << member << welcome << "answered" << member;
    QTest::newRow("refused") << member << setting(answer(1, {{"errors", QJsonArray{"ip"}}})) << "answered" << member;
    QTest::newRow("unreadable") << member << setting(FakeService::Reply::text("<html>")) << "answered" << member;
    QTest::newRow("server error") << member << setting(FakeService::Reply::text("", 500)) << "answered" << member;
    QTest::newRow("not sent") << member << welcome << "not sent" << member;
    QTest::newRow("closed while pending") << member << FakeService::Reply(welcome).heldUntilReleased() << "closed"
                                          << member;
    QTest::newRow("empty jar keeps the answer's") << QStringList() << welcome << "answered"
                                                  << QStringList{"fromAnswer=1"};
}

// Whatever becomes of the request, the jar holds the member's cookies again
// and the backup slot of private browsing keeps what it held.
void TestRegistrationForm::cookiesAfterEveryOutcome()
{
    QFETCH(QStringList, before);
    QFETCH(FakeService::Reply, reply);
    QFETCH(QString, outcome);
    QFETCH(QStringList, after);

    setCookies({"private=1"});
    jar()->backupCookies(true);
    setCookies(before);
    m_service->setReply(Registration, reply);
    DialogSeam boxes;
    RegistrationForm dialog(nullptr);
    dialog.show();
    fill(dialog, "joueur", "pw", "a@localhost");

    if (outcome == QLatin1String("not sent")) {
        Connectivity::instance()->setHostname(QStringLiteral("no host"));
        submit(dialog);
        Connectivity::instance()->setHostname(m_service->host());
    } else if (outcome == QLatin1String("closed")) {
        submit(dialog);
        QVERIFY(m_service->waitForRequests(1));
        dialog.close();
        QVERIFY(!hasPendingReplyTo(Registration));
    } else {
        submit(dialog);
        QVERIFY(m_service->waitForRequests(1));
        QTRY_VERIFY(!hasReplyTo(Registration));
    }
    QCOMPARE(names(jarCookies()), after);

    jar()->restoreCookies(true);
    QCOMPARE(names(jarCookies()), QStringList{"private=1"});
}

void TestRegistrationForm::accepted_data()
{
    QTest::addColumn<QJsonObject>("variables");
    QTest::addColumn<QString>("login");
    QTest::addColumn<int>("warnings");

    const QJsonObject clear{{"pwd_clear", "ignored"}};
    QTest::newRow("the service's login") << QJsonObject{{"user_data", QJsonObject{{"name", "Joueur42"}}},
                                                        {"additional_infos", clear}}
                                         << "Joueur42" << 0;
    QTest::newRow("no login in the answer") << QJsonObject{{"additional_infos", clear}} << "joueur42" << 1;
    QTest::newRow("no clear password in the answer")
        << QJsonObject{{"user_data", QJsonObject{{"name", "Joueur42"}}}} << "Joueur42" << 0;
}

void TestRegistrationForm::accepted()
{
    QFETCH(QJsonObject, variables);
    QFETCH(QString, login);
    QFETCH(int, warnings);

    m_service->setReply(Registration, answer(0, variables));
    RegistrationForm dialog(nullptr);
    dialog.show();
    DialogSeam boxes;
    bool openUnderBox = true;
    boxes.setBoxObserver([&](const Dialogs::Box &) { openUnderBox = dialog.isVisible(); });
    fill(dialog, " joueur42 ", " s3cret ", "a@localhost");
    LogCapture log;
    submit(dialog);

    QTRY_COMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes().first().icon, QMessageBox::Information);
    QCOMPARE(boxes.boxes().first().title, QStringLiteral("Bienvenue"));
    QCOMPARE(boxes.boxes().first().text, QStringLiteral("Félicitations, vous êtes inscrit sur notre logiciel.\n"
                                                        "Vous pouvez vous connecter à présent."));
    QVERIFY(!openUnderBox);
    QVERIFY(dialog.isRegistered());
    QCOMPARE(dialog.getLogin(), login);
    QCOMPARE(dialog.getPassword(), QStringLiteral("s3cret"));
    QCOMPARE(log.getLines(QtWarningMsg).filter(QStringLiteral("] Unable to retrieve the login.")).size(), warnings);
    for (const QString &line : log.getLines())
        QVERIFY(!line.contains(QLatin1String("s3cret")));
}

void TestRegistrationForm::refused_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QJsonObject>("variables");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("rawErrors");

    const QString generic = QStringLiteral("<p>Une erreur est survenue lors de l'inscription.</p><p>Veuillez "
                                           "réessayer plus tard ou vous inscrire via <a href=\"")
                            + m_service->baseUrl() + QStringLiteral("inscription.html\">cette addresse</a>.</p>");
    QTest::newRow("two keys in order")
        << 1 << QJsonObject{{"errors", QJsonArray{"name_taken", "mail_invalid"}}}
        << QStringLiteral("<p>Cet identifiant est déjà utilisé. Veuillez choisir un autre.</p>"
                          "<p>L'adresse email entrée n'est pas valide.</p>")
        << 0;
    QTest::newRow("repeated key, unknown key")
        << 1 << QJsonObject{{"errors", QJsonArray{"pwd_error", "Pwd_Error", "pwd_error"}}}
        << QStringLiteral("<p>Les mots de passe sont différents.</p><p>Erreur inconnue !</p>"
                          "<p>Les mots de passe sont différents.</p>")
        << 1;
    QTest::newRow("address in use")
        << 1 << QJsonObject{{"errors", QJsonArray{"mail_taken"}}}
        << QStringLiteral("<p>L'adresse email est déjà employée.</p><p>Vous avez peut-être déjà un compte chez "
                          "nous. <a href=\"")
               + m_service->baseUrl() + QStringLiteral("perte-infos.html\">Cliquez ici</a> pour récupérer vos "
                                                       "identifiants.</p>")
        << 0;
    QTest::newRow("every other key")
        << 1 << QJsonObject{{"errors", QJsonArray{"country", "name_empty", "name_size", "name_invalid", "mail_empty",
                                             "mail_error", "pwd_empty", "pwd_invalid", "pwd_size", "ip"}}}
        << QStringLiteral("<p>Veuillez indiquer votre pays.</p>"
                          "<p>Veuillez choisir un identifiant.<br /><i>Exemple: joueur42</i></p>"
                          "<p>Veuillez choisir un identifiant comprenant entre 4 et 16 caractères.<br />"
                          "<i>Exemple: joueur42</i></p>"
                          "<p>Cet identifiant comprends des caractères non-autorisés.</p>"
                          "<p>Veuillez entrer une adresse email.</p>"
                          "<p>L'adresse email comprends des erreurs.</p>"
                          "<p>Veuillez choisir un mot de passe.</p>"
                          "<p>Le mot de passe donné comprends des caractères non-autorisés.</p>"
                          "<p>La longueur de votre mot de passe doit être comprise entre 4 et 20 caractères.</p>"
                          "<p>Vous venez de vous inscrire à l'instant.</p>")
        << 0;
    QTest::newRow("empty list") << 1 << QJsonObject{{"errors", QJsonArray()}} << generic << 0;
    QTest::newRow("no list") << 1 << QJsonObject() << generic << 0;
    QTest::newRow("not a list") << 1 << QJsonObject{{"errors", "name_taken"}} << generic << 0;
    QTest::newRow("negative code") << -1 << QJsonObject{{"user_data", QJsonObject{{"name", "joueur"}}}} << generic
                                   << 0;
}

void TestRegistrationForm::refused()
{
    QFETCH(int, error);
    QFETCH(QJsonObject, variables);
    QFETCH(QString, text);
    QFETCH(int, rawErrors);

    m_service->setReply(Registration, answer(error, variables));
    RegistrationForm dialog(nullptr);
    dialog.show();
    DialogSeam boxes;
    fill(dialog, "joueur", "pw", "a@localhost");
    LogCapture log;
    submit(dialog);

    QTRY_COMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes().first().icon, QMessageBox::Warning);
    QCOMPARE(boxes.boxes().first().title, Wrong);
    QCOMPARE(boxes.boxes().first().text, text);
    QCOMPARE(log.getLines(QtWarningMsg).filter(QStringLiteral("Raw error : ")).size(), rawErrors);
    QVERIFY(dialog.isVisible());
    QVERIFY(!dialog.isRegistered());
    QCOMPARE(fields(dialog).at(0)->text(), QStringLiteral("joueur"));
}

void TestRegistrationForm::unreadableAnswer_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("password");

    QTest::newRow("server error") << 500 << QByteArray() << "pw";
    // Quoted whole in the report and the log: the member's new password must
    // not be, however the answer writes it.
    QTest::newRow("cut answer with the new password")
        << 200
        << QByteArray("{\"ERROR\":0,\"CUSTOM_VARIABLES\":{\"additional_infos\":{\"pwd_clear\":\"n3w-s3cret\"},"
                      "\"next\":\"login.php?pwd_clear=n3w-s3cret&pwd=n3w-s3cret\"")
        << "pw";
    QTest::newRow("new member's record dumped")
        << 200 << QByteArray("Array\n(\n    [name] => joueur\n    [authkey] => n3w-s3cret\n    [pwd_clear] => n3w-s3cret\n)\n")
        << "Ch0sen";
    // Nothing knows the password just chosen but the form.
    QTest::newRow("error page quoting the chosen password")
        << 200 << QByteArray("<html><body>Le mot de passe &quot;n3w-s3cret&lt;3&quot; est refus&eacute;.<br>"
                             "user_name=joueur&amp;pwd_check=n3w-s3cret%3C3</body></html>")
        << "n3w-s3cret<3";
}

void TestRegistrationForm::unreadableAnswer()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, password);

    DeliveredReports reports(*m_service);
    reports.take();
    m_service->setReplies(Registration, {FakeService::Reply::text(body, status), answer(1)});
    RegistrationForm dialog(nullptr);
    dialog.show();
    DialogSeam boxes;
    fill(dialog, "joueur", password, "a@localhost");
    LogCapture log;
    submit(dialog);

    const QList<DeliveredReports::Report> delivered = reports.take(1);
    QCOMPARE(delivered.size(), 1);
    QCOMPARE(delivered.first().code, 1020u);
    QCOMPARE(delivered.first().type, 1);
    QCOMPARE(delivered.first().file, QStringLiteral("RegistrationForm"));
    QVERIFY2(delivered.first().message.startsWith(QStringLiteral(
                 "[void RegistrationForm::slot_processServerResponse()] Unable to read response : "
                 "[ServerResponse::")),
             qPrintable(delivered.first().message));
    QVERIFY2(!delivered.first().message.contains(QLatin1String("n3w-s3cret")), qPrintable(delivered.first().message));
    QVERIFY(!log.getLines().join(QLatin1Char('\n')).contains(QLatin1String("n3w-s3cret")));
    QVERIFY(boxes.boxes().isEmpty());
    QVERIFY(dialog.isVisible());

    submit(dialog);
    QTRY_COMPARE(boxes.boxes().size(), 1);
    QCOMPARE(m_service->getRequests(Registration).size(), 2);
}

void TestRegistrationForm::requestNotSent()
{
    DeliveredReports reports(*m_service);
    reports.take();
    RegistrationForm dialog(nullptr);
    dialog.show();
    DialogSeam boxes;
    fill(dialog, "joueur", "pw", "a@localhost");
    Connectivity::instance()->setHostname(QStringLiteral("no host"));
    submit(dialog);
    Connectivity::instance()->setHostname(m_service->host());

    const QList<DeliveredReports::Report> delivered = reports.take(1);
    QCOMPARE(delivered.size(), 1);
    QCOMPARE(delivered.first().code, 1019u);
    QCOMPARE(delivered.first().file, QStringLiteral("RegistrationForm"));
    QCOMPARE(delivered.first().message,
             QStringLiteral("[void RegistrationForm::slot_processForm()] Unable to generate the request !"));
    QVERIFY(boxes.boxes().isEmpty());
}

void TestRegistrationForm::secondSubmissionWhilePending()
{
    setCookies({"session=abc"});
    m_service->setReply(Registration, answer(1).heldUntilReleased());
    RegistrationForm dialog(nullptr);
    dialog.show();
    DialogSeam boxes;
    fill(dialog, "joueur", "pw", "a@localhost");
    submit(dialog);
    QVERIFY(m_service->waitForRequests(1));
    submit(dialog);
    QVERIFY(jarCookies().isEmpty());
    m_service->releaseHeld();

    QTRY_COMPARE(boxes.boxes().size(), 1);
    QCOMPARE(m_service->getRequests(Registration).size(), 1);
    QCOMPARE(names(jarCookies()), QStringList{"session=abc"});
}

TOLVI_TEST_GUI_MAIN(TestRegistrationForm)
#include "tst_RegistrationForm.moc"
