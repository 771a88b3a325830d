/*
 * Tests the lost-credentials dialog against one FakeService that is started once and shared by
 * every test function. The dialog is built with a mode: 0 asks for a lost password, 1 asks for a
 * lost login, and 2 lets the member choose with a combo box. Each test sets the canned reply for a
 * recovery path, types an address into the dialog's line edit and clicks Ok. DialogSeam records
 * message boxes instead of showing them, and most tests wait on the count of recorded boxes to
 * know that an answer has been handled. Afterwards they inspect the requests the service logged
 * and any reports that were delivered.
 */
#include "TolviGuiTest.h"

#include "DeliveredReports.h"
#include "DialogSeam.h"
#include "Globals.h"
#include "LostCredentialsForm.h"
#include "Screenshots.h"
#include "ServiceFixture.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <memory>

// Registering Reply as a metatype lets unreadableAnswer_data use it as a QTest column type.
Q_DECLARE_METATYPE(FakeService::Reply)

namespace {

// One endpoint serves password recovery and the other serves login recovery; the dialog's mode or
// combo choice picks which one is posted to.
const QString PassRecovery = QStringLiteral("/member_passrecovery.php");
const QString LoginRecovery = QStringLiteral("/member_loginrecovery.php");
// init sets this key as the account identity. The expected contact links embed it, and request
// checks that recovery posts do not carry it as a query item.
const QString MemberKey = QStringLiteral("k3y");

using Items = FakeService::ItemList;

// Returns the first QLineEdit child, so the tests rely on the form having only the one line edit,
// for the address.
QLineEdit *emailField(LostCredentialsForm &dialog)
{
    return dialog.findChild<QLineEdit *>();
}

// The address is set exactly as given; trimming is the dialog's job, and request passes padded
// input to check that.
void submit(LostCredentialsForm &dialog, const QString &email)
{
    emailField(dialog)->setText(email);
    dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
}

// Wraps an error code and optional variables in the service's JSON envelope with an empty message;
// code 0 is the success answer.
FakeService::Reply answer(int error, const QJsonObject &variables = {})
{
    return FakeService::Reply::json(FakeService::envelope(error, QString(), variables));
}

} // namespace

// Each test function builds its own dialog on the stack, while the service, its replies and its
// request log are shared and reset by init.
class TestLostCredentialsForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void layout_data();
    void layout();
    void request_data();
    void request();
    void chosenProblemReadAtEachSubmission();
    void blankAddress();
    void answers_data();
    void answers();
    void usedAddressShownAsText();
    void secondSubmissionWhilePending();
    void unreadableAnswer_data();
    void unreadableAnswer();
    void requestNotSent();
    void closedWhilePending();

private:
    QString contactLink() const;
    QString helpParagraph() const;
    QList<FakeService::Request> recoveryRequests() const;

    // Created in initTestCase and released in cleanupTestCase after Connectivity is destroyed.
    std::unique_ptr<FakeService> m_service;
};

void TestLostCredentialsForm::initTestCase()
{
    // A null service fails initTestCase, and QTest then runs none of the test functions.
    m_service = startServiceForClient();
    QVERIFY(m_service);
}

void TestLostCredentialsForm::init()
{
    // Clearing both replies and requests makes each test's request counts start at zero and keeps
    // earlier canned replies from answering later tests.
    m_service->clearReplies();
    m_service->clearRequests();
    // Resets the identity before each test so every contact link is built with MemberKey.
    Globals::instance()->getAccount()->setIdentity(7, 8, MemberKey, 0);
}

void TestLostCredentialsForm::cleanupTestCase()
{
    Connectivity::destroy();
    m_service.reset();
}

QString TestLostCredentialsForm::contactLink() const
{
    // The expected anchor escapes & as &amp; and ends with the closing </p> of the paragraph its
    // caller opened. helpParagraph and the "3 not working" row both end with it.
    return QStringLiteral("<a href=\"") + m_service->baseUrl()
           + QStringLiteral("page_contact.php?type=tolvi&amp;auth_key=") + MemberKey
           + QStringLiteral("&amp;os_type=windows\" title=\"Page de contact\">notre formulaire</a>.</p>");
}

