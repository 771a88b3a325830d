/*
 * Tests ContestErrorDialog against a local fake service. init starts the service, sets an account
 * identity and serves a minimal chooser page holding only a link to #tolviin:hide, and cleanup
 * stops it. The tests check the query the dialog sends, that following that link closes the
 * dialog, and the dialog's size, placement, flags and modality.
 */
#include "TolviGuiTest.h"

#include "Account.h"
#include "AppWebView.h"
#include "ContestErrorDialog.h"
#include "Globals.h"
#include "Screenshots.h"
#include "WebFixture.h"

#include <QSignalSpy>

namespace {

const QString kChooserPage = QStringLiteral("/app_contest_errors_chooser.php");

// The chooser as the service would serve it, reduced to the link that
// closes the window, filling the top left corner.
const char *const kChooser = "<html><body style='margin:0'><a href='#tolviin:hide' "
                             "style='display:block;width:300px;height:60px'>Fermer</a></body></html>";

} // namespace

class TestContestErrorDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void loadsTheChooserWithItsThreeItems();
    void hideLinkClosesTheDialog();
    void centredOnItsParent();

private:
    WebFixture m_sites;
};

void TestContestErrorDialog::init()
{
    QVERIFY(m_sites.start());
    // The key holds +, / and é, so the query items show that it travels encoded and comes back
    // intact.
    Globals::instance()->getAccount()->setIdentity(1001, 2001, QStringLiteral("key+5150/é"), 1);
    m_sites.service().setReply(kChooserPage, FakeService::Reply::text(kChooser));
}

void TestContestErrorDialog::cleanup()
{
    m_sites.stop();
}

void TestContestErrorDialog::loadsTheChooserWithItsThreeItems()
{
    ContestErrorDialog dialog;
    QSignalSpy loaded(dialog.getView(), &QWebView::loadFinished);
    dialog.load(4321);
    QVERIFY(loaded.wait(TestWaits::EventMs));
    QVERIFY(loaded.first().first().toBool());

    const QList<FakeService::Request> requests = m_sites.service().getRequests(kChooserPage);
    QCOMPARE(requests.size(), 1);
    // Exactly these three items, in this order, with the contest id that was given to load.
    const FakeService::ItemList expected = {{"auth_key", "key+5150/é"}, {"cid", "4321"}, {"os_type", "windows"}};
    QCOMPARE(requests.first().queryItems, expected);
}

void TestContestErrorDialog::hideLinkClosesTheDialog()
{
    QWidget parent;
    parent.setGeometry(100, 100, 900, 700);
    parent.show();
    ContestErrorDialog dialog(&parent);
    QSignalSpy loaded(dialog.getView(), &QWebView::loadFinished);
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.load(4321);
    dialog.open();
    QVERIFY(loaded.wait(TestWaits::EventMs));
    Screenshots::grab(&dialog, "ContestErrorDialog");

    // The point (20, 20) falls within the 300 by 60 link in the page's top-left corner.
    QTest::mouseClick(dialog.getView(), Qt::LeftButton, {}, QPoint(20, 20));
    QTRY_COMPARE(finished.size(), 1);
    QVERIFY(!dialog.isVisible());
}

void TestContestErrorDialog::centredOnItsParent()
{
    // Placed as the parent reports its own place, inside its own parent:
    // the contest page lies at (10, 10) in the main window.
    QWidget window;
    QWidget page(&window);
    page.setGeometry(10, 10, 980, 672);
    ContestErrorDialog dialog(&page);
    // Centred on the page's own geometry: 10 + 980 / 2 − 380 / 2 = 310 across and 10 + 672 / 2 −
    // 600 / 2 = 46 down, for a 380 by 600 dialog.
    QCOMPARE(dialog.geometry(), QRect(10 + 490 - 190, 10 + 336 - 300, 380, 600));
    QVERIFY(dialog.windowFlags().testFlag(Qt::Tool));
    QCOMPARE(dialog.windowModality(), Qt::WindowModal);

    ContestErrorDialog alone;
    QDialog plain(nullptr, Qt::Tool);
    // Without a parent, the geometry is whatever a plain tool dialog gets.
    QCOMPARE(alone.geometry(), plain.geometry());
}

TOLVI_TEST_GUI_MAIN(TestContestErrorDialog)
#include "tst_ContestErrorDialog.moc"
