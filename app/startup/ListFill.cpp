/*
 * Turns recordsets into the texts the windows show: combo box entries, and a table model of
 * pre-formatted rows behind the list views that makeListView builds. The model formats every cell
 * once when it is filled, so data() only hands back stored strings. A watcher object attached to
 * each view turns clicks, double clicks and keys into one call of the window's handler. chosenRow
 * then reads the selected row back and tells the operator when there is none.
 */
#include "ListFill.h"

#include "Services.h"

#include <QComboBox>
#include <QDateTime>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QTreeView>

QString formatValue(const QVariant& value, ColumnFormat format)
{
    // Null gives an empty text whatever the format, before any conversion.
    if (value.isNull())
        return QString();
    switch (format) {
    case ColumnFormat::Text:
        break;
    // A QDateTime value gives its date part; a value that yields no valid date falls through to
    // its stored text.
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
        // An invalid time falls back to the stored text as well.
        break;
    }
    }
    return value.toString();
}

int FillComboBox(QComboBox* box, const Recordset& list, const QString& field)
{
    const int column = list.columnIndex(field);
    // An unknown field adds nothing and leaves the box as it was.
    if (column < 0)
        return 0;
    QStringList entries;
    entries.reserve(list.rowCount());
    for (int row = 0; row < list.rowCount(); ++row) {
        const QVariant& value = list.at(row, column);
        if (!value.isNull())
            entries.append(value.toString());
    }
    // Entries go after any the box already holds; nothing is cleared first.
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

int RecordListModel::fill(const Recordset& list)
{
    // Each column of the spec is looked up in list once, giving -1 for a field the list lacks, and
    // the row loop reuses these indices.
    std::vector<int> source;
    source.reserve(m_columns.size());
    for (const ListColumn& column : m_columns)
        source.push_back(list.columnIndex(column.field));

    // Rows are built apart from m_rows, so views see the model change only between the reset calls
    // and never half filled.
    std::vector<QStringList> rows;
    rows.reserve(list.rowCount());
    for (int row = 0; row < list.rowCount(); ++row) {
        QStringList texts;
        texts.reserve(m_columns.size());
        for (qsizetype c = 0; c < m_columns.size(); ++c) {
            const int from = source[c];
            texts.append(from < 0 ? QString()
                                  : formatValue(list.at(row, from), m_columns[c].format));
        }
        rows.push_back(std::move(texts));
    }
    // One reset for the whole list, rather than a signal per row, keeps large fills quick; views
    // attached to the model drop their selection here.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    return static_cast<int>(m_rows.size());
}

void RecordListModel::clear()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

QString RecordListModel::text(int row, int column) const
{
    // Out-of-range rows or columns give an empty text, so key() of a bad row is empty too.
    if (row < 0 || row >= static_cast<int>(m_rows.size()) || column < 0 ||
        column >= m_rows[row].size())
        return QString();
    return m_rows[row][column];
}

int RecordListModel::findKey(const QString& key) const
{
    // A linear scan of the first column; when keys repeat, the first equal row wins.
    for (int row = 0; row < static_cast<int>(m_rows.size()); ++row)
        if (m_rows[row].value(0) == key)
            return row;
    return -1;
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
    // Only display text is served; other roles fall back to the view's defaults.
    if (!index.isValid() || role != Qt::DisplayRole)
        return QVariant();
    return text(index.row(), index.column());
}

QVariant RecordListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal headers come from the column spec; rows have no header text.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= m_columns.size())
        return QVariant();
    return m_columns[section].header;
}

namespace {

// Turns every way of choosing a row into one call of the window's handler.
// The handler lives here alone, owned by the watcher that the view owns.
class RowWatcher : public QObject
{
public:
    RowWatcher(QTreeView* view, std::function<void()> handler)
        : QObject(view), m_view(view), m_viewport(view->viewport()), m_handler(std::move(handler))
    {
        // Keys arrive at the view and mouse events at its viewport, so both are filtered.
        view->installEventFilter(this);
        m_viewport->installEventFilter(this);
        // Rows reached with the keys; a press of the mouse selects too, but the
        // row is only settled when the button comes up.
        connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this](const QItemSelection& selected) {
                    // Skipped while a button is held: a press selects, and the release then
                    // chooses, so a click fires once.
                    if (!selected.isEmpty() && QGuiApplication::mouseButtons() == Qt::NoButton)
                        fire();
                });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Pointers are only compared here: the view may be half destroyed.
        if (watched == m_viewport) {
            // A double click arrives as press, release (fires), double click (sets the flag),
            // release (passed on without firing), so the pair chooses once.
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
                    // The event is delivered by hand with m_passing set, so this filter lets the
                    // re-entrant copy through; returning true then stops the original, which the
                    // view has already handled.
                    QCoreApplication::sendEvent(m_viewport, event);
                    m_passing = false;
                    fire();
                    return true;
                }
            }
        } else if (watched == m_view && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            const QModelIndex current = m_view->currentIndex();
            const bool choosing = key == Qt::Key_Return || key == Qt::Key_Enter;
            // Other keys, or no current row, go to the view untouched.
            if (!current.isValid() || !(choosing || key == Qt::Key_Down || key == Qt::Key_Up))
                return QObject::eventFilter(watched, event);
            // A list that takes the focus marks its first row without selecting
            // it: the first key chooses that row rather than passing it by.
            if (!m_view->selectionModel()->isRowSelected(current.row(), current.parent())) {
                m_view->selectionModel()->select(current, QItemSelectionModel::ClearAndSelect |
                                                              QItemSelectionModel::Rows);
                return true;
            }
            // Up and Down on a selected row go on to the view; the move changes the selection,
            // which fires through the connection above.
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
    // True only while this filter re-sends a release, so that release is not handled twice.
    bool m_passing = false;
};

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
    view->header()->setSectionsMovable(false);
    view->header()->setStretchLastSection(false);
    // Cells show black, regular type, whatever the window's captions use.
    QPalette palette = view->palette();
    palette.setColor(QPalette::Text, Qt::black);
    view->setPalette(palette);
    QFont font = view->font();
    font.setBold(false);
    view->setFont(font);
    // Widths go to columns 0, 1, 2 and on in order: {60, 120} sets only the first two, and later
    // columns keep their default width.
    int column = 0;
    for (int width : widths)
        view->setColumnWidth(column++, width);
    // Made after setModel, since it connects to the selection model that setModel installs; as the
    // view's child it needs no delete.
    new RowWatcher(view, std::move(onRow));
    return view;
}

int chosenRow(const QTreeView* view, const RecordListModel& model)
{
    const QModelIndexList selected = view->selectionModel()->selectedRows();
    if (selected.isEmpty()) {
        Cursor::normal();
        Msg(QStringLiteral("No records found! "), MsgIcon::Critical);
        return -1;
    }
    const int row = selected.first().row();
    // A selection that points past the model's last row counts as a row that has gone.
    if (row >= model.rowCount()) {
        Cursor::normal();
        Msg(QStringLiteral("No more records found! "), MsgIcon::Critical);
        return -1;
    }
    return row;
}
