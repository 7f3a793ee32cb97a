/*
 * Turns a report definition and a query result into pages of placed texts and ruled lines measured
 * in twips, then paints those pages to a printer or a PDF file, or writes the rows as CSV.
 * Layouter keeps the layout's position between calls to step(), so a window can lay out a budget
 * of rows at a time and show the pages that are ready; Layout is the public handle over it, and
 * layOut runs it to the end. Within a step, instantiate makes a band concrete for one row, place
 * and placeRow put it at the current height and split it across pages, and carryOn adds pages for
 * text past a field's growLimit. Page numbers are filled in by finish() once the count is known,
 * or for each shown page by withCodes while the layout still runs. Fonts are kept once per spec in
 * Pages::fonts, and each placed text refers to its font by index.
 */
#include "ReportLayout.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QHash>
#include <QLocale>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace report {

// Groups rows by the case-folded text of the column, in the order in which each group first
// appears; an unknown column gives no groups. Example: "North", "north", "South" in rows 0, 1, 2
// give North {0, 1}, marked joined, and South {2}.
QList<Result::Group> groupRows(const Result& result, const QString& column)
{
    QList<Result::Group> groups;
    const int index = result.columnIndex(column);
    if (index < 0)
        return groups;
    // Folded key to the group's index in groups.
    QHash<QString, int> position;
    QList<bool> joined; // by group: holds rows of more than one spelling
    for (int row = 0; row < result.rows.size(); ++row) {
        const QVariant& value = result.rows.at(row).at(index);
        // Null and empty text are one group, as the report prints them alike.
        const QString key = value.toString().toCaseFolded();
        auto it = position.constFind(key);
        if (it == position.constEnd()) {
            it = position.insert(key, static_cast<int>(groups.size()));
            // A group keeps the value of its first row as spelled there, and later rows are
            // compared with that spelling only.
            groups.append({value, {}});
            joined.append(false);
        } else if (value.toString() != groups.at(*it).value.toString()) {
            joined[*it] = true;
        }
        groups[*it].rows.append(row);
    }
    // Each spelling came in the command's order; joined, they take it again.
    const int order = result.columnIndex(result.orderColumn);
    // Without an order column the rows stay in the result's order.
    if (order < 0)
        return groups;
    for (qsizetype g = 0; g < groups.size(); ++g) {
        if (!joined.at(g))
            continue;
        // Dates read back as ISO text, which sorts as the engine compared them.
        std::stable_sort(groups[g].rows.begin(), groups[g].rows.end(), [&](int a, int b) {
            const int cmp = QString::compare(result.rows.at(a).at(order).toString(),
                                             result.rows.at(b).at(order).toString());
            return result.orderDescending ? cmp > 0 : cmp < 0;
        });
    }
    return groups;
}

QPageLayout pageLayoutOf(const Definition& definition)
{
    // The definition's margins are in twips; dividing by TwipsPerPoint gives the points that
    // QPageLayout is built with.
    const QMarginsF margins(
        definition.marginLeft / TwipsPerPoint, definition.marginTop / TwipsPerPoint,
        definition.marginRight / TwipsPerPoint, definition.marginBottom / TwipsPerPoint);
    return QPageLayout(QPageSize(QPageSize::Letter), definition.orientation, margins,
                       QPageLayout::Point);
}

QSizeF printableTwips(const QPageLayout& layout)
{
    // The paint rect is the page without its margins, so the size returned is the room that the
    // bands are laid out in.
    const QRectF paint = layout.paintRect(QPageLayout::Point);
    return paint.size() * TwipsPerPoint;
}

QFont fontFor(const FontSpec& spec)
{
    QFont font(spec.narrow ? QStringLiteral("Liberation Sans Narrow")
                           : QStringLiteral("Liberation Sans"));
    // The pixel size is given in twips, so the metrics measure in the same unit as the layout;
    // paintPage scales twips to device units when drawing.
    font.setPixelSize(qRound(spec.points * TwipsPerPoint));
    // Black wins over bold when a spec sets both.
    font.setWeight(spec.black ? QFont::Black : spec.bold ? QFont::Bold : QFont::Normal);
    // Unhinted outlines measure alike on the screen, a printer and a PDF file.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    return font;
}

