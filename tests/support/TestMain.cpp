// The main() of every test program: a QApplication on the offscreen platform, then GoogleTest.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // A LibreOffice that a test starts may take ten minutes to answer on a machine busy with
    // builds; the program itself waits a minute. (ctest's per-test environment does not reach
    // every test, so the programs set it themselves.)
    if (qEnvironmentVariableIsEmpty("ORV_OFFICE_START_TIMEOUT")) qputenv("ORV_OFFICE_START_TIMEOUT", "600");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
