// The application as the program's start sets it up, where the member meets
// it: pages whose text boxes the engine draws apart (under a CSS filter),
// and the tooltips.

#include "TolviGuiTest.h"

#include "Screenshots.h"
#include "WebView.h"

#include <QApplication>
#include <QPainter>
#include <QToolTip>
#include <QWebFrame>

#include <algorithm>

class TestApplicationSetup : public QObject
{
    Q_OBJECT

private slots:
    void boxesDrawnApartShow_data();
    void boxesDrawnApartShow();
    void toolTips();
};

// The engine draws an element under a filter onto a picture of its own, and
// asks the application's style to draw the text boxes there, with no widget
// to read; the same for the whole page rendered onto a picture.
void TestApplicationSetup::boxesDrawnApartShow_data()
{
    QTest::addColumn<QString>("box");
    QTest::newRow("filtered") << "<input style=\"filter: opacity(0.5); -webkit-filter: opacity(0.5)\">";
    QTest::newRow("in a filtered paragraph") << "<p style=\"-webkit-filter: blur(1px)\">Nom <input value=\"x\"></p>";
    QTest::newRow("text area") << "<textarea style=\"-webkit-filter: grayscale(1)\">x</textarea>";
}

void TestApplicationSetup::boxesDrawnApartShow()
{
    QFETCH(QString, box);
    WebView view;
    view.resize(400, 200);
    QSignalSpy loaded(&view, &QWebView::loadFinished);
    view.setHtml(QStringLiteral("<html><body><p>Prénom <input value=\"Camille\"></p>") + box
                 + QStringLiteral("</body></html>"));
    QVERIFY(!loaded.isEmpty() || loaded.wait(TestWaits::EventMs));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(!Screenshots::grab(&view, QStringLiteral("ApplicationSetupBoxes")).isEmpty());
    QImage page(view.size(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&page);
    view.page()->mainFrame()->render(&painter);
}

// Dark grey on pale yellow, with no frame: a tooltip's edge is its
// background.
void TestApplicationSetup::toolTips()
{
    QWidget owner;
    owner.resize(200, 100);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    QToolTip::showText(owner.mapToGlobal(QPoint(20, 20)), QStringLiteral("Recharger la page"), &owner);
    const auto shownTip = [] {
        const QWidgetList windows = QApplication::topLevelWidgets();
        const auto tip = std::find_if(windows.cbegin(), windows.cend(), [](const QWidget *window) {
            return window->inherits("QTipLabel") && window->isVisible();
        });
        return tip == windows.cend() ? nullptr : *tip;
    };
    QTRY_VERIFY(shownTip());
    QWidget *const tip = shownTip();
    const QImage picture = tip->grab().toImage();
    QVERIFY(!Screenshots::save(picture, QStringLiteral("ApplicationSetupToolTip")).isEmpty());
    const QRgb background = qRgb(0xff, 0xfc, 0xc4);
    for (const QPoint &corner : {QPoint(0, 0), QPoint(picture.width() - 1, picture.height() - 1)})
        QCOMPARE(QColor(picture.pixel(corner)), QColor(background));
    int text = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            text += (picture.pixel(x, y) | 0xff000000) == qRgb(0x33, 0x33, 0x33);
    }
    QVERIFY(text > 0);
    QToolTip::hideText();
}

TOLVI_TEST_GUI_MAIN(TestApplicationSetup)
#include "tst_ApplicationSetup.moc"
