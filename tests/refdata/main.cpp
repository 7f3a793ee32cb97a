#include "FolderRegistration.h"
#include "FreshUserSettings.h"
#include "Registry.h"
#include "RegistryNames.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    FreshUserSettings::install();
    registerRefdata();
    // Start-up's reload of the company, which the company window asks for
    // after a save; the tests that watch it put their own in its place.
    Registry::addAction(RegistryName::Action::ReloadCompany, [](const QString&) {});
    return RUN_ALL_TESTS();
}
