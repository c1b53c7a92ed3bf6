#pragma once

// The tests of one folder are one program: each test source registers its entry under its own file
// name, and the program runs the entry named by its first argument, so CTest still starts every
// test in a process of its own. One program per folder instead of one per test saves most of the
// build's link, moc and header-parsing work.

#include <QtTest/QTest>

namespace korv::test {

using TestEntry = int (*)(int argc, char **argv);

// Registers `entry` under the base name of `sourceFile` ("tests/panel/test_tabs.cpp" is
// "test_tabs"). Two sources of one name in a program are refused when it starts.
struct TestRegistration
{
    TestRegistration(const char *sourceFile, TestEntry entry);
};

// The program's argument that names the test, as the test's own process sees it: for a test that
// starts itself again (QCoreApplication::applicationFilePath() plus these arguments).
QStringList selfArguments(const char *sourceFile);

} // namespace korv::test

#define KORV_TEST_WRAPPER_(TestObject, ...)                                                       \
    static int korvTestMain_##TestObject(int argc, char *argv[])                                \
    {                                                                                            \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                      \
        __VA_ARGS__                                                                              \
        TestObject tc;                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                               \
        return QTest::qExec(&tc, argc, argv);                                                    \
    }                                                                                            \
    static const korv::test::TestRegistration korvTestRegistration_##TestObject(                 \
        __FILE__, korvTestMain_##TestObject);

// In place of QTEST_MAIN and QTEST_GUILESS_MAIN: the same set-up, registered instead of `main`.
#define KORV_TEST_MAIN(TestObject) KORV_TEST_WRAPPER_(TestObject, QTEST_MAIN_SETUP())
#define KORV_TEST_GUILESS_MAIN(TestObject) \
    KORV_TEST_WRAPPER_(TestObject, QTEST_QAPP_SETUP(QCoreApplication))
// For a test with a `main` of its own: `function` takes main's arguments.
#define KORV_TEST_ENTRY(function) \
    static const korv::test::TestRegistration korvTestRegistration_##function(__FILE__, function);
