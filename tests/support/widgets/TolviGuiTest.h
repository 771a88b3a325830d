#ifndef TOLVIGUITEST_H
#define TOLVIGUITEST_H

#include "ApplicationSetup.h"
#include "TolviTest.h"

#include <QApplication>
#include <QLocale>

// The application as the program's entry function sets it up, and the
// program's fonts as its start registers them: windows built alone then
// look, measure their texts and take keys as they do in the program.
inline void tolviTestPrepareGui(ApplicationSetup &setup)
{
    setup.installNativeEventFilter();
    setup.apply(QLocale::system());
    ApplicationSetup::registerFonts(Q_FUNC_INFO);
}

// A test that needs widgets or web views (headless under "offscreen"), in
// the program's application.
#define TOLVI_TEST_GUI_MAIN(TestObject) \
    TOLVI_TEST_MAIN_IMPL(QApplication, TestObject, ApplicationSetup setup(app); tolviTestPrepareGui(setup))

#endif // TOLVIGUITEST_H
