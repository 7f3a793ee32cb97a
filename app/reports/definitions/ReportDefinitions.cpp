/*
 * Builds the fixed set of report definitions and the lookups over it. The small helpers text,
 * column, dated and hrule make the fields and horizontal rules that fill each Band. Eight list
 * reports each fill a ListSpec, and listReport turns it into a landscape Definition. The ticket
 * sheet is a portrait Definition placed field by field. allReports holds all nine in one static
 * list that is built on first use, and reportNamed, definitionFor and listReportNames search that
 * list in its order.
 */
#include "ReportDefinitions.h"

#include "RegistryNames.h"

namespace report {
namespace {

// Fonts of the reports (Arial on the original pages).
constexpr FontSpec Small{8.25, false, false, false};
constexpr FontSpec SmallBold{8.25, true, false, false};
constexpr FontSpec Tiny{6.75, false, false, false};
constexpr FontSpec TotalFont{9.75, true, false, false};
constexpr FontSpec TitleFont{15.75, true, false, false};
constexpr FontSpec NameFont{14.25, false, true, false}; // "Arial Black"
constexpr FontSpec SheetFont{9.75, true, false, false};
constexpr FontSpec SheetSmallFont{9.0, true, false, false};

// What RecordsExist counts.
constexpr qint16 OpenTickets = 1;
constexpr qint16 ClosedTickets = 2;
constexpr qint16 Departments = 6;
constexpr qint16 Locations = 7;

// Patterns for the dated columns of the list reports only; the ticket sheet passes its own
// patterns.
const QString DateOnList = QStringLiteral("MM/dd/yyyy");
const QString TimeOnList = QStringLiteral("HH:mm");

// Builds a Literal field: the text is printed as given, in the rectangle whose top-left is (left,
// top). It is left-aligned unless told otherwise.
Field text(const QString& value, int left, int top, int width, int height, FontSpec font,
           Align align = Align::Left)
{
    Field field;
    field.kind = FieldKind::Literal;
    field.text = value;
    field.rect = QRect(left, top, width, height);
    field.font = font;
    field.align = align;
    return field;
}

// Same rectangle, font and alignment as text(), but the kind is Column, so `name` holds a result
// column's name rather than printed text. `grows` is copied onto the field as is.
Field column(const QString& name, int left, int top, int width, int height, FontSpec font,
             Align align = Align::Left, bool grows = false)
{
    Field field = text(name, left, top, width, height, font, align);
    field.kind = FieldKind::Column;
    field.grows = grows;
    return field;
}

// Takes the field by value and returns the changed copy, so callers assign the result back, as
// ticketSheet does through detail.fields[at].
Field dated(Field field, ValueFormat format, const QString& pattern)
{
    field.format = format;
    field.pattern = pattern;
    return field;
}

// A horizontal line at height y from `left` to left + width; hrule(0, 144, 14112) runs from x 144
// to 14256.
QLineF hrule(int y, int left, int width)
{
    return QLineF(left, y, left + width, y);
}

// One column of a list report: its heading cell and its detail field.
struct ListColumn
{
    QString caption;
    // cellLeft and cellRight bound the heading cell and place its vertical rules. They are
    // separate from left and width, which place the detail field: LOCATION in openTickets has its
    // cell at 2736..4608 and its field at 2880 with width 1728, so the field ends at the cell's
    // right edge.
    int cellLeft;
    int cellRight;
    QString column;
    int left;
    int width;
    Align align;
    bool grows;
    // Only Date and Time change anything in listReport; any other value leaves the field's own
    // format and pattern.
    ValueFormat format = ValueFormat::Text;
};

struct ListSpec
{
    QString name;
    QString caption;
    QString command;
    QString reportName;
    QList<ListColumn> columns;
    // A non-empty groupColumn makes the report grouped, which moves the heading row and the total
    // from the page and report bands into the group bands.
    QString groupColumn;
    QString groupCaption;
    // The default is the full rule width, 144 to 14256; openByPriority narrows it to 9645.
    int groupValueWidth = 14112;
    bool groupHeaderTopRule = false;
    bool headingBottomRule = true;
    int titleShift = 0;      // title and report name
    int footerNameShift = 0; // "Corvane" in the page footer
    int footerShift = 0;     // every page footer item
    // Copied onto the Definition; deptList alone turns it off.
    bool keepDetailTogether = true;
};

// The column heading row: rules along its top and bottom, a vertical rule at
// every cell boundary, the captions centred in their cells.
void addHeadingRow(Band& band, const ListSpec& spec, int top)
{
    // The row is 432 tall. Captions start 144 below the top and are 285 tall, so they end at top +
    // 429, inside the rules.
    const int bottom = top + 432;
    band.rules.append(hrule(top, 144, 14112));
    if (spec.headingBottomRule)
        band.rules.append(hrule(bottom, 144, 14112));
    // Each column adds a rule at its left edge, and one more rule closes the last cell, so n
    // columns give n + 1 vertical rules. columns must not be empty, since last() is called on it.
    for (const ListColumn& col : spec.columns) {
        band.rules.append(QLineF(col.cellLeft, top, col.cellLeft, bottom));
        band.fields.append(text(col.caption, col.cellLeft, top + 144, col.cellRight - col.cellLeft,
                                285, SmallBold, Align::Center));
    }
    band.rules.append(
        QLineF(spec.columns.last().cellRight, top, spec.columns.last().cellRight, bottom));
}

// The same band serves as the report footer of ungrouped lists and the group footer of grouped
// ones.
Band totalBand()
{
    Band band;
    band.height = 435;
    band.rules.append(hrule(0, 144, 14112));
    band.fields.append(text(QStringLiteral("TOTAL:"), 144, 144, 870, 285, TotalFont));
    // The count field has no text of its own; its kind, Count, is all the layout gets to decide
    // what it shows.
    Field count = text(QString(), 1008, 144, 1440, 285, TotalFont);
    count.kind = FieldKind::Count;
    band.fields.append(count);
    return band;
}

Definition listReport(const ListSpec& spec)
{
    Definition def;
    def.name = spec.name;
    def.caption = spec.caption;
    def.command = spec.command;
    def.orientation = QPageLayout::Landscape;
    def.reportWidth = 14500;
    def.windowSize = QSize(15345, 7500);
    def.groupColumn = spec.groupColumn;
    def.groupCaption = spec.groupCaption;
    def.keepDetailTogether = spec.keepDetailTogether;
    // With a groupColumn the header is 1440 tall and ends in a plain rule. Without one it is 1890
    // tall, so it can hold the heading row at 1440..1872.
    const bool grouped = !spec.groupColumn.isEmpty();

    Band& header = def.pageHeader;
    header.height = grouped ? 1440 : 1890;
    header.fields.append(text(QStringLiteral("%i"), 2135 + spec.titleShift, 0, 10230, 570,
                              TitleFont, Align::Center));
    header.fields.append(
        text(spec.reportName, 3230 + spec.titleShift, 720, 8040, 435, NameFont, Align::Center));
    header.fields.append(text(QStringLiteral("%p"), 144, 1152, 285, 285, Small, Align::Right));
    header.fields.append(text(QStringLiteral("of"), 432, 1152, 285, 285, Small, Align::Center));
    header.fields.append(text(QStringLiteral("%P"), 720, 1152, 570, 285, Small, Align::Left));
    header.fields.append(text(QStringLiteral("%D"), 10224, 1152, 4020, 285, Small, Align::Right));
    // In grouped reports the heading row sits in the group header instead, at 720..1152 of a
    // 1170-tall band, so it is repeated above every group.
    if (grouped)
        header.rules.append(hrule(1440, 144, 14115));
    else
        addHeadingRow(header, spec, 1440);

    if (grouped) {
        Band& group = def.groupHeader;
        group.height = 1170;
        if (spec.groupHeaderTopRule)
            group.rules.append(hrule(0, 144, 14112));
        // The group's value is a Column field in the larger font; only its width varies between
        // reports.
        group.fields.append(
            column(spec.groupColumn, 144, 144, spec.groupValueWidth, 585, NameFont));
        addHeadingRow(group, spec, 720);
        def.groupFooter = totalBand();
    } else {
        def.reportFooter = totalBand();
    }

    Band& detail = def.detail;
    detail.height = 500;
    detail.rules.append(hrule(0, 144, 14112));
    // Every detail field sits 144 below the band's top rule, in the small font, with the column's
    // own alignment and grows flag.
    for (const ListColumn& col : spec.columns) {
        Field field =
            column(col.column, col.left, 144, col.width, 285, Small, col.align, col.grows);
        if (col.format == ValueFormat::Date)
            field = dated(field, ValueFormat::Date, DateOnList);
        else if (col.format == ValueFormat::Time)
            field = dated(field, ValueFormat::Time, TimeOnList);
        // The heading caption is also stored on the detail field itself.
        field.caption = col.caption;
        detail.fields.append(field);
    }

    Band& footer = def.pageFooter;
    footer.height = 435;
    // The shift moves every footer item together; closedTickets uses 144, so "%d" starts at 288
    // and "%P" at 13680.
    const int s = spec.footerShift;
    footer.rules.append(hrule(0, 144, 14100));
    footer.fields.append(text(QStringLiteral("%d"), 144 + s, 144, 1305, 285, Tiny));
    // The name gets footerNameShift on top of the shared shift; in deptList that is 22, which puts
    // it at 5690.
    footer.fields.append(text(QStringLiteral("Corvane"), 5668 + s + spec.footerNameShift, 144, 3165,
                              285, Tiny, Align::Center));
    footer.fields.append(text(QStringLiteral("%p"), 12528 + s, 144, 720, 285, Tiny, Align::Right));
    footer.fields.append(text(QStringLiteral("of"), 13248 + s, 144, 270, 285, Tiny, Align::Center));
    footer.fields.append(text(QStringLiteral("%P"), 13536 + s, 144, 720, 285, Tiny));
    return def;
}

// Short names that keep the column tables below on one line per column.
constexpr Align L = Align::Left;
constexpr Align C = Align::Center;
constexpr ValueFormat Dt = ValueFormat::Date;
constexpr ValueFormat Tm = ValueFormat::Time;

Report openTickets()
{
    ListSpec spec;
    spec.name = RegistryName::Action::OpenTickets;
    spec.caption = QStringLiteral("     Open Tickets Report");
    spec.command = QStringLiteral("cmdOpenTickets");
    spec.reportName = QStringLiteral("OPEN  TICKETS");
    // Each row reads: caption, cellLeft, cellRight, result column, field left, field width,
    // alignment, grows, and an optional format.
    spec.columns = {
        {"TICKET", 144, 1008, "TicketID", 144, 864, L, false},
        {"DEPARTMENT", 1008, 2736, "Dept", 1008, 1728, L, true},
        {"LOCATION", 2736, 4608, "Location", 2880, 1728, L, true},
        {"CALLER", 4608, 6048, "Caller", 4752, 1296, L, true},
        {"TECHNICIAN", 6048, 7488, "Tech", 6192, 1296, L, true},
        {"OPENED ON", 7488, 8640, "DateIn", 7488, 1152, C, false, Dt},
        {"TIME", 8640, 9216, "TimeIn", 8640, 576, C, false, Tm},
        {"PRIORITY", 9216, 10224, "Priority", 9216, 1008, C, false},
        {"PROBLEM", 10224, 14256, "Problem", 10224, 4032, L, true},
    };
    // The aggregate gives the definition, then the menu entry (name, caption and a third value),
    // then the record checks, each a RecordsExist value paired with its message.
    return {listReport(spec),
            {"mnuReportsOpenTickets", "Open Tickets", "R0"},
            {{OpenTickets, "No Open tickets exist! "}}};
}

Report closedTickets()
{
    ListSpec spec;
    spec.name = RegistryName::Action::ClosedTickets;
    spec.caption = QStringLiteral("     Closed Tickets Report");
    spec.command = QStringLiteral("cmdClosedTickets");
    spec.reportName = QStringLiteral("CLOSED  TICKETS");
    // This is the only list report that shifts its page footer.
    spec.footerShift = 144;
    spec.columns = {
        {"TICKET NO.", 144, 1440, "TicketID", 144, 1299, L, false},
        {"DEPARTMENT", 1440, 3168, "Dept", 1584, 1584, L, true},
        {"LOCATION", 3168, 5040, "Location", 3312, 1728, L, true},
        {"CALLER", 5040, 6480, "Caller", 5184, 1305, L, true},
        {"TECHNICIAN", 6480, 8208, "Tech", 6624, 1575, L, true},
        {"CLOSED ON", 8208, 9360, "DateOut", 8208, 1155, C, false, Dt},
        {"TIME", 9360, 10224, "TimeOut", 9360, 870, C, false, Tm},
        {"SOLUTION", 10224, 14256, "Solution", 10224, 4035, L, true},
    };
    return {listReport(spec),
            {"mnuReportsClosedTickets", "Closed Tickets", "R3"},
            {{ClosedTickets, "No closed tickets exist! "}}};
}

Report openByDept()
{
    ListSpec spec;
    spec.name = RegistryName::Action::OpenByDept;
    spec.caption = QStringLiteral("     Open Tickets By Department Report");
    spec.command = QStringLiteral("cmdOpenTicketsByDept_Grouping");
    spec.reportName = QStringLiteral("OPEN  TICKETS  BY  DEPARTMENT");
    // Grouping on Dept, so the column list leaves Dept out; the group header shows it instead.
    spec.groupColumn = QStringLiteral("Dept");
    spec.groupCaption = QStringLiteral("DEPARTMENT");
    spec.columns = {
        {"TICKET", 144, 1008, "TicketID", 144, 870, L, false},
        {"LOCATION", 1008, 2880, "Location", 1152, 1725, L, true},
        {"CALLER", 2880, 4320, "Caller", 3024, 1305, L, true},
        {"TECHNICIAN", 4320, 5760, "Tech", 4464, 1305, L, true},
        {"OPENED ON", 5760, 6912, "DateIn", 5760, 1155, C, false, Dt},
        {"TIME", 6912, 7488, "TimeIn", 6912, 570, C, false, Tm},
        {"PRIORITY", 7488, 8496, "Priority", 7488, 1005, C, false},
        {"PROBLEM", 8496, 14256, "Problem", 8496, 5760, L, true},
    };
    return {listReport(spec),
            {"mnuReportsOpenTicketsByDept", "Open Tickets By Department", "R2"},
            {{OpenTickets, "No open tickets exist! "}}};
}

Report openByTech()
{
    ListSpec spec;
    spec.name = RegistryName::Action::OpenByTech;
    spec.caption = QStringLiteral("     Open Tickets By Technician Report");
    spec.command = QStringLiteral("cmdOpenTicketsByTech_Grouping");
    spec.reportName = QStringLiteral("OPEN  TICKETS  BY  TECHNICIAN");
    spec.groupColumn = QStringLiteral("Tech");
    spec.groupCaption = QStringLiteral("TECHNICIAN");
    spec.columns = {
        {"TICKET", 144, 1008, "TicketID", 144, 870, L, false},
        {"DEPARTMENT", 1008, 2736, "Dept", 1008, 1725, L, true},
        {"LOCATION", 2736, 4608, "Location", 2880, 1725, L, true},
        {"CALLER", 4608, 6048, "Caller", 4752, 1305, L, true},
        {"OPENED ON", 6048, 7200, "DateIn", 6048, 1155, C, false, Dt},
        {"TIME", 7200, 7776, "TimeIn", 7200, 570, C, false, Tm},
        {"PRIORITY", 7776, 8784, "Priority", 7776, 1005, C, false},
        {"PROBLEM", 8784, 14256, "Problem", 8784, 5472, L, true},
    };
    return {listReport(spec),
            {"mnuReportsOpenTicketsByTech", "Open Tickets By Technician", "R1"},
            {{OpenTickets, "No open tickets exist! "}}};
}

Report openByPriority()
{
    ListSpec spec;
    spec.name = RegistryName::Action::OpenByPriority;
    spec.caption = QStringLiteral("     Open Tickets By Priority Report");
    spec.command = QStringLiteral("cmdOpenTicketsByPriority_Grouping");
    spec.reportName = QStringLiteral("OPEN  TICKETS  BY PRIORITY");
    spec.groupColumn = QStringLiteral("Priority");
    spec.groupCaption = QStringLiteral("PRIORITY");
    // Narrower than the 14112 default; the heading row below it is unchanged.
    spec.groupValueWidth = 9645;
    // The group's heading row draws no rule along its bottom, only along its top and between the
    // cells.
    spec.headingBottomRule = false;
    spec.columns = {
        {"TICKET", 144, 1008, "TicketID", 144, 870, L, false},
        {"DEPARTMENT", 1008, 2736, "Dept", 1008, 1725, L, true},
        {"LOCATION", 2736, 4608, "Location", 2880, 1725, L, true},
        {"CALLER", 4608, 6048, "Caller", 4752, 1305, L, true},
        {"TECHNICIAN", 6048, 7488, "Tech", 6192, 1305, L, true},
        {"OPENED ON", 7488, 8640, "DateIn", 7488, 1155, C, false, Dt},
        {"TIME", 8640, 9216, "TimeIn", 8640, 570, C, false, Tm},
        {"PROBLEM", 9216, 14256, "Problem", 9216, 5043, L, true},
    };
    return {listReport(spec),
            {"mnuReportsOpenTicketsByPriority", "Open Tickets By Priority", "R14"},
            {{OpenTickets, "No open tickets exist! "}}};
}

Report closedByDept()
{
    ListSpec spec;
    spec.name = RegistryName::Action::ClosedByDept;
    spec.caption = QStringLiteral("     Closed Tickets By Department Report");
    spec.command = QStringLiteral("cmdClosedDept_Grouping");
    spec.reportName = QStringLiteral("CLOSED  TICKETS  BY  DEPARTMENT");
    spec.groupColumn = QStringLiteral("Dept");
    spec.groupCaption = QStringLiteral("DEPARTMENT");
    // Each group header begins with a full-width rule, which the other grouped reports leave out.
    spec.groupHeaderTopRule = true;
    spec.columns = {
        {"TICKET NO.", 144, 1440, "TicketID", 144, 1290, L, false},
        {"CALLER", 1440, 2880, "Caller", 1440, 1449, L, true},
        {"LOCATION", 2880, 4896, "Location", 3024, 1872, L, true},
        {"TECHNICIAN", 4896, 6624, "Tech", 5040, 1575, L, true},
        {"CLOSED ON", 6624, 7776, "DateOut", 6624, 1155, C, false, Dt},
        {"TIME", 7776, 8640, "TimeOut", 7776, 870, C, false, Tm},
        {"SOLUTION", 8640, 14256, "Solution", 8640, 5610, L, true},
    };
    return {listReport(spec),
            {"mnuReportsClosedTicketsByDept", "Closed Tickets By Department", "R4"},
            {{ClosedTickets, "No closed tickets exist! "}}};
}

Report closedByTech()
{
    ListSpec spec;
    spec.name = RegistryName::Action::ClosedByTech;
    spec.caption = QStringLiteral("     Closed Tickets By Technician Report");
    spec.command = QStringLiteral("cmdClosedTech_Grouping");
    spec.reportName = QStringLiteral("CLOSED  TICKETS  BY  TECHNICIAN");
    spec.groupColumn = QStringLiteral("Tech");
    spec.groupCaption = QStringLiteral("TECHNICIAN");
    spec.groupHeaderTopRule = true;
    spec.columns = {
        {"TICKET NO.", 144, 1440, "TicketID", 144, 1290, L, false},
        {"CALLER", 1440, 2880, "Caller", 1440, 1449, L, true},
        {"DEPARTMENT", 2880, 4608, "Dept", 3024, 1575, L, true},
        {"LOCATION", 4608, 6624, "Location", 4752, 1872, L, true},
        {"CLOSED ON", 6624, 7776, "DateOut", 6624, 1155, C, false, Dt},
        {"TIME", 7776, 8640, "TimeOut", 7776, 870, C, false, Tm},
        {"SOLUTION", 8640, 14256, "Solution", 8640, 5610, L, true},
    };
    return {listReport(spec),
            {"mnuReportsClosedTicketsByTech", "Closed Tickets By Technician", "R5"},
            {{ClosedTickets, "No closed tickets exist! "}}};
}

Report deptList()
{
    ListSpec spec;
    spec.name = RegistryName::Action::DeptList;
    spec.caption = QStringLiteral("     Department & Location List Report");
    spec.command = QStringLiteral("cmdDeptList");
    spec.reportName = QStringLiteral("DEPARTMENT &  LOCATION  LIST");
    // The title and report name move 22 to the right, and footerNameShift moves the footer name by
    // the same amount.
    spec.titleShift = 22;
    spec.footerNameShift = 22;
    // Detail rows of this report may be split where the layout needs to.
    spec.keepDetailTogether = false;
    spec.columns = {
        {"DEPT NO.", 144, 1152, "DeptNo", 144, 1008, L, false},
        {"DEPARTMENT", 1152, 3744, "Dept", 1152, 2592, L, true},
        {"LOCATION", 3744, 6336, "Location", 3888, 2451, L, true},
        {"CONTACT", 6336, 8064, "Contact", 6480, 1590, L, true},
        {"TELEPHONE", 8064, 9216, "Phone1", 8064, 1155, C, true},
        {"EXT", 9216, 10080, "Ext1", 9216, 855, C, true},
        {"EMAIL ADDRESS", 10080, 14256, "Email", 10080, 4176, L, true},
    };
    // In Qt menu text "&&" shows a single ampersand, since a lone "&" marks a shortcut key. The
    // third menu value is null here.
    return {listReport(spec),
            {"mnuReportsDeptList", "Department && Location List", nullptr},
            {{Departments, "No Department records exist! "},
             {Locations, "No Location records exist! "}}};
}

// A single-ticket sheet: one tall detail band holds every field of the ticket, the ruled notes
// area and the signature line.
Report ticketSheet()
{
    Definition def;
    def.name = RegistryName::Action::TicketSheet;
    def.caption = QStringLiteral("     Corvane Open Ticket");
    def.command = QStringLiteral("cmdTicketOpen");
    def.orientation = QPageLayout::Portrait;
    def.reportWidth = 10620;
    def.windowSize = QSize(12999, 9500);

    Band& header = def.pageHeader;
    header.height = 1440;
    header.fields.append(text(QStringLiteral("%i"), 774, 0, 9072, 435, TitleFont, Align::Center));
    header.fields.append(text(QStringLiteral("Corvane  Open  Ticket"), 780, 576, 9060, 435,
                              NameFont, Align::Center));
    header.fields.append(
        text(QStringLiteral("%D"), 5184, 1152, 5184, 285, SheetFont, Align::Right));
    header.rules.append(hrule(1440, 144, 10224));

    Band& detail = def.detail;
    // 12480 is tall enough for the signature field, which runs from 12192 to 12477.
    detail.height = 12480;
    detail.rules.append(hrule(0, 144, 10215));
    // Appends an unbound label with the sheet's defaults: height 288 and SheetFont.
    auto caption = [&](const QString& value, int left, int top, int width, int height = 288,
                       FontSpec font = SheetFont) {
        detail.fields.append(text(value, left, top, width, height, font));
    };
    // Appends a Column field that carries `heading` as its caption. It returns the field's index
    // so that the caller can reformat it with dated() before the next append moves on.
    auto value = [&](const QString& name, const QString& heading, int left, int top, int width,
                     int height = 288) {
        Field field = column(name, left, top, width, height, SheetFont);
        field.caption = heading;
        detail.fields.append(field);
        // fields.size() is a qsizetype, so it is narrowed to int for use as an index.
        return static_cast<int>(detail.fields.size() - 1);
    };
    caption(QStringLiteral("Ticket No."), 144, 144, 1296);
    value(QStringLiteral("TicketID"), QStringLiteral("Ticket No."), 1440, 144, 2880);
    caption(QStringLiteral("Priority"), 6480, 144, 1152);
    value(QStringLiteral("Priority"), QStringLiteral("Priority"), 7632, 144, 2736);
    caption(QStringLiteral("Caller"), 144, 576, 1296);
    value(QStringLiteral("Caller"), QStringLiteral("Caller"), 1440, 576, 4896);
    caption(QStringLiteral("Technician"), 6480, 576, 1152);
    value(QStringLiteral("Tech"), QStringLiteral("Technician"), 7632, 576, 2736);
    caption(QStringLiteral("Department"), 144, 864, 1296);
    value(QStringLiteral("Dept"), QStringLiteral("Department"), 1440, 864, 4896);
    caption(QStringLiteral("Opened On"), 6480, 1008, 1152);
    int at = value(QStringLiteral("DateIn"), QStringLiteral("Opened On"), 7632, 1008, 2736);
    // Date without leading zeros here, unlike the MM/dd/yyyy of the lists.
    detail.fields[at] = dated(detail.fields[at], ValueFormat::Date, QStringLiteral("M/d/yyyy"));
    caption(QStringLiteral("Location"), 144, 1152, 1296);
    value(QStringLiteral("Location"), QStringLiteral("Location"), 1440, 1152, 4896);
    caption(QStringLiteral("Time"), 6480, 1296, 1152);
    at = value(QStringLiteral("TimeIn"), QStringLiteral("Time"), 7632, 1296, 2736);
    detail.fields[at] = dated(detail.fields[at], ValueFormat::Time, QStringLiteral("HH:mm"));
    caption(QStringLiteral("Telephone"), 144, 1584, 1296);
    value(QStringLiteral("Phone1"), QStringLiteral("Telephone"), 1440, 1584, 4896);
    // The two narrower captions are set a little smaller.
    caption(QStringLiteral("Extension"), 144, 1872, 1305, 285, SheetSmallFont);
    value(QStringLiteral("Ext1"), QStringLiteral("Extension"), 1440, 1872, 4896);
    caption(QStringLiteral("Email"), 144, 2304, 1296, 285);
    value(QStringLiteral("Email"), QStringLiteral("Email"), 1440, 2304, 4896, 285);
    caption(QStringLiteral("Updated"), 6480, 2304, 1155, 285, SheetSmallFont);
    // "m/d/yy h:nn": month, day and hour without leading zeros.
    at = value(QStringLiteral("ModDate"), QStringLiteral("Updated"), 7632, 2304, 2730, 285);
    detail.fields[at] =
        dated(detail.fields[at], ValueFormat::DateTime, QStringLiteral("M/d/yy H:mm"));

    detail.rules.append(hrule(2592, 144, 10224));
    detail.rules.append(hrule(3024, 144, 10224));
    detail.fields.append(
        text(QStringLiteral("Problem Details"), 144, 2736, 10224, 288, SheetFont, Align::Center));
    // The only field of the sheet that grows; its start at 3168 lies below the "Problem Details"
    // heading, which sits between the rules at 2592 and 3024.
    Field problem =
        column(QStringLiteral("Problem"), 288, 3168, 9936, 288, SheetFont, Align::Left, true);
    problem.caption = QStringLiteral("Problem");
    // A long problem takes the ruled notes area (its lines give way) but never
    // the signature; what is left goes on continuation pages.
    problem.growLimit = 11376;
    detail.fields.append(problem);
    // Sits at 11424, just below the grow limit of 11376, and is set to show only when the problem
    // runs on to another page.
    Field continued = text(QStringLiteral("(continued on the next page)"), 288, 11424, 9936, 288,
                           Small, Align::Right);
    continued.onlyWhenContinued = true;
    detail.fields.append(continued);
    for (int line = 0; line < 22; ++line)
        detail.rules.append(hrule(5328 + line * 288, 144, 10230));
    // A shorter rule on the right-hand half; the technician's name is centred just below it.
    detail.rules.append(hrule(12096, 5616, 4770));
    detail.fields.append(
        column(QStringLiteral("Tech"), 5616, 12192, 4755, 285, SheetFont, Align::Center));

    // Above the rest of a long problem: the same heading as on the first page,
    // naming the ticket. The text below it starts at the band's foot.
    Band& more = def.continuationHeader;
    // 720 tall, with rules at 144 and 576; the heading lies between them at 288.
    more.height = 720;
    more.rules.append(hrule(144, 144, 10224));
    more.rules.append(hrule(576, 144, 10224));
    Field heading =
        column(QStringLiteral("TicketID"), 144, 288, 10224, 288, SheetFont, Align::Center);
    // The TicketID value fills the %1 of this pattern, as the band's comment says the heading
    // names the ticket.
    heading.pattern = QStringLiteral("Problem Details of %1 (continued)");
    more.fields.append(heading);

    // Unlike the lists, this footer carries only "%d" and the name, with no "%p of %P" group.
    Band& footer = def.pageFooter;
    footer.height = 435;
    footer.rules.append(hrule(0, 144, 10215));
    footer.fields.append(text(QStringLiteral("%d"), 144, 144, 1800, 285, Tiny));
    footer.fields.append(
        text(QStringLiteral("Corvane"), 4410, 144, 1800, 285, Tiny, Align::Center));
    // Opened from a ticket window with its key, never from the menu.
    return {def, {}, {}};
}

} // namespace

const QList<Report>& allReports()
{
    // A function-local static, so it is built once on first call and lives until the program ends.
    // Pointers from reportNamed stay valid for that whole time. Its order is the order in which
    // listReportNames returns names and in which reportNamed searches.
    static const QList<Report> reports = {openTickets(),    openByDept(),    openByTech(),
                                          openByPriority(), closedTickets(), closedByDept(),
                                          closedByTech(),   deptList(),      ticketSheet()};
    return reports;
}

const Report* reportNamed(const QString& reportName)
{
    // A linear search that returns the first report with that name, or nullptr when none matches.
    for (const Report& report : allReports()) {
        if (report.definition.name == reportName)
            return &report;
    }
    return nullptr;
}

Definition definitionFor(const QString& reportName)
{
    const Report* report = reportNamed(reportName);
    // An unknown name gives a default-constructed Definition rather than failing; callers cannot
    // tell it apart from a found one unless they check its fields.
    return report ? report->definition : Definition();
}

QStringList listReportNames()
{
    QStringList names;
    for (const Report& report : allReports()) {
        // Only reports with a menu name are listed; ticketSheet's menu entry is empty, so it is
        // left out, and the other eight appear in allReports order.
        if (report.menu.name)
            names.append(report.definition.name);
    }
    return names;
}

} // namespace report