QString TestLostCredentialsForm::helpParagraph() const
{
    return QStringLiteral("<p>Si vous rencontrez des difficultés, contactez-nous via ") + contactLink();
}

QList<FakeService::Request> TestLostCredentialsForm::recoveryRequests() const
{
    // Counts both endpoints together, so a request sent to the wrong path still shows up in the
    // total.
    return m_service->getRequests(PassRecovery) + m_service->getRequests(LoginRecovery);
}

void TestLostCredentialsForm::layout_data()
{
    // Each row gives the constructor mode, the expected window title and the label texts in
    // top-to-bottom order.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("labels");

    const QString email = QStringLiteral("Entrez votre adresse email");
    QTest::newRow("lost password") << 0 << QStringLiteral("Récuperation de votre mot de passe") << QStringList{email};
    QTest::newRow("lost login") << 1 << QStringLiteral("Récuperation de votre adresse email") << QStringList{email};
    // Only mode 2 adds a row, the problem question, and it sits above the address label.
    QTest::newRow("member chooses") << 2 << QStringLiteral("Récuperer vos informations de connexion")
                                    << QStringList{QStringLiteral("Quel est le problème ?"), email};
}

void TestLostCredentialsForm::layout()
{
    QFETCH(int, mode);
    QFETCH(QString, title);
    QFETCH(QStringList, labels);

    // Built with no parent; the dialog lives on the stack and is destroyed when the function
    // returns.
    LostCredentialsForm dialog(mode, nullptr);
    dialog.show();
    QCOMPARE(dialog.windowTitle(), title);

    auto *form = qobject_cast<QFormLayout *>(dialog.layout());
    QVERIFY(form);
    QStringList shown;
    // Rows without a QLabel in the label role, such as the spanning button row, add nothing to the
    // list.
    for (int row = 0; row < form->rowCount(); ++row) {
        if (auto *label = qobject_cast<QLabel *>(form->itemAt(row, QFormLayout::LabelRole)
                                                     ? form->itemAt(row, QFormLayout::LabelRole)->widget()
                                                     : nullptr))
            shown << label->text();
    }
    QCOMPARE(shown, labels);
    // The buttons span the last row.
    QVERIFY(qobject_cast<QDialogButtonBox *>(form->itemAt(form->rowCount() - 1, QFormLayout::SpanningRole)->widget()));

    auto *combo = dialog.findChild<QComboBox *>();
    // The combo box exists in mode 2 and in no other mode.
    QCOMPARE(combo != nullptr, mode == 2);
    if (combo) {
        QCOMPARE(combo->count(), 2);
        // Password is preselected. Each item's data holds the same number as the matching
        // constructor mode, 0 or 1.
        QCOMPARE(combo->currentIndex(), 0);
        QCOMPARE(combo->itemText(0), QStringLiteral("J'ai perdu mon mot de passe"));
        QCOMPARE(combo->itemData(0), QVariant(0));
        QCOMPARE(combo->itemText(1), QStringLiteral("J'ai perdu mon identifiant"));
        QCOMPARE(combo->itemData(1), QVariant(1));
    }
    // Fails if the screenshot helper returns an empty result.
    QVERIFY(!Screenshots::grab(&dialog, QStringLiteral("LostCredentialsForm-mode%1").arg(mode)).isEmpty());
}

void TestLostCredentialsForm::request_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("problem");
    QTest::addColumn<QString>("path");
    QTest::addColumn<Items>("form");

    const QString typed = QStringLiteral("  membre@localhost \t");
    // The padded "  membre@localhost \t" must arrive trimmed. The password form sends three fields
    // and the login form sends two.
    const Items password = {{"mode", "request"}, {"request_submitted", "1"}, {"email", "membre@localhost"}};
    const Items login = {{"submitted", "1"}, {"email", "membre@localhost"}};
    // A problem of -1 leaves the combo untouched; only mode 2 rows set it.
    QTest::newRow("lost password") << 0 << -1 << PassRecovery << password;
    QTest::newRow("lost login") << 1 << -1 << LoginRecovery << login;
    QTest::newRow("chosen: password") << 2 << 0 << PassRecovery << password;
    QTest::newRow("chosen: login") << 2 << 1 << LoginRecovery << login;
}

