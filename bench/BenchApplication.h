#ifndef BENCHAPPLICATION_H
#define BENCHAPPLICATION_H

#include <QApplication>

// The one application object of a benchmark run, made by whichever
// benchmark needs it first, headless unless told otherwise.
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
    return new QApplication(argc, argv);
}

#endif // BENCHAPPLICATION_H
