#ifndef TOLVIFIXTURE_H
#define TOLVIFIXTURE_H

#include "Arguments.h"
#include "BrowserSeam.h"
#include "Clock.h"
#include "DialogSeam.h"
#include "Globals.h"
#include "Login.h"
#include "MainWindow.h"
#include "ServiceFixture.h"
#include "ServicePayloads.h"
#include "StoredSecrets.h"
#include "TestSandbox.h"
#include "Tolvi.h"

#include <QApplication>
#include <QJsonObject>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

// The application object against the local fake service. Each case starts
// from an empty sandbox and a service that answers the configuration, the
// demo member's login and data, and the update channel's version file (the
// running version: no update); boxes and the member's browser are answered
// by their seams.
class TolviFixture
{
public:
    static inline const QString LoginPage = QStringLiteral("/member_login.php");
    static inline const QString ConfigPage = QStringLiteral("/app_config.php");
    static inline const QString UserDataPage = QStringLiteral("/app_user_data.php");
    static inline const QString StatisticsPage = QStringLiteral("/app_statistics.php");
    static inline const QString VersionFile = QStringLiteral("/tolvi/v2/versionTolvi_win.txt");
    static inline const QString LoggerPage = QStringLiteral("/app_logger.php");
    static inline const QString ContestDataPage = QStringLiteral("/app_contest_data.php");
    static inline const QString ContestViewNotifierPage = QStringLiteral("/app_contest_view_notifier.php");
    static inline const QString HomePage = QStringLiteral("/index.php");

    static QJsonObject identity()
    {
        return {{QStringLiteral("user_id"), 1001},
                {QStringLiteral("profile_id"), 2001},
                {QStringLiteral("authkey"), QStringLiteral("key-1001")},
                {QStringLiteral("level"), 1}};
    }

    static FakeService::Reply loginReply(int error = 0)
    {
        return FakeService::Reply::json(FakeService::envelope(error, {}, identity()));
    }

    // Call from the test's init(); false when the service did not start.
    bool setUp()
    {
        TestSandbox::current()->reset();
        service = startServiceForClient();
        if (!service)
            return false;
        service->setReply(ConfigPage, FakeService::Reply::json(FakeService::envelope(0)));
        service->setReply(LoginPage, loginReply());
        service->setReply(UserDataPage, ServicePayloads::userDataReply());
        service->setReply(VersionFile, ServicePayloads::versionFileReply(Globals::appVersion));
        service->setReply(StatisticsPage, FakeService::Reply::json(FakeService::envelope(0)));
        service->setHandler(ContestDataPage, ServicePayloads::anyContestHandler());
        service->setReply(HomePage, FakeService::Reply::text("<html><body>Accueil</body></html>"));
        // A later run unless a test says otherwise: no temporary credentials.
        settings()->setValue(LocalSettings::KeyAppExecutionsCount, 5);
        // The demo member's profile is incomplete: the question before each
        // contest has tests of its own.
        Globals::instance()->setIncompleteProfileWarningEnabled(false);
        dialogs = std::make_unique<DialogSeam>();
        browser = std::make_unique<BrowserSeam>();
        return true;
    }

    // Call from the test's cleanup().
    void tearDown()
    {
        // Takes the windows, Connectivity and Globals with it, when it ran.
        tolvi.reset();
        Connectivity::destroy();
        Globals::destroy();
        Connectivity::setHostProbe({});
        Clock::clearIntervals();
        Clock::setNowProvider({});
        Tolvi::setUpdaterPreparation({});
        browser.reset();
        dialogs.reset();
        service.reset();
        // A quit asked outside an event loop of the test would end every
        // later wait at once: one turn of the application's loop forgets it.
        QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        execApplicationLoop();
    }

    static LocalSettings *settings() { return Globals::instance()->getLocalSettings(); }
    static Account *account() { return Globals::instance()->getAccount(); }

