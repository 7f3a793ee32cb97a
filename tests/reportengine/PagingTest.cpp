#include "PageSearch.h"
#include "ReportLayout.h"

#include <gtest/gtest.h>

using namespace pagesearch;

namespace {

// A small grouped report for the paging rules alone: a 300-twip page header,
// a 400-twip group header with the group's value, a detail row whose text
// grows, a 200-twip page footer, on a page 4000 twips high. Groups follow one
// another on the same page.
report::Definition pagingDefinition()
{
    report::Definition def;
    def.name = "rptPaging";
    def.groupColumn = "G";
    def.pageBreakAfterGroup = false;
    def.pageHeader.height = 300;
    def.groupHeader.height = 400;
    report::Field group;
    group.kind = report::FieldKind::Column;
    group.text = "G";
    group.rect = QRect(0, 50, 2000, 285);
    def.groupHeader.fields.append(group);
    def.detail.height = 300;
    report::Field text;
    text.kind = report::FieldKind::Column;
    text.text = "Text";
    text.rect = QRect(0, 0, 2000, 285);
    text.grows = true;
    def.detail.fields.append(text);
    def.pageFooter.height = 200;
    return def;
}

} // namespace

TEST(ReportLayout, AGroupHeaderAlwaysSharesItsPageWithItsFirstRow)
{
    struct Case
    {
        const char* name;
        int rowsBefore; // short rows of a group "A" that fill the page first
        int words;      // words of the first row of group "B"
    };
    // Nine short rows leave group B's header at the foot of page one.
    const Case cases[] = {
        {"near the foot, a tall row that fits a page", 9, 40},
        {"near the foot, a row taller than a page", 9, 400},
        {"at the top, a row taller than a page", 0, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        report::Result result;
        result.columns = {"G", "Text"};
        for (int i = 0; i < c.rowsBefore; ++i)
            result.rows.append({QString("A"), QString("short %1").arg(i)});
        const QString tall = numberedWords("b", c.words);
        result.rows.append({QString("B"), tall});
        result.rows.append({QString("B"), QString("after")});

        report::LayoutContext context;
        context.pageSize = QSizeF(3000, 4000);
        const report::Pages pages = report::layOut(pagingDefinition(), result, context);

        const PlacedAt header = locate(pages, "G", "B");
        ASSERT_NE(header.text, nullptr);
        const PlacedAt first = locate(pages, "Text", "bw1 ");
        ASSERT_NE(first.text, nullptr);
        EXPECT_EQ(first.page, header.page);
        EXPECT_GE(first.text->rect.top(), header.text->rect.bottom());
        // Nothing of the row is lost or reordered, and nothing runs into the footer.
        const QStringList lines = allLines(pages, "Text");
        const qsizetype at = lines.indexOf(first.text->lines.first());
        ASSERT_GE(at, 0);
        EXPECT_EQ(lines.mid(at).join(' ').simplified(), tall + " after");
        for (const report::Page& page : pages.pages) {
            for (const report::PlacedText& text : page.texts)
                EXPECT_LE(text.rect.bottom(), 4000 - 200 + 0.5);
        }
    }
}
