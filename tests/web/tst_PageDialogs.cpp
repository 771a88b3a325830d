// The boxes a page opens itself (alert, confirm, prompt), in every view: the
// program's name and French in their titles, the page's words shown as
// text, the member's answers back to the page; on a window manager's
// desktop, titles shown whole.

#include "TolviGuiTest.h"

#include "DialogSeam.h"
#include "ModalWatcher.h"
#include "Screenshots.h"
#include "ViewOfKind.h"
#include "VirtualDisplay.h"
#include "WebFixture.h"
#include "WebView.h"

#include <QDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMap>
#include <QMessageBox>
#include <QPushButton>
#include <QWebFrame>

#include <utility>

namespace {

const QString kAlertTitle = QStringLiteral("Tolvi - Message de la page");
const QString kConfirmTitle = QStringLiteral("Tolvi - Confirmation");
const QString kPromptTitle = QStringLiteral("Tolvi - Question de la page");
// Markup and an ampersand, which a box must show as they are written.
const QString kAlertText = QStringLiteral("Bonjour <b>Camille</b> & co");
const QString kConfirmText = QStringLiteral("Continuer ?");
const QString kPromptText = QStringLiteral("Votre prénom ?");

// An alert, a confirmation and a question, one after the other; then what
// the member answered, as the page's title.
const QByteArray kAskingPage = "<html><head><meta charset='utf-8'></head><body><script>"
                               "alert('Bonjour <b>Camille</b> & co');"
                               "var c = confirm('Continuer ?');"
                               "var p = prompt('Votre prénom ?', 'Camille');"
                               "document.title = c + '|' + p;"
                               "</script></body></html>";

// The window manager's bar over a window, as the screen shows it once the
// window manager has drawn it: the same in two looks in a row.
QImage titleBar(const VirtualDisplay &display, const QWidget *window)
{
    QImage last;
    QImage bar;
    const bool settled = QTest::qWaitFor(
        [&] {
            const QRect place = display.getTitleBar(quint32(window->winId()));
            last = std::exchange(bar, place.isEmpty() ? QImage() : display.grab().copy(place));
            return !bar.isNull() && bar == last;
        },
        TestWaits::EventMs);
    return settled ? bar : QImage();
}

// Where a bar's title is written: right of the frame's icon (a square as
// high as the bar) and left of the column given, wherever a row differs
// from its own colour there.
QRect lettersOf(const QImage &bar, int backgroundColumn)
{
    int left = bar.width();
    int right = -1;
    for (int y = 0; y < bar.height(); ++y) {
        const QRgb background = bar.pixel(backgroundColumn, y);
        for (int x = bar.height() + 4; x < backgroundColumn; ++x) {
            if (bar.pixel(x, y) != background) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    return right < 0 ? QRect() : QRect(left, 0, right - left + 1, bar.height());
}

// A title as the window manager writes it whole: over an active window far
// wider than the title, left of the frame's buttons.
QImage wholeTitle(const VirtualDisplay &display, const QString &title)
{
    QWidget reference;
    reference.setWindowTitle(title);
    reference.resize(1000, 100);
    reference.show();
    if (!QTest::qWaitForWindowActive(&reference, TestWaits::EventMs))
        return {};
    const QImage bar = titleBar(display, &reference);
    const QRect letters = bar.isNull() ? QRect() : lettersOf(bar, bar.width() - 150);
    return letters.isValid() ? bar.copy(letters) : QImage();
}

bool contains(const QImage &picture, const QImage &part)
{
    for (int x = 0; x + part.width() <= picture.width(); ++x) {
        if (picture.copy(x, 0, part.width(), part.height()) == part)
            return true;
    }
    return false;
}

} // namespace

class TestPageDialogs : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(m_sites.start()); }
    void cleanup() { m_sites.stop(); }

    void everyView_data();
    void everyView();
    void onScreen();

private:
    WebFixture m_sites;
};

void TestPageDialogs::everyView_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("accepted"); // the member's answers: OK, or cancel
    QTest::addColumn<QString>("answers"); // as the page heard them

    QTest::newRow("plain view") << "plain" << true << "true|Dominique";
    QTest::newRow("plain view, cancelled") << "plain" << false << "false|null";
    QTest::newRow("application view") << "app" << true << "true|Dominique";
    QTest::newRow("contest view") << "contest" << true << "true|Dominique";
    QTest::newRow("forms detector's view") << "detector" << true << "true|Dominique";
    QTest::newRow("a view on the program's page alone, as the encoder's") << "page" << true << "true|Dominique";
    QTest::newRow("popup dialog") << "dialog" << true << "true|Dominique";
    QTest::newRow("window a page opened") << "window" << true << "true|Dominique";
}

