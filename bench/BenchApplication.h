#ifndef BENCHAPPLICATION_H
#define BENCHAPPLICATION_H

#include "TolviGuiTest.h"

#include <QApplication>

// The one application object of a benchmark run, made by whichever
// benchmark needs it first, headless unless told otherwise, and set up as
// the program's entry function sets up the program's, with the program's
// fonts: what is measured is what the member runs. Both stay to the end of
// the process.
inline QCoreApplication *benchApplication()
{
    static int argc = 1;
    static char name[] = "tolvi_bench";
    static char *argv[] = {name, nullptr};
    if (QCoreApplication::instance())
        return QCoreApplication::instance();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_EXCLUDE_GENERIC_BEARER", "1");
    auto *application = new QApplication(argc, argv);
    tolviTestPrepareGui(*new ApplicationSetup(*application));
    return application;
}

#endif // BENCHAPPLICATION_H