void TestLostCredentialsForm::request()
{
    QFETCH(int, mode);
    QFETCH(int, problem);
    QFETCH(QString, path);
    QFETCH(Items, form);

    DialogSeam boxes;
    // A success answer makes the dialog raise a box, which gives the test something to wait for.
    m_service->setReply(path, answer(0));
    LostCredentialsForm dialog(mode, nullptr);
    dialog.show();
    if (problem >= 0)
        dialog.findChild<QComboBox *>()->setCurrentIndex(problem);
    submit(dialog, QStringLiteral("  membre@localhost \t"));

    // The box comes only after the answer, so once one is recorded the request is already in the
    // service's log.
    QTRY_COMPARE(boxes.boxes().size(), 1);
    const QList<FakeService::Request> sent = recoveryRequests();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().method, QStringLiteral("POST"));
    QCOMPARE(sent.first().path, path);
    // The request builder keeps no order among the variables.
    Items items = sent.first().formItems;
    std::sort(items.begin(), items.end());
    std::sort(form.begin(), form.end());
    QCOMPARE(items, form);
    // Recovery posts are made without the member's key even though init gave the account one.
    QVERIFY(!sent.first().hasQueryItem(QStringLiteral("auth_key")));
}

// After an error answer the member may pick the other problem: the next
// submission follows the choice shown.
void TestLostCredentialsForm::chosenProblemReadAtEachSubmission()
{
    DialogSeam boxes;
    // Error 6 keeps the dialog open, as answers_data shows, so a second submission is possible;
    // the password path answers 0.
    m_service->setReply(LoginRecovery, answer(6));
    m_service->setReply(PassRecovery, answer(0));
    LostCredentialsForm dialog(2, nullptr);
    dialog.show();
    auto *combo = dialog.findChild<QComboBox *>();

    // Index 1 selects login, so the first post must go to LoginRecovery.
    combo->setCurrentIndex(1);
    submit(dialog, QStringLiteral("membre@localhost"));
    QTRY_COMPARE(boxes.boxes().size(), 1);
    QVERIFY(dialog.isVisible());

    // Switching back to index 0 must move the next post to PassRecovery and not reuse the first
    // choice.
    combo->setCurrentIndex(0);
    submit(dialog, QStringLiteral("membre@localhost"));
    QTRY_COMPARE(boxes.boxes().size(), 2);
    QCOMPARE(m_service->getRequests(LoginRecovery).size(), 1);
    QCOMPARE(m_service->getRequests(PassRecovery).size(), 1);
}

void TestLostCredentialsForm::blankAddress()
{
    DialogSeam boxes;
    m_service->setReply(PassRecovery, answer(0));
    LostCredentialsForm dialog(0, nullptr);
    dialog.show();
    // An address made only of spaces and tabs counts as blank.
    submit(dialog, QStringLiteral("  \t "));

    // Checked without waiting: the warning is raised while the click is handled, before any
    // network traffic.
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes().first().icon, QMessageBox::Warning);
    QCOMPARE(boxes.boxes().first().title, QStringLiteral("Information manquante"));
    QCOMPARE(boxes.boxes().first().text, QStringLiteral("Merci de compléter votre adresse email."));
    // The warning has a single button.
    QCOMPARE(boxes.boxes().first().buttonTexts.size(), 1);
    QVERIFY(dialog.isVisible());

    // Nothing went out: the next request is the first the service sees.
    submit(dialog, QStringLiteral("membre@localhost"));
    QTRY_COMPARE(boxes.boxes().size(), 2);
    QCOMPARE(recoveryRequests().size(), 1);
    QCOMPARE(recoveryRequests().first().formValue(QStringLiteral("email")), QStringLiteral("membre@localhost"));
}