void TestPageDialogs::everyView()
{
    QFETCH(QString, kind);
    QFETCH(bool, accepted);
    QFETCH(QString, answers);

    m_sites.service().setReply(QStringLiteral("/ask.html"), FakeService::Reply::text(kAskingPage));
    DialogSeam dialogs;
    dialogs.setDefaultRole(accepted ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
    dialogs.setDefaultInput(accepted ? QVariant(QStringLiteral("Dominique")) : QVariant());
    // The engine's own boxes, were they still shown, would wait for nobody.
    ModalWatcher shown({}, ModalWatcher::Boxes::Taken);

    ViewOfKind view;
    QVERIFY(view.load(kind, QUrl(m_sites.service().baseUrl() + QStringLiteral("ask.html")), m_sites.service()));
    QTRY_COMPARE(view.get()->page()->mainFrame()->title(), answers);
    QCOMPARE(shown.getShown(), QStringList());
    QCOMPARE(dialogs.boxes().size(), 2);
    QCOMPARE(dialogs.boxes().at(0).title, kAlertTitle);
    QCOMPARE(dialogs.boxes().at(0).text, kAlertText);
    QCOMPARE(dialogs.boxes().at(1).title, kConfirmTitle);
    QCOMPARE(dialogs.boxes().at(1).text, kConfirmText);
    QCOMPARE(dialogs.inputRequests().size(), 1);
    QCOMPARE(dialogs.inputRequests().first().title, kPromptTitle);
    QCOMPARE(dialogs.inputRequests().first().label, kPromptText);
    QCOMPARE(dialogs.inputRequests().first().value.toString(), QStringLiteral("Camille"));
}

// The boxes as the member meets them: their texts whole and as the page
// wrote them, and under a window manager (on an X server of the test's own)
// their whole titles over them; then the page hears the answers.
void TestPageDialogs::onScreen()
{
    VirtualDisplay display;
    const bool managed = display.useOwnDisplay();
    if (managed)
        QVERIFY(display.startWindowManager());
    QMap<QString, QImage> wholeTitles;
    for (const QString &title : {kAlertTitle, kConfirmTitle, kPromptTitle}) {
        if (managed)
            wholeTitles.insert(title, wholeTitle(display, title));
    }
    m_sites.service().setReply(QStringLiteral("/ask.html"), FakeService::Reply::text(kAskingPage));
    WebView view;
    view.resize(640, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view, TestWaits::EventMs));

    QStringList seen;
    QStringList cutTitles;
    ModalWatcher shown([&](QDialog *dialog) {
        // Its bar as the window manager draws it for the window that has
        // the keyboard.
        if (!QTest::qWaitFor([dialog] { return QGuiApplication::focusWindow() == dialog->windowHandle(); },
                             TestWaits::EventMs))
            seen << QStringLiteral("never focused: ") + dialog->windowTitle();
        Screenshots::grab(dialog, QStringLiteral("page-box-%1").arg(seen.size() + 1));
        auto *box = qobject_cast<QMessageBox *>(dialog);
        const QLabel *label = box ? nullptr : dialog->findChild<QLabel *>();
        const Qt::TextFormat format = box ? box->textFormat() : label->textFormat();
        seen << dialog->windowTitle() + QStringLiteral(": ") + (box ? box->text() : label->text())
                    + (format == Qt::PlainText ? QString() : QStringLiteral(" (not plain text)"));
        const QImage whole = wholeTitles.value(dialog->windowTitle());
        if (managed && (whole.isNull() || !contains(titleBar(display, dialog), whole)))
            cutTitles << dialog->windowTitle();
        if (box) {
            for (QAbstractButton *button : box->buttons()) {
                const QMessageBox::ButtonRole role = box->buttonRole(button);
                if (role == QMessageBox::AcceptRole || role == QMessageBox::YesRole) {
                    button->click();
                    break;
                }
            }
        } else {
            static_cast<QInputDialog *>(dialog)->setTextValue(QStringLiteral("Dominique"));
            dialog->accept();
        }
    }, ModalWatcher::Boxes::Taken);
    view.load(QUrl(m_sites.service().baseUrl() + QStringLiteral("ask.html")));

    QTRY_COMPARE(view.page()->mainFrame()->title(), QStringLiteral("true|Dominique"));
    QCOMPARE(seen, QStringList({kAlertTitle + ": " + kAlertText, kConfirmTitle + ": " + kConfirmText,
                                kPromptTitle + ": " + kPromptText}));
    QCOMPARE(cutTitles, QStringList());
}

TOLVI_TEST_GUI_MAIN(TestPageDialogs)
#include "tst_PageDialogs.moc"