namespace {

// Takes date and time values as they are; text is tried as an ISO date-time, as "yyyy-MM-dd
// HH:mm:ss", as an ISO date, then as a time with or without seconds. Empty or unmatched text gives
// an invalid QDateTime.
QDateTime toDateTime(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return value.toDateTime();
    case QMetaType::QDate:
        // A date alone starts at midnight.
        return QDateTime(value.toDate(), QTime(0, 0));
    case QMetaType::QTime:
        // A time alone is put on a fixed base date, so only its time part carries meaning.
        return QDateTime(QDate(1899, 12, 30), value.toTime());
    default:
        break;
    }
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return {};
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODate);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!parsed.isValid()) {
        const QDate date = QDate::fromString(text, Qt::ISODate);
        if (date.isValid())
            parsed = QDateTime(date, QTime(0, 0));
    }
    if (!parsed.isValid()) {
        QTime time = QTime::fromString(text, QStringLiteral("HH:mm:ss"));
        if (!time.isValid())
            time = QTime::fromString(text, QStringLiteral("HH:mm"));
        if (time.isValid())
            parsed = QDateTime(QDate(1899, 12, 30), time);
    }
    return parsed;
}

} // namespace

// Null gives empty text. A value that cannot be read as a moment is shown as plain text even in a
// date format, so "n/a" with Date format prints "n/a".
QString formatValue(const QVariant& value, ValueFormat format, const QString& pattern)
{
    if (value.isNull())
        return {};
    if (format == ValueFormat::Text)
        return pattern.isEmpty() ? value.toString() : pattern.arg(value.toString());
    const QDateTime moment = toDateTime(value);
    if (!moment.isValid())
        return value.toString();
    // Fixed patterns, not the system's forms: the C locale keeps digits plain.
    const QLocale c = QLocale::c();
    // Date formats only the date part and Time only the time part; any other format gives the
    // whole moment to the QLocale pattern.
    switch (format) {
    case ValueFormat::Date:
        return c.toString(moment.date(), pattern);
    case ValueFormat::Time:
        return c.toString(moment.time(), pattern);
    default:
        return c.toString(moment, pattern);
    }
}

namespace {

struct FontEntry
{
    // The metrics are kept with the font so that measuring never builds them again.
    FontSpec spec;
    QFont font;
    QFontMetricsF metrics;
};

bool sameSpec(const FontSpec& a, const FontSpec& b)
{
    // All four attributes must match, and the point sizes are compared exactly.
    return a.points == b.points && a.bold == b.bold && a.black == b.black && a.narrow == b.narrow;
}

// A band made concrete for one row: positions relative to the band's top.
struct BandInstance
{
    // The band's own height plus the growth of fields that have no growLimit.
    qreal height = 0;
    std::vector<PlacedText> texts;
    QList<QLineF> rules;
    // The lines of growing fields past their growLimit, still to be placed on
    // continuation pages.
    std::vector<PlacedText> carried;
};

} // namespace

// Holds the definition and the result by reference, so both must outlive it; step() resumes from
// m_group, m_row and m_groupOpen.
class Layouter
{
public:
    Layouter(const Definition& definition, const Result& result, LayoutContext context)
        : m_def(definition), m_result(result), m_context(std::move(context))
    {
        // An empty page size in the context falls back to the definition's printable area.
        m_out.pageSize = m_context.pageSize.isEmpty() ? printableTwips(pageLayoutOf(definition))
                                                      : m_context.pageSize;
        const QLocale system = QLocale::system();
        // The long and short dates for %D and %d are fixed once, in the system locale, so every
        // page shows the same.
        m_longDate = system.toString(m_context.now.date(), QLocale::LongFormat);
        m_shortDate = system.toString(m_context.now.date(), QLocale::ShortFormat);
    }

    // Lays out up to `rows` more detail rows; true once the report is complete.
    bool step(int rows);
    bool complete() const { return m_complete; }
    int rowsLaidOut() const { return m_rowsDone; }
    // While the layout runs, the last page can still take rows and has no footer yet, so it is not
    // counted: three pages started and not complete give 2.
    int readyPages() const { return m_complete ? m_out.pageCount() : m_out.pageCount() - 1; }
    const Pages& pages() const { return m_out; }
    // Moves the pages out of the layouter, leaving pages() without them.
    Pages take() { return std::move(m_out); }
    Page withCodes(int index, int total);

private:
    void start();
    int fontIndex(const FontSpec& spec);
    QString literal(const QString& text, int page = 0, int pages = 0) const;
    qreal advance(int font, const QString& text);
    QStringList wrap(const QString& text, qreal width, int font);
    QString cut(const QString& text, qreal width, int font);
    void alignLines(PlacedText& text);
    BandInstance instantiate(const Band& band, const QVariantList* row, int count);
    void newPage();
    void put(const BandInstance& band, qreal y, size_t pageIndex = SIZE_MAX);
    void place(BandInstance band, bool keepTogether);
    void placeRow(BandInstance band, const QVariantList* row, bool keepTogether);
    void carryOn(const std::vector<PlacedText>& texts, const QVariantList* row);
    void finish();

