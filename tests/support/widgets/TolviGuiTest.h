#ifndef TOLVIGUITEST_H
#define TOLVIGUITEST_H

#include "KeyRepeatGuard.h"
#include "TolviTest.h"
#include "TolviResources.h"

#include <QApplication>
#include <QFontDatabase>

// The program's resources, and its fonts as the application object
// registers them: windows built alone then look (and measure their texts)
// as they do in the program. The guard of held keys too, as the application
// object installs it: they take keys as in the program.
inline void tolviTestPrepareGui()
{
    TolviResources::init();
    for (const QString &file : TolviResources::getFontFiles())
        QFontDatabase::addApplicationFont(TolviResources::getFontPath(file));
    new KeyRepeatGuard(QCoreApplication::instance());
}

// A test that needs widgets or web views (headless under "offscreen"), with
// the program's resources available.
#define TOLVI_TEST_GUI_MAIN(TestObject) \
    TOLVI_TEST_MAIN_IMPL(QApplication, TestObject, tolviTestPrepareGui())

#endif // TOLVIGUITEST_H
