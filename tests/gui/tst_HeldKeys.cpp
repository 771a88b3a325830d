// Keys held down on a real X server, which repeats them itself as a
// member's keyboard is repeated, into the program's windows: a box that the
// key's press opened takes none of its repeats and waits for a press of its
// own, so the service hears of nothing the member did not ask for; a key
// held in a text box types on. The toolkit marks a repeat when the press is
// already waiting behind the release; where it reads them apart (as this
// server's own repeats rarely are), the repeat comes as a release and a
// press like any other: the boxes meet that too, the server then sending
// each half as it sends its own.

#include "TolviGuiTest.h"

#include "Arguments.h"
#include "LocalSettings.h"
#include "Login.h"
#include "MainWindowFixture.h"
#include "ModalWatcher.h"
#include "Profile.h"
#include "Screenshots.h"
#include "VirtualDisplay.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>

#include <functional>
#include <memory>
#include <utility>

namespace {

const QString kListPage = QStringLiteral("/app_contests_list.php");
const QString kLoginPage = QStringLiteral("/member_login.php");
// Each second after the first, and soon: the server's own pace stands for
// a member's keyboard.
const int kRepeatDelayMs = 250;
const int kRepeatRate = 40;
// Repeats to wait for while the key is held.
const int kRepeats = 8;
const quint32 kReturnKeysym = 0xff0d;

// A key's presses and releases as the window system delivers them to the
// program's windows, each once, before anything of the program's sees
// them; a press that a shortcut takes reaches no window.
class KeyTally : public QObject
{
public:
    explicit KeyTally(int key)
        : m_key(key)
    {
        qApp->installEventFilter(this);
    }
    ~KeyTally() override { qApp->removeEventFilter(this); }

    int getPresses() const { return m_presses; }
    int getReleases() const { return m_releases; }
    // Releases that the window system did not mark as a repeat's: the key
    // let go, or the first half of a repeat read apart.
    int getPlainReleases() const { return m_plainReleases; }
    // The time of the key's first event, a shortcut's included.
    ulong getFirstTime() const { return m_firstTime; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::KeyRelease)
            return false;
        const auto *key = static_cast<const QKeyEvent *>(event);
        if (key->key() != m_key || key->timestamp() == 0)
            return false;
        if (m_firstTime == 0)
            m_firstTime = key->timestamp();
        if (!watched->isWindowType() || type == QEvent::ShortcutOverride)
            return false;
        if (type == QEvent::KeyPress) {
            ++m_presses;
        } else {
            ++m_releases;
            m_plainReleases += key->isAutoRepeat() ? 0 : 1;
        }
        return false;
    }

private:
    const int m_key;
    int m_presses = 0;
    int m_releases = 0;
    int m_plainReleases = 0;
    ulong m_firstTime = 0;
};

} // namespace

class TestHeldKeys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void textBoxRepeats_data();
    void textBoxRepeats();
    void ignoreConfirmationWaits_data();
    void ignoreConfirmationWaits();
    void failedLoginBoxWaits_data();
    void failedLoginBoxWaits();

private:
    void repeatShapes();
    // Holds Return down in the window that has the keyboard, as the member
    // would, while its press opens a box (holdOnBox); the dialogs shown.
    QStringList holdReturnIntoBox(bool apart, const QString &screenshot);
    // Holds Return, which the box's opening found held, until it repeated
    // into the box, lets it go, and tells whether the box is still open;
    // then presses Escape afresh, the member's own answer.
    void holdOnBox(QMessageBox *box, KeyTally &tally, bool apart, const QString &screenshot);
    // Repeats of Return, each a release and then, once the toolkit handled
    // it, a press at the same time.
    bool repeatApart(const QWidget *window, KeyTally &tally);
    // Lets the key go, and waits until its release came.
    bool letGo(KeyTally &tally, const QString &key);
    // The login window, shown with the keyboard in the box named.
    QLineEdit *makeLoginField(const char *name);
    // The main window, shown on the service's list page made of html, the
    // keyboard where the focus script puts it.
    bool showListPage(const QByteArray &html, const QString &focus);

    VirtualDisplay m_display;
    MainWindowFixture m_fixture;
    std::unique_ptr<Arguments> m_arguments;
    std::unique_ptr<Login> m_login;
    QStringList m_seen;
};

void TestHeldKeys::initTestCase()
{
    QVERIFY2(m_display.useOwnDisplay(), "needs an X server of its own (with-xvfb)");
    // Windows get the keyboard as on a member's desktop.
    QVERIFY(m_display.startWindowManager());
}

void TestHeldKeys::init()
{
    QVERIFY(m_display.setKeyRepeat(kRepeatDelayMs, kRepeatRate));
    QVERIFY(m_fixture.start());
    m_seen.clear();
}

void TestHeldKeys::repeatShapes()
{
    QTest::addColumn<bool>("apart");

    QTest::newRow("the server's repeats") << false;
    QTest::newRow("repeats read apart") << true;
}

