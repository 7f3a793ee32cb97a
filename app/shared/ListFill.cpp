/*
 * Fills combo boxes and list views from Recordsets and keeps the lists' behaviour in one place.
 * RecordListModel keeps each Recordset it is given as a part and shows its rows through a vector
 * of packed ids, each a part number and a row. Sorting, appending, reordering and replacing a row
 * therefore move or add ids and never copy records. A sort builds one key per row, orders the ids
 * with a stable sort and moves the view's persistent indexes with them. makeListView sets up a
 * QTreeView on a model with a RowWatcher, which turns clicks, arrow keys and Enter into calls of
 * the window's row handler, and a ListMemory, which keeps column widths and sort order in the user
 * settings.
 */
#include "ListFill.h"

#include "FormHelpers.h"
#include "NameOrder.h"
#include "Services.h"
#include "UserSettings.h"

#include <QComboBox>
#include <QDateTime>
#include <QGuiApplication>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QTreeView>
#include <algorithm>
#include <limits>
#include <numeric>
#include <optional>
#include <unordered_map>

// A null value gives the empty text. Dates and times may come as QDateTime or as QDate/QTime; one
// that is not valid falls back to the value's own text.
QString formatValue(const QVariant& value, ColumnFormat format)
{
    if (value.isNull())
        return QString();
    switch (format) {
    case ColumnFormat::Text:
        break;
    case ColumnFormat::ShortDate: {
        const QDate date =
            value.typeId() == QMetaType::QDateTime ? value.toDateTime().date() : value.toDate();
        if (date.isValid())
            return QLocale::system().toString(date, QLocale::ShortFormat);
        break;
    }
    case ColumnFormat::ShortTime: {
        const QTime time =
            value.typeId() == QMetaType::QDateTime ? value.toDateTime().time() : value.toTime();
        // Always 24-hour hours and minutes: the locale's short form may carry
        // seconds (C) or AM/PM (en_US).
        if (time.isValid())
            return time.toString(QStringLiteral("HH:mm"));
        break;
    }
    }
    return value.toString();
}

namespace {

// The smallest qint64, so a missing date or time comes first in an ascending sort.
constexpr qint64 NoValue = std::numeric_limits<qint64>::min();

// A date or time as a number in its order; a missing one sorts first.
qint64 valueKey(const QVariant& value, ColumnFormat format)
{
    if (value.isNull())
        return NoValue;
    const bool stamp = value.typeId() == QMetaType::QDateTime;
    if (format == ColumnFormat::ShortDate) {
        const QDate date = stamp ? value.toDateTime().date() : value.toDate();
        return date.isValid() ? date.toJulianDay() : NoValue;
    }
    const QTime time = stamp ? value.toDateTime().time() : value.toTime();
    return time.isValid() ? time.msecsSinceStartOfDay() : NoValue;
}

// The first run of digits in text ("T-42" gives 42); text without one sorts first.
qint64 numberIn(const QString& text)
{
    // -1 stands for no digit, below any number found (0 or more), so a text without digits sorts
    // first.
    qint64 number = -1;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            const int digit = c.unicode() - '0';
            if (number < 0)
                number = 0;
            // A number that would overflow is held at the largest qint64 instead: its digits after
            // that point no longer count.
            if (number > (std::numeric_limits<qint64>::max() - digit) / 10)
                return std::numeric_limits<qint64>::max();
            number = number * 10 + digit;
        } else if (number >= 0) {
            // The first non-digit after the digits ends the number: "T-42b7" gives 42.
            break;
        }
    }
    return number;
}

} // namespace

// A missing field adds nothing and returns 0. Null values are skipped, and the texts are appended
// after any items the box has. The box is left with nothing chosen; the count of added items is
// returned.
int FillComboBox(QComboBox* box, const Recordset& list, const QString& field)
{
    const int column = list.columnIndex(field);
    if (column < 0)
        return 0;
    QStringList entries;
    entries.reserve(list.rowCount());
    for (int row = 0; row < list.rowCount(); ++row) {
        const QVariant& value = list.at(row, column);
        if (!value.isNull())
            entries.append(value.toString());
    }
    box->addItems(entries);
    box->setCurrentIndex(-1);
    return static_cast<int>(entries.size());
}

