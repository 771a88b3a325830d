/*
 * Checks the Dialogs wrappers through two seams: DialogSeam answers message boxes, file requests
 * and input prompts with scripted replies and records each request, and BrowserSeam records the
 * addresses handed to QDesktopServices. Each test builds its seam on the stack first, then calls
 * Dialogs, then reads what the seam recorded. The data-driven slots take their rows from the
 * matching _data slot.
 */
#include "TolviGuiTest.h"

#include "BrowserSeam.h"
#include "DialogSeam.h"
#include "Dialogs.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

// The seams every window test relies on: if they answered wrongly, those
// tests would check the wrong branch of the code under test.
class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    void standardBoxes_data();
    void standardBoxes();
    void customButtonsByRole();
    void checkBoxTicked();
    void openDoesNotBlock();
    void fileAndInputDialogs();
    void browser();
    void boxLinksOpenWebAddressesOnly_data();
    void boxLinksOpenWebAddressesOnly();
};

// Each row gives the box's buttons, the role the seam answers with and the standard button
// expected back; InvalidRole plays a box closed without a press, which must give No for Yes|No, Ok
// when Ok is alone, and Cancel for Ok|Cancel.
void TestDialogs::standardBoxes_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("role");
    QTest::addColumn<int>("expected");

    QTest::newRow("yes") << int(QMessageBox::Yes | QMessageBox::No)
                         << int(QMessageBox::YesRole) << int(QMessageBox::Yes);
    QTest::newRow("no") << int(QMessageBox::Yes | QMessageBox::No)
                        << int(QMessageBox::NoRole) << int(QMessageBox::No);
    QTest::newRow("closed: the no button stands for it")
        << int(QMessageBox::Yes | QMessageBox::No)
        << int(QMessageBox::InvalidRole) << int(QMessageBox::No);
    QTest::newRow("closed: the only button")
        << int(QMessageBox::Ok) << int(QMessageBox::InvalidRole)
        << int(QMessageBox::Ok);
    QTest::newRow("closed: cancel")
        << int(QMessageBox::Ok | QMessageBox::Cancel)
        << int(QMessageBox::InvalidRole) << int(QMessageBox::Cancel);
}

void TestDialogs::standardBoxes()
{
    QFETCH(int, buttons);
    QFETCH(int, role);
    QFETCH(int, expected);

    DialogSeam seam;
    // One role in the list, for the one box this test raises.
    seam.answerBoxes({QMessageBox::ButtonRole(role)});
    // The columns are plain ints, so the flags are rebuilt here and the result cast back before
    // comparing.
    QCOMPARE(int(Dialogs::question(nullptr, "Titre", "Texte ?",
                                     QMessageBox::StandardButtons(buttons))),
             expected);
    // Exactly one recorded box proves question() raised a single box, with the title and text as
    // passed and the question icon.
    QCOMPARE(seam.boxes().size(), 1);
    QCOMPARE(seam.boxes().first().title, QString("Titre"));
    QCOMPARE(seam.boxes().first().text, QString("Texte ?"));
    QCOMPARE(seam.boxes().first().icon, QMessageBox::Question);
}

// An answered role must come back as the very button added with that role, not as a standard
// button; the seam records button texts in the order they were added.
void TestDialogs::customButtonsByRole()
{
    DialogSeam seam;
    seam.answerBoxes({QMessageBox::RejectRole});
    QMessageBox box;
    box.addButton("Continuer", QMessageBox::AcceptRole);
    QPushButton *later = box.addButton("Plus tard", QMessageBox::RejectRole);
    QCOMPARE(Dialogs::exec(box), later);
    QCOMPARE(seam.boxes().first().buttonTexts, QStringList({"Continuer", "Plus tard"}));
}

void TestDialogs::checkBoxTicked()
{
    DialogSeam seam;
    // The seam ticks the box's own check box, so the real QCheckBox reads checked once exec
    // returns.
    seam.setCheckBoxAnswer(true);
    QMessageBox box(QMessageBox::Question, "T", "X", QMessageBox::Yes | QMessageBox::No);
    box.setCheckBox(new QCheckBox("Ne plus demander"));
    Dialogs::exec(box);
    QVERIFY(box.checkBox()->isChecked());
    QCOMPARE(seam.boxes().first().checkBoxText, QString("Ne plus demander"));
}

