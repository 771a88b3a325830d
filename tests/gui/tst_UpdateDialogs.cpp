/*
 * Tests UpdateDialogs against a real widget stack: the progress dialog is opened, fed values and
 * closed, and the information box is shown and dismissed. Each progress test reaches the dialog
 * through getProgressDialog(), so it also checks that the getter empties once the dialog is
 * closed. The information test runs a blocking modal box, so a timer answers it from inside its
 * event loop.
 */
#include "TolviGuiTest.h"

#include "UpdateDialogs.h"

#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

class TestUpdateDialogs : public QObject
{
    Q_OBJECT

private slots:
    void progressWindow();
    void progressClosesItselfAtTheEnd();
    void informationBox();
};

void TestUpdateDialogs::progressWindow()
{
    QWidget window;
    UpdateDialogs dialogs;
    dialogs.openProgress(&window);

    QPointer<QProgressDialog> progress = dialogs.getProgressDialog();
    QVERIFY(progress);
    // The dialog hangs under the window handed in, blocks the whole application, has no button at
    // all (so no cancel) and keeps a fixed size.
    QCOMPARE(progress->parentWidget(), &window);
    QVERIFY(progress->isVisible());
    QCOMPARE(progress->windowModality(), Qt::ApplicationModal);
    QCOMPARE(progress->labelText(), QString::fromUtf8("Téléchargement ..."));
    QVERIFY(progress->findChildren<QPushButton *>().isEmpty());
    QVERIFY(progress->windowFlags().testFlag(Qt::MSWindowsFixedSizeDialogHint));

    dialogs.setProgress(300, 1000);
    QCOMPARE(progress->maximum(), 1000);
    QCOMPARE(progress->value(), 300);

    dialogs.closeProgress();
    // closeProgress() forgets the dialog and hides it but only schedules its deletion; flushing
    // DeferredDelete events runs that deletion, and the QPointer then turns null.
    QVERIFY(!dialogs.getProgressDialog());
    QVERIFY(progress && !progress->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!progress);

    // Nothing open any more: progress goes nowhere.
    dialogs.setProgress(1, 2);
    dialogs.closeProgress();
}

void TestUpdateDialogs::progressClosesItselfAtTheEnd()
{
    UpdateDialogs dialogs;
    dialogs.openProgress(nullptr);
    QProgressDialog *progress = dialogs.getProgressDialog();
    dialogs.setProgress(500, 1000);
    QVERIFY(progress->isVisible());
    // Reaching the maximum, here 1000 of 1000, hides the dialog by itself, without
    // closeProgress().
    dialogs.setProgress(1000, 1000);
    QVERIFY(!progress->isVisible());
}

void TestUpdateDialogs::informationBox()
{
    QString title;
    QString text;
    bool parentless = false;
    QTimer closer;
    // showInformation() does not return until its box closes, so this timer fires every 10 ms
    // inside the box's own loop; until the box is the active modal widget it does nothing, then it
    // records the box and clicks its only button, Ok.
    connect(&closer, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        title = box->windowTitle();
        text = box->text();
        parentless = !box->parentWidget();
        QCOMPARE(box->buttons().size(), 1);
        box->button(QMessageBox::Ok)->click();
    });
    closer.start(10);

    UpdateDialogs dialogs;
    dialogs.showInformation(QStringLiteral("Title"), QStringLiteral("First line\nSecond line"));

    QCOMPARE(title, QStringLiteral("Title"));
    QCOMPARE(text, QStringLiteral("First line\nSecond line"));
    QVERIFY(parentless);
}

TOLVI_TEST_GUI_MAIN(TestUpdateDialogs)
#include "tst_UpdateDialogs.moc"
