/*
 * Checks both sides of the name registry: an action or window factory added under a name is found
 * and run, and receives the argument or parent it was given. A name never added reports as absent.
 * When such a name is used, a debug build stops with a message naming it, and a release build
 * gives false or a null window.
 */
#include "Registry.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {

const QString kTestAction = QStringLiteral("test.registryAction");
const QString kTestWindow = QStringLiteral("frmRegistryTest");

} // namespace

TEST(Registry, ARegisteredNameRunsItsActionAndMakesItsWindow)
{
    QStringList arguments;
    Registry::addAction(kTestAction,
                        [&arguments](const QString& argument) { arguments.append(argument); });
    EXPECT_TRUE(Registry::hasAction(kTestAction));
    EXPECT_TRUE(Registry::runAction(kTestAction, QStringLiteral("T-7")));
    // Without an argument, the action receives an empty QString, which is the second entry
    // expected below.
    EXPECT_TRUE(Registry::runAction(kTestAction));
    EXPECT_EQ(arguments, QStringList({QStringLiteral("T-7"), QString()}));
    // The first action captures the local list by reference, so the name is registered again with
    // one that captures nothing before the list goes out of scope.
    Registry::addAction(kTestAction, [](const QString&) {});

    QWidget parent;
    Registry::addWindow(kTestWindow, [](QWidget* p) { return new QWidget(p); });
    EXPECT_TRUE(Registry::hasWindow(kTestWindow));
    const QWidget* made = Registry::createWindow(kTestWindow, &parent);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->parentWidget(), &parent);
}

// A name nothing is registered under is a slip in the code: a debug build
// stops on it at once, naming it; a release build carries on with nothing.
TEST(RegistryDeathTest, AnUnregisteredNameStopsADebugBuild)
{
    EXPECT_FALSE(Registry::hasAction(QStringLiteral("no.such.action")));
    EXPECT_FALSE(Registry::hasWindow(QStringLiteral("frmNoSuchWindow")));
#ifdef QT_NO_DEBUG
    EXPECT_FALSE(Registry::runAction(QStringLiteral("no.such.action")));
    EXPECT_EQ(Registry::createWindow(QStringLiteral("frmNoSuchWindow"), nullptr), nullptr);
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(Registry::runAction(QStringLiteral("no.such.action")),
                 "no action is registered as \"no\\.such\\.action\"");
    EXPECT_DEATH(Registry::createWindow(QStringLiteral("frmNoSuchWindow"), nullptr),
                 "no window is registered as \"frmNoSuchWindow\"");
#endif
}
