/*
 * Checks report::formatValue against a table of cases. Typed dates, times and date-times are
 * written with each case's Qt pattern. A string given for a date passes through unchanged. An
 * empty QVariant gives an empty string, and the Text format copies its value.
 */
#include "ReportValues.h"

#include <QDateTime>
#include <gtest/gtest.h>

TEST(ReportValues, DatesAndTimesFollowEachReportsFormats)
{
    struct Case
    {
        QVariant value;
        report::ValueFormat format;
        const char* pattern;
        const char* expected;
    };
    const Case cases[] = {
        {QDate(2025, 3, 5), report::ValueFormat::Date, "MM/dd/yyyy", "03/05/2025"},
        {QDate(2025, 3, 5), report::ValueFormat::Date, "M/d/yyyy", "3/5/2025"},
        {QTime(9, 7), report::ValueFormat::Time, "HH:mm", "09:07"},
        {QTime(21, 45), report::ValueFormat::Time, "HH:mm", "21:45"},
        {QDateTime(QDate(2025, 3, 5), QTime(9, 7, 30)), report::ValueFormat::DateTime,
         "M/d/yy H:mm", "3/5/25 9:07"},
        {QDateTime(QDate(2025, 11, 25), QTime(0, 5)), report::ValueFormat::DateTime, "M/d/yy H:mm",
         "11/25/25 0:05"},
        // The component hands dates typed; a text is written as it came.
        {QString("2025-03-05"), report::ValueFormat::Date, "MM/dd/yyyy", "2025-03-05"},
        {QVariant(), report::ValueFormat::DateTime, "M/d/yy H:mm", ""},
        {QString("HIGH"), report::ValueFormat::Text, "", "HIGH"},
    };
    for (const Case& c : cases) {
        // The expected string names the failing row.
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(report::formatValue(c.value, c.format, c.pattern), QString(c.expected));
    }
}
