#include "ReportLayout.h"

#include "ReportGrouping.h"
#include "ReportValues.h"

#include <QFontMetricsF>
#include <QHash>
#include <QLocale>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>

namespace report {

QFont fontFor(const FontSpec& spec)
{
    QFont font(spec.narrow ? QStringLiteral("Liberation Sans Narrow")
                           : QStringLiteral("Liberation Sans"));
    font.setPixelSize(qRound(spec.points * TwipsPerPoint));
    font.setWeight(spec.black ? QFont::Black : spec.bold ? QFont::Bold : QFont::Normal);
    // Unhinted outlines measure alike on the screen, a printer and a PDF file.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    return font;
}

namespace {

struct FontEntry
{
    FontSpec spec;
    QFont font;
    QFontMetricsF metrics;
};

bool sameSpec(const FontSpec& a, const FontSpec& b)
{
    return a.points == b.points && a.bold == b.bold && a.black == b.black && a.narrow == b.narrow;
}

// A band made concrete for one row: positions relative to the band's top.
struct BandInstance
{
    qreal height = 0;
    std::vector<PlacedText> texts;
    QList<QLineF> rules;
    // The lines of growing fields past their growLimit, still to be placed on
    // continuation pages.
    std::vector<PlacedText> carried;
};

} // namespace

// Where the layout stands between two of its units (a group's header with its
// first row, a detail row, a group's footer, the report's end).
struct Position
{
    qsizetype group = 0;
    qsizetype row = 0;      // next row of the current group
    bool groupOpen = false; // its header is placed
    qreal y = 0;
    qreal contentTop = 0;
};

// How to lay a page out again: from the position before the unit in which it
// began, skipping the pages that unit began before it (-1: the page is the
// current one at that position).
struct PageStart
{
    Position at;
    int skip = -1;
};

enum class Unit
{
    Done,
    Waiting, // for rows still to be read
    Finished
};

class Layouter
{
public:
    Layouter(const Definition& definition, const Result& result, LayoutContext context)
        : m_def(definition), m_result(result), m_context(std::move(context))
    {
        m_pageSize = m_context.pageSize.isEmpty() ? printableTwips(pageLayoutOf(definition))
                                                  : m_context.pageSize;
        const QLocale system = QLocale::system();
        m_longDate = system.toString(m_context.now.date(), QLocale::LongFormat);
        m_shortDate = system.toString(m_context.now.date(), QLocale::ShortFormat);
    }

    // Lays out up to `rows` more detail rows; true once the report is complete.
    bool step(int rows);
    bool complete() const { return m_complete; }
    bool waiting() const { return m_waiting; }
    int rowsLaidOut() const { return m_rowsDone; }
    int pageCount() const { return static_cast<int>(m_starts.size()); }
    int readyPages() const { return m_complete ? pageCount() : pageCount() - 1; }
    QString pageCountText() const
    {
        const QString ready = QString::number(readyPages());
        return m_complete ? ready : ready + QLatin1Char('+');
    }
    const QList<QFont>& fonts() const { return m_fontList; }
    QSizeF pageSize() const { return m_pageSize; }
    Page withCodes(int index);
    void keepPages(int pages);
    int keptPages() const { return static_cast<int>(m_kept.size()); }

private:
    void start();
    Unit unit(int& budget);
    qsizetype groupCount() const;
    qsizetype readyGroups() const;
    qsizetype rowsIn(qsizetype group) const;
    // Of a group not yet final, the first rows that are (none for most).
    qsizetype rowsFinal(qsizetype group) const;
    const QVariantList& rowOf(qsizetype group, qsizetype index) const;
    int fontIndex(const FontSpec& spec);
    QString literal(const QString& text, int page = 0, const QString& pages = QString()) const;
    qreal advance(int font, const QString& text);
    QStringList wrap(const QString& text, qreal width, int font);
    QString cut(const QString& text, qreal width, int font);
    void alignLines(PlacedText& text);
    BandInstance instantiate(const Band& band, const QVariantList* row, int count);
    void newPage();
    void closePage();
    void put(const BandInstance& band, qreal y);
    void place(BandInstance band, bool keepTogether);
    void placeRow(BandInstance band, const QVariantList* row, bool keepTogether);
    void carryOn(const std::vector<PlacedText>& texts, const QVariantList* row);
    void finish();
    Page layOutAgain(int index);
    void keep(int index, Page page);

