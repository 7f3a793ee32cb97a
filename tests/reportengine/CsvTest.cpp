/*
 * Checks report::csvCell against a table of texts. Cells that start with =, +, -, @, a tab or a
 * carriage return gain a leading apostrophe. Cells holding a comma, a quote or a carriage return
 * are wrapped in quotes, with inner quotes doubled. Text like a=b or 'quoted passes through
 * unchanged.
 */
#include "ReportCsv.h"

#include <gtest/gtest.h>

TEST(ReportCsv, CsvCellsThatSpreadsheetsWouldRunAreNeutralised)
{
    struct Case
    {
        QString text;
        QString cell;
    };
    const Case cases[] = {
        {"=1+1", "'=1+1"},
        {"+33 1 23 45", "'+33 1 23 45"},
        {"-2", "'-2"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\t=1", "'\t=1"},
        {"\r=1", "\"'\r=1\""},
        {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
        {"=a,b", "\"'=a,b\""},
        {"a=b", "a=b"},
        {"x-1", "x-1"},
        {"Smith, Jo", "\"Smith, Jo\""},
        {"'quoted", "'quoted"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(report::csvCell(c.text), c.cell);
    }
}
