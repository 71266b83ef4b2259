// Widget tests need an application object before any window exists.
#include <gtest/gtest.h>
#include <QApplication>

int main(int argc, char** argv)
{
    // Tests never need a display, also when run outside test.sh (listing the tests, say).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
