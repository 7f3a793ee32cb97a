/*
 * Keeps query rows packed in byte blocks and reads them back as QVariants. Builder writes each
 * value as a one-byte tag plus its encoding at the end of the last block. Integers and day numbers
 * are zigzag varints, doubles raw bytes, text and blobs length-prefixed bytes. endRow() records in
 * m_rowAt the block number and offset where the row began. Reading a column walks the row from its
 * start, skipping earlier values, then decodes the one asked for. A streaming builder hands
 * finished parts to a RowStream instead of keeping them; finish() and handOver() both go through
 * takeList(), which trims the last block.
 */
#include "Recordset.h"

#include "AppError.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <sys/mman.h>
#include <utility>

namespace {

// One byte before each value tells how it is stored; skip() and decode() switch on it.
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

// Rows are packed into blocks: the first of this size, the next ones of the
// larger size; a larger row gets a block of its own.
constexpr qsizetype BlockSize = qsizetype(256) * 1024;
constexpr qsizetype LargeBlockSize = qsizetype(4) * 1024 * 1024;

// A list that outgrows its first block is a large one: its later blocks are
// mapped in 2 MiB pages where the system allows. Faulting in fresh memory 4 KiB
// at a time took a third of the time of filling a list of 40,000 tickets.
void adviseHugePages(char* block, qsizetype size)
{
#ifdef MADV_HUGEPAGE
    // Rounds the block's start up and its end down to 2 MiB boundaries, so only whole pages inside
    // the block are advised. A 4 MiB block starting 1 MiB past a boundary gets the one page lying
    // 1 MiB to 3 MiB into it.
    const quintptr page = quintptr(2) * 1024 * 1024;
    const quintptr at = quintptr(block);
    const quintptr from = (at + page - 1) & ~(page - 1);
    const quintptr to = (at + quintptr(size)) & ~(page - 1);
    // A block that holds no whole aligned page is left alone.
    if (to > from)
        madvise(block + (from - at), to - from, MADV_HUGEPAGE); // a hint only
#else
    Q_UNUSED(block);
    Q_UNUSED(size);
#endif
}

// Longest varint of a 64-bit value.
constexpr qsizetype MaxVarint = 10;

// Seven bits per byte, lowest first, with the high bit set on every byte but the last: 300 becomes
// 0xAC 0x02.
char* putVarint(char* out, quint64 v)
{
    while (v >= 0x80) {
        *out++ = static_cast<char>((v & 0x7F) | 0x80);
        v >>= 7;
    }
    *out++ = static_cast<char>(v);
    return out;
}

// Reads what putVarint wrote and moves p past it, so values can be read one after another from the
// same pointer.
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

// Maps signed to unsigned so that small negatives stay short: 0→0, -1→1, 1→2, -2→3.
quint64 zigzag(qint64 v)
{
    return (static_cast<quint64>(v) << 1) ^ static_cast<quint64>(v >> 63);
}

qint64 unzigzag(quint64 v)
{
    // Undoes zigzag: 3 gives 1 ^ -1, which is -2.
    return static_cast<qint64>(v >> 1) ^ -static_cast<qint64>(v & 1);
}

// Past the value at p (p at its tag).
const char* skip(const char* p)
{
    // Must know every tag's length, since reading column n walks over columns 0 to n-1 with it.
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
    // A date's day number, then milliseconds into the day.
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
    // Null and any unknown tag give an invalid QVariant, which reads as null.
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
        // The stored value keeps no time zone; QDateTime(date, time) makes it in local time.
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

// Goes through a Builder, so a list made from QVariants is packed like one filled from a query;
// the finished list is then moved into this one.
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
    // Stepping from the last row onto EOF is allowed; stepping on from EOF throws.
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
    // Since MoveFirst() sets 0, a list with rows is not BOF after it.
    return m_pos < 0 || m_rowAt.empty();
}

int Recordset::columnIndex(const QString& column) const
{
    // Linear and case-insensitive; the first matching name wins.
    for (int i = 0; i < columnCount(); ++i)
        if (m_columns[i].compare(column, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const char* Recordset::rowData(int row) const
{
    // The high 24 bits pick the block and the low 40 bits the offset: (2 << 40) | 100 is byte 100
    // of block 2.
    const quint64 at = m_rowAt[static_cast<size_t>(row)];
    return m_blocks[static_cast<size_t>(at >> 40)].get() + (at & ((quint64(1) << 40) - 1));
}

QVariant Recordset::at(int row, int column) const
{
    // An out-of-range row or column gives a null QVariant; only value() throws for a missing
    // cursor row.
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    const char* p = rowData(row);
    // Cost grows with the column number: column 5 walks over five values first.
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
    // clear() keeps capacity, and bytesHeld() counts the index by capacity, so this releases it.
    // With no rows, m_pos 0 is EOF, so value() throws afterwards.
    m_rowAt.shrink_to_fit();
    m_columns.clear();
    m_used = 0;
    m_pos = 0;
}

qint64 Recordset::bytesHeld() const
{
    qint64 bytes = qint64(m_rowAt.capacity()) * qint64(sizeof(quint64));
    for (qsizetype size : m_blockSizes)
        bytes += size;
    return bytes;
}

std::unique_ptr<Recordset> Recordset::copy() const
{
    // Each block is copied at its recorded size, which takeList() has trimmed for a finished list;
    // the copy's m_pos keeps its default 0.
    auto out = std::make_unique<Recordset>();
    out->m_columns = m_columns;
    out->m_blockSizes = m_blockSizes;
    out->m_rowAt = m_rowAt;
    out->m_used = m_used;
    out->m_blocks.reserve(m_blocks.size());
    for (size_t b = 0; b < m_blocks.size(); ++b) {
        auto block = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(m_blockSizes[b]));
        std::memcpy(block.get(), m_blocks[b].get(), static_cast<size_t>(m_blockSizes[b]));
        out->m_blocks.push_back(std::move(block));
    }
    return out;
}

RowStream::~RowStream() = default;

// ---- filling: values are written straight into the list's last block; a row
// that does not fit moves, as far as it got, into a new block.

Recordset::Builder::Builder() : m_list(std::make_unique<Recordset>()) {}

Recordset::Builder::~Builder() = default;

void Recordset::Builder::setColumns(QStringList columns)
{
    m_list->m_columns = std::move(columns);
}

// Returns where the next bytes go. When they do not fit, a new block is made and the row begun so
// far is moved into it, so each row lies whole in one block. Example: 300 KiB asked after 10 KiB
// of a row gives max(4 MiB, 620 KiB), so 4 MiB.
char* Recordset::Builder::reserve(qsizetype bytes)
{
    Recordset& list = *m_list;
    if (list.m_blocks.empty() || list.m_used + bytes > list.m_blockSizes.back()) {
        // The row written since the last endRow(); with no block there is none.
        const qsizetype partial = list.m_blocks.empty() ? 0 : list.m_used - m_rowStart;
        const bool first = list.m_blocks.empty();
        const qsizetype size = std::max(first ? BlockSize : LargeBlockSize, 2 * (partial + bytes));
        auto block = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(size));
        if (!first)
            adviseHugePages(block.get(), size);
        // The moved row's old copy stays unused at the end of the previous block.
        if (partial > 0)
            std::memcpy(block.get(), list.m_blocks.back().get() + m_rowStart,
                        static_cast<size_t>(partial));
        list.m_blocks.push_back(std::move(block));
        list.m_blockSizes.push_back(size);
        list.m_used = partial;
        m_rowStart = 0;
    }
    return list.m_blocks.back().get() + list.m_used;
}

void Recordset::Builder::wrote(const char* end)
{
    // Writers reserve a worst case, such as ten varint bytes, and record only what they used.
    m_list->m_used = end - m_list->m_blocks.back().get();
}

void Recordset::Builder::addNull()
{
    char* p = reserve(1);
    *p++ = static_cast<char>(Null);
    wrote(p);
}

void Recordset::Builder::addInteger(qint64 value)
{
    char* p = reserve(1 + MaxVarint);
    *p++ = static_cast<char>(Integer);
    wrote(putVarint(p, zigzag(value)));
}

void Recordset::Builder::addDouble(double value)
{
    char* p = reserve(1 + sizeof value);
    *p++ = static_cast<char>(Double);
    std::memcpy(p, &value, sizeof value);
    wrote(p + sizeof value);
}

// Tag, length varint, then the bytes; reserve() is asked for the longest varint so the length
// always fits.
void Recordset::Builder::addBytes(unsigned char tag, const char* data, qsizetype size)
{
    char* p = reserve(1 + MaxVarint + size);
    *p++ = static_cast<char>(tag);
    p = putVarint(p, static_cast<quint64>(size));
    if (size > 0)
        std::memcpy(p, data, static_cast<size_t>(size));
    wrote(p + size);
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
    // Invalid dates, times and datetimes are stored as Null and read back as null QVariants.
    if (!date.isValid())
        return addNull();
    char* p = reserve(1 + MaxVarint);
    *p++ = static_cast<char>(Date);
    // Julian day numbers can be negative, hence zigzag.
    wrote(putVarint(p, zigzag(date.toJulianDay())));
}

void Recordset::Builder::addTime(const QTime& time)
{
    if (!time.isValid())
        return addNull();
    char* p = reserve(1 + MaxVarint);
    *p++ = static_cast<char>(Time);
    // A valid time's milliseconds since midnight are never negative, so no zigzag is needed.
    wrote(putVarint(p, static_cast<quint64>(time.msecsSinceStartOfDay())));
}

void Recordset::Builder::addDateTime(const QDateTime& dateTime)
{
    if (!dateTime.isValid())
        return addNull();
    char* p = reserve(1 + 2 * MaxVarint);
    *p++ = static_cast<char>(DateTime);
    p = putVarint(p, zigzag(dateTime.date().toJulianDay()));
    wrote(putVarint(p, static_cast<quint64>(dateTime.time().msecsSinceStartOfDay())));
}

void Recordset::Builder::addValue(const QVariant& value)
{
    // A null of any type is stored as Null.
    if (value.isNull())
        return addNull();
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    // Bool is stored as an integer and reads back as 0 or 1.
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
        // Every other type, QString among them, is stored as its toString() text.
        return addText(value.toString());
    }
}

namespace {
// A streamed list's parts: the first is about a screen of rows, each later
// one twice the last up to this many.
constexpr int FirstPartRows = 40;
constexpr int LargestPartRows = 8192;
} // namespace

void Recordset::Builder::streamTo(RowStream& stream)
{
    m_stream = &stream;
    // Part sizes run 40, 80, 160 and so on, doubled by handOver() up to 8192.
    m_partRows = FirstPartRows;
}

void Recordset::Builder::handOver()
{
    // The next list gets the same columns, so later parts carry the column names too.
    std::unique_ptr<Recordset> part = takeList();
    m_list->m_columns = part->m_columns;
    // m_handed keeps rowCount() and value() counting over all parts.
    m_handed += part->rowCount();
    m_partRows = std::min(m_partRows * 2, LargestPartRows);
    m_stream->rows(std::move(part));
}

void Recordset::Builder::endRow()
{
    Recordset& list = *m_list;
    // reserve(0) makes the first block for a row with no values, so the row entry has a block to
    // point at.
    if (list.m_blocks.empty())
        reserve(0);
    // The entry points where this row began; the next row begins where this one ended.
    list.m_rowAt.push_back((quint64(list.m_blocks.size() - 1) << 40) | quint64(m_rowStart));
    m_rowStart = list.m_used;
    // Compares the kept rows only, which start again at zero after each handover.
    if (m_stream && list.rowCount() >= m_partRows)
        handOver();
}

void Recordset::Builder::reverseRows(int first)
{
    // Some rows may already be with the stream, so the remaining ones are handed over and the
    // stream does the reversing.
    if (m_stream) {
        handOver();
        return m_stream->reverse(first);
    }
    auto& rows = m_list->m_rowAt;
    if (first >= 0 && first < rowCount())
        std::reverse(rows.begin() + first, rows.end());
}

void Recordset::Builder::sortRows(int first, int column)
{
    if (first < 0 || first >= rowCount())
        return;
    if (m_stream) {
        handOver();
        return m_stream->order(first, column);
    }
    // Each key is decoded once before sorting rather than in every comparison; a null reads as 0.
    std::vector<qint64> keys;
    keys.reserve(size_t(rowCount() - first));
    for (int row = first; row < rowCount(); ++row)
        keys.push_back(m_list->at(row, column).toLongLong());
    sortRows(first, [&keys](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
}

void Recordset::Builder::sortRows(int first, const std::function<bool(int, int)>& less)
{
    auto& rows = m_list->m_rowAt;
    if (first < 0 || first >= rowCount())
        return;
    // Positions counted from first: they are sorted, then the row entries are copied out in that
    // order.
    std::vector<int> order(rows.size() - size_t(first));
    std::iota(order.begin(), order.end(), 0);
    // Mostly they come in order already.
    if (std::is_sorted(order.cbegin(), order.cend(), less))
        return;
    // Stable, so rows with equal keys keep the order they came in.
    std::stable_sort(order.begin(), order.end(), less);
    // A copy is needed because writing in place would overwrite entries still to be read.
    const std::vector<quint64> was(rows.begin() + first, rows.end());
    for (size_t i = 0; i < order.size(); ++i)
        rows[size_t(first) + i] = was[size_t(order[i])];
}

std::unique_ptr<Recordset> Recordset::Builder::finish()
{
    if (m_stream) {
        // The last part, which may hold only the columns.
        RowStream* stream = std::exchange(m_stream, nullptr);
        // The last part goes to the stream even when empty, so it receives the columns; the list
        // returned has the columns and no rows.
        std::unique_ptr<Recordset> part = takeList();
        auto rest = std::make_unique<Recordset>();
        rest->m_columns = part->m_columns;
        stream->rows(std::move(part));
        m_handed = 0;
        return rest;
    }
    return takeList();
}

std::unique_ptr<Recordset> Recordset::Builder::takeList()
{
    // The builder starts over with an empty list and its row start at zero.
    std::unique_ptr<Recordset> list = std::move(m_list);
    m_list = std::make_unique<Recordset>();
    m_rowStart = 0;
    // The last block gives back what it did not use.
    if (!list->m_blocks.empty() && list->m_used < list->m_blockSizes.back()) {
        // At least one byte is allocated, even when the last block holds nothing.
        const qsizetype used = std::max<qsizetype>(list->m_used, 1);
        auto trimmed = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(used));
        std::memcpy(trimmed.get(), list->m_blocks.back().get(), static_cast<size_t>(list->m_used));
        list->m_blocks.back() = std::move(trimmed);
        list->m_blockSizes.back() = used;
    }
    // Returns the row index's spare capacity, which bytesHeld() would otherwise count.
    list->m_rowAt.shrink_to_fit();
    return list;
}