void TestHeldKeys::cleanup()
{
    m_login.reset();
    m_fixture.stop();
}

bool TestHeldKeys::showListPage(const QByteArray &html, const QString &focus)
{
    m_fixture.service().setReply(kListPage, FakeService::Reply::text(html));
    MainWindow *window = m_fixture.window();
    window->slot_gotoFrame(FrameType::PlayByContestsList);
    if (!m_fixture.waitForAppPage(kListPage))
        return false;
    window->show();
    if (!QTest::qWaitForWindowActive(window, TestWaits::EventMs))
        return false;
    m_fixture.appView()->setFocus();
    m_fixture.evaluate(focus);
    return true;
}

QLineEdit *TestHeldKeys::makeLoginField(const char *name)
{
    // A later run: no temporary credentials come to fill the form.
    Globals::instance()->getLocalSettings()->setValue(LocalSettings::KeyAppExecutionsCount, 5);
    m_arguments = std::make_unique<Arguments>(QString());
    m_login = std::make_unique<Login>(*m_arguments);
    m_login->show();
    if (!QTest::qWaitForWindowActive(m_login.get(), TestWaits::EventMs))
        return nullptr;
    auto *field = m_login->findChild<QLineEdit *>(QLatin1String(name));
    field->setFocus();
    return field;
}

void TestHeldKeys::textBoxRepeats_data()
{
    QTest::addColumn<QString>("where"); // "login": the login window's box; "page": a field of a service page
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("written");  // in the box before
    QTest::addColumn<int>("each");     // what each press, repeats included, adds to the box's length

    QTest::newRow("a letter in the login window") << "login" << "a" << 0 << 1;
    QTest::newRow("Backspace in the login window") << "login" << "BackSpace" << 60 << -1;
    QTest::newRow("a letter in a service page") << "page" << "a" << 0 << 1;
    QTest::newRow("Backspace in a service page") << "page" << "BackSpace" << 60 << -1;
}

// The control: held in the window that took its press, a key repeats there
// as it always did, each repeat typed once.
void TestHeldKeys::textBoxRepeats()
{
    QFETCH(QString, where);
    QFETCH(QString, key);
    QFETCH(int, written);
    QFETCH(int, each);

    const QString start(written, QLatin1Char('x'));
    std::function<QString()> text;
    if (where == QLatin1String("login")) {
        QLineEdit *field = makeLoginField("m_inputUsername");
        QVERIFY(field);
        field->setText(start);
        text = [field] { return field->text(); };
    } else {
        QVERIFY(showListPage("<html><body><input id='f' value='" + start.toUtf8() + "'></body></html>",
                             QStringLiteral("var f = document.getElementById('f'); f.focus();"
                                            "f.setSelectionRange(f.value.length, f.value.length);")));
        text = [this] { return m_fixture.evaluate(QStringLiteral("document.getElementById('f').value")); };
    }

    KeyTally tally(key == QLatin1String("a") ? Qt::Key_A : Qt::Key_Backspace);
    QVERIFY(m_display.keyDown(key));
    QVERIFY(QTest::qWaitFor([&tally] { return tally.getPresses() > kRepeats; }, TestWaits::EventMs));
    QVERIFY(letGo(tally, key));

    // Each press typed once, the last ones maybe still on their way.
    const auto typed = [&] {
        return each > 0 ? start + QString(tally.getPresses(), QLatin1Char('a')) : start.left(written - tally.getPresses());
    };
    QTRY_COMPARE(text(), typed());
}

bool TestHeldKeys::letGo(KeyTally &tally, const QString &key)
{
    const int released = tally.getPlainReleases();
    return m_display.keyUp(key)
           && QTest::qWaitFor([&tally, released] { return tally.getPlainReleases() > released; }, TestWaits::EventMs);
}

bool TestHeldKeys::repeatApart(const QWidget *window, KeyTally &tally)
{
    const quint32 target = quint32(window->winId());
    // Just after the key's press, long before the box was there.
    ulong time = tally.getFirstTime();
    for (int repeat = 0; repeat < kRepeats; ++repeat) {
        ++time;
        const int released = tally.getReleases();
        const int pressed = tally.getPresses();
        if (!m_display.sendKey(target, kReturnKeysym, false, quint32(time))
            || !QTest::qWaitFor([&] { return tally.getReleases() > released; }, TestWaits::EventMs)
            || !m_display.sendKey(target, kReturnKeysym, true, quint32(time))
            || !QTest::qWaitFor([&] { return tally.getPresses() > pressed; }, TestWaits::EventMs))
            return false;
    }
    return true;
}