bool SelectComboText(QComboBox* box, const QString& text)
{
    const int index = box->findText(text, Qt::MatchExactly);
    if (index < 0)
        return false;
    box->setCurrentIndex(index);
    return true;
}

RecordListModel::RecordListModel(QList<ListColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), m_columns(std::move(columns))
{
}

namespace {
// A row id is the part number shifted above the low 40 bits, with the row within its part below:
// part 2, row 7 is (2 << 40) | 7.
constexpr int PartShift = 40;
constexpr quint64 RowMask = (quint64(1) << PartShift) - 1;
} // namespace

// source holds, for each list column, its column in the Recordset, or -1 when the Recordset lacks
// that field; value then gives an empty QVariant. The returned number is the part's index in
// m_parts.
int RecordListModel::addPart(std::unique_ptr<Recordset> list)
{
    Part part;
    part.source.reserve(size_t(m_columns.size()));
    for (const ListColumn& column : m_columns)
        part.source.push_back(list->columnIndex(column.field));
    part.list = std::move(list);
    m_parts.push_back(std::move(part));
    return static_cast<int>(m_parts.size()) - 1;
}

QVariant RecordListModel::value(int row, int column) const
{
    if (row < 0 || row >= static_cast<int>(m_rows.size()) || column < 0 ||
        column >= m_columns.size())
        return {};
    const quint64 at = m_rows[size_t(row)];
    // The high bits pick the part, the low bits the row in it.
    const Part& part = m_parts[size_t(at >> PartShift)];
    const int from = part.source[size_t(column)];
    return from < 0 ? QVariant() : part.list->at(int(at & RowMask), from);
}

int RecordListModel::fill(const Recordset& list)
{
    // The given Recordset is copied, as the model keeps its own parts.
    return fill(list.copy());
}

// All earlier parts go; the new list becomes part 0. A chosen sort is applied again inside the
// reset, so the view never sees the list unsorted and needs no persistent index moves.
int RecordListModel::fill(std::unique_ptr<Recordset> list)
{
    beginResetModel();
    m_parts.clear();
    m_rows.clear();
    const int rows = list->rowCount();
    const quint64 part = quint64(addPart(std::move(list)));
    m_rows.reserve(size_t(rows));
    for (int row = 0; row < rows; ++row)
        m_rows.push_back(part << PartShift | quint64(row));
    m_recordColumns = m_keepRecords ? m_parts.back().list->columns() : QStringList();
    if (m_sortColumn >= 0)
        reorder(sortedOrder(m_sortColumn, m_sortOrder));
    endResetModel();
    return static_cast<int>(m_rows.size());
}

int RecordListModel::append(std::unique_ptr<Recordset> part)
{
    const int rows = part->rowCount();
    // The record columns come from the first part appended, even an empty one.
    if (m_keepRecords && m_recordColumns.isEmpty())
        m_recordColumns = part->columns();
    // An empty part is not kept and signals no insert.
    if (rows == 0)
        return static_cast<int>(m_rows.size());
    const int first = static_cast<int>(m_rows.size());
    // New rows go after the shown ones, unsorted; appendingDone sorts them all once the parts are
    // in.
    beginInsertRows(QModelIndex(), first, first + rows - 1);
    const quint64 number = quint64(addPart(std::move(part)));
    for (int row = 0; row < rows; ++row)
        m_rows.push_back(number << PartShift | quint64(row));
    endInsertRows();
    return static_cast<int>(m_rows.size());
}

// The sort column and the record columns stay, so the next fill sorts as before.
void RecordListModel::clear()
{
    beginResetModel();
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_parts.clear();
    endResetModel();
}

std::vector<quint64> RecordListModel::arrivalOrder() const
{
    // Parts are numbered as they came and rows within a part in their order.
    std::vector<quint64> rows = m_rows;
    std::sort(rows.begin(), rows.end());
    return rows;
}

// listOrder must hold the same row ids the list shows now, or was.at throws. The order is sorted
// again if a sort is chosen. It is then turned into positions among the rows as shown, so
// rearrange can move the view's selection. For example, shown [b, a] and new order [a, b] give
// from [1, 0]. m_rows is set back to shown because rearrange reorders the current ids.
void RecordListModel::settle(std::vector<quint64> listOrder)
{
    const std::vector<quint64> shown = m_rows;
    m_rows = std::move(listOrder);
    if (m_sortColumn >= 0)
        reorder(sortedOrder(m_sortColumn, m_sortOrder));
    // From the new order to the rows as they stood, for the view's selection.
    std::unordered_map<quint64, int> was;
    was.reserve(shown.size());
    for (size_t row = 0; row < shown.size(); ++row)
        was.emplace(shown[row], int(row));
    std::vector<int> from(m_rows.size());
    for (size_t row = 0; row < m_rows.size(); ++row)
        from[row] = was.at(m_rows[row]);
    m_rows = shown;
    rearrange(from);
}

