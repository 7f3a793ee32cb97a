#include "Recordset.h"

#include "AppError.h"

Recordset::Recordset(QStringList columns, QList<QVariantList> rows)
    : m_columns(std::move(columns)), m_rows(std::move(rows))
{
}

void Recordset::MoveFirst()
{
    m_pos = 0;
}

void Recordset::MoveNext()
{
    if (m_pos >= rowCount())
        throw AppError(AppError::NoCurrentRecord,
                       QStringLiteral("Either BOF or EOF is True, or the current record has been "
                                      "deleted. Requested operation requires a current record."));
    ++m_pos;
}

bool Recordset::isEOF() const
{
    return m_pos >= rowCount();
}

bool Recordset::isBOF() const
{
    return m_pos < 0 || m_rows.isEmpty();
}

int Recordset::columnIndex(const QString& column) const
{
    for (int i = 0; i < columnCount(); ++i)
        if (m_columns[i].compare(column, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant Recordset::value(const QString& column) const
{
    if (m_pos < 0 || m_pos >= rowCount())
        throw AppError(AppError::NoCurrentRecord,
                       QStringLiteral("Either BOF or EOF is True, or the current record has been "
                                      "deleted. Requested operation requires a current record."));
    const int index = columnIndex(column);
    if (index < 0)
        throw AppError(AppError::ItemNotFound,
                       QStringLiteral("Item cannot be found in the collection corresponding to "
                                      "the requested name or ordinal."));
    return m_rows[m_pos][index];
}

QString Recordset::text(const QString& column) const
{
    const QVariant v = value(column);
    if (v.isNull())
        throw AppError(AppError::InvalidUseOfNull, QStringLiteral("Invalid use of Null"));
    return v.toString();
}

void Recordset::Close()
{
    m_rows.clear();
    m_columns.clear();
    m_pos = 0;
}
