#include "FakeClock.h"
#include "ScriptedMessages.h"
#include "Services.h"
#include "modGlobal.h"

#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

TEST(TrimTextBoxesTest, RemovesOnlyLeadingAndTrailingBlanks)
{
    QWidget form;
    auto* blanks = new QLineEdit(QStringLiteral("    "), &form);
    auto* name = new QLineEdit(QStringLiteral("  Ann  Lee "), &form);
    auto* tabs = new QLineEdit(QStringLiteral("\tx\t"), &form);
    auto* rich = new QTextEdit(&form);
    rich->setPlainText(QStringLiteral("  two  words  "));
    TrimTextBoxes(&form);
    EXPECT_EQ(blanks->text(), QString());
    EXPECT_EQ(name->text(), QStringLiteral("Ann  Lee"));
    EXPECT_EQ(tabs->text(), QStringLiteral("\tx\t"));
    EXPECT_EQ(rich->toPlainText(), QStringLiteral("two  words"));
}

TEST(PauseTest, ZeroEndsWithTheNextChangeOfTheSecond)
{
    // Each reading of the fake clock advances it by 100 ms.
    struct Case
    {
        int startMs;
        int maxReadings;
    };
    for (const Case& c : {Case{0, 12}, Case{900, 3}}) {
        FakeClock clock(QDateTime(QDate(2026, 1, 1), QTime(10, 0, 0, c.startMs)), 100);
        EXPECT_TRUE(Pause(0));
        const QDateTime after = clock.now();
        EXPECT_EQ(after.time().second(), 1) << c.startMs;
        EXPECT_LE(QDateTime(QDate(2026, 1, 1), QTime(10, 0, 0, c.startMs)).msecsTo(after),
                  c.maxReadings * 100);
    }
}

TEST(CloseRecordsetTest, TwiceInARowIsHarmless)
{
    rsShared = std::make_unique<Recordset>();
    CloseRecordset();
    EXPECT_FALSE(rsShared);
    CloseRecordset();
    EXPECT_FALSE(rsShared);
}

// Whatever a step throws, the sequence goes on with the next step, and the
// failure is neither shown nor written to the error log.
TEST(PassOverTest, AFailedStepIsPassedOverUnseenAndTheNextRuns)
{
    struct Case
    {
        const char* name;
        std::function<void()> fail;
    };
    const Case cases[] = {
        {"numbered error", [] { throw AppError(53, QStringLiteral("File not found")); }},
        {"standard exception", [] { throw std::runtime_error("bad step"); }},
        {"anything else", [] { throw 7; }},
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString previousFolder = Jobs::programFolder();
    Jobs::setProgramFolder(folder.path());
    for (const Case& c : cases) {
        ScriptedMessages boxes;
        QString trail;
        EXPECT_NO_THROW({
            passOver([&] { trail += QLatin1Char('1'); });
            passOver([&] {
                trail += QLatin1Char('2');
                c.fail();
            });
            passOver([&] { trail += QLatin1Char('3'); });
        }) << c.name;
        EXPECT_EQ(trail, QStringLiteral("123")) << c.name;
        EXPECT_TRUE(boxes.boxes().isEmpty()) << c.name;
    }
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList());
    Jobs::setProgramFolder(previousFolder);
}

TEST(SharedJobsTest, TheOneAccessorMakesTheObjectOnlyWhenThereIsNone)
{
    objJobs.reset();
    Jobs& made = jobs();
    EXPECT_EQ(&made, objJobs.get());
    EXPECT_EQ(&jobs(), &made);
    NewJobs();
    EXPECT_EQ(&jobs(), objJobs.get());
    objJobs.reset();
}

} // namespace
