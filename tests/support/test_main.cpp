#include <QApplication>
#include <gtest/gtest.h>

// Every test program has a Qt application (offscreen), so code that needs an event loop
// or a user-interface thread runs as it does in the program.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