    const Definition& m_def;
    const Result& m_result;
    const LayoutContext m_context;
    Pages m_out;
    // Indexed alike with m_advances and m_out.fonts; PlacedText::font is that index.
    std::vector<FontEntry> m_fonts;
    // Widths of the short texts that repeat from row to row (names, dates).
    std::vector<QHash<QString, qreal>> m_advances;
    QString m_longDate;
    QString m_shortDate;
    BandInstance m_pageHeader;
    BandInstance m_pageFooter;
    // Current height on the page, the top of the content below the page header, and the top of the
    // page footer.
    qreal m_y = 0;
    qreal m_contentTop = 0;
    qreal m_limit = 0;
    // Where the layout stands between steps.
    QList<Result::Group> m_groups;
    bool m_grouped = false;
    bool m_started = false;
    bool m_complete = false;
    qsizetype m_group = 0;
    qsizetype m_row = 0;      // next row of the current group
    // Whether the current group's header is already placed.
    bool m_groupOpen = false; // its header is placed
    int m_rowsDone = 0;
};

int Layouter::fontIndex(const FontSpec& spec)
{
    // A linear search, as a report has few font specs.
    for (size_t i = 0; i < m_fonts.size(); ++i) {
        if (sameSpec(m_fonts[i].spec, spec))
            return static_cast<int>(i);
    }
    const QFont font = fontFor(spec);
    // A new spec is appended to all three lists together, so their indices stay aligned.
    m_fonts.push_back({spec, font, QFontMetricsF(font)});
    m_advances.emplace_back();
    m_out.fonts.append(font);
    return static_cast<int>(m_fonts.size() - 1);
}

// Page codes are filled in one pass, so a company name holding "%d" stays as
// it is. %p and %P stay until the pages are counted (page 0).
QString Layouter::literal(const QString& text, int page, int pages) const
{
    if (!text.contains(QLatin1Char('%')))
        return text;
    QString out;
    out.reserve(text.size() + m_context.title.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A '%' at the very end has no code and is copied as it is.
        const QChar code = i + 1 < text.size() ? text.at(i + 1) : QChar();
        if (c != QLatin1Char('%') || code.isNull()) {
            out.append(c);
            continue;
        }
        // %i is the title, %D and %d the long and short date, %p and %P the page and the page
        // count. Example: "Page %p of %P" stays unchanged for page 0, and for page 2 of 5 gives
        // "Page 2 of 5".
        if (code == QLatin1Char('i'))
            out.append(m_context.title);
        else if (code == QLatin1Char('D'))
            out.append(m_longDate);
        else if (code == QLatin1Char('d'))
            out.append(m_shortDate);
        else if (code == QLatin1Char('p') && page > 0)
            out.append(QString::number(page));
        else if (code == QLatin1Char('P') && page > 0)
            out.append(QString::number(pages));
        else {
            // The '%' is kept and the next character is read on its own in the next turn, so "%%d"
            // gives "%" followed by the short date.
            out.append(c);
            continue;
        }
        // Skips the code character just replaced.
        ++i;
    }
    return out;
}

qreal Layouter::advance(int font, const QString& text)
{
    const QFontMetricsF& metrics = m_fonts[static_cast<size_t>(font)].metrics;
    // Texts longer than 40 characters are measured each time; shorter ones are cached per font.
    if (text.size() > 40)
        return metrics.horizontalAdvance(text);
    QHash<QString, qreal>& known = m_advances[static_cast<size_t>(font)];
    const auto it = known.constFind(text);
    if (it != known.constEnd())
        return *it;
    const qreal width = metrics.horizontalAdvance(text);
    known.insert(text, width);
    return width;
}

QStringList Layouter::wrap(const QString& text, qreal width, int fontIndex)
{
    const FontEntry& font = m_fonts[static_cast<size_t>(fontIndex)];
    QString flat = text;
    // CRLF is replaced first so that it makes one break, not two; QTextLayout breaks a line at the
    // line separator.
    flat.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    flat.replace(QLatin1Char('\n'), QChar::LineSeparator);
    flat.replace(QLatin1Char('\r'), QChar::LineSeparator);
    // A long text goes straight to the line breaker, which also handles one line.
    if (flat.size() <= 40 && !flat.contains(QChar::LineSeparator) &&
        advance(fontIndex, flat) <= width)
        return {flat};

    QStringList lines;
    QTextLayout layout(flat, font.font);
    QTextOption option;
    // A word wider than the field is broken inside the word.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // Every line gets the field's width; the loop ends when no text is left.
        line.setLineWidth(width);
        QString part = flat.mid(line.textStart(), line.textLength());
        // Trailing spaces and the separator are dropped, so right and centred alignment measure
        // only the visible text.
        while (!part.isEmpty() && (part.back() == QChar::LineSeparator || part.back().isSpace()))
            part.chop(1);
        lines.append(part);
    }
    layout.endLayout();
    // At least one line comes back, so an empty growing field keeps its one line.
    if (lines.isEmpty())
        lines.append(QString());
    return lines;
}