    const Definition& m_def;
    const Result& m_result;
    const LayoutContext m_context;
    QSizeF m_pageSize;
    QList<QFont> m_fontList;
    std::vector<FontEntry> m_fonts;
    // Widths of the short texts that repeat from row to row (names, dates).
    std::vector<QHash<QString, qreal>> m_advances;
    QString m_longDate;
    QString m_shortDate;
    BandInstance m_pageHeader;
    BandInstance m_pageFooter;
    qreal m_limit = 0;
    QList<Result::Group> m_ownGroups; // when the definition groups otherwise than the command
    bool m_grouped = false;
    bool m_liveGroups = false;
    bool m_started = false;
    bool m_complete = false;
    bool m_waiting = false;
    int m_rowsDone = 0;

    Position m_pos;
    Page m_page; // the page being laid out
    // A few bytes a page: where each one begins. Pages themselves are kept
    // only for the few last drawn, and laid out again when asked for.
    std::vector<PageStart> m_starts;
    Position m_unitStart;
    int m_unitPages = 0;
    std::deque<std::pair<int, Page>> m_kept; // most recent first
    int m_keep = 6;

    // Laying a page out again.
    bool m_again = false;
    int m_skip = 0;
    bool m_onTarget = false;
    std::optional<Page> m_found;
};

int Layouter::fontIndex(const FontSpec& spec)
{
    for (size_t i = 0; i < m_fonts.size(); ++i) {
        if (sameSpec(m_fonts[i].spec, spec))
            return static_cast<int>(i);
    }
    const QFont font = fontFor(spec);
    m_fonts.push_back({spec, font, QFontMetricsF(font)});
    m_advances.emplace_back();
    m_fontList.append(font);
    return static_cast<int>(m_fonts.size() - 1);
}

// Page codes are filled in one pass, so a company name holding "%d" stays as
// it is. %p and %P stay until the pages are counted (page 0).
QString Layouter::literal(const QString& text, int page, const QString& pages) const
{
    if (!text.contains(QLatin1Char('%')))
        return text;
    QString out;
    out.reserve(text.size() + m_context.title.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const QChar code = i + 1 < text.size() ? text.at(i + 1) : QChar();
        if (c != QLatin1Char('%') || code.isNull()) {
            out.append(c);
            continue;
        }
        if (code == QLatin1Char('i'))
            out.append(m_context.title);
        else if (code == QLatin1Char('D'))
            out.append(m_longDate);
        else if (code == QLatin1Char('d'))
            out.append(m_shortDate);
        else if (code == QLatin1Char('p') && page > 0)
            out.append(QString::number(page));
        else if (code == QLatin1Char('P') && page > 0)
            out.append(pages);
        else {
            out.append(c);
            continue;
        }
        ++i;
    }
    return out;
}

qreal Layouter::advance(int font, const QString& text)
{
    const QFontMetricsF& metrics = m_fonts[static_cast<size_t>(font)].metrics;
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
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        QString part = flat.mid(line.textStart(), line.textLength());
        while (!part.isEmpty() && (part.back() == QChar::LineSeparator || part.back().isSpace()))
            part.chop(1);
        lines.append(part);
    }
    layout.endLayout();
    if (lines.isEmpty())
        lines.append(QString());
    return lines;
}