    void remember(const QString &login = QStringLiteral("demo"), const QString &password = QStringLiteral("demo-pw"))
    {
        settings()->setRememberUsername(true);
        settings()->setUsername(login);
        settings()->setRememberPassword(!password.isEmpty());
        settings()->setPassword(password);
        // A program started apart reads the keyring itself: it holds the
        // password first.
        StoredSecrets::password(*settings());
    }

    Tolvi *create(const QString &options)
    {
        tolvi = std::make_unique<Tolvi>(Arguments(QStringLiteral("-s ") + service->host() + QLatin1Char(' ') + options));
        return tolvi.get();
    }

    Tolvi *start(const QString &options)
    {
        create(options)->init();
        return tolvi.get();
    }

    // A start or a second start that logs in by itself does so once the
    // credential store gave the password: true once count logins have been
    // sent and none waits any more.
    bool waitForLogins(int count) const
    {
        return QTest::qWaitFor(
            [this, count] {
                const Login *login = loginWindow();
                return service->getRequests(LoginPage).size() >= count && login && !login->isLoginPending();
            },
            TestWaits::EventMs);
    }

    // A start that logs the remembered member in, once that login has ended.
    Tolvi *startLoggedIn(const QString &options)
    {
        start(options);
        return waitForLogins(1) ? tolvi.get() : nullptr;
    }

    static Login *loginWindow()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *login = qobject_cast<Login *>(widget))
                return login;
        }
        return nullptr;
    }

    static MainWindow *mainWindow()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *window = qobject_cast<MainWindow *>(widget))
                return window;
        }
        return nullptr;
    }

    static QMessageBox *visibleBox()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            if (box && box->isVisible())
                return box;
        }
        return nullptr;
    }

    // Runs the application's event loop as the program does, with action
    // queued into it; the loop's result, or -2 when it had not ended after
    // timeoutMs. A quit still queued by the program is dropped afterwards.
    int runEventLoop(const std::function<void()> &action = {}, int timeoutMs = TestWaits::EventMs)
    {
        if (action)
            QMetaObject::invokeMethod(qApp, action, Qt::QueuedConnection);
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(-2); });
        watchdog.start(timeoutMs);
        const int result = execApplicationLoop();
        if (tolvi)
            QCoreApplication::removePostedEvents(tolvi.get(), QEvent::MetaCall);
        return result;
    }

    // Every page the service served, in order, the error log's aside. What
    // the main window asks for once the login is complete (the home page, a
    // contest) comes in its own time: it closes the list, sorted.
    QStringList servedPathsWithWindowsLast() const
    {
        QStringList paths = servedPaths();
        QStringList windows;
        const QStringList windowPages{HomePage, ContestDataPage, ContestViewNotifierPage};
        for (const QString &path : windowPages)
            windows += paths.filter(path);
        paths.erase(std::remove_if(paths.begin(), paths.end(),
                                   [&windowPages](const QString &path) { return windowPages.contains(path); }),
                    paths.end());
        windows.sort();
        return paths + windows;
    }

    // Every page the service served, in order, the error log's aside.
    QStringList servedPaths() const
    {
        QStringList paths;
        for (const FakeService::Request &request : service->getRequests()) {
            if (request.path != LoggerPage)
                paths << request.path;
        }
        return paths;
    }

    std::unique_ptr<FakeService> service;
    std::unique_ptr<DialogSeam> dialogs;
    std::unique_ptr<BrowserSeam> browser;
    std::unique_ptr<Tolvi> tolvi;

private:
    // The application's loop, run as the program's main runs it. The test
    // program goes on after it, so nothing waiting for the application's end
    // hears of it: the web engine's shared timer deletes itself on that news,
    // and no page of the process, open or opened later, runs a timer or a
    // navigation asked by script again.
    static int execApplicationLoop()
    {
        QObject::disconnect(qApp, &QCoreApplication::aboutToQuit, nullptr, nullptr);
        return QCoreApplication::exec();
    }
};

#endif // TOLVIFIXTURE_H
