#include <gtest/gtest.h>

#include "gui/app/ordovik_application.h"

// Widget tests need an application object; without a display they run on the offscreen platform
// (also when the test runner lists the tests at build time). The program's own application
// class is used, so failures escaping handlers are caught as in the program.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ov::OrdovikApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
