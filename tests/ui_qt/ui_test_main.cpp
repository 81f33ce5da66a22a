#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
    // The widget tests never need a screen. ctest's listing of the tests runs this program
    // without the tests' environment, so the platform is chosen here unless one was asked for.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
