#ifndef TOLVIGUITEST_H
#define TOLVIGUITEST_H

#include "TolviTest.h"
#include "TolviResources.h"

#include <QApplication>

// A test that needs widgets or web views (headless under "offscreen"), with
// the program's resources available.
#define TOLVI_TEST_GUI_MAIN(TestObject) \
    TOLVI_TEST_MAIN_IMPL(QApplication, TestObject, TolviResources::init())

#endif // TOLVIGUITEST_H
