/*
 * Runs every ticket test under one QApplication, with fresh user settings installed first.
 */
#include "FreshUserSettings.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    FreshUserSettings::install();
    return RUN_ALL_TESTS();
}
