/*
 * Starts a Qt core application, then runs every registered test and returns the result.
 */
#include "ComponentFixture.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

ON_BOTH_ENGINES(BothEngines);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