QString Layouter::cut(const QString& text, qreal width, int fontIndex)
{
    const FontEntry& font = m_fonts[static_cast<size_t>(fontIndex)];
    QString line = text;
    // Only the text before the first CR or LF is kept.
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line.at(i) == QLatin1Char('\r') || line.at(i) == QLatin1Char('\n')) {
            line.truncate(i);
            break;
        }
    }
    if (advance(fontIndex, line) <= width)
        return line;
    // The longest beginning that fits: the rest is cut off at the field's edge.
    qsizetype low = 0;
    qsizetype high = line.size();
    while (low < high) {
        // The midpoint rounds up so that low always moves and the loop ends. Example: 10
        // characters of which 6 fit: mid 5 fits, 8 does not, 6 fits, 7 does not, giving 6.
        const qsizetype mid = (low + high + 1) / 2;
        // Measured directly rather than through advance, so the prefixes do not fill the width
        // cache.
        if (font.metrics.horizontalAdvance(line.left(mid)) <= width)
            low = mid;
        else
            high = mid - 1;
    }
    return line.left(low);
}

void Layouter::alignLines(PlacedText& text)
{
    text.lineX.resize(text.lines.size());
    for (qsizetype i = 0; i < text.lines.size(); ++i) {
        qreal x = text.rect.left();
        if (text.align != Align::Left) {
            const qreal free = text.rect.width() - advance(text.font, text.lines.at(i));
            x += text.align == Align::Center ? free / 2 : free;
        }
        text.lineX[i] = x;
    }
}

// Makes a band concrete for one row (null for page bands and report footers); count feeds the
// =Count fields. Fields marked onlyWhenContinued are built in a second pass only when a growing
// field carried lines on.
BandInstance Layouter::instantiate(const Band& band, const QVariantList* row, int count)
{
    BandInstance out;
    out.height = band.height;
    out.texts.reserve(static_cast<size_t>(band.fields.size()));
    // Only fields without a growLimit raise the band's height, by the largest extra of any such
    // field, not by their sum.
    qreal growth = 0;
    QList<QRectF> grown; // the extra room of fields that grew

    auto build = [&](const Field& field) {
        QString value;
        PlacedText text;
        switch (field.kind) {
        case FieldKind::Literal:
            text.source = field.text;
            // Such texts keep their source, so that finish and withCodes can fill in the page
            // numbers later.
            text.pageCodes = field.text.contains(QLatin1String("%p")) ||
                             field.text.contains(QLatin1String("%P"));
            value = literal(field.text);
            break;
        case FieldKind::Column: {
            text.source = field.text;
            const int index = m_result.columnIndex(field.text);
            // Without a row, or with a column that is not in the result, the field stays empty.
            if (row && index >= 0 && index < row->size())
                value = formatValue(row->at(index), field.format, field.pattern);
            break;
        }
        case FieldKind::Count:
            text.source = QStringLiteral("=Count");
            value = QString::number(count);
            break;
        }

        text.font = fontIndex(field.font);
        const FontEntry& font = m_fonts[static_cast<size_t>(text.font)];
        text.align = field.align;
        text.rect = QRectF(field.rect);
        text.lineHeight = font.metrics.lineSpacing();
        // The baseline of the first line; the other lines follow at lineHeight steps.
        text.baseline = text.rect.top() + font.metrics.ascent();

        if (field.grows) {
            text.lines = wrap(value, text.rect.width(), text.font);
            qreal needed = text.lines.size() * text.lineHeight;
            if (field.growLimit > 0) {
                // growLimit is measured from the band's top. Example: a field at 200, a limit of
                // 1400 and lines of 276 leave room 1200, so 4 lines stay, and a text of 7 lines
                // carries 3 on.
                const qreal room = field.growLimit - text.rect.top();
                if (needed > room) {
                    // Never cut: what does not fit carries on after the band.
                    const auto fit = std::max<qsizetype>(1, std::floor(room / text.lineHeight));
                    if (fit < text.lines.size()) {
                        PlacedText rest = text;
                        rest.lines = text.lines.mid(fit);
                        out.carried.push_back(std::move(rest));
                    }
                    text.lines = text.lines.mid(0, fit);
                    needed = fit * text.lineHeight;
                }
            }
            if (needed > text.rect.height()) {
                const qreal extra = needed - text.rect.height();
                // The extra room is kept so that ruled lines under it can be dropped below.
                grown.append(
                    QRectF(text.rect.left(), text.rect.bottom(), text.rect.width(), extra));
                text.rect.setHeight(needed);
                if (field.growLimit <= 0)
                    growth = std::max(growth, extra);
            }
        } else {
            // A field that does not grow shows one line, cut at its right edge.
            text.lines = {cut(value, text.rect.width(), text.font)};
        }
        alignLines(text);
        out.texts.push_back(std::move(text));
    };
    for (const Field& field : band.fields) {
        if (!field.onlyWhenContinued)
            build(field);
    }
    // Only now is it known whether any field carried lines on.
    if (!out.carried.empty()) {
        for (const Field& field : band.fields) {
            if (field.onlyWhenContinued)
                build(field);
        }
    }

    for (const QLineF& rule : band.rules) {
        // Ruled lines give way to a text that grew over them.
        const bool covered = std::any_of(grown.cbegin(), grown.cend(), [&](const QRectF& area) {
            // Only horizontal rules are dropped: one lying in (top, bottom] of a grown area and
            // overlapping it sideways.
            return rule.y1() == rule.y2() && rule.y1() > area.top() && rule.y1() <= area.bottom() &&
                   std::max(rule.x1(), rule.x2()) > area.left() &&
                   std::min(rule.x1(), rule.x2()) < area.right();
        });
        if (!covered)
            out.rules.append(rule);
    }
    out.height += growth;
    return out;
}

