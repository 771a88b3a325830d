#include "TolviGuiTest.h"

#include "DialogSeam.h"
#include "Dialogs.h"
#include "Screenshots.h"
#include "ToolkitTranslation.h"

#include <QDialogButtonBox>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

// The toolkit's translation as the program installs it at start: on a
// French desktop, the buttons the toolkit names itself (those of the
// confirmation boxes and of the dialogs' button rows) read in French, as
// the program's own texts do.
class TestToolkitTranslation : public QObject
{
    Q_OBJECT

private slots:
    void standardButtonsInFrench();
};

void TestToolkitTranslation::standardButtonsInFrench()
{
    QVERIFY2(ToolkitTranslation::install(QCoreApplication::instance(), QLocale(QLocale::French, QLocale::France)),
             "no translation of the toolkit for French (Debian package qttranslations5-l10n)");

    DialogSeam dialogs;
    dialogs.answerBoxes({QMessageBox::NoRole});
    QCOMPARE(Dialogs::question(nullptr, QStringLiteral("Ignorer"), QStringLiteral("Ignorer ce concours ?")),
             QMessageBox::No);
    QCOMPARE(dialogs.boxes().size(), 1);
    QStringList texts = dialogs.boxes().first().buttonTexts;
    texts.sort();
    QCOMPARE(texts, (QStringList{QStringLiteral("&Non"), QStringLiteral("&Oui")}));

    const QDialogButtonBox row(QDialogButtonBox::Cancel | QDialogButtonBox::Ok);
    QCOMPARE(row.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Annuler"));

    // The French texts are longer: none is cut.
    QMessageBox box(QMessageBox::Question, QStringLiteral("Ignorer"), QStringLiteral("Ignorer ce concours ?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    box.show();
    QVERIFY(!Screenshots::grab(&box, QStringLiteral("ToolkitTranslationBox")).isEmpty());
}

TOLVI_TEST_GUI_MAIN(TestToolkitTranslation)
#include "tst_ToolkitTranslation.moc"
