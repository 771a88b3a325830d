#ifndef APPWATCHER_H
#define APPWATCHER_H

#include <QString>
#include <QtGlobal>

class QMessageLogContext;

// Masks every line of the message log, keeps "debug.log" for a run started
// with the debug option and notices the runs that never reached their normal
// end. A run marks itself as running in
// the settings store and clears the mark when it ends; a start that still
// finds the mark counts a crash and uploads the log the crashed run left.
//
// Lives on the stack of the entry function, so that its destructor marks the
// normal end after everything else is gone, and hands the message log back
// to the toolkit before the process tears down what the masking uses.
class AppWatcher
{
public:
    AppWatcher();
    ~AppWatcher();

    AppWatcher(const AppWatcher &) = delete;
    AppWatcher &operator=(const AppWatcher &) = delete;

    // Only the instance that goes on running calls this, and only with the
    // debug option: a second start must not touch the running one's log.
    void init();

    // Puts the handler in front of the message log until this object goes:
    // the lines it masks go to "debug.log" while that is open, else where
    // they went before.
    void installMessageHandler();

    static QString getDataDirectory();
    bool initDebugFile();
    void sendPreviousDebugFile(int crashesCount);

    static void messageHandler(QtMsgType type, const QMessageLogContext &context,
                               const QString &text);

private:
    bool m_initialised;
    bool m_handlerInstalled = false;
};

#endif // APPWATCHER_H