void Layouter::put(const BandInstance& band, qreal y, size_t pageIndex)
{
    // SIZE_MAX, the default, stands for the last page.
    Page& page = m_out.pages[pageIndex == SIZE_MAX ? m_out.pages.size() - 1 : pageIndex];
    page.texts.reserve(page.texts.size() + band.texts.size());
    for (const PlacedText& text : band.texts) {
        page.texts.push_back(text);
        // Band positions are relative to the band's top; y puts them on the page.
        page.texts.back().rect.translate(0, y);
        page.texts.back().baseline += y;
    }
    for (const QLineF& rule : band.rules)
        page.rules.append(rule.translated(0, y));
}

void Layouter::newPage()
{
    // The page left behind is complete but for its page numbers: its footer
    // goes on now, so that it can be shown while the rest is laid out.
    if (!m_out.pages.empty())
        put(m_pageFooter, m_limit);
    m_out.pages.emplace_back();
    put(m_pageHeader, 0);
    // The content starts below the header; place compares with m_contentTop to tell an empty page.
    m_y = m_pageHeader.height;
    m_contentTop = m_y;
}

void Layouter::place(BandInstance band, bool keepTogether)
{
    // A band kept together goes to a new page when it does not fit, unless the page holds no
    // content yet, where moving it would gain nothing.
    if (m_y + band.height > m_limit && m_y > m_contentTop && keepTogether)
        newPage();
    while (m_y + band.height > m_limit) {
        // Too tall for the room left: what fits stays, the rest continues on
        // the next page below its page header.
        const qreal split = std::max<qreal>(m_limit - m_y, 0);
        BandInstance here;
        BandInstance rest;
        here.height = split;
        rest.height = band.height - split;
        for (PlacedText& text : band.texts) {
            const qsizetype count = text.lines.size();
            qsizetype fitting = 0;
            if (text.rect.top() < split) {
                // Whole lines between the text's top and the split. Example: split 500, top 100,
                // lines of 200 give 2.
                fitting = std::clamp<qsizetype>(
                    static_cast<qsizetype>(std::floor((split - text.rect.top()) / text.lineHeight)),
                    0, count);
            }
            if (text.rect.top() < split && fitting == count) {
                here.texts.push_back(std::move(text));
                continue;
            }
            PlacedText tail = text;
            if (fitting > 0) {
                text.lines = text.lines.mid(0, fitting);
                text.lineX = text.lineX.mid(0, fitting);
                text.rect.setHeight(fitting * text.lineHeight);
                here.texts.push_back(std::move(text));
                tail.lines = tail.lines.mid(fitting);
                tail.lineX = tail.lineX.mid(fitting);
                // When some lines stay, the tail starts at the top of the rest with its remaining
                // lines.
                tail.rect = QRectF(tail.rect.left(), 0, tail.rect.width(),
                                   tail.lines.size() * tail.lineHeight);
            } else {
                // When no line fits, the text moves up by the split and stays at least at the top.
                tail.rect.moveTop(std::max<qreal>(tail.rect.top() - split, 0));
            }
            tail.baseline =
                tail.rect.top() + m_fonts[static_cast<size_t>(tail.font)].metrics.ascent();
            rest.texts.push_back(std::move(tail));
        }
        for (const QLineF& rule : band.rules) {
            // A rule ending above the split stays; any other moves up by the split and is clamped
            // at the top, so a vertical rule crossing the split goes on, shortened to its part
            // below it.
            if (std::max(rule.y1(), rule.y2()) <= split) {
                here.rules.append(rule);
            } else {
                QLineF moved = rule.translated(0, -split);
                moved.setP1(QPointF(moved.x1(), std::max<qreal>(moved.y1(), 0)));
                moved.setP2(QPointF(moved.x2(), std::max<qreal>(moved.y2(), 0)));
                rest.rules.append(moved);
            }
        }
        for (const PlacedText& text : rest.texts)
            rest.height = std::max(rest.height, text.rect.bottom());
        if (here.texts.empty() && here.rules.isEmpty() && m_y <= m_contentTop) {
            // Nothing fits even on an empty page: the page is too small for
            // this band; put it as it is rather than loop.
            break;
        }
        // The part that fits goes here, and the loop tries the rest on a fresh page.
        put(here, m_y);
        newPage();
        band = std::move(rest);
    }
    put(band, m_y);
    // The next band starts right under this one.
    m_y += band.height;
}

