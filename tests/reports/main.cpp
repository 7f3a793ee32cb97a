#include "FreshUserSettings.h"
#include "Registry.h"
#include "RegistryNames.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    FreshUserSettings::install();
    // The main window's cascade, which every report window asks for; the
    // test that counts the asks puts its own in its place.
    Registry::addAction(RegistryName::Action::CascadeMainWindow, [](const QString&) {});
    return RUN_ALL_TESTS();
}
