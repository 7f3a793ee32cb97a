/*
 * Checks terminalAnswer against a table of argument lists. The version and help options, wherever
 * they stand before "--", yield a text answer with a fixed first line that ends in a newline. Any
 * other list yields no answer, which means the program starts.
 */
#include "CommandLine.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandLine, VersionAndHelpAreAnsweredOtherArgumentsStartTheProgram)
{
    struct Case
    {
        QStringList arguments;
        QString starts; // the first line of the answer; empty: the program starts
    };
    const QList<Case> cases = {
        {{"corvane", "--version"}, "Corvane 5.0.0"},
        {{"corvane", "-v"}, "Corvane 5.0.0"},
        {{"corvane", "--help"}, "Usage: corvane [--help | --version]"},
        {{"corvane", "-h"}, "Usage: corvane [--help | --version]"},
        {{"corvane", "-platform", "offscreen", "--help"}, "Usage: corvane [--help | --version]"},
        {{"corvane"}, ""},
        {{"corvane", "-platform", "xcb"}, ""},
        {{"corvane", "--", "--version"}, ""}, // past "--" nothing is an option
        {{"corvane", "--versions"}, ""},
    };
    for (const Case& c : cases) {
        const std::optional<QString> answer = terminalAnswer(c.arguments);
        // Each failure is labelled with its arguments joined by spaces, so the output names the
        // failing row.
        const std::string label = c.arguments.join(QLatin1Char(' ')).toStdString();
        if (c.starts.isEmpty()) {
            EXPECT_FALSE(answer) << label;
            continue;
        }
        ASSERT_TRUE(answer) << label;
        // section with 0, 0 keeps the text before the first newline, so only the first line of the
        // answer is compared and the rest of the help text can change without failing.
        EXPECT_EQ(answer->section(QLatin1Char('\n'), 0, 0), c.starts) << label;
        EXPECT_TRUE(answer->endsWith(QLatin1Char('\n'))) << label;
    }
    // A separate check that the help answer names the version option.
    EXPECT_TRUE(terminalAnswer({"corvane", "--help"})->contains(QStringLiteral("--version")));
}

} // namespace