void TestHeldKeys::holdOnBox(QMessageBox *box, KeyTally &tally, bool apart, const QString &screenshot)
{
    const auto open = [box] { return box->isVisible() ? QStringLiteral("open") : QStringLiteral("gone"); };
    // Where the window manager gives the box the keyboard.
    if (!QTest::qWaitFor([box] { return QGuiApplication::focusWindow() == box->windowHandle(); },
                         TestWaits::EventMs)) {
        m_seen << QStringLiteral("box never focused");
        return;
    }
    const int pressed = tally.getPresses();
    const bool repeated =
        apart ? repeatApart(box, tally)
              : QTest::qWaitFor([&tally, pressed] { return tally.getPresses() >= pressed + kRepeats; },
                                TestWaits::EventMs);
    m_seen << (repeated ? QStringLiteral("repeated: ") : QStringLiteral("not repeated: ")) + open();
    if (!letGo(tally, QStringLiteral("Return"))) {
        m_seen << QStringLiteral("never let go");
        return;
    }
    m_seen << QStringLiteral("let go: ") + open();
    if (box->isVisible())
        Screenshots::grab(box, screenshot);
    KeyTally escape(Qt::Key_Escape);
    if (!m_display.keyDown(QStringLiteral("Escape")) || !letGo(escape, QStringLiteral("Escape")))
        m_seen << QStringLiteral("Escape never came");
}

QStringList TestHeldKeys::holdReturnIntoBox(bool apart, const QString &screenshot)
{
    if (apart && !m_display.setKeyRepeat(0, 0))
        return {QStringLiteral("the server repeats on")};
    KeyTally tally(Qt::Key_Return);
    bool held = false;
    // Any dialog after the box is the fault looked for: it goes at once.
    ModalWatcher dialogs(
        [&](QDialog *dialog) {
            auto *box = qobject_cast<QMessageBox *>(dialog);
            if (box && !std::exchange(held, true))
                holdOnBox(box, tally, apart, screenshot);
            else
                dialog->reject();
        },
        ModalWatcher::Boxes::Taken);
    if (!m_display.keyDown(QStringLiteral("Return")))
        return {QStringLiteral("no key")};
    const bool done = QTest::qWaitFor(
        [this] { return m_seen.size() >= 2 && !QApplication::activeModalWidget(); }, TestWaits::EventMs);
    QStringList shown = dialogs.getShown();
    if (!done)
        shown << QStringLiteral("(a dialog still waits)");
    return shown;
}

// Return held on a service page's "Ignorer": its press asks for the
// confirmation, whose box the key's repeats then reach. The box waits for
// the member's answer (Escape: no), and the other contest of the list,
// whose link the repeats would reach next, stays closed: nothing goes to
// the service.
void TestHeldKeys::ignoreConfirmationWaits_data()
{
    repeatShapes();
}

void TestHeldKeys::ignoreConfirmationWaits()
{
    QFETCH(bool, apart);

    Globals::instance()->getLocalSettings()->setShowIgnoreNotification(true);
    QVERIFY(showListPage("<html><body><a id='ignorer' href='#tolviin:contest-ignore-7'>Ignorer</a>"
                         " <a id='jouer' href='#tolviin:contest-play-8'>Participer</a></body></html>",
                         QStringLiteral("document.getElementById('ignorer').focus()")));
    const int requestsBefore = m_fixture.service().requestCount();

    QCOMPARE(holdReturnIntoBox(apart, QStringLiteral("ignore-confirmation-held-return")),
             QStringList{"QMessageBox: Attention"});
    QCOMPARE(m_seen, QStringList({"repeated: open", "let go: open"}));
    const Profile *profile = Globals::instance()->getAccount()->getProfile();
    QVERIFY(!profile->getContestsStatus().contains(7));
    QVERIFY(!profile->getContestsStatus().contains(8));
    QCOMPARE(m_fixture.service().requestCount(), requestsBefore);
}

// Return held in the login window while the service is under maintenance:
// one login, one box, which waits for the member's own answer.
void TestHeldKeys::failedLoginBoxWaits_data()
{
    repeatShapes();
}

void TestHeldKeys::failedLoginBoxWaits()
{
    QFETCH(bool, apart);

    m_fixture.service().setReply(kLoginPage, FakeService::Reply::json(FakeService::envelope(1, "Maintenance.")));
    QLineEdit *password = makeLoginField("m_inputPassword");
    QVERIFY(password);
    m_login->findChild<QLineEdit *>(QStringLiteral("m_inputUsername"))->setText(QStringLiteral("membre"));
    password->setText(QStringLiteral("secret"));

    QCOMPARE(holdReturnIntoBox(apart, QStringLiteral("login-maintenance-held-return")),
             QStringList{"QMessageBox: Service indisponible"});
    QCOMPARE(m_seen, QStringList({"repeated: open", "let go: open"}));
    QVERIFY(!m_login->isLoginPending());
    QCOMPARE(m_fixture.service().getRequests(kLoginPage).size(), 1);
}

TOLVI_TEST_GUI_MAIN(TestHeldKeys)
#include "tst_HeldKeys.moc"
