#ifndef TOLVIGUITEST_H
#define TOLVIGUITEST_H

#include "TolviTest.h"
#include "TolviResources.h"

#include <QApplication>
#include <QFontDatabase>

// The program's resources, and its fonts as the application object
// registers them: windows built alone then look (and measure their texts)
// as they do in the program.
inline void tolviTestPrepareResources()
{
    TolviResources::init();
    for (const QString &file : TolviResources::getFontFiles())
        QFontDatabase::addApplicationFont(TolviResources::getFontPath(file));
}

// A test that needs widgets or web views (headless under "offscreen"), with
// the program's resources available.
#define TOLVI_TEST_GUI_MAIN(TestObject) \
    TOLVI_TEST_MAIN_IMPL(QApplication, TestObject, tolviTestPrepareResources())

#endif // TOLVIGUITEST_H