// open must return before the box is answered: pressed is still NoButton right after the call,
// then the default role arrives later as Yes, and the box deletes itself, which the QPointer shows
// as null.
void TestDialogs::openDoesNotBlock()
{
    DialogSeam seam;
    seam.setDefaultRole(QMessageBox::YesRole);
    QObject context;
    QPointer<QMessageBox> box = new QMessageBox(QMessageBox::Question, "T", "X",
                                                QMessageBox::Yes | QMessageBox::No);
    QMessageBox::StandardButton pressed = QMessageBox::NoButton;
    Dialogs::open(box, &context, [&](QAbstractButton *button) {
        // The box may already be gone when the callback runs, hence the guard.
        pressed = box ? box->standardButton(button) : QMessageBox::NoButton;
    });
    QCOMPARE(pressed, QMessageBox::NoButton);
    QTRY_COMPARE(pressed, QMessageBox::Yes);
    QTRY_VERIFY(!box);
}

void TestDialogs::fileAndInputDialogs()
{
    DialogSeam seam;
    // One path is scripted; the second, asynchronous request gets none and must report an empty
    // path, while the initial "unset" proves its callback ran.
    seam.answerFiles({"/tmp/a.pdf"});
    QCOMPARE(Dialogs::getSaveFileName(nullptr, "Enregistrer", "a.pdf"), QString("/tmp/a.pdf"));
    QString asked = "unset";
    QObject context;
    Dialogs::askSaveFileName(nullptr, "Enregistrer", "b.pdf", QString(), &context,
                             [&](const QString &path) { asked = path; });
    QTRY_VERIFY(asked.isEmpty());
    QCOMPARE(seam.fileRequests().size(), 2);
    QCOMPARE(seam.fileRequests().at(1).path, QString("b.pdf"));

    bool ok = true;
    // With no input scripted, getText returns empty and turns ok from true to false.
    QCOMPARE(Dialogs::getText(nullptr, "T", "L", QLineEdit::Normal, "x", &ok), QString());
    QVERIFY(!ok);
    seam.answerInputs({42});
    // The answer 42 lies above the range 0 to 10 and comes back as 10.
    QCOMPARE(Dialogs::getInt(nullptr, "T", "L", 1, 0, 10, &ok), 10);
    QVERIFY(ok);
}

void TestDialogs::browser()
{
    // The seam records every address, file ones included, and openUrl reports success.
    BrowserSeam browser;
    QVERIFY(QDesktopServices::openUrl(QUrl("https://127.0.0.1/x")));
    QDesktopServices::openUrl(QUrl("file:///etc/passwd"));
    QCOMPARE(browser.getOpened(),
             QList<QUrl>({QUrl("https://127.0.0.1/x"), QUrl("file:///etc/passwd")}));
}

void TestDialogs::boxLinksOpenWebAddressesOnly_data()
{
    // Only http and https, in any letter case, may reach the desktop.
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("opened");

    QTest::newRow("http") << "http://127.0.0.1:8080/page_contact.php?type=tolvi&os_type=windows" << true;
    QTest::newRow("https, upper case") << "HTTPS://127.0.0.1/perte-infos.html" << true;
    QTest::newRow("script") << "javascript:alert(1)" << false;
    QTest::newRow("local file") << "file:///etc/passwd" << false;
    QTest::newRow("mail") << "mailto:a@localhost" << false;
    QTest::newRow("no scheme") << "perte-infos.html" << false;
}

// A box's text may hold links; the toolkit's box would hand any of them to
// the desktop as it is.
void TestDialogs::boxLinksOpenWebAddressesOnly()
{
    QFETCH(QString, link);
    QFETCH(bool, opened);

    BrowserSeam browser;
    // Escaping keeps quotes in a link from breaking out of the href attribute.
    QMessageBox box(QMessageBox::Warning, "T", QString("<p><a href=\"%1\">lien</a></p>").arg(link.toHtmlEscaped()));
    Dialogs::guardLinks(box);
    auto *label = box.findChild<QLabel *>("qt_msgbox_label");
    QVERIFY(label);
    // With external links off, a click only emits linkActivated, which guardLinks must handle; the
    // test emits it directly as a click would.
    QVERIFY(!label->openExternalLinks());
    emit label->linkActivated(link);

    // An allowed link is opened exactly once and unchanged; any other is not opened at all.
    QCOMPARE(browser.getOpened().size(), opened ? 1 : 0);
    if (opened)
        QCOMPARE(browser.getOpened().first(), QUrl(link));
}

// The moc include follows because the Q_OBJECT class is declared in this source file.
TOLVI_TEST_GUI_MAIN(TestDialogs)
#include "tst_Dialogs.moc"