void RecordListModel::reverseFrom(int first)
{
    std::vector<quint64> rows = arrivalOrder();
    if (first < 0 || first >= static_cast<int>(rows.size()))
        return;
    // Only rows from first on are reversed in arrival order; an out-of-range first changes
    // nothing.
    std::reverse(rows.begin() + first, rows.end());
    settle(std::move(rows));
}

void RecordListModel::orderFrom(int first, int listColumn)
{
    std::vector<quint64> rows = arrivalOrder();
    if (first < 0 || first >= static_cast<int>(rows.size()))
        return;
    // listColumn indexes the Recordset's own columns, not the list's, and its value is read as a
    // number.
    const auto key = [this, listColumn](quint64 at) {
        return m_parts[size_t(at >> PartShift)]
            .list->at(int(at & RowMask), listColumn)
            .toLongLong();
    };
    std::vector<std::pair<qint64, quint64>> keyed;
    keyed.reserve(rows.size() - size_t(first));
    for (auto at = rows.begin() + first; at != rows.end(); ++at)
        keyed.emplace_back(key(*at), *at);
    // Stable, so rows with equal numbers keep their arrival order.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < keyed.size(); ++i)
        rows[size_t(first) + i] = keyed[i].second;
    settle(std::move(rows));
}

void RecordListModel::appendingDone()
{
    // One rearrange after all appends instead of one per part.
    if (m_sortColumn >= 0 && !m_rows.empty())
        rearrange(sortedOrder(m_sortColumn, m_sortOrder));
}

QDate RecordListModel::date(int row, int column) const
{
    // Only a ShortDate column gives a date; any other column, or a row or column out of range,
    // gives an invalid QDate.
    if (column < 0 || column >= m_columns.size() ||
        m_columns[column].format != ColumnFormat::ShortDate || row < 0 ||
        static_cast<std::size_t>(row) >= m_rows.size())
        return QDate();
    const qint64 key = valueKey(value(row, column), ColumnFormat::ShortDate);
    return key == NoValue ? QDate() : QDate::fromJulianDay(key);
}

void RecordListModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= m_columns.size())
        return;
    // The chosen column and order are kept, so fill, settle and appendingDone sort again the same
    // way.
    Cursor::busy();
    m_sortColumn = column;
    m_sortOrder = order;
    rearrange(sortedOrder(column, order));
    Cursor::normal();
}

void RecordListModel::rearrange(const std::vector<int>& from)
{
    // from[new row] is the old row of each row. Its inverse maps each persistent index to its new
    // row: from [2, 0, 1] gives to [1, 2, 0].
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    reorder(from);
    // The view's selection and current row follow their records.
    std::vector<int> to(from.size());
    for (std::size_t row = 0; row < from.size(); ++row)
        to[from[row]] = static_cast<int>(row);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before)
        after.append(index.row() < static_cast<int>(to.size())
                         ? this->index(to[index.row()], index.column())
                         : QModelIndex());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