void Layouter::placeRow(BandInstance band, const QVariantList* row, bool keepTogether)
{
    // Taken out before place consumes the band; the carried lines follow the row on pages of their
    // own.
    const std::vector<PlacedText> carried = std::move(band.carried);
    place(std::move(band), keepTogether);
    carryOn(carried, row);
}

// The rest of a text that went past its field's limit, on pages of its own:
// each opens with the continuation header, so a loose page still says whose
// text it is.
void Layouter::carryOn(const std::vector<PlacedText>& texts, const QVariantList* row)
{
    for (const PlacedText& text : texts) {
        QStringList lines = text.lines;
        while (!lines.isEmpty()) {
            newPage();
            BandInstance heading = instantiate(m_def.continuationHeader, row, 0);
            // Lines carried by the continuation header itself are dropped.
            heading.carried.clear();
            put(heading, m_y);
            m_y += heading.height;
            // At least one line goes on each page, so the loop always ends.
            const qsizetype fit = std::clamp<qsizetype>(
                static_cast<qsizetype>(std::floor((m_limit - m_y) / text.lineHeight)), 1,
                lines.size());
            PlacedText part = text;
            part.lines = lines.mid(0, fit);
            lines = lines.mid(fit);
            // The part keeps the field's horizontal position and starts under the heading.
            part.rect = QRectF(text.rect.left(), m_y, text.rect.width(),
                               static_cast<qreal>(part.lines.size()) * text.lineHeight);
            part.baseline =
                part.rect.top() + m_fonts[static_cast<size_t>(part.font)].metrics.ascent();
            alignLines(part);
            m_y += part.rect.height();
            // Added to the last page directly, since its position is already on the page.
            m_out.pages.back().texts.push_back(std::move(part));
        }
    }
}

void Layouter::finish()
{
    // The page footer sits at the bottom of the printable area.
    put(m_pageFooter, m_limit);
    const int total = m_out.pageCount();
    for (int index = 0; index < total; ++index) {
        for (PlacedText& text : m_out.pages[static_cast<size_t>(index)].texts) {
            if (!text.pageCodes)
                continue;
            // With 3 pages, "Page %p of %P" becomes "Page 1 of 3" up to "Page 3 of 3"; the text is
            // rebuilt from its source as one line.
            text.lines = {literal(text.source, index + 1, total)};
            alignLines(text);
        }
    }
}

Page Layouter::withCodes(int index, int total)
{
    // A copy: the page codes are filled in for display and the stored page keeps them.
    Page page = m_out.pages.at(static_cast<size_t>(index));
    if (m_complete)
        return page;
    // While the layout runs, total is the current page count, which can still grow.
    for (PlacedText& text : page.texts) {
        if (!text.pageCodes)
            continue;
        text.lines = {literal(text.source, index + 1, total)};
        alignLines(text);
    }
    return page;
}

void Layouter::start()
{
    m_started = true;
    // Page bands are made once with no row, so their column fields stay empty, and they are reused
    // on every page.
    m_pageHeader = instantiate(m_def.pageHeader, nullptr, 0);
    m_pageFooter = instantiate(m_def.pageFooter, nullptr, 0);
    // Detail bands end where the page footer begins.
    m_limit = m_out.pageSize.height() - m_pageFooter.height;

    newPage();
    m_grouped = !m_def.groupColumn.isEmpty();
    if (m_grouped) {
        // The groups the result already holds are reused when they were made on the same column,
        // compared without case; otherwise the rows are grouped here.
        m_groups = m_result.groupColumn.compare(m_def.groupColumn, Qt::CaseInsensitive) == 0
                       ? m_result.groups
                       : groupRows(m_result, m_def.groupColumn);
    } else {
        Result::Group all;
        all.rows.reserve(m_result.rows.size());
        for (int row = 0; row < m_result.rows.size(); ++row)
            all.rows.append(row);
        m_groups.append(all);
    }
}

