#pragma once

#include "TessalyExport.h"

#include <QList>
#include <QStringList>
#include <QVariant>

// A detached list: every row of a query, fetched whole while the connection was
// open, readable after the connection and the Jobs object are gone.
class TESSALY_EXPORT Recordset
{
public:
    Recordset() = default;
    Recordset(QStringList columns, QList<QVariantList> rows);

    // Cursor movement, as the windows read a list.
    void MoveFirst();
    void MoveNext();
    bool isEOF() const; // past the last row
    bool isBOF() const; // before the first row
    // No rows at all: EOF and BOF at once.
    bool isEmpty() const { return m_rows.isEmpty(); }

    // Column of the current row by name, regardless of letter case. A null
    // column gives a null QVariant. Throws AppError 3021 without a current row
    // and 3265 for an unknown column.
    QVariant value(const QString& column) const;
    // Text of a column; throws AppError 94 when the column is null.
    QString text(const QString& column) const;

    void Close(); // drops the rows; further reads throw 3021

    // Direct access for models and reports that read every row.
    int rowCount() const { return static_cast<int>(m_rows.size()); }
    int columnCount() const { return static_cast<int>(m_columns.size()); }
    const QStringList& columns() const { return m_columns; }
    int columnIndex(const QString& column) const; // -1 when unknown
    const QVariant& at(int row, int column) const { return m_rows[row][column]; }
    const QList<QVariantList>& rows() const { return m_rows; }
    int position() const { return m_pos; }

private:
    QStringList m_columns;
    QList<QVariantList> m_rows;
    int m_pos = 0; // -1 = BOF, rowCount() = EOF
};