QString Layouter::cut(const QString& text, qreal width, int fontIndex)
{
    const FontEntry& font = m_fonts[static_cast<size_t>(fontIndex)];
    QString line = text;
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
        const qsizetype mid = (low + high + 1) / 2;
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

BandInstance Layouter::instantiate(const Band& band, const QVariantList* row, int count)
{
    BandInstance out;
    out.height = band.height;
    out.texts.reserve(static_cast<size_t>(band.fields.size()));
    qreal growth = 0;
    QList<QRectF> grown; // the extra room of fields that grew

    auto build = [&](const Field& field) {
        QString value;
        PlacedText text;
        switch (field.kind) {
        case FieldKind::Literal:
            text.source = field.text;
            text.pageCodes = field.text.contains(QLatin1String("%p")) ||
                             field.text.contains(QLatin1String("%P"));
            value = literal(field.text);
            break;
        case FieldKind::Column: {
            text.source = field.text;
            const int index = m_result.columnIndex(field.text);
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
        text.baseline = text.rect.top() + font.metrics.ascent();

        if (field.grows) {
            text.lines = wrap(value, text.rect.width(), text.font);
            qreal needed = text.lines.size() * text.lineHeight;
            if (field.growLimit > 0) {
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
                grown.append(
                    QRectF(text.rect.left(), text.rect.bottom(), text.rect.width(), extra));
                text.rect.setHeight(needed);
                if (field.growLimit <= 0)
                    growth = std::max(growth, extra);
            }
        } else {
            text.lines = {cut(value, text.rect.width(), text.font)};
        }
        alignLines(text);
        out.texts.push_back(std::move(text));
    };
    for (const Field& field : band.fields) {
        if (!field.onlyWhenContinued)
            build(field);
    }
    if (!out.carried.empty()) {
        for (const Field& field : band.fields) {
            if (field.onlyWhenContinued)
                build(field);
        }
    }

    for (const QLineF& rule : band.rules) {
        // Ruled lines give way to a text that grew over them.
        const bool covered = std::any_of(grown.cbegin(), grown.cend(), [&](const QRectF& area) {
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

void Layouter::put(const BandInstance& band, qreal y)
{
    m_page.texts.reserve(m_page.texts.size() + band.texts.size());
    for (const PlacedText& text : band.texts) {
        m_page.texts.push_back(text);
        m_page.texts.back().rect.translate(0, y);
        m_page.texts.back().baseline += y;
    }
    for (const QLineF& rule : band.rules)
        m_page.rules.append(rule.translated(0, y));
}

// The page left behind is complete but for its page numbers, so that it can
// be shown while the rest is laid out.
void Layouter::closePage()
{
    put(m_pageFooter, m_limit);
    if (m_again) {
        if (m_onTarget) {
            m_found = std::move(m_page);
            m_onTarget = false;
        }
    } else {
        keep(pageCount() - 1, std::move(m_page));
    }
    m_page = Page();
}

void Layouter::newPage()
{
    if (m_again || !m_starts.empty())
        closePage();
    if (m_again) {
        m_onTarget = m_skip == 0 && !m_found;
        --m_skip;
    } else {
        m_starts.push_back({m_unitStart, m_unitPages});
        ++m_unitPages;
    }
    put(m_pageHeader, 0);
    m_pos.y = m_pageHeader.height;
    m_pos.contentTop = m_pos.y;
}

void Layouter::place(BandInstance band, bool keepTogether)
{
    if (m_pos.y + band.height > m_limit && m_pos.y > m_pos.contentTop && keepTogether)
        newPage();
    while (m_pos.y + band.height > m_limit) {
        // Too tall for the room left: what fits stays, the rest continues on
        // the next page below its page header.
        const qreal split = std::max<qreal>(m_limit - m_pos.y, 0);
        BandInstance here;
        BandInstance rest;
        here.height = split;
        rest.height = band.height - split;
        for (PlacedText& text : band.texts) {
            const qsizetype count = text.lines.size();
            qsizetype fitting = 0;
            if (text.rect.top() < split) {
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
                tail.rect = QRectF(tail.rect.left(), 0, tail.rect.width(),
                                   tail.lines.size() * tail.lineHeight);
            } else {
                tail.rect.moveTop(std::max<qreal>(tail.rect.top() - split, 0));
            }
            tail.baseline =
                tail.rect.top() + m_fonts[static_cast<size_t>(tail.font)].metrics.ascent();
            rest.texts.push_back(std::move(tail));
        }
        for (const QLineF& rule : band.rules) {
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
        if (here.texts.empty() && here.rules.isEmpty() && m_pos.y <= m_pos.contentTop) {
            // Nothing fits even on an empty page: the page is too small for
            // this band; put it as it is rather than loop.
            break;
        }
        put(here, m_pos.y);
        newPage();
        band = std::move(rest);
    }
    put(band, m_pos.y);
    m_pos.y += band.height;
}

void Layouter::placeRow(BandInstance band, const QVariantList* row, bool keepTogether)
{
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
            heading.carried.clear();
            put(heading, m_pos.y);
            m_pos.y += heading.height;
            const qsizetype fit = std::clamp<qsizetype>(
                static_cast<qsizetype>(std::floor((m_limit - m_pos.y) / text.lineHeight)), 1,
                lines.size());
            PlacedText part = text;
            part.lines = lines.mid(0, fit);
            lines = lines.mid(fit);
            part.rect = QRectF(text.rect.left(), m_pos.y, text.rect.width(),
                               static_cast<qreal>(part.lines.size()) * text.lineHeight);
            part.baseline =
                part.rect.top() + m_fonts[static_cast<size_t>(part.font)].metrics.ascent();
            alignLines(part);
            m_pos.y += part.rect.height();
            m_page.texts.push_back(std::move(part));
        }
    }
}

void Layouter::finish()
{
    // The page footer sits at the bottom of the printable area.
    closePage();
}

void Layouter::keep(int index, Page page)
{
    if (m_keep <= 0)
        return;
    m_kept.emplace_front(index, std::move(page));
    while (static_cast<int>(m_kept.size()) > m_keep)
        m_kept.pop_back();
}

void Layouter::keepPages(int pages)
{
    m_keep = std::max(pages, 0);
    while (static_cast<int>(m_kept.size()) > m_keep)
        m_kept.pop_back();
}

Page Layouter::withCodes(int index)
{
    Page page;
    const auto found = std::find_if(m_kept.begin(), m_kept.end(),
                                    [&](const auto& kept) { return kept.first == index; });
    if (found != m_kept.end()) {
        page = found->second;
        if (found != m_kept.begin()) {
            auto moved = std::move(*found);
            m_kept.erase(found);
            m_kept.push_front(std::move(moved));
        }
    } else {
        page = layOutAgain(index);
        keep(index, page);
    }
    // The count the window shows beside the page, growing ("498+") until the
    // layout is complete: a page drawn again later gets the count of then.
    const QString total = pageCountText();
    for (PlacedText& text : page.texts) {
        if (!text.pageCodes)
            continue;
        text.lines = {literal(text.source, index + 1, total)};
        alignLines(text);
    }
    return page;
}

// The layout is the same from the same position, so a page comes out again
// as it first did: its units are laid out once more, onto pages thrown away
// but for the one asked for.
Page Layouter::layOutAgain(int index)
{
    const PageStart& start = m_starts.at(static_cast<size_t>(index));
    const Position position = m_pos;
    Page current = std::move(m_page);
    m_again = true;
    m_found.reset();
    m_pos = start.at;
    m_page = Page();
    m_onTarget = start.skip < 0;
    m_skip = start.skip;
    if (m_onTarget)
        put(m_pageHeader, 0);
    int budget = std::numeric_limits<int>::max();
    while (!m_found && unit(budget) == Unit::Done) {
    }
    if (!m_found && m_onTarget)
        m_found = std::move(m_page); // the page being laid out now, as it stands
    Page page = m_found ? std::move(*m_found) : Page();
    m_found.reset();
    m_again = false;
    m_onTarget = false;
    m_pos = position;
    m_page = std::move(current);
    return page;
}

void Layouter::start()
{
    m_started = true;
    m_pageHeader = instantiate(m_def.pageHeader, nullptr, 0);
    m_pageFooter = instantiate(m_def.pageFooter, nullptr, 0);
    m_limit = m_pageSize.height() - m_pageFooter.height;

    m_grouped = !m_def.groupColumn.isEmpty();
    if (m_grouped) {
        m_liveGroups = m_result.groupColumn.compare(m_def.groupColumn, Qt::CaseInsensitive) == 0;
        if (!m_liveGroups)
            m_ownGroups = groupRows(m_result, m_def.groupColumn);
    }
    newPage();
    m_starts.front() = {m_pos, -1};
}

qsizetype Layouter::groupCount() const
{
    if (!m_grouped)
        return 1;
    return m_liveGroups ? m_result.groups.size() : m_ownGroups.size();
}

qsizetype Layouter::readyGroups() const
{
    if (!m_grouped)
        return 1;
    return m_liveGroups ? m_result.readyGroups() : m_ownGroups.size();
}

qsizetype Layouter::rowsFinal(qsizetype group) const
{
    if (!m_grouped || !m_liveGroups || group != m_result.settledGroups ||
        group >= m_result.groups.size())
        return 0;
    return m_result.settledRows;
}

qsizetype Layouter::rowsIn(qsizetype group) const
{
    if (!m_grouped)
        return m_result.rows.size();
    return (m_liveGroups ? m_result.groups : m_ownGroups).at(group).rows.size();
}

const QVariantList& Layouter::rowOf(qsizetype group, qsizetype index) const
{
    if (!m_grouped)
        return m_result.rows.at(index);
    return m_result.rows.at(
        (m_liveGroups ? m_result.groups : m_ownGroups).at(group).rows.at(index));
}

Unit Layouter::unit(int& budget)
{
    m_unitStart = m_pos;
    m_unitPages = 0;
    const bool hasReportFooter = !m_def.reportFooter.isEmpty();
    const bool ready = m_pos.group < readyGroups();
    if (!ready && rowsFinal(m_pos.group) == 0) {
        if (m_pos.group < groupCount() || !m_result.complete)
            return Unit::Waiting;
        if (hasReportFooter)
            place(instantiate(m_def.reportFooter, nullptr, static_cast<int>(m_result.rows.size())),
                  true);
        finish();
        return Unit::Finished;
    }
    const qsizetype group = m_pos.group;
    const qsizetype rows = ready ? rowsIn(group) : rowsFinal(group);
    const QVariantList* first = rows == 0 ? nullptr : &rowOf(group, 0);
    if (m_grouped && !m_pos.groupOpen) {
        m_pos.groupOpen = true;
        BandInstance header = instantiate(m_def.groupHeader, first, 0);
        if (!first) {
            place(std::move(header), true);
            return Unit::Done;
        }
        // A group header never stands alone: it goes with its first row, to
        // the next page when the pair does not fit here, and that row begins
        // right under it even when it is taller than the page.
        BandInstance firstDetail = instantiate(m_def.detail, first, 0);
        if (m_pos.y + header.height + firstDetail.height > m_limit && m_pos.y > m_pos.contentTop)
            newPage();
        place(std::move(header), true);
        placeRow(std::move(firstDetail), first, false);
        m_pos.row = 1;
        if (!m_again)
            ++m_rowsDone;
        --budget;
        return Unit::Done;
    }
    if (m_pos.row < rows) {
        const QVariantList* row = &rowOf(group, m_pos.row);
        placeRow(instantiate(m_def.detail, row, 0), row, m_def.keepDetailTogether);
        ++m_pos.row;
        if (!m_again)
            ++m_rowsDone;
        --budget;
        return Unit::Done;
    }
    if ((!m_grouped && !m_result.complete) || !ready)
        return Unit::Waiting;
    if (m_grouped) {
        // Whether a page break follows depends on whether another group comes.
        const bool another = group + 1 < groupCount();
        if (!another && !hasReportFooter && !m_result.complete)
            return Unit::Waiting;
        place(instantiate(m_def.groupFooter, first, static_cast<int>(rows)), true);
        if (m_def.pageBreakAfterGroup && (another || hasReportFooter))
            newPage();
    }
    ++m_pos.group;
    m_pos.row = 0;
    m_pos.groupOpen = false;
    return Unit::Done;
}

bool Layouter::step(int rows)
{
    if (m_complete)
        return true;
    if (!m_started)
        start();
    m_waiting = false;
    int budget = rows;
    while (budget > 0) {
        const Unit done = unit(budget);
        if (done == Unit::Finished) {
            m_complete = true;
            break;
        }
        if (done == Unit::Waiting) {
            m_waiting = true;
            break;
        }
    }
    return m_complete;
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

bool Layout::isWaiting() const
{
    return d->waiting();
}

int Layout::rowsLaidOut() const
{
    return d->rowsLaidOut();
}

int Layout::readyPages() const
{
    return d->readyPages();
}

QString Layout::pageCountText() const
{
    return d->pageCountText();
}

const QList<QFont>& Layout::fonts() const
{
    return d->fonts();
}

QSizeF Layout::pageSize() const
{
    return d->pageSize();
}

Page Layout::page(int index)
{
    return d->withCodes(index);
}

Pages Layout::allPages()
{
    Pages out;
    out.fonts = d->fonts();
    out.pageSize = d->pageSize();
    const int ready = d->readyPages();
    out.pages.reserve(static_cast<size_t>(std::max(ready, 0)));
    for (int index = 0; index < ready; ++index)
        out.pages.push_back(d->withCodes(index));
    return out;
}

void Layout::keepPages(int pages)
{
    d->keepPages(pages);
}

int Layout::keptPages() const
{
    return d->keptPages();
}

Pages layOut(const Definition& definition, const Result& result, const LayoutContext& context)
{
    Layout layout(definition, result, context);
    while (!layout.step(std::numeric_limits<int>::max()) && !layout.isWaiting()) {
    }
    return layout.allPages();
}

} // namespace report