// Each row gives the error code and variables the service answers with, then the expected box
// icon, title and text, and whether the dialog stays open.
void TestLostCredentialsForm::answers_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QJsonObject>("variables");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("stillOpen");

    // The service names its own used_email, and the box shows that address rather than the typed
    // one.
    const QJsonObject used{{"used_email", "vrai@localhost"}};
    const int warning = QMessageBox::Warning;
    const QString wrong = QStringLiteral("Information érronée");
    const QString help = helpParagraph();
    // Codes with no text of their own, such as 7 and -1, fall back to this message, which points
    // to the web page under the service's base URL.
    const QString generic = QStringLiteral("<p>Une erreur est survenue.</p><p>Veuillez réessayer plus tard ou "
                                           "utiliser notre <a href=\"")
                            + m_service->baseUrl() + QStringLiteral("perte-infos.html\">page web</a>.</p>");

    // Only codes 0 and 4 close the dialog; every other row expects it to stay open.
    QTest::newRow("0 sent") << 0 << used << int(QMessageBox::Information) << QStringLiteral("Message envoyé")
        << QStringLiteral("<p>Procédure de changement de mot de passe envoyée sur \"vrai@localhost\".<br />"
                          "Veuillez vérifier votre boîte email et suivre les instructions. Merci.</p><p></p>")
               + help
        << false;
    QTest::newRow("1 invalid") << 1 << used << warning << wrong
        << QStringLiteral("<p>L'adresse email <b>vrai@localhost</b> n'est pas valide, merci de corriger.</p>") + help
        << true;
    // Without used_email the bold element is left empty rather than filled with the typed address.
    QTest::newRow("1 without used address") << 1 << QJsonObject() << warning << wrong
        << QStringLiteral("<p>L'adresse email <b></b> n'est pas valide, merci de corriger.</p>") + help << true;
    QTest::newRow("2 missing") << 2 << used << warning << wrong
        << QStringLiteral("<p>Merci de compléter votre adresse email.</p>") << true;
    QTest::newRow("3 not working") << 3 << used << warning << wrong
        << QStringLiteral("<p>Votre adresse email <b>vrai@localhost</b> ne semble pas fonctionner.</p>"
                          "<p>Pourriez-vous nous contacter via ")
               + contactLink()
        << true;
    // Code 4 uses the warning title but closes the dialog and adds no help paragraph.
    QTest::newRow("4 already sent") << 4 << used << warning << wrong
        << QStringLiteral("<p>Un message a été envoyé il y à moins de 10 minutes sur votre adresse email "
                          "<b>vrai@localhost</b>, merci de vérifier.</p>")
        << false;
    QTest::newRow("5 sending failed") << 5 << used << warning << wrong
        << QStringLiteral("<p>Une erreur est survenue pendant l'envoi de votre message, veuillez nous en "
                          "excuser.</p>") + help
        << true;
    QTest::newRow("6 unknown address") << 6 << used << warning << wrong
        << QStringLiteral("<p>Votre adresse email <b>vrai@localhost</b> ne figure pas dans notre liste "
                          "d'utilisateurs.</p>") + help
        << true;
    // Rows 7 and -1 show the same generic text.
    QTest::newRow("7") << 7 << used << warning << wrong << generic << true;
    QTest::newRow("-1") << -1 << used << warning << wrong << generic << true;
}

void TestLostCredentialsForm::answers()
{
    QFETCH(int, error);
    QFETCH(QJsonObject, variables);
    QFETCH(int, icon);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(bool, stillOpen);

    m_service->setReply(PassRecovery, answer(error, variables));
    LostCredentialsForm dialog(0, nullptr);
    dialog.show();
    // DialogSeam is created after show, so only boxes raised by the submission are recorded.
    DialogSeam boxes;
    bool openUnderBox = false;
    // The observer runs as each box is raised and records whether the dialog was still visible at
    // that moment. It thus tells a dialog that closed before its box from one that closed later.
    boxes.setBoxObserver([&](const Dialogs::Box &) { openUnderBox = dialog.isVisible(); });
    submit(dialog, QStringLiteral("tape@localhost"));

    QTRY_COMPARE(boxes.boxes().size(), 1);
    const Dialogs::Box box = boxes.boxes().first();
    QCOMPARE(int(box.icon), icon);
    QCOMPARE(box.title, title);
    QCOMPARE(box.text, text);
    // Every answer box has a single button with the accept role.
    QCOMPARE(box.buttonRoles, QList<QMessageBox::ButtonRole>{QMessageBox::AcceptRole});
    QCOMPARE(openUnderBox, stillOpen);
    QCOMPARE(dialog.isVisible(), stillOpen);
    // A dialog left open keeps the typed address so the member can correct it.
    if (stillOpen)
        QCOMPARE(emailField(dialog)->text(), QStringLiteral("tape@localhost"));
}