bool Layouter::step(int rows)
{
    // The budget counts detail rows only; headers and footers use none of it.
    if (m_complete)
        return true;
    if (!m_started)
        start();
    const bool hasReportFooter = !m_def.reportFooter.isEmpty();
    int budget = rows;
    while (m_group < m_groups.size() && budget > 0) {
        const Result::Group& group = m_groups.at(m_group);
        // Null for an empty group, whose header and footer then have no row to read.
        const QVariantList* first =
            group.rows.isEmpty() ? nullptr : &m_result.rows.at(group.rows.first());
        if (m_grouped && !m_groupOpen) {
            m_groupOpen = true;
            BandInstance header = instantiate(m_def.groupHeader, first, 0);
            if (!first) {
                // An empty group places its header alone.
                place(std::move(header), true);
            } else {
                // A group header never stands alone: it goes with its first row,
                // to the next page when the pair does not fit here, and that row
                // begins right under it even when it is taller than the page.
                BandInstance firstDetail = instantiate(m_def.detail, first, 0);
                // The header and its first row move to a new page together, unless the page has no
                // content yet.
                if (m_y + header.height + firstDetail.height > m_limit && m_y > m_contentTop)
                    newPage();
                place(std::move(header), true);
                // Not kept together, so the first row starts right under its header.
                placeRow(std::move(firstDetail), first, false);
                m_row = 1;
                ++m_rowsDone;
                --budget;
            }
            // Back to the loop head, which checks the budget again.
            continue;
        }
        if (m_row < group.rows.size()) {
            const QVariantList* row = &m_result.rows.at(group.rows.at(m_row));
            placeRow(instantiate(m_def.detail, row, 0), row, m_def.keepDetailTogether);
            ++m_row;
            ++m_rowsDone;
            --budget;
            continue;
        }
        if (m_grouped) {
            // The group footer's =Count is the group's row count.
            place(instantiate(m_def.groupFooter, first, static_cast<int>(group.rows.size())), true);
            // No break after the last group unless a report footer follows, so no empty page is
            // left at the end.
            if (m_def.pageBreakAfterGroup && (m_group + 1 < m_groups.size() || hasReportFooter))
                newPage();
        }
        ++m_group;
        m_row = 0;
        m_groupOpen = false;
    }
    // Rows remain: the next step continues from here.
    if (m_group < m_groups.size())
        return false;
    if (hasReportFooter)
        place(instantiate(m_def.reportFooter, nullptr, static_cast<int>(m_result.rows.size())),
              true);
    finish();
    m_complete = true;
    return true;
}

Layout::Layout(const Definition& definition, const Result& result, const LayoutContext& context)
    : d(std::make_unique<Layouter>(definition, result, context))
{
}

Layout::~Layout() = default;

bool Layout::step(int rows)
{
    return d->step(rows);
}

bool Layout::isComplete() const
{
    return d->complete();
}

int Layout::rowsLaidOut() const
{
    return d->rowsLaidOut();
}

int Layout::readyPages() const
{
    return d->readyPages();
}

const Pages& Layout::pages() const
{
    return d->pages();
}

Page Layout::pageToShow(int index)
{
    // The page numbers use the page count so far.
    return d->withCodes(index, d->pages().pageCount());
}

Pages Layout::takePages()
{
    return d->take();
}

Pages layOut(const Definition& definition, const Result& result, const LayoutContext& context)
{
    Layout layout(definition, result, context);
    // A budget of the largest int lays out every row in one step; the loop runs until step reports
    // the end.
    while (!layout.step(std::numeric_limits<int>::max())) {
    }
    return layout.takePages();
}

void paintPage(QPainter& painter, const QPaintDevice& device, const QList<QFont>& fonts,
               const Page& page)
{
    QPen pen(Qt::black);
    pen.setWidthF(12); // about 1/120 inch
    painter.save();
    // Twips to device units: on a 600 dpi device one twip becomes 600 / TwipsPerInch units.
    painter.scale(device.logicalDpiX() / TwipsPerInch, device.logicalDpiY() / TwipsPerInch);
    painter.setPen(pen);
    painter.drawLines(page.rules);
    // The font is set only when it changes from one text to the next.
    int current = -1;
    for (const PlacedText& text : page.texts) {
        // Texts with no lines or one empty line draw nothing and are skipped.
        if (text.lines.isEmpty() || (text.lines.size() == 1 && text.lines.first().isEmpty()))
            continue;
        if (text.font != current) {
            current = text.font;
            painter.setFont(fonts.at(current));
        }
        for (qsizetype i = 0; i < text.lines.size(); ++i)
            painter.drawText(QPointF(text.lineX.at(i), text.baseline + i * text.lineHeight),
                             text.lines.at(i));
    }
    painter.restore();
}

