/*
 * Drives the incomplete-profile dialog through each way of closing it and checks the two flags it
 * reports afterwards, then checks its title, text, unticked box and icon and saves a screenshot.
 * `outcomes` runs the dialog modally and acts on it from a zero-delay timer, which fires only once
 * `exec()` has shown the dialog and entered its own event loop.
 */
#include "TolviGuiTest.h"

#include "IncompleteProfileDialog.h"
#include "Screenshots.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

class TestIncompleteProfileDialog : public QObject
{
    Q_OBJECT

private slots:
    void outcomes_data();
    void outcomes();
    void looks();
};

void TestIncompleteProfileDialog::outcomes_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<bool>("answerYes");
    QTest::addColumn<bool>("dontShowAgain");

    // `how` is the object name of the button to click, except for the two words "escape" and
    // "close", which close the dialog without any button.
    QTest::newRow("Oui, box ticked") << "pushButtonYes" << true << true << true;
    QTest::newRow("Oui, box left") << "pushButtonYes" << false << true << false;
    QTest::newRow("Non, box left") << "pushButtonNo" << false << false << false;
    QTest::newRow("Non, box ticked") << "pushButtonNo" << true << false << true;
    // Without a button both flags keep their first values, box or not.
    QTest::newRow("Escape, box left") << "escape" << false << true << true;
    QTest::newRow("window closed, box left") << "close" << false << true << true;
}

void TestIncompleteProfileDialog::outcomes()
{
    QFETCH(QString, how);
    QFETCH(bool, ticked);
    QFETCH(bool, answerYes);
    QFETCH(bool, dontShowAgain);

    IncompleteProfileDialog dialog;
    // The timer fires inside `exec()`'s event loop, so the dialog is already visible when it is
    // ticked and closed. `exec()` returns only after the dialog closes, so the answer has to come
    // from inside that loop.
    QTimer::singleShot(0, &dialog, [&] {
        QVERIFY(dialog.isVisible());
        dialog.findChild<QCheckBox *>("checkBox")->setChecked(ticked);
        if (how == "escape")
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else if (how == "close")
            dialog.close();
        else
            QTest::mouseClick(dialog.findChild<QPushButton *>(how), Qt::LeftButton);
    });
    dialog.exec();

    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.isAnswerYes(), answerYes);
    QCOMPARE(dialog.isDontShowAgain(), dontShowAgain);
}

void TestIncompleteProfileDialog::looks()
{
    QWidget parent;
    IncompleteProfileDialog dialog(&parent);
    QCOMPARE(dialog.windowTitle(), QString("Profil incomplet"));
    QVERIFY(!dialog.findChild<QCheckBox *>("checkBox")->isChecked());
    const QString text = dialog.findChild<QTextEdit *>("textEdit")->toPlainText();
    QCOMPARE(text, QString::fromUtf8("Votre profil n'est pas complet!\n\n\nNous ne pouvons pas remplir de formulaire "
                                     "à votre place.\nDésirez-vous compléter votre profil maintenant?"));
    // Checks the warning icon's resource on its own: a missing resource would give a null pixmap
    // and an empty size.
    QCOMPARE(QPixmap(":/img/resources/warning.png").size(), QSize(48, 48));
    dialog.show();
    // An empty result from `grab` means nothing was captured, which the test counts as a failure.
    QVERIFY(!Screenshots::grab(&dialog, "IncompleteProfileDialog").isEmpty());
}

TOLVI_TEST_GUI_MAIN(TestIncompleteProfileDialog)
#include "tst_IncompleteProfileDialog.moc"