// The service repeats an address that the member typed: it is shown, never
// taken as markup.
void TestLostCredentialsForm::usedAddressShownAsText()
{
    // The repeated address carries an anchor element with an href, so the box text would contain
    // live markup if it were not escaped.
    m_service->setReply(PassRecovery,
                        answer(6, {{"used_email", "<a href=\"javascript:alert(1)\">x</a>@localhost"}}));
    LostCredentialsForm dialog(0, nullptr);
    dialog.show();
    DialogSeam boxes;
    submit(dialog, QStringLiteral("x@localhost"));

    QTRY_COMPARE(boxes.boxes().size(), 1);
    const QString text = boxes.boxes().first().text;
    // The address must appear inside the bold element with <, >, and " turned into entities.
    QVERIFY(text.contains(QStringLiteral("<b>&lt;a href=&quot;javascript:alert(1)&quot;&gt;x&lt;/a&gt;@localhost</b>")));
    // The unescaped href value followed by a quote must not appear anywhere in the text.
    QVERIFY(!text.contains(QStringLiteral("javascript:alert(1)\"")));
}

void TestLostCredentialsForm::secondSubmissionWhilePending()
{
    // The first reply is held until releaseHeld; the second answers the later submission.
    m_service->setReplies(PassRecovery, {answer(1).heldUntilReleased(), answer(1)});
    LostCredentialsForm dialog(0, nullptr);
    dialog.show();
    DialogSeam boxes;
    submit(dialog, QStringLiteral("un@localhost"));
    // Waits until the first post has reached the service, so the second click lands while the
    // first request is still pending.
    QVERIFY(m_service->waitForRequests(1));
    // This click must send nothing, because a request is still pending.
    submit(dialog, QStringLiteral("deux@localhost"));
    // Releasing the held reply lets the first answer reach the dialog.
    m_service->releaseHeld();

    QTRY_COMPARE(boxes.boxes().size(), 1);
    // One request, carrying the first address, proves the second submission was dropped rather
    // than queued.
    QCOMPARE(recoveryRequests().size(), 1);
    QCOMPARE(recoveryRequests().first().formValue(QStringLiteral("email")), QStringLiteral("un@localhost"));

    // Idle again once answered.
    submit(dialog, QStringLiteral("trois@localhost"));
    // After the answer a new submission is sent and answered by the second canned reply.
    QTRY_COMPARE(boxes.boxes().size(), 2);
    QCOMPARE(recoveryRequests().size(), 2);
}

void TestLostCredentialsForm::unreadableAnswer_data()
{
    // Each row gives a reply the dialog cannot read and a substring expected in the reported
    // message.
    QTest::addColumn<FakeService::Reply>("reply");
    QTest::addColumn<QString>("reason");

    QTest::newRow("server error") << FakeService::Reply::text("oops", 500) << QStringLiteral("Internal Server Error");
    QTest::newRow("not JSON") << FakeService::Reply::text("<html>") << QStringLiteral("JSON");
    // The empty reason matches any message, so this row checks only the message's fixed prefix.
    QTest::newRow("empty body") << FakeService::Reply::text("") << QString();
}

