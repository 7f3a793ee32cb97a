/*
 * Tests the shared helpers one behaviour at a time: trimming the text boxes of a form, Pause with
 * zero against a fake clock, closing the shared recordset twice, passOver swallowing every kind of
 * failure and logging it only under its own category, and the lazily made shared Jobs object.
 * ScriptedMessages collects the boxes a step shows, so tests can check through boxes() that none
 * appeared. PassOverLog swaps the Qt message handler and filter rules for its lifetime and puts
 * both back when it goes. The tests that touch globals (rsShared, objJobs, the program folder)
 * leave them empty or restored for whatever runs next.
 */
#include "FakeClock.h"
#include "QStringPrint.h"
#include "ScriptedMessages.h"
#include "Services.h"
#include "modGlobal.h"

#include <QDir>
#include <QLineEdit>
#include <QLoggingCategory>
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
    // The form owns every box, and TrimTextBoxes reaches them as its children; a QTextEdit is
    // covered as well as line edits.
    QWidget form;
    auto* blanks = new QLineEdit(QStringLiteral("    "), &form);
    auto* name = new QLineEdit(QStringLiteral("  Ann  Lee "), &form);
    auto* tabs = new QLineEdit(QStringLiteral("\tx\t"), &form);
    auto* rich = new QTextEdit(&form);
    rich->setPlainText(QStringLiteral("  two  words  "));
    TrimTextBoxes(&form);
    EXPECT_EQ(blanks->text(), QString());
    EXPECT_EQ(name->text(), QStringLiteral("Ann  Lee"));
    // A tab is not trimmed here, so this text stays exactly as typed, while inner double spaces
    // also survive in the other boxes.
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
        // Worked trace: from 10:00:00.000 the second changes only after ten readings of 100 ms, so
        // up to 12 readings are allowed; from .900 a single reading reaches 10:00:01.000, so 3
        // suffice.
        FakeClock clock(QDateTime(QDate(2026, 1, 1), QTime(10, 0, 0, c.startMs)), 100);
        EXPECT_TRUE(Pause(0));
        const QDateTime after = clock.now();
        // Pause(0) has to stop at the first change of second, so the clock shows second 1 and
        // never a later one.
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
    // A second call on an already empty pointer must neither throw nor make a new recordset.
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
    // One case for each kind of throw passOver has to catch: an AppError, a std::exception and a
    // value of no exception type at all.
    const Case cases[] = {
        {"numbered error", [] { throw AppError(53, QStringLiteral("File not found")); }},
        {"standard exception", [] { throw std::runtime_error("bad step"); }},
        {"anything else", [] { throw 7; }},
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A failure written to the error log would land under the program folder, so pointing it at a
    // fresh folder lets the test find any such file afterwards.
    const QString previousFolder = Jobs::programFolder();
    Jobs::setProgramFolder(folder.path());
    for (const Case& c : cases) {
        ScriptedMessages boxes;
        QString trail;
        // The trail records which steps ran: "123" shows step 3 still runs after step 2 throws.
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
    // An empty folder means no case wrote an error log.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList());
    Jobs::setProgramFolder(previousFolder);
}

namespace {
// The messages of the category corvane.passover while it lives.
class PassOverLog
{
public:
    // The rules go in before the handler, and messages kept by an earlier instance are dropped, so
    // only this instance's messages are returned.
    explicit PassOverLog(const QString& rules)
    {
        QLoggingCategory::setFilterRules(rules);
        s_messages.clear();
        m_previous = qInstallMessageHandler(&PassOverLog::handle);
    }
    ~PassOverLog()
    {
        // The previous handler and empty rules are put back, so later tests log as before.
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    PassOverLog(const PassOverLog&) = delete;
    PassOverLog& operator=(const PassOverLog&) = delete;

    static QStringList messages() { return s_messages; }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        // Only corvane.passover messages are kept, tagged by whether they came as debug; nothing
        // is passed on to the previous handler.
        if (context.category &&
            QLatin1String(context.category) == QLatin1String("corvane.passover"))
            s_messages << QStringLiteral("%1 %2").arg(
                QLatin1String(type == QtDebugMsg ? "debug" : "other"), text);
    }

    // Static because a Qt message handler is a plain function with no object to write to.
    static inline QStringList s_messages;
    QtMessageHandler m_previous = nullptr;
};
} // namespace

// A developer who switches the category on sees each failure passed over, with
// its number, its description and where it was passed over; the operator sees
// nothing, and without the rule nothing is logged.
TEST(PassOverTest, EachFailureGoesToTheCategoryOnlyWhenItIsSwitchedOn)
{
    // Plus three lands on the passOver that throws AppError inside the loop, since the log is
    // expected to name the place passOver was called; the runtime_error one is a line further
    // down.
    const int line = __LINE__ + 3;
    const auto failTwice = [] {
        for (int i = 0; i < 2; ++i)
            passOver([] { throw AppError(53, QStringLiteral("File not found")); });
        passOver([] { throw std::runtime_error("bad step"); });
        passOver([] {});
    };
    const QString where = QStringLiteral("GlobalHelpersTest.cpp:%1: ").arg(line);
    const QString elsewhere = QStringLiteral("GlobalHelpersTest.cpp:%1: ").arg(line + 1);
    // Empty rules and an explicit false log nothing; the exact rule and the wildcard log the same
    // three lines, the repeated failure twice and the step that succeeds not at all.
    const struct
    {
        const char* rules;
        QStringList expected;
    } cases[] = {
        {"", {}},
        {"corvane.passover.debug=false", {}},
        {"corvane.passover.debug=true",
         {"debug " + where + "53  File not found", "debug " + where + "53  File not found",
          "debug " + elsewhere + "5  bad step"}},
        {"corvane.*=true",
         {"debug " + where + "53  File not found", "debug " + where + "53  File not found",
          "debug " + elsewhere + "5  bad step"}},
    };
    for (const auto& c : cases) {
        ScriptedMessages boxes;
        QStringList logged;
        {
            // The log lives only inside this block, so the old handler is back before the checks
            // run.
            PassOverLog log{QLatin1String(c.rules)};
            failTwice();
            logged = PassOverLog::messages();
        }
        EXPECT_EQ(logged, c.expected) << c.rules;
        EXPECT_TRUE(boxes.boxes().isEmpty()) << c.rules;
    }
}

TEST(SharedJobsTest, TheOneAccessorMakesTheObjectOnlyWhenThereIsNone)
{
    // Starting with no object proves jobs() makes one; afterwards jobs() must keep returning
    // whatever objJobs holds, also after NewJobs.
    objJobs.reset();
    Jobs& made = jobs();
    EXPECT_EQ(&made, objJobs.get());
    EXPECT_EQ(&jobs(), &made);
    NewJobs();
    EXPECT_EQ(&jobs(), objJobs.get());
    objJobs.reset();
}

} // namespace
