/*
 * Finds a LIKE-style key word in text and paints its places in a marker yellow. runs splits the
 * key word at its wildcards, finds every literal part regardless of case and joins runs that touch
 * or overlap. mark gives those runs to a QTextEdit as extra selections. Delegate paints a list
 * cell as one line: it lets the style draw the cell without text, then lays out the text with the
 * runs formatted. When the first run lies past the cell's end, it shows the text from a little
 * before that run instead.
 */
#include "KeyWordMarks.h"

#include <QApplication>
#include <QPainter>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextLayout>
#include <algorithm>

namespace KeyWordMarks {

QColor colour()
{
    return QColor(255, 221, 87); // a marker's yellow: black stays readable on it
}

QList<Run> runs(const QString& text, const QString& keyWord)
{
    // The key word is cut at each '%' and '_': "ab%cd_e" gives the parts "ab", "cd" and "e". A key
    // word of wildcards alone gives no parts and so no runs.
    QStringList parts;
    QString part;
    for (const QChar c : keyWord) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_')) {
            if (!part.isEmpty())
                parts << part;
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.isEmpty())
        parts << part;
    QList<Run> found;
    for (const QString& p : std::as_const(parts))
        for (qsizetype at = text.indexOf(p, 0, Qt::CaseInsensitive); at >= 0;
             at = text.indexOf(p, at + 1, Qt::CaseInsensitive))
            found.append({int(at), int(p.size())});
    // The parts are searched one after another, so their hits come in part order and are sorted by
    // start first.
    std::sort(found.begin(), found.end(),
              [](const Run& a, const Run& b) { return a.start < b.start; });
    QList<Run> joined;
    for (const Run& r : std::as_const(found)) {
        // A run starting at or before the end of the last joined one extends it: {0,2} then {1,2}
        // gives {0,3}; {0,2} then {2,1} also joins, as they touch.
        if (!joined.isEmpty() && r.start <= joined.last().start + joined.last().length)
            joined.last().length =
                std::max(joined.last().length, r.start + r.length - joined.last().start);
        else
            joined.append(r);
    }
    return joined;
}

void mark(QTextEdit* box, const QString& keyWord)
{
    // An empty list is still set, so the marks from before always go away.
    QList<QTextEdit::ExtraSelection> marks;
    if (!keyWord.isEmpty()) {
        // Positions of the document, whose paragraphs the box split at each
        // line end: those of its plain text.
        for (const Run& r : runs(box->toPlainText(), keyWord)) {
            QTextEdit::ExtraSelection s;
            s.cursor = QTextCursor(box->document());
            s.cursor.setPosition(r.start);
            s.cursor.setPosition(r.start + r.length, QTextCursor::KeepAnchor);
            s.format.setBackground(colour());
            s.format.setForeground(Qt::black);
            marks.append(s);
        }
    }
    box->setExtraSelections(marks);
}

void Delegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                     const QModelIndex& index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    // One line, as the list shows a cell; line ends take the place of a blank.
    QString text = opt.text;
    // Each line end becomes one blank, so the text keeps its length and the run positions still
    // fit it.
    for (QChar& c : text)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator)
            c = QLatin1Char(' ');
    const QList<Run> found = m_keyWord.isEmpty() ? QList<Run>() : runs(text, m_keyWord);
    if (found.isEmpty()) {
        // The untouched option is passed, so an unmarked cell paints exactly as the base delegate
        // paints it.
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // Without its text the style still draws the background, selection and focus; the text is
    // drawn on top below.
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    // The text area is narrowed on each side by the focus frame margin plus one pixel.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    area.adjust(margin, 0, -margin, 0);
    QString shown = opt.fontMetrics.elidedText(text, Qt::ElideRight, area.width());
    // An elided text is the start of the text and an ellipsis.
    int kept = shown == text ? int(text.size()) : int(shown.size()) - 1;
    // A key word beyond the cell's end is brought in: the text from a few
    // letters before it, after an ellipsis.
    int from = 0;
    const QString ellipsis(QChar(0x2026));
    // For example, a first run at 50 with kept 30: from is 38, and the shown text is the ellipsis
    // plus the text from 38. After from becomes 37, the run shows at 50 - 37 = 13, just after the
    // ellipsis and 12 letters.
    if (found.first().start + found.first().length > kept) {
        from = std::max(0, found.first().start - 12);
        const QString tail = ellipsis + text.mid(from);
        shown = opt.fontMetrics.elidedText(tail, Qt::ElideRight, area.width());
        kept = shown == tail ? int(tail.size()) : int(shown.size()) - 1;
        from -= 1; // the ellipsis in front
    }
    QList<QTextLayout::FormatRange> formats;
    for (const Run& r : found) {
        const int start = r.start - from;
        // The runs are in text order, so once one starts past what is shown, so do all that
        // follow.
        if (start >= kept)
            break;
        QTextLayout::FormatRange range;
        range.start = start;
        // A run cut by the ellipsis is marked only up to it.
        range.length = std::min(r.length, kept - start);
        range.format.setBackground(colour());
        range.format.setForeground(Qt::black);
        formats.append(range);
    }
    QTextLayout layout(shown, opt.font);
    QTextOption textOption;
    textOption.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(textOption);
    layout.setFormats(formats);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // Without a line nothing more is drawn; the cell's background is already painted.
    if (!line.isValid()) {
        layout.endLayout();
        return;
    }
    line.setLineWidth(area.width());
    layout.endLayout();

    const bool chosen = opt.state & QStyle::State_Selected;
    painter->save();
    painter->setClipRect(area);
    // The letters use the chosen row's colour, while the marked runs keep black on yellow from
    // their formats.
    painter->setPen(opt.palette.color(chosen ? QPalette::HighlightedText : QPalette::Text));
    // The line is centred in the area's height.
    const qreal top = area.top() + (area.height() - line.height()) / 2;
    layout.draw(painter, QPointF(area.left(), top));
    painter->restore();
}

} // namespace KeyWordMarks
