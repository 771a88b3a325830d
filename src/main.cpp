// The program's entry function: the masking of the message log, identity,
// single instance, the second start's hand-over, the debug log, the
// toolkit's preparation, the application object, the event loop inside the
// exception handler, and the shutdown in its fixed order.

#include "AppWatcher.h"
#include "ApplicationSetup.h"
#include "Arguments.h"
#include "Globals.h"
#include "ScriptPark.h"
#include "SingleApplication.h"
#include "TerminationSignals.h"
#include "TolviException.h"
#include "TolviIdentity.h"
#include "TolviNativeEventFilter.h"
#include "Tolvi.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLocale>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

// How long a second start waits for the running instance to take its
// command line.
constexpr int kSecondStartTimeoutMs = 5000;

const char *const kFunction = "int qMain(int, char**)";

// Shutdown 1 and 2.
void leaveEventLoop(ApplicationSetup &setup)
{
    // The program state forgets the filter first, so that a resume still
    // pending never reaches it.
    setup.uninstallNativeEventFilter();
    // The last line on standard output.
    std::fputs("[qMain] Application terminated.\n", stdout);
    std::fflush(stdout);
}

} // namespace

// Exit codes: 0 after the help option (ended inside Arguments) or a second
// start whose message the running instance took; 1 when it did not take it,
// when Tolvi::init fails or when a TolviException reaches the handler around
// the event loop; otherwise the event loop's result.
int qMain(int argc, char *argv[])
{
    // Start-up 1: inert until init(), which only the running instance calls.
    std::optional<AppWatcher> watcher(std::in_place);
    // Every line of the message log is masked, with the debug option or
    // without: standard error is often kept in a file too.
    watcher->installMessageHandler();

    // 2.
    qDebug().noquote() << "[" << Q_FUNC_INFO
                       << QStringLiteral("] Application startup ... \nTolvi version: ") + Globals::appVersion
            + QStringLiteral(" (") + Globals::osType + QStringLiteral(")");

    // 3. The key of the settings store.
    TolviIdentity::set();

    // 4. The toolkit may take its own options out of argc and argv.
    SingleApplication application(TolviIdentity::singleInstanceId(), argc, argv);

    // 5. The help option prints the usage and ends the process here, before
    // any contact with a running instance.
    const Arguments arguments(argc, argv);

    // 6. A second start hands its command line over before the debug log
    // opens: it neither truncates the running instance's debug log nor
    // touches its run marks. It builds nothing more and prints nothing on
    // standard output.
    if (application.isRunning()) {
        const QString message = Arguments::joinArguments(argc, argv);
        qDebug() << "[" << Q_FUNC_INFO << "] An other instance of the application is up. This instance will send "
                 << message << " message and terminate.";
        if (application.sendMessage(message, kSecondStartTimeoutMs)) {
            qDebug() << "[" << Q_FUNC_INFO << "] Message successfully sent.\n\n";
            return 0;
        }
        qCritical() << "[" << Q_FUNC_INFO << "] Unable to send a " << message
                    << " message to the other application instance !\n\n";
        return 1;
    }

    // 7. With the debug option, the debug log and the run marks.
    if (arguments.isDebugFileEnabled())
        watcher->init();

    int exitCode = 0;
    {
        // What the tests and benchmarks give their own application too.
        ApplicationSetup setup(application);

        // 8. Creates the program state unless the watcher did.
        TolviNativeEventFilter::handOver(setup.installNativeEventFilter());

        // The session's end (SIGTERM and the like) quits the event loop, so
        // the shutdown below still runs.
        TerminationSignals terminationSignals;

        // 9., 10. and the resources.
        setup.apply(QLocale::system());

        // 11. Built from the parsed command line, and destroyed at the end
        // of this block, after the termination line.
        std::optional<Tolvi> tolvi(std::in_place, arguments);
        const bool initialised = tolvi->init();

        // A page's script that never returns waits in the program's park: the
        // program's end cannot come back here through it, and ends the
        // program there, in the same order, what is on the stack left as it
        // is.
        ScriptPark::of(&application)->setEnd([&setup, &tolvi, &watcher] {
            qDebug() << "[" << kFunction << "] The application is correctly terminated.\n\n";
            leaveEventLoop(setup);
            tolvi.reset();
            watcher.reset();
            std::fflush(nullptr);
            std::_Exit(0);
        });

        if (!initialised) {
            // 12.
            qCritical() << "[" << Q_FUNC_INFO << "] Tolvi failed to init.\n\n";
            exitCode = 1;
        } else {
            // 13. The program throws its exception as a pointer; the handler
            // owns it.
            try {
                exitCode = terminationSignals.isReceived() ? 0 : QCoreApplication::exec();
                qDebug() << "[" << Q_FUNC_INFO << "] The application is correctly terminated.\n\n";
            } catch (TolviException *exception) {
                qCritical().noquote() << "[" << Q_FUNC_INFO << "]" << exception->getMessage();
                delete exception;
                exitCode = 1;
            }
        }

        ScriptPark::of(&application)->setEnd({});
        // Shutdown 1 and 2.
        leaveEventLoop(setup);

        // 3. Tolvi goes here, at the end of the block (it destroys
        // Connectivity, then Globals).
    }

    // 4. The Arguments, then the application object, then the watcher (with
    // the debug option, its last line and the clean-end mark).
    return exitCode;
}

int main(int argc, char *argv[])
{
    return qMain(argc, argv);
}