std::vector<qint64> RecordListModel::sortKeys(int column) const
{
    const std::size_t count = m_rows.size();
    // Date and time columns sort by their valueKey; null or invalid values come first.
    if (m_columns[column].format != ColumnFormat::Text) {
        std::vector<qint64> keys(count);
        for (std::size_t row = 0; row < count; ++row)
            keys[row] = valueKey(value(int(row), column), m_columns[column].format);
        return keys;
    }

    if (m_columns[column].sort == ColumnSort::Number) {
        // Keys are mostly distinct: the number alone, equal numbers in list order.
        std::vector<qint64> numbers(count);
        for (std::size_t row = 0; row < count; ++row)
            numbers[row] = numberIn(text(int(row), column));
        return numbers;
    }

    // Lists repeat their values (a few technicians over 100,000 tickets):
    // order the distinct texts once, then compare ranks.
    QHash<QString, int> ids;
    QStringList distinct;
    std::vector<int> rowIds(count);
    for (std::size_t row = 0; row < count; ++row) {
        const QString cell = text(int(row), column);
        auto found = ids.constFind(cell);
        if (found == ids.constEnd()) {
            found = ids.insert(cell, static_cast<int>(distinct.size()));
            distinct.append(cell);
        }
        rowIds[row] = found.value();
    }
    std::vector<int> ranked(distinct.size());
    std::iota(ranked.begin(), ranked.end(), 0);
    switch (m_columns[column].sort) {
    case ColumnSort::Name:
        std::sort(ranked.begin(), ranked.end(),
                  [&distinct](int a, int b) { return nameLess(distinct[a], distinct[b]); });
        break;
    // Not reached: Number returned earlier.
    case ColumnSort::Number: // ordered above
    case ColumnSort::Auto: {
        std::vector<QString> folded;
        folded.reserve(distinct.size());
        for (const QString& text : std::as_const(distinct))
            folded.push_back(text.toCaseFolded());
        // Case-folded texts decide first, the exact texts break ties: "ABC" and "abc" fold equal,
        // and "ABC" comes first by code units.
        std::sort(ranked.begin(), ranked.end(), [&](int a, int b) {
            if (const int byText = QString::compare(folded[a], folded[b]); byText != 0)
                return byText < 0;
            return distinct[a] < distinct[b];
        });
        break;
    }
    }
    // rank turns each distinct text's id into its place in the sorted order, so rows compare by a
    // number.
    std::vector<qint64> rank(distinct.size());
    for (std::size_t i = 0; i < ranked.size(); ++i)
        rank[ranked[i]] = static_cast<qint64>(i);
    std::vector<qint64> keys(count);
    for (std::size_t row = 0; row < count; ++row)
        keys[row] = rank[rowIds[row]];
    return keys;
}

std::vector<int> RecordListModel::sortedOrder(int column, Qt::SortOrder order) const
{
    const std::vector<qint64> keys = sortKeys(column);
    std::vector<int> from(m_rows.size());
    std::iota(from.begin(), from.end(), 0);
    // Stable both ways: rows of equal value keep their list order.
    if (order == Qt::AscendingOrder)
        std::stable_sort(from.begin(), from.end(),
                         [&keys](int a, int b) { return keys[a] < keys[b]; });
    else
        std::stable_sort(from.begin(), from.end(),
                         [&keys](int a, int b) { return keys[b] < keys[a]; });
    return from;
}

// from[i] is the current row to put at position i.
void RecordListModel::reorder(const std::vector<int>& from)
{
    std::vector<quint64> rows;
    rows.reserve(from.size());
    for (int row : from)
        rows.push_back(m_rows[size_t(row)]);
    m_rows = std::move(rows);
}

QVariantMap RecordListModel::record(int row) const
{
    QVariantMap map;
    if (!m_keepRecords || row < 0 || row >= static_cast<int>(m_rows.size()))
        return map;
    quint64 at = m_rows[size_t(row)];
    // A row replaced with other columns points back through recordFrom to the row it was read as,
    // and the record comes from there.
    while (m_parts[size_t(at >> PartShift)].recordFrom != Part::OwnRecord)
        at = m_parts[size_t(at >> PartShift)].recordFrom;
    const Recordset& list = *m_parts[size_t(at >> PartShift)].list;
    // A record from a list of other columns gives an empty map rather than values under the wrong
    // names.
    if (list.columns() != m_recordColumns)
        return map;
    for (int c = 0; c < list.columnCount(); ++c)
        map.insert(m_recordColumns[c], list.at(int(at & RowMask), c));
    return map;
}

