#pragma once

#include "UserSettings.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// Every test starts with no remembered settings, in a configuration folder of
// this run alone: never the desk's own, and no test sees another's columns,
// sort orders or window places.
class FreshUserSettings : public ::testing::EmptyTestEventListener
{
public:
    // Call after InitGoogleTest, before any window is made.
    static void install()
    {
        static QTemporaryDir folder;
        qputenv("XDG_CONFIG_HOME", folder.path().toLocal8Bit());
        ::testing::UnitTest::GetInstance()->listeners().Append(new FreshUserSettings);
    }
    void OnTestStart(const ::testing::TestInfo&) override { UserSettings::open()->clear(); }
};
