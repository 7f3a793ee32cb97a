#include "FolderRegistration.h"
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
    registerStatistics();
    // The report folder's release, which shut-down asks for: no report windows here.
    Registry::addAction(RegistryName::Action::ReleaseReports, [](const QString&) {});
    return RUN_ALL_TESTS();
}