void TestLostCredentialsForm::unreadableAnswer()
{
    QFETCH(FakeService::Reply, reply);
    QFETCH(QString, reason);

    // The first take drains reports left by earlier tests.
    DeliveredReports reports(*m_service);
    reports.take();
    // The unreadable reply answers the first post, and the success answer waits for the retry.
    m_service->setReplies(PassRecovery, {reply, answer(0)});
    LostCredentialsForm dialog(0, nullptr);
    dialog.show();
    DialogSeam boxes;
    submit(dialog, QStringLiteral("membre@localhost"));

    // Code 1022, type 1 and the file name identify a failure to read the answer.
    const QList<DeliveredReports::Report> delivered = reports.take(1);
    QCOMPARE(delivered.size(), 1);
    QCOMPARE(delivered.first().code, 1022u);
    QCOMPARE(delivered.first().type, 1);
    QCOMPARE(delivered.first().file, QStringLiteral("LostCredentialsForm"));
    QVERIFY2(delivered.first().message.startsWith(QStringLiteral(
                 "[void LostCredentialsForm::slot_processServerResponse()] Unable to read server response : "
                 "[ServerResponse::")),
             qPrintable(delivered.first().message));
    // Besides the fixed prefix naming the slot, the message must carry the row's reason, such as
    // "Internal Server Error" for the 500 reply.
    QVERIFY2(delivered.first().message.contains(reason), qPrintable(delivered.first().message));
    // The failure is reported, not shown: no box appears and the dialog stays open.
    QVERIFY(boxes.boxes().isEmpty());
    QVERIFY(dialog.isVisible());

    // The retry gets the success answer. Two requests in the log show the failed one was really
    // sent.
    submit(dialog, QStringLiteral("membre@localhost"));
    QTRY_COMPARE(boxes.boxes().size(), 1);
    QCOMPARE(m_service->getRequests(PassRecovery).size(), 2);
}

void TestLostCredentialsForm::requestNotSent()
{
    DeliveredReports reports(*m_service);
    reports.take();
    m_service->setReply(PassRecovery, answer(0));
    LostCredentialsForm dialog(0, nullptr);
    dialog.show();
    DialogSeam boxes;

    // An unusable host name makes building the request fail, so nothing is sent.
    Connectivity::instance()->setHostname(QStringLiteral("no host"));
    submit(dialog, QStringLiteral("membre@localhost"));
    // The host is restored right after the click so the second submission can reach the service.
    Connectivity::instance()->setHostname(m_service->host());

    const QList<DeliveredReports::Report> delivered = reports.take(1);
    QCOMPARE(delivered.size(), 1);
    // Code 1021 with the exact message identifies a request that could not be generated, as
    // opposed to 1022 for an unreadable answer.
    QCOMPARE(delivered.first().code, 1021u);
    QCOMPARE(delivered.first().file, QStringLiteral("LostCredentialsForm"));
    QCOMPARE(delivered.first().message,
             QStringLiteral("[void LostCredentialsForm::slot_processForm()] Unable to generate the request !"));
    // A request that could not be built shows no box to the member.
    QVERIFY(boxes.boxes().isEmpty());

    submit(dialog, QStringLiteral("membre@localhost"));
    QTRY_COMPARE(boxes.boxes().size(), 1);
    // The service logged one request, the second submission's; the failed attempt never reached
    // it.
    QCOMPARE(m_service->getRequests(PassRecovery).size(), 1);
}

void TestLostCredentialsForm::closedWhilePending()
{
    DeliveredReports reports(*m_service);
    reports.take();
    // The held reply keeps the request pending while the dialog is closed.
    m_service->setReply(PassRecovery, answer(1).heldUntilReleased());
    DialogSeam boxes;
    {
        // The inner scope destroys the dialog before the reports are checked, so teardown is
        // covered as well.
        LostCredentialsForm dialog(0, nullptr);
        dialog.show();
        submit(dialog, QStringLiteral("membre@localhost"));
        QVERIFY(m_service->waitForRequests(1));
        dialog.close();
        QVERIFY(!dialog.isVisible());
        // The request is given up at once: no answer can reach the dialog.
        QVERIFY(!hasPendingReplyTo(PassRecovery));
        QTRY_VERIFY(!hasReplyTo(PassRecovery));
        QVERIFY(boxes.boxes().isEmpty());
    }
    // Neither the closing nor the destruction of the dialog delivers a report about the abandoned
    // request.
    QVERIFY(reports.take().isEmpty());
}

TOLVI_TEST_GUI_MAIN(TestLostCredentialsForm)
#include "tst_LostCredentialsForm.moc"
