#pragma once

#include <QLineF>
#include <QList>
#include <QPageLayout>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>

// A report is data: bands of fields and rules, positioned in twips (1/1440
// inch) from the left edge of the printed report and the top of the band. The
// layout engine (ReportLayout.h) turns a definition and a result into pages.
namespace report {

inline constexpr double TwipsPerInch = 1440.0;
inline constexpr double TwipsPerPoint = 20.0;

struct FontSpec
{
    double points = 8.25;
    bool bold = false;
    bool black = false;  // the heavy face of the report names
    bool narrow = false; // the condensed family
};

enum class Align
{
    Left,
    Center,
    Right
};

enum class FieldKind
{
    Literal, // fixed text; may hold page codes %i %D %d %p %P
    Column,  // a column of the current row
    Count,   // number of rows of the group, or of the report in a report footer
};

enum class ValueFormat
{
    Text,
    Date,
    Time,
    DateTime
};

struct Field
{
    FieldKind kind = FieldKind::Literal;
    QString text; // Literal: the text; Column: the column name
    QRect rect;   // twips, band-relative
    FontSpec font;
    Align align = Align::Left;
    bool grows = false; // wraps and takes as many lines as it needs; else cut to one line
    ValueFormat format = ValueFormat::Text;
    // Qt date/time pattern for Date, Time and DateTime values; for a Text
    // column, a text whose "%1" takes the value.
    QString pattern;
    // Band-relative bottom a growing field may reach; the lines past it carry
    // on at the top of continuation pages. 0: none.
    int growLimit = 0;
    QString caption; // column heading in the CSV export; empty: not exported
    // Printed only when a growing field of the same band carries on to a
    // continuation page, to say that the text goes on.
    bool onlyWhenContinued = false;
};

struct Band
{
    int height = 0;
    QList<Field> fields;
    QList<QLineF> rules; // twips, band-relative
    bool isEmpty() const { return height == 0 && fields.isEmpty() && rules.isEmpty(); }
};

struct Definition
{
    QString name;    // window name, "rptOpenTickets"
    QString caption; // window caption after the company name, "     Open Tickets Report"
    QString command; // the report data command it shows
    QPageLayout::Orientation orientation = QPageLayout::Landscape;
    int reportWidth = 14500;
    // Twips; together with the report width they fit a Letter page.
    int marginLeft = 500;
    int marginTop = 400;
    int marginRight = 500;
    int marginBottom = 1000;
    QSize windowSize; // twips

    Band pageHeader;
    Band groupHeader;
    Band detail;
    Band groupFooter;
    Band reportFooter;
    Band pageFooter;
    // Heads every continuation page, above the rest of a text that went past
    // its field's growLimit; laid out with the row the text belongs to.
    Band continuationHeader;

    QString groupColumn;             // empty: not grouped
    QString groupCaption;            // heading of the group's column in the CSV export
    bool pageBreakAfterGroup = true; // every group begins on a new page
    bool keepDetailTogether = true;  // a detail band is never split across pages
};

// The values of one run of a report's command: its rows, in the command's
// order, and for grouping commands the groups in the order of their first
// appearance. A result read in slices grows at its end until it is complete;
// until then only its first settledGroups groups are final, and of the group
// after them its first settledRows rows, when the rest of it can only follow.
struct Result
{
    struct Group
    {
        QVariant value;
        QList<int> rows; // indexes into rows, in order
    };

    QStringList columns;
    QList<QVariantList> rows;
    QString groupColumn;
    QList<Group> groups;
    // The command's order within a group, which grouping keeps when it joins
    // the rows of names that differ only in letter case.
    QString orderColumn;
    bool orderDescending = false;
    bool complete = true;
    qsizetype settledGroups = 0;
    qsizetype settledRows = 0;

    // Groups whose rows can no longer change.
    qsizetype readyGroups() const { return complete ? groups.size() : settledGroups; }

    int columnIndex(const QString& name) const
    {
        for (int i = 0; i < columns.size(); ++i) {
            if (columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    }
};

} // namespace report