void RecordListModel::replaceRow(int row, const Recordset& list)
{
    // Only the first row of list is used; an empty list or a row out of range changes nothing.
    if (row < 0 || row >= static_cast<int>(m_rows.size()) || list.rowCount() < 1)
        return;
    // The record as it is now, a part of its own.
    Recordset::Builder one;
    one.setColumns(list.columns());
    for (int c = 0; c < list.columnCount(); ++c)
        one.addValue(list.at(0, c));
    one.endRow();
    std::unique_ptr<Recordset> now = one.finish();
    const bool sameColumns = m_recordColumns == now->columns();
    const quint64 was = m_rows[size_t(row)];
    const quint64 number = quint64(addPart(std::move(now)));
    // The new one-row part holds its record at row 0, so its id is the part number alone. The old
    // part stays in m_parts and the list is not sorted again.
    m_rows[size_t(row)] = number << PartShift;
    if (m_keepRecords && !sameColumns) {
        // The row shows as it is now; its record stays the one read before.
        Part& part = m_parts.back();
        part.recordFrom = was;
    }
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

QString RecordListModel::text(int row, int column) const
{
    if (row < 0 || row >= static_cast<int>(m_rows.size()) || column < 0 ||
        column >= m_columns.size())
        return QString();
    return formatValue(value(row, column), m_columns[column].format);
}

int RecordListModel::findKey(const QString& key) const
{
    // A linear search over the shown text of column 0; the first match wins.
    for (int row = 0; row < static_cast<int>(m_rows.size()); ++row)
        if (text(row, 0) == key)
            return row;
    return -1;
}

bool RecordListModel::removeRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || row < 0 || count <= 0 || row + count > static_cast<int>(m_rows.size()))
        return false;
    beginRemoveRows(parent, row, row + count - 1);
    // Only the ids go; their parts stay until the next fill or clear.
    m_rows.erase(m_rows.begin() + row, m_rows.begin() + row + count);
    endRemoveRows();
    return true;
}

int RecordListModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: no index has children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int RecordListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant RecordListModel::data(const QModelIndex& index, int role) const
{
    // Only the display role is answered, with the formatted text.
    if (!index.isValid() || role != Qt::DisplayRole)
        return QVariant();
    return text(index.row(), index.column());
}

QVariant RecordListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QVariant();
    // A first click on a heading sorts upwards, whatever the last column did.
    if (role == Qt::InitialSortOrderRole)
        return static_cast<int>(Qt::AscendingOrder);
    if (role != Qt::DisplayRole)
        return QVariant();
    return m_columns[section].header;
}

