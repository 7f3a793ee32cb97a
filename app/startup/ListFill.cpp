#include "ListFill.h"

#include <QComboBox>
#include <QDateTime>
#include <QLocale>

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

int RecordListModel::fill(const Recordset& list)
{
    std::vector<int> source;
    source.reserve(m_columns.size());
    for (const ListColumn& column : m_columns)
        source.push_back(list.columnIndex(column.field));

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
    if (row < 0 || row >= static_cast<int>(m_rows.size()) || column < 0 ||
        column >= m_rows[row].size())
        return QString();
    return m_rows[row][column];
}

int RecordListModel::findKey(const QString& key) const
{
    for (int row = 0; row < static_cast<int>(m_rows.size()); ++row)
        if (m_rows[row].value(0) == key)
            return row;
    return -1;
}

int RecordListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int RecordListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant RecordListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return QVariant();
    return text(index.row(), index.column());
}

QVariant RecordListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= m_columns.size())
        return QVariant();
    return m_columns[section].header;
}