bool paintPages(QPainter& painter, QPagedPaintDevice& device, const Pages& pages, int from, int to,
                const Progress& progress)
{
    // A negative or out-of-range end means the last page.
    if (to < 0 || to >= pages.pageCount())
        to = pages.pageCount() - 1;
    for (int index = from; index <= to; ++index) {
        // Progress gets the pages done and the count before each page; false stops the painting
        // and the call returns false.
        if (progress && !progress(index - from, to - from + 1))
            return false;
        // The device starts on a page, so a new one is needed only between pages.
        if (index > from)
            device.newPage();
        paintPage(painter, device, pages.fonts, pages.pages[static_cast<size_t>(index)]);
    }
    return true;
}

Written exportPdf(const Definition& definition, const Pages& pages, const QString& path,
                  const QString& title, QString* error, const Progress& progress)
{
    // Made in memory and put in place at the end, so a failure or a cancel
    // never leaves a half-written file under the chosen name.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The writer lives in this block only, so it is gone before the buffer is copied out.
        QPdfWriter writer(&buffer);
        writer.setPageLayout(pageLayoutOf(definition));
        writer.setCreator(QStringLiteral("Corvane"));
        writer.setTitle(title);
        QPainter painter;
        if (!painter.begin(&writer)) {
            if (error)
                *error = QStringLiteral("The PDF writer could not start.");
            return Written::Failed;
        }
        const bool painted = paintPages(painter, writer, pages, 0, -1, progress);
        painter.end();
        if (!painted)
            return Written::Cancelled;
    }
    // QSaveFile replaces the file under its name only on commit; any failure on the way leaves
    // that file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(buffer.data()) != buffer.size() ||
        !file.commit()) {
        if (error)
            *error = file.errorString();
        return Written::Failed;
    }
    return Written::Done;
}

// Example: "=SUM(A1)" becomes "'=SUM(A1)", and a,"b" becomes "a,""b""" in quotes.
QString csvCell(const QString& text)
{
    // Spreadsheets run a cell that begins with one of these as a formula; a
    // leading quote makes it plain text again.
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    QString cell = text;
    if (!cell.isEmpty() && formulaStarts.contains(cell.front()))
        cell.prepend(QLatin1Char('\''));
    // Only cells holding a comma, a quote or a line break are quoted.
    if (!cell.contains(QLatin1Char(',')) && !cell.contains(QLatin1Char('"')) &&
        !cell.contains(QLatin1Char('\n')) && !cell.contains(QLatin1Char('\r')))
        return cell;
    cell.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + cell + QLatin1Char('"');
}

// Exports the detail fields that have a caption and show a column; a grouped report adds a first
// column with the group caption and each row's group value. Lines end with CRLF, and a cancel
// returns empty text with *cancelled set.
QString toCsv(const Definition& definition, const Result& result, const Progress& progress,
              bool* cancelled)
{
    if (cancelled)
        *cancelled = false;
    const int total = static_cast<int>(result.rows.size());
    int done = 0;
    QList<const Field*> fields;
    for (const Field& field : definition.detail.fields) {
        if (!field.caption.isEmpty() && field.kind == FieldKind::Column)
            fields.append(&field);
    }
    const bool grouped = !definition.groupColumn.isEmpty();
    QStringList header;
    if (grouped)
        header.append(csvCell(definition.groupCaption));
    for (const Field* field : fields)
        header.append(csvCell(field->caption));

    QString out = header.join(QLatin1Char(',')) + QLatin1String("\r\n");
    auto writeRow = [&](int row, const QString& groupValue) {
        // Progress is asked before rows 0, 500, 1000 and so on; false stops the export.
        if (progress && done % 500 == 0 && !progress(done, total)) {
            if (cancelled)
                *cancelled = true;
            return false;
        }
        ++done;
        QStringList cells;
        if (grouped)
            cells.append(csvCell(groupValue));
        for (const Field* field : fields) {
            const int index = result.columnIndex(field->text);
            // A field whose column is not in the result gives an empty cell.
            cells.append(csvCell(index < 0 ? QString()
                                           : formatValue(result.rows.at(row).at(index),
                                                         field->format, field->pattern)));
        }
        out += cells.join(QLatin1Char(',')) + QLatin1String("\r\n");
        return true;
    };
    if (grouped) {
        const QList<Result::Group> groups =
            result.groupColumn.compare(definition.groupColumn, Qt::CaseInsensitive) == 0
                ? result.groups
                : groupRows(result, definition.groupColumn);
        for (const Result::Group& group : groups) {
            for (const int row : group.rows) {
                // Every row of a group gets the group's value as first spelled.
                if (!writeRow(row, group.value.toString()))
                    return {};
            }
        }
    } else {
        for (int row = 0; row < total; ++row) {
            if (!writeRow(row, QString()))
                return {};
        }
    }
    return out;
}

} // namespace report
