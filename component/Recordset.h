#pragma once

#include "TessalyExport.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QTime>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

// A detached list: every row of a query, fetched whole while the connection was
// open, readable after the connection and the Jobs object are gone.
//
// Rows are kept packed: each row one run of bytes (a type byte per column, then
// the value: texts as UTF-8, dates as day numbers), in large shared blocks, so
// a list costs little more than the bytes it holds. A value is made into a
// QVariant when it is read.
class RowStream;

class TESSALY_EXPORT Recordset
{
public:
    Recordset() = default;
    Recordset(QStringList columns, const QList<QVariantList>& rows);
    Recordset(Recordset&&) noexcept = default;
    Recordset& operator=(Recordset&&) noexcept = default;

    // Cursor movement, as the windows read a list.
    void MoveFirst();
    void MoveNext();
    bool isEOF() const; // past the last row
    bool isBOF() const; // before the first row
    // No rows at all: EOF and BOF at once.
    bool isEmpty() const { return m_rowAt.empty(); }

    // Column of the current row by name, regardless of letter case. A null
    // column gives a null QVariant. Throws AppError 3021 without a current row
    // and 3265 for an unknown column.
    QVariant value(const QString& column) const;
    // Text of a column; throws AppError 94 when the column is null.
    QString text(const QString& column) const;

    void Close(); // drops the rows; further reads throw 3021

    // Direct access for models and reports that read every row.
    int rowCount() const { return static_cast<int>(m_rowAt.size()); }
    int columnCount() const { return static_cast<int>(m_columns.size()); }
    const QStringList& columns() const { return m_columns; }
    int columnIndex(const QString& column) const; // -1 when unknown
    QVariant at(int row, int column) const;
    int position() const { return m_pos; }

    // Bytes held for the rows (blocks and row index), for measuring.
    qint64 bytesHeld() const;
    // A list of its own with the same columns and rows (the cursor at the first).
    std::unique_ptr<Recordset> copy() const;

    // Fills a list row by row: the values of a row in column order, then endRow().
    class TESSALY_EXPORT Builder
    {
    public:
        Builder();
        ~Builder();
        Builder(const Builder&) = delete;
        Builder& operator=(const Builder&) = delete;

        // Hands the rows to `stream` in parts as they are added (the first
        // part small, so that it comes soon), instead of keeping them: the
        // list finish() gives then has the columns and no rows. Reordering
        // rows already handed over is passed on to the stream.
        void streamTo(RowStream& stream);

        bool hasColumns() const { return !m_list->m_columns.isEmpty(); }
        int columnIndex(const QString& column) const { return m_list->columnIndex(column); }
        void setColumns(QStringList columns);
        void addNull();
        void addInteger(qint64 value);
        void addDouble(double value);
        void addText(const char* utf8, qsizetype size);
        void addText(const QString& text);
        void addBlob(const char* data, qsizetype size);
        void addDate(const QDate& date);
        void addTime(const QTime& time);
        void addDateTime(const QDateTime& dateTime);
        void addValue(const QVariant& value); // any of the above by type
        void endRow();
        int rowCount() const { return m_handed + m_list->rowCount(); }
        // A row not handed over yet.
        QVariant value(int row, int column) const { return m_list->at(row - m_handed, column); }
        // Puts the rows from `first` on in the opposite order.
        void reverseRows(int first);
        // Puts the rows from `first` on in the order of an integer column,
        // rows of equal values as they came.
        void sortRows(int first, int column);
        // Puts the rows from `first` on in the order of `less`, which is given
        // their numbers counted from `first`; rows it holds equal as they came.
        // Not for a streamed list.
        void sortRows(int first, const std::function<bool(int, int)>& less);
        // The list; the builder is empty afterwards.
        std::unique_ptr<Recordset> finish();

    private:
        void addBytes(unsigned char tag, const char* data, qsizetype size);
        char* reserve(qsizetype bytes); // room for that many bytes of the row
        void wrote(const char* end);
        void handOver();
        std::unique_ptr<Recordset> takeList();
        std::unique_ptr<Recordset> m_list;
        qsizetype m_rowStart = 0; // where the row being built begins in the last block
        RowStream* m_stream = nullptr;
        int m_handed = 0;   // rows handed to the stream
        int m_partRows = 0; // rows of the next part
    };

private:
    const char* rowData(int row) const;

    QStringList m_columns;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::vector<qsizetype> m_blockSizes;
    // Block number (high 24 bits) and offset in the block (low 40 bits).
    std::vector<quint64> m_rowAt;
    qsizetype m_used = 0; // bytes used in the last block
    int m_pos = 0;        // -1 = BOF, rowCount() = EOF
};

// Where a list read in parts goes while it is read, on the reading thread: its
// rows in the order read, then, once they are all there, how they are put in
// the list's order. Row numbers count over all the parts.
class TESSALY_EXPORT RowStream
{
public:
    virtual ~RowStream();
    // The next rows; every part has the list's columns, the last one perhaps
    // no rows.
    virtual void rows(std::unique_ptr<Recordset> part) = 0;
    // The rows from `first` on go in the opposite order.
    virtual void reverse(int first) = 0;
    // The rows from `first` on go in the order of an integer column, rows of
    // equal values as they came.
    virtual void order(int first, int column) = 0;
};
