#include "FakeClock.h"
#include "modGlobal.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>
#include <gtest/gtest.h>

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

} // namespace
