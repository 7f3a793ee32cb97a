#include <QGuiApplication>
#include <gtest/gtest.h>

// The engine measures texts with the platform's fonts; no window is made.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
