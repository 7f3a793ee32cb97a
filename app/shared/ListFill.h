#pragma once

#include "Recordset.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QTreeView;
class QWidget;

// How a column's value turns into the text a list shows.
enum class ColumnFormat
{
    Text,      // as stored
    ShortDate, // the system's short date form
    ShortTime, // the short time form: 24-hour "HH:mm"
};

// How a column orders its rows when its heading is clicked.
enum class ColumnSort
{
    Auto,   // dates and times by their value, any other text regardless of case
    Name,   // as a person reads names (NameOrder): case and accents do not split
    Number, // by the first number in the text ("T-9" before "T-10")
};

struct ListColumn
{
    QString header;
    QString field; // column of the list, matched regardless of case
    ColumnFormat format = ColumnFormat::Text;
    ColumnSort sort = ColumnSort::Auto;
};

// Text of one value as the windows show it; null gives an empty text.
QString formatValue(const QVariant& value, ColumnFormat format);

// Adds the named column of every row as one entry, in list order; a row whose
// column is null adds nothing. Leaves no entry selected. Returns the number of
// entries added.
int FillComboBox(QComboBox* box, const Recordset& list, const QString& field);

// Selects the entry equal to text; returns false (and leaves the box as it was)
// when there is no such entry.
bool SelectComboText(QComboBox* box, const QString& text);

// The model behind every list view, the first column the row's key. The rows
// stay as the lists gave them (packed, texts in UTF-8) and are made into the
// texts shown when the view asks, so that a list of a million tickets costs
// little more than its stored bytes. Filled in one pass, or part by part as a
// read hands its rows over (the rows show as they come). Sorting reorders the
// rows (row numbers are those the view shows) and carries the view's
// selection along; a later fill keeps the order chosen.
class RecordListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit RecordListModel(QList<ListColumn> columns, QObject* parent = nullptr);

    // Replaces every row with the rows of list (a copy of it, or the list
    // itself). Columns the list does not have stay empty. Returns the number
    // of rows.
    int fill(const Recordset& list);
    int fill(std::unique_ptr<Recordset> list);
    void clear();

    // A list read in parts (Recordset::Builder::streamTo): after clear(),
    // each part as it comes, its rows shown after those before; returns the
    // number of rows. Once every part is there, reverseFrom() or orderFrom()
    // put the rows in the list's order as the read says (row numbers counted
    // in the order the rows came, `listColumn` a column of the parts), the
    // chosen sort still applied and the selection carried along.
    int append(std::unique_ptr<Recordset> part);
    void reverseFrom(int first);
    void orderFrom(int first, int listColumn);
    // The last part came: the rows appended meanwhile take the chosen sort.
    void appendingDone();

    const QList<ListColumn>& columnSpec() const { return m_columns; }
    QString key(int row) const { return text(row, 0); }
    QString text(int row, int column) const;
    int findKey(const QString& key) const; // -1 when absent
    // The stored date of a ShortDate column; invalid when the row had none.
    QDate date(int row, int column) const;
    // The column the rows are ordered by, -1 while they are in list order.
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Windows that write a row as they showed it keep each row's whole record
    // (every column of the list, as read); set before the fill.
    void keepRecords() { m_keepRecords = true; }
    // The record of a row as read, column name to value; empty when not kept.
    QVariantMap record(int row) const;
    // The row shown again from the first row of list (the record as it is now).
    void replaceRow(int row, const Recordset& list);

    // Takes rows out, their stored values with them (a record gone meanwhile).
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    // A list the rows come from, and where it holds each of the columns.
    struct Part
    {
        static constexpr quint64 OwnRecord = ~quint64(0);
        std::shared_ptr<const Recordset> list;
        std::vector<int> source; // the list's column of each column, -1 for none
        // A row shown again from a list of other columns keeps the record it
        // was read with: that row's place.
        quint64 recordFrom = OwnRecord;
    };

    int addPart(std::unique_ptr<Recordset> list);
    // The stored value behind a cell.
    QVariant value(int row, int column) const;
    // Per row, a number whose order is the column's order.
    std::vector<qint64> sortKeys(int column) const;
    // Puts the rows in the column's order; from[new row] is the old row.
    std::vector<int> sortedOrder(int column, Qt::SortOrder order) const;
    void reorder(const std::vector<int>& from);
    // reorder() with the view told, its selection carried along.
    void rearrange(const std::vector<int>& from);
    // The rows in the order they came, and shown in a list order given.
    std::vector<quint64> arrivalOrder() const;
    void settle(std::vector<quint64> listOrder);

    QList<ListColumn> m_columns;
    std::vector<Part> m_parts;
    // Per row shown, in the order shown: its part (high bits) and its row there.
    std::vector<quint64> m_rows;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_keepRecords = false;
    QStringList m_recordColumns;
};

// The one list view of every window: report view over model, whole-row single
// selection, uniform rows so that 100,000 rows scroll smoothly, cells in plain
// black type, column widths in pixels in column order (none: as the header
// sizes them). A click on a column heading sorts the model by that column, a
// second click the other way; the chosen row stays chosen. onRow runs once whenever the operator
// chooses a row, however: a click (also into the empty part, so that an empty list can say so), a
// double click, Enter or Return on a row, or a row reached with the keys.
QTreeView* makeListView(QAbstractItemModel* model, const QString& objectName,
                        std::initializer_list<int> widths, std::function<void()> onRow,
                        QWidget* parent);

// A quiet label for beside a list of results: how many rows it holds ("1 ticket",
// "12 tickets"), empty while it holds none. It follows the model by itself.
QLabel* makeRowCountLabel(const QAbstractItemModel* model, const QString& one, const QString& many,
                          QWidget* parent);

// The model row selected in view, or -1 after telling the operator that there
// is none ("No records found! ") or that the row has gone ("No more records
// found! "); the pointer is normal again before the message shows.
int chosenRow(const QTreeView* view, const RecordListModel& model);
