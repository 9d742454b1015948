#pragma once

#include "testsupport/hang_guard.h"
#include "testsupport/hermetic_environment.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTest>

// The test's entry point: main, unless the build puts several test files into one
// program, which then calls each under the name it gives in VEL_TEST_ENTRY.
#ifndef VEL_TEST_ENTRY
#define VEL_TEST_ENTRY main
#endif

// Work a test left running ends before the program does: it may still read what the
// end of the program destroys. Only tests that reach the work API have any.
#if __has_include("core/work.h")
#include "testsupport/background_work.h"
#define VEL_TEST_WAIT_FOR_WORK() (void)TestSupport::waitForBackgroundWork()
#else
#define VEL_TEST_WAIT_FOR_WORK() (void)0
#endif

// Like QTEST_MAIN, but the environment is made hermetic before the application object
// exists. VEL_TEST_MAIN gives a QApplication (offscreen), VEL_TEST_MAIN_CORE a
// QCoreApplication for tests that need no GUI at all.
#define VEL_TEST_MAIN_WITH(AppType, TestObject)                                                    \
    int VEL_TEST_ENTRY(int argc, char **argv)                                                      \
    {                                                                                              \
        TestSupport::makeEnvironmentHermetic();                                                    \
        AppType app(argc, argv);                                                                   \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        const int status = QTest::qExec(&tc, argc, argv);                                          \
        VEL_TEST_WAIT_FOR_WORK();                                                                  \
        return status;                                                                             \
    }

#define VEL_TEST_MAIN(TestObject) VEL_TEST_MAIN_WITH(QApplication, TestObject)
#define VEL_TEST_MAIN_CORE(TestObject) VEL_TEST_MAIN_WITH(QCoreApplication, TestObject)
