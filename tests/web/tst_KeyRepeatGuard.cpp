// A key held down, as the window system repeats it (its repeats marked or
// not), against a window that its press opened: the window takes nothing of
// it until a press of its own.

#include "TolviGuiTest.h"

#include "HeldKey.h"
#include "WebFixture.h"
#include "WebView.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QWebFrame>
#include <QWindow>

namespace {

QString evaluate(QWebView *view, const QString &script)
{
    return view->page()->mainFrame()->evaluateJavaScript(script).toString();
}

QString valueOf(QWebView *view, const QString &id)
{
    return evaluate(view, QStringLiteral("document.getElementById('%1').value").arg(id));
}

// Counts the key events that reach a widget.
class KeyCounter : public QObject
{
public:
    explicit KeyCounter(QWidget *widget) { widget->installEventFilter(this); }
    int getCount() const { return m_count; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
            ++m_count;
        return false;
    }

private:
    int m_count = 0;
};

} // namespace

Q_DECLARE_METATYPE(HeldKey::Repeats)

class TestKeyRepeatGuard : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(m_sites.start()); }
    void cleanup() { m_sites.stop(); }
    void heldLetter_data();
    void heldLetter();
    void programsOwnKeysPass();

private:
    WebFixture m_sites;
};

void TestKeyRepeatGuard::heldLetter_data()
{
    QTest::addColumn<HeldKey::Repeats>("repeats");
    QTest::addColumn<bool>("opensWindow");
    QTest::addColumn<QString>("typedBelow"); // in the page that took the press
    QTest::addColumn<QString>("typedAbove"); // in the window it opened, once repeated, then pressed afresh

    const QList<QPair<HeldKey::Repeats, QString>> shapes = {{HeldKey::Repeats::Marked, "marked repeats"},
                                                            {HeldKey::Repeats::Unmarked, "unmarked repeats"}};
    for (const auto &shape : shapes) {
        QTest::addRow("%s, the window that took the press", qPrintable(shape.second))
            << shape.first << false << "aaaa" << "";
        QTest::addRow("%s, a window its press opened", qPrintable(shape.second)) << shape.first << true << "a" << "|a";
    }
}

// The page opens a window from the key's first press; the window's field has
// the focus when the key repeats.
void TestKeyRepeatGuard::heldLetter()
{
    QFETCH(HeldKey::Repeats, repeats);
    QFETCH(bool, opensWindow);
    QFETCH(QString, typedBelow);
    QFETCH(QString, typedAbove);

    const QByteArray open = opensWindow ? "if (!window.opened) window.opened = window.open('/above.html', 'above');" : "";
    m_sites.service().setReply(QStringLiteral("/below.html"),
                               FakeService::Reply::text("<html><body><input id='i' onkeydown=\"" + open
                                                        + "\"></body></html>"));
    m_sites.service().setReply(QStringLiteral("/above.html"),
                               FakeService::Reply::text("<html><body><input id='a' autofocus></body></html>"));
    WebView view;
    view.resize(400, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowActive(&view, TestWaits::EventMs));
    QSignalSpy loaded(&view, &QWebView::loadFinished);
    view.load(QUrl(m_sites.service().baseUrl() + QStringLiteral("below.html")));
    QVERIFY(loaded.wait(TestWaits::EventMs));
    view.setFocus();
    evaluate(&view, QStringLiteral("document.getElementById('i').focus()"));

    HeldKey key(Qt::Key_A, QStringLiteral("a"), repeats);
    QVERIFY(key.press());
    QWebView *above = nullptr;
    if (opensWindow) {
        QTRY_VERIFY(view.findChild<WebView *>());
        above = view.findChild<WebView *>();
        QVERIFY(QTest::qWaitForWindowActive(above->window(), TestWaits::EventMs));
        QTRY_COMPARE(evaluate(above, QStringLiteral("document.readyState + document.activeElement.id")),
                     QStringLiteral("completea"));
    }
    QVERIFY(key.repeat(3));
    QVERIFY(key.release());
    QString typed;
    if (above) {
        typed = valueOf(above, QStringLiteral("a"));
        QVERIFY(key.press());
        QVERIFY(key.release());
        typed += QLatin1Char('|') + valueOf(above, QStringLiteral("a"));
    }
    QCOMPARE(valueOf(&view, QStringLiteral("i")), typedBelow);
    QCOMPARE(typed, typedAbove);
}

// The keys the program types itself into a page (a contest's keyboard
// steps) are no member's held key: a release without its press goes too,
// and so does the same key typed next into another window, at no time of
// the window system's.
void TestKeyRepeatGuard::programsOwnKeysPass()
{
    QLineEdit field;
    QLineEdit other;
    for (QLineEdit *window : {&field, &other}) {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window, TestWaits::EventMs));
    }
    KeyCounter counter(&field);
    KeyCounter otherCounter(&other);
    QCoreApplication::postEvent(&field, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier));
    for (QLineEdit *window : {&field, &other}) {
        QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("7")));
        QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyRelease, 0, Qt::NoModifier, QStringLiteral("7")));
    }
    QTRY_COMPARE(otherCounter.getCount(), 2);
    QCOMPARE(counter.getCount(), 3);
    QCOMPARE(field.text(), QStringLiteral("7"));
    QCOMPARE(other.text(), QStringLiteral("7"));
}

TOLVI_TEST_GUI_MAIN(TestKeyRepeatGuard)
#include "tst_KeyRepeatGuard.moc"