namespace {

// Turns every way of choosing a row into one call of the window's handler.
// The handler lives here alone, owned by the watcher that the view owns.
class RowWatcher : public QObject
{
public:
    // Parented to the view, so it is destroyed with it. The handler runs after a change of
    // selection made without a mouse button down, a left release on the viewport, or Enter on the
    // chosen row.
    RowWatcher(QTreeView* view, std::function<void()> handler)
        : QObject(view), m_view(view), m_viewport(view->viewport()), m_handler(std::move(handler))
    {
        view->installEventFilter(this);
        m_viewport->installEventFilter(this);
        // Rows reached with the keys; a press of the mouse selects too, but the
        // row is only settled when the button comes up.
        connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this](const QItemSelection& selected) {
                    // A keyboard change, or the selection made by a first key below, fires here;
                    // during a mouse press it waits for the release.
                    if (!selected.isEmpty() && QGuiApplication::mouseButtons() == Qt::NoButton)
                        fire();
                });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Pointers are only compared here: the view may be half destroyed.
        if (watched == m_viewport) {
            // The paint event is sent again with m_painting set, so the view paints first without
            // coming back here. The frame is drawn over it, and the event is taken so the view
            // does not paint twice.
            if (event->type() == QEvent::Paint && !m_painting) {
                // The style marks a focused list only by its current row; an
                // empty list or one without a current row would look the same
                // with and without the focus. A frame in the highlight colour
                // shows it, as the text boxes show theirs.
                m_painting = true;
                QCoreApplication::sendEvent(m_viewport, event);
                m_painting = false;
                if (m_view->hasFocus()) {
                    QPainter painter(m_viewport);
                    painter.setPen(QPen(m_view->palette().color(QPalette::Highlight), 2));
                    painter.drawRect(QRectF(m_viewport->rect()).adjusted(1, 1, -1, -1));
                }
                return true;
            }
            // The release that ends a double click is skipped.
            if (event->type() == QEvent::MouseButtonDblClick) {
                // The first click of the pair already chose the row.
                m_skipRelease = true;
            } else if (event->type() == QEvent::MouseButtonRelease && !m_passing &&
                       static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                if (m_skipRelease) {
                    m_skipRelease = false;
                } else {
                    // The view settles its selection on release (a click beside
                    // the rows or with Ctrl clears it): let it, then choose.
                    m_passing = true;
                    QCoreApplication::sendEvent(m_viewport, event);
                    m_passing = false;
                    fire();
                    return true;
                }
            }
        } else if (watched == m_view &&
                   (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
            // A repaint shows or takes away the frame as the focus comes or goes.
            m_viewport->update();
        } else if (watched == m_view && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            const QModelIndex current = m_view->currentIndex();
            const bool choosing = key == Qt::Key_Return || key == Qt::Key_Enter;
            // Other keys, and any key with no current row, go on to the view.
            if (!current.isValid() || !(choosing || key == Qt::Key_Down || key == Qt::Key_Up))
                return QObject::eventFilter(watched, event);
            // A list that takes the focus marks its first row without selecting
            // it: the first key chooses that row rather than passing it by.
            if (!m_view->selectionModel()->isRowSelected(current.row(), current.parent())) {
                m_view->selectionModel()->select(current, QItemSelectionModel::ClearAndSelect |
                                                              QItemSelectionModel::Rows);
                // The key is taken, so the view does not move on; the new selection reaches the
                // selectionChanged connection, which runs the handler.
                return true;
            }
            if (choosing) {
                fire();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void fire()
    {
        if (m_handler)
            m_handler();
    }

    QTreeView* m_view;
    QWidget* m_viewport;
    std::function<void()> m_handler;
    bool m_skipRelease = false;
    bool m_passing = false;
    bool m_painting = false;
};

// Keeps a list's column widths and sort order for the user between runs, under
// the name of the window it belongs to and its own. They are given back when the
// list first shows (its window named by then); a saved value that no longer fits
// the list (another number of columns, a damaged file) is left unused.
class ListMemory : public QObject
{
public:
    explicit ListMemory(QTreeView* view) : QObject(view), m_view(view)
    {
        view->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The largest width accepted from the settings file.
    static constexpr int MaxWidth = 4000;

    // The saved widths when they fit a list of `columns` columns: as many, each
    // a width a heading can have.
    static std::optional<QList<int>> widths(const QVariant& saved, int columns)
    {
        // The settings file gives a list back as a list of texts.
        const QVariantList list = saved.toList();
        // A list of another length is not used at all.
        if (list.size() != columns)
            return std::nullopt;
        QList<int> widths;
        for (const QVariant& value : list) {
            bool number = false;
            const int width = value.toInt(&number);
            if (!number || width < 1 || width > MaxWidth)
                return std::nullopt;
            widths.append(width);
        }
        return widths;
    }

    static QString keyOf(const QTreeView* view);
    void restore();
    void saveWidths();

    QTreeView* m_view;
    QString m_key;
};

bool ListMemory::eventFilter(QObject* watched, QEvent* event)
{
    // Done only on the first show, as m_key is empty only until then. The connections come after
    // restore, so the widths and sort it restores are not written back at once.
    if (watched == m_view && event->type() == QEvent::Show && m_key.isEmpty()) {
        m_key = keyOf(m_view);
        restore();
        QHeaderView* header = m_view->header();
        connect(header, &QHeaderView::sectionResized, this, &ListMemory::saveWidths);
        connect(header, &QHeaderView::sortIndicatorChanged, this,
                [this](int column, Qt::SortOrder order) {
                    // A column of -1, no sort, is not saved.
                    if (column >= 0)
                        UserSettings::setValue(m_key + QLatin1String("/sort"),
                                               QVariantList{column, static_cast<int>(order)});
                });
    }
    return QObject::eventFilter(watched, event);
}

// "lists/frmUpdateTicket/lvTickets": the nearest named window above the list.
QString ListMemory::keyOf(const QTreeView* view)
{
    QString window;
    // Takes the nearest named ancestor and stops at a window or a widget whose name starts with
    // "frm".
    for (const QWidget* w = view->parentWidget(); w; w = w->parentWidget()) {
        if (!w->objectName().isEmpty())
            window = w->objectName();
        if (w->isWindow() || w->objectName().startsWith(QLatin1String("frm")))
            break;
    }
    return QStringLiteral("lists/%1/%2").arg(window, view->objectName());
}

void ListMemory::restore()
{
    const int columns = m_view->model()->columnCount();
    // Every width must be a whole number from 1 to MaxWidth, one per column.
    if (const auto saved = widths(UserSettings::value(m_key + QLatin1String("/widths")), columns)) {
        for (int column = 0; column < columns; ++column)
            m_view->setColumnWidth(column, saved->at(column));
    }
    const QVariantList pair = UserSettings::value(m_key + QLatin1String("/sort")).toList();
    if (pair.size() == 2) {
        bool isColumn = false;
        bool isOrder = false;
        const int column = pair[0].toInt(&isColumn);
        const int order = pair[1].toInt(&isOrder);
        // The sort is restored only for a column the list has and one of the two orders. Setting
        // the indicator runs the sort through makeListView's connection.
        if (isColumn && isOrder && column >= 0 && column < columns &&
            (order == Qt::AscendingOrder || order == Qt::DescendingOrder))
            m_view->header()->setSortIndicator(column, static_cast<Qt::SortOrder>(order));
    }
}

// Each resize of any column saves all the widths.
void ListMemory::saveWidths()
{
    QVariantList widths;
    for (int column = 0; column < m_view->model()->columnCount(); ++column)
        widths.append(m_view->columnWidth(column));
    UserSettings::setValue(m_key + QLatin1String("/widths"), widths);
}

} // namespace

QTreeView* makeListView(QAbstractItemModel* model, const QString& objectName,
                        std::initializer_list<int> widths, std::function<void()> onRow,
                        QWidget* parent)
{
    auto* view = new QTreeView(parent);
    view->setObjectName(objectName);
    view->setModel(model);
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    view->setUniformRowHeights(true);
    view->setAllColumnsShowFocus(true);
    view->setAlternatingRowColors(true);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setTextElideMode(Qt::ElideRight);
    QHeaderView* header = view->header();
    header->setSectionsMovable(false);
    header->setStretchLastSection(false);
    // The model sorts (one pass over its rows), not the view row by row; the
    // list keeps the order it was read in until a heading is clicked.
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    // -1: no column sorted at first.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    QObject::connect(header, &QHeaderView::sortIndicatorChanged, view,
                     [view](int column, Qt::SortOrder order) {
                         if (column < 0)
                             return;
                         // The current row is scrolled back into view after the sort.
                         view->model()->sort(column, order);
                         if (view->currentIndex().isValid())
                             view->scrollTo(view->currentIndex());
                     });
    // Cells show black, regular type, whatever the window's captions use.
    QPalette palette = view->palette();
    palette.setColor(QPalette::Text, Qt::black);
    view->setPalette(palette);
    QFont font = view->font();
    font.setBold(false);
    view->setFont(font);
    int column = 0;
    // These widths hold until ListMemory restores saved ones at first show.
    for (int width : widths)
        view->setColumnWidth(column++, width);
    // Both attach to the view as children and live as long as it does.
    new RowWatcher(view, std::move(onRow));
    new ListMemory(view);
    return view;
}

QLabel* makeRowCountLabel(const QAbstractItemModel* model, const QString& one, const QString& many,
                          QWidget* parent)
{
    QLabel* label = plainLabel(QString(), parent);
    label->setObjectName(QStringLiteral("lblCount"));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont font = label->font();
    font.setBold(false);
    label->setFont(font);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Room for the text before it first shows, so the layout does not jump.
    label->setMinimumHeight(label->fontMetrics().height());
    const auto show = [label, model, one, many] {
        const int rows = model->rowCount();
        // Nothing is shown for zero rows; otherwise the count uses the system locale's grouping,
        // such as "1,234 tickets" in en_US. A sort does not change the count and is not connected.
        label->setText(rows == 0 ? QString()
                                 : QLocale::system().toString(rows) + QLatin1Char(' ') +
                                       (rows == 1 ? one : many));
    };
    QObject::connect(model, &QAbstractItemModel::modelReset, label, show);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, label, show);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, label, show);
    show();
    return label;
}

int chosenRow(const QTreeView* view, const RecordListModel& model)
{
    // With single selection this is at most one row.
    const QModelIndexList selected = view->selectionModel()->selectedRows();
    if (selected.isEmpty()) {
        // The cursor is reset before the message, and -1 tells the caller there is no row.
        Cursor::normal();
        Msg(QStringLiteral("No records found! "), MsgIcon::Critical);
        return -1;
    }
    const int row = selected.first().row();
    if (row >= model.rowCount()) {
        Cursor::normal();
        Msg(QStringLiteral("No more records found! "), MsgIcon::Critical);
        return -1;
    }
    return row;
}
