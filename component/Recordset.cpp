#include "Recordset.h"

#include "AppError.h"

#include <cstring>

namespace {

enum Tag : unsigned char
{
    Null,
    Integer,
    Double,
    Text,
    Blob,
    Date,
    Time,
    DateTime
};

// Rows are packed into blocks of this size; a larger row gets a block of its own.
constexpr qsizetype BlockSize = 256 * 1024;

void putVarint(std::string& out, quint64 v)
{
    while (v >= 0x80) {
        out.push_back(static_cast<char>((v & 0x7F) | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}

quint64 getVarint(const char*& p)
{
    quint64 v = 0;
    int shift = 0;
    for (;;) {
        const auto byte = static_cast<unsigned char>(*p++);
        v |= quint64(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return v;
        shift += 7;
    }
}

quint64 zigzag(qint64 v)
{
    return (static_cast<quint64>(v) << 1) ^ static_cast<quint64>(v >> 63);
}

qint64 unzigzag(quint64 v)
{
    return static_cast<qint64>(v >> 1) ^ -static_cast<qint64>(v & 1);
}

// Past the value at p (p at its tag).
const char* skip(const char* p)
{
    switch (static_cast<unsigned char>(*p++)) {
    case Null:
        return p;
    case Double:
        return p + 8;
    case Text:
    case Blob: {
        const quint64 size = getVarint(p);
        return p + size;
    }
    case DateTime:
        getVarint(p);
        getVarint(p);
        return p;
    default: // Integer, Date, Time
        getVarint(p);
        return p;
    }
}

QVariant decode(const char* p)
{
    switch (static_cast<unsigned char>(*p++)) {
    case Integer:
        return QVariant(unzigzag(getVarint(p)));
    case Double: {
        double d = 0;
        std::memcpy(&d, p, sizeof d);
        return QVariant(d);
    }
    case Text: {
        const auto size = static_cast<qsizetype>(getVarint(p));
        return QVariant(QString::fromUtf8(p, size));
    }
    case Blob: {
        const auto size = static_cast<qsizetype>(getVarint(p));
        return QVariant(QByteArray(p, size));
    }
    case Date:
        return QVariant(QDate::fromJulianDay(unzigzag(getVarint(p))));
    case Time:
        return QVariant(QTime::fromMSecsSinceStartOfDay(static_cast<int>(getVarint(p))));
    case DateTime: {
        const QDate d = QDate::fromJulianDay(unzigzag(getVarint(p)));
        const QTime t = QTime::fromMSecsSinceStartOfDay(static_cast<int>(getVarint(p)));
        return QVariant(QDateTime(d, t));
    }
    default:
        return {};
    }
}

AppError noCurrentRecord()
{
    return AppError(AppError::NoCurrentRecord,
                    QStringLiteral("Either BOF or EOF is True, or the current record has been "
                                   "deleted. Requested operation requires a current record."));
}

} // namespace

Recordset::Recordset(QStringList columns, const QList<QVariantList>& rows)
{
    Builder builder;
    builder.setColumns(std::move(columns));
    for (const QVariantList& row : rows) {
        for (const QVariant& v : row)
            builder.addValue(v);
        builder.endRow();
    }
    *this = std::move(*builder.finish());
}

void Recordset::MoveFirst()
{
    m_pos = 0;
}

void Recordset::MoveNext()
{
    if (m_pos >= rowCount())
        throw noCurrentRecord();
    ++m_pos;
}

bool Recordset::isEOF() const
{
    return m_pos >= rowCount();
}

bool Recordset::isBOF() const
{
    return m_pos < 0 || m_rowAt.empty();
}

int Recordset::columnIndex(const QString& column) const
{
    for (int i = 0; i < columnCount(); ++i)
        if (m_columns[i].compare(column, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const char* Recordset::rowData(int row) const
{
    const quint64 at = m_rowAt[static_cast<size_t>(row)];
    return m_blocks[static_cast<size_t>(at >> 40)].get() + (at & ((quint64(1) << 40) - 1));
}

QVariant Recordset::at(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    const char* p = rowData(row);
    for (int c = 0; c < column; ++c)
        p = skip(p);
    return decode(p);
}

QVariant Recordset::value(const QString& column) const
{
    if (m_pos < 0 || m_pos >= rowCount())
        throw noCurrentRecord();
    const int index = columnIndex(column);
    if (index < 0)
        throw AppError(AppError::ItemNotFound,
                       QStringLiteral("Item cannot be found in the collection corresponding to "
                                      "the requested name or ordinal."));
    return at(m_pos, index);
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
    m_blocks.clear();
    m_blockSizes.clear();
    m_rowAt.clear();
    m_rowAt.shrink_to_fit();
    m_columns.clear();
    m_used = 0;
    m_pos = 0;
}

qint64 Recordset::bytesHeld() const
{
    qint64 bytes = qint64(m_rowAt.capacity() * sizeof(quint64));
    for (qsizetype size : m_blockSizes)
        bytes += size;
    return bytes;
}

// ---- filling

Recordset::Builder::Builder() : m_list(std::make_unique<Recordset>())
{
    m_row.reserve(1024);
}

Recordset::Builder::~Builder() = default;

void Recordset::Builder::setColumns(QStringList columns)
{
    m_list->m_columns = std::move(columns);
}

void Recordset::Builder::addNull()
{
    m_row.push_back(static_cast<char>(Null));
}

void Recordset::Builder::addInteger(qint64 value)
{
    m_row.push_back(static_cast<char>(Integer));
    putVarint(m_row, zigzag(value));
}

void Recordset::Builder::addDouble(double value)
{
    m_row.push_back(static_cast<char>(Double));
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    m_row.append(bytes, sizeof value);
}

void Recordset::Builder::addBytes(unsigned char tag, const char* data, qsizetype size)
{
    m_row.push_back(static_cast<char>(tag));
    putVarint(m_row, static_cast<quint64>(size));
    m_row.append(data, static_cast<size_t>(size));
}

void Recordset::Builder::addText(const char* utf8, qsizetype size)
{
    addBytes(Text, utf8, size);
}

void Recordset::Builder::addText(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    addBytes(Text, utf8.constData(), utf8.size());
}

void Recordset::Builder::addBlob(const char* data, qsizetype size)
{
    addBytes(Blob, data, size);
}

void Recordset::Builder::addDate(const QDate& date)
{
    if (!date.isValid())
        return addNull();
    m_row.push_back(static_cast<char>(Date));
    putVarint(m_row, zigzag(date.toJulianDay()));
}

void Recordset::Builder::addTime(const QTime& time)
{
    if (!time.isValid())
        return addNull();
    m_row.push_back(static_cast<char>(Time));
    putVarint(m_row, static_cast<quint64>(time.msecsSinceStartOfDay()));
}

void Recordset::Builder::addDateTime(const QDateTime& dateTime)
{
    if (!dateTime.isValid())
        return addNull();
    m_row.push_back(static_cast<char>(DateTime));
    putVarint(m_row, zigzag(dateTime.date().toJulianDay()));
    putVarint(m_row, static_cast<quint64>(dateTime.time().msecsSinceStartOfDay()));
}

void Recordset::Builder::addValue(const QVariant& value)
{
    if (value.isNull())
        return addNull();
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
        return addInteger(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return addDouble(value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return addBlob(bytes.constData(), bytes.size());
    }
    case QMetaType::QDate:
        return addDate(value.toDate());
    case QMetaType::QTime:
        return addTime(value.toTime());
    case QMetaType::QDateTime:
        return addDateTime(value.toDateTime());
    default:
        return addText(value.toString());
    }
}

void Recordset::Builder::endRow()
{
    Recordset& list = *m_list;
    const auto size = static_cast<qsizetype>(m_row.size());
    if (list.m_blocks.empty() || list.m_used + size > list.m_blockSizes.back()) {
        const qsizetype blockSize = std::max(size, BlockSize);
        list.m_blocks.push_back(std::make_unique<char[]>(static_cast<size_t>(blockSize)));
        list.m_blockSizes.push_back(blockSize);
        list.m_used = 0;
    }
    std::memcpy(list.m_blocks.back().get() + list.m_used, m_row.data(), m_row.size());
    list.m_rowAt.push_back((quint64(list.m_blocks.size() - 1) << 40) | quint64(list.m_used));
    list.m_used += size;
    m_row.clear();
}

std::unique_ptr<Recordset> Recordset::Builder::finish()
{
    std::unique_ptr<Recordset> list = std::move(m_list);
    m_list = std::make_unique<Recordset>();
    // The last block gives back what it did not use.
    if (!list->m_blocks.empty() && list->m_used < list->m_blockSizes.back()) {
        auto trimmed =
            std::make_unique<char[]>(static_cast<size_t>(std::max<qsizetype>(list->m_used, 1)));
        std::memcpy(trimmed.get(), list->m_blocks.back().get(), static_cast<size_t>(list->m_used));
        list->m_blocks.back() = std::move(trimmed);
        list->m_blockSizes.back() = list->m_used;
    }
    list->m_rowAt.shrink_to_fit();
    return list;
}
