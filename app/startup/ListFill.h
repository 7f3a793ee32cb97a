#pragma once

#include "Recordset.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <initializer_list>
#include <vector>

class QComboBox;
class QTreeView;
class QWidget;

// How a column's value turns into the text a list shows.
enum class ColumnFormat
{
    Text,      // as stored
    ShortDate, // the system's short date form
    ShortTime, // the short time form: 24-hour "HH:mm"
};

struct ListColumn
{
    QString header;
    QString field; // column of the list, matched regardless of case
    ColumnFormat format = ColumnFormat::Text;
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

// The model behind every list view: rows of pre-formatted texts, the first
// column the row's key. Filled in one pass so that 100,000 rows stay quick.
class RecordListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit RecordListModel(QList<ListColumn> columns, QObject* parent = nullptr);

    // Replaces every row with the rows of list. Columns the list does not have
    // stay empty. Returns the number of rows.
    int fill(const Recordset& list);
    void clear();

    const QList<ListColumn>& columnSpec() const { return m_columns; }
    QString key(int row) const { return text(row, 0); }
    QString text(int row, int column) const;
    int findKey(const QString& key) const; // -1 when absent

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QList<ListColumn> m_columns;
    std::vector<QStringList> m_rows;
};

// The one list view of every window: report view over model, whole-row single
// selection, uniform rows so that 100,000 rows scroll smoothly, cells in plain
// black type, column widths in pixels in column order (none: as the header
// sizes them). onRow runs once whenever the operator chooses a row, however:
// a click (also into the empty part, so that an empty list can say so), a
// double click, Enter or Return on a row, or a row reached with the keys.
QTreeView* makeListView(QAbstractItemModel* model, const QString& objectName,
                        std::initializer_list<int> widths, std::function<void()> onRow,
                        QWidget* parent);

// The model row selected in view, or -1 after telling the operator that there
// is none ("No records found! ") or that the row has gone ("No more records
// found! "); the pointer is normal again before the message shows.
int chosenRow(const QTreeView* view, const RecordListModel& model);
