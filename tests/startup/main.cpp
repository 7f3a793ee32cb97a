#include "FreshUserSettings.h"
#include "Registry.h"
#include "RegistryNames.h"

#include <QApplication>
#include <cstring>
#include <gtest/gtest.h>

// A writer killed in the middle of its transaction (BackupTest).
int dieWriting(const QString& database, const QString& settings);

int main(int argc, char* argv[])
{
    if (argc == 4 && std::strcmp(argv[1], "--die-writing") == 0)
        return dieWriting(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    FreshUserSettings::install();
    // The report folder's release, which shut-down asks for: no reports here.
    Registry::addAction(RegistryName::Action::ReleaseReports, [](const QString&) {});
    return RUN_ALL_TESTS();
}
