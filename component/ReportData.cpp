#include "ReportData.h"

#include "AppError.h"
#include "Engine.h"
#include "EngineOps.h"
#include "NameOrder.h"
#include "Storage.h"
#include "sql/ReportStatements.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace {

using Sql::Grouping;
using Sql::ReportSets;
using Sql::ReportStatement;
using Set = Sql::ReportSet;

int indexOf(const QString& name)
{
    for (int i = 0; i < static_cast<int>(std::size(ReportSets)); ++i) {
        if (name == QLatin1String(ReportSets[i].name))
            return i;
    }
    return -1;
}

const Set& setNamed(const QString& name)
{
    const int index = indexOf(name);
    if (index < 0)
        throw AppError(AppError::ItemNotFound,
                       QStringLiteral("Item cannot be found in the collection corresponding to "
                                      "the requested name or ordinal."));
    return ReportSets[index];
}

// Whole (0), First (1) or After (2), by the name keys or by the collation.
ReportStatement form(const Set& set, int offset, bool byCollation = false)
{
    const ReportStatement whole = byCollation ? *set.byCollation : set.whole;
    return static_cast<ReportStatement>(static_cast<int>(whole) + offset);
}

// Where the name keys cannot serve, a run orders by the collation instead
// (slower, no index).
bool ordersByCollation(DbConnection& db, const Set& set)
{
    return set.byCollation && db.engine().reportNeedsCollation(db);
}

bool isPlainAscii(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

} // namespace

bool ReportData::knows(const QString& name)
{
    return indexOf(name) >= 0;
}

QString ReportData::groupColumn(const QString& name)
{
    const int index = indexOf(name);
    return index < 0 ? QString() : QString::fromLatin1(ReportSets[index].groupColumn);
}

QString ReportData::orderColumn(const QString& name)
{
    const int index = indexOf(name);
    return index < 0 ? QString() : QString::fromLatin1(ReportSets[index].orderColumn);
}

bool ReportData::orderDescending(const QString& name)
{
    const int index = indexOf(name);
    return index >= 0 && ReportSets[index].descending;
}

QString ReportData::statementText(const QString& name, SqlDialect dialect)
{
    return Sql::sql(dialect, setNamed(name).whole);
}

std::unique_ptr<DbConnection> ReportData::connect(const QString& programFolder)
{
    auto db = makeConfiguredConnection(programFolder);
    db->open();
    try {
        db->execute(Sql::sql(db->dialect(), ReportStatement::ReadOnly));
    } catch (...) {
        db->close();
        throw;
    }
    return db;
}

// The first slice reads with the engine's small cache: filling a large one
// would cost the first page more than it saves it (docs/performance.md).
void ReportData::keepPages(DbConnection& db)
{
    db.engine().keepReportPages(db);
}

void ReportData::releaseCache(DbConnection& db)
{
    db.engine().releaseReportPages(db);
}

DbResult ReportData::readAll(DbConnection& db, const QString& name, const QVariant& parameter)
{
    const Set& set = setNamed(name);
    QVariantList params;
    if (set.takesValue)
        params.append(parameter);
    DbResult rows =
        db.execute(Sql::sql(db.dialect(), form(set, 0, ordersByCollation(db, set))), params);
    Storage::fromOtherForms(rows);
    return rows;
}

ReportData::ReportData(DbConnection& db, const QString& name, const QVariant& parameter)
    : m_db(db), m_set(static_cast<int>(&setNamed(name) - ReportSets)), m_parameter(parameter)
{
}

ReportData::~ReportData()
{
    stop();
}

void ReportData::stop()
{
    if (!m_atEnd)
        m_stopped = true;
    if (!m_inSnapshot)
        return;
    m_inSnapshot = false;
    // The read changed nothing, so a rollback ends it as a commit would, and
    // on a connection that is gone it has nothing left to end.
    try {
        m_db.rollback();
    } catch (const AppError&) {
    }
}

DbResult ReportData::next(int rows)
{
    if (m_atEnd)
        return {};
    if (m_stopped)
        throw AppError(3704, QStringLiteral("Operation is not allowed when the object is closed."));
    const Set& set = ReportSets[m_set];
    const int limit = std::max(rows, 1);
    QVariantList params;
    if (set.takesValue)
        params.append(m_parameter);
    params.append(m_last);
    params.append(limit);
    if (!m_inSnapshot) {
        // Inside another transaction the slices would see its picture, not
        // the database as it stands now.
        if (m_db.inTransaction())
            throw AppError(3705,
                           QStringLiteral("Operation is not allowed when the object is open."));
        m_db.beginSnapshot();
        m_inSnapshot = true;
    }
    DbResult slice;
    try {
        // One order for the whole run, chosen at its first read, in its snapshot.
        if (m_read == 0)
            m_byCollation = ordersByCollation(m_db, set);
        slice = m_db.execute(
            Sql::sql(m_db.dialect(), form(set, m_read == 0 ? 1 : 2, m_byCollation)), params);
    } catch (...) {
        stop();
        throw;
    }

    // The sort values come last, read as stored; the rows go without them.
    const qsizetype keep = slice.columns.size() - set.keys;
    if (!slice.rows.isEmpty()) {
        const QVariantList& last = slice.rows.constLast();
        m_last = last.mid(keep);
        if (set.grouping != Grouping::None)
            m_lastGroup =
                last.value(slice.columns.indexOf(QLatin1String(set.groupColumn))).toString();
    }
    slice.columns.resize(std::max<qsizetype>(keep, 0));
    for (QVariantList& row : slice.rows)
        row.resize(std::max<qsizetype>(keep, 0));
    Storage::fromOtherForms(slice);
    m_read += slice.rows.size();
    if (slice.rows.size() < limit) {
        m_atEnd = true;
        // Read to its end: nothing may hold the snapshot past it.
        stop();
    }
    return slice;
}

bool ReportData::mayJoinLater(const QVariant& groupValue) const
{
    if (m_atEnd)
        return false;
    const QString value = groupValue.toString();
    switch (ReportSets[m_set].grouping) {
    case Grouping::ByName:
        // Every spelling of a name shares its letter key, and the rows come in
        // order of that key.
        return NameOrder::letterKey(value) == NameOrder::letterKey(m_lastGroup);
    case Grouping::ByTextDescending:
        // Greatest first: a spelling still to come is at most the last one
        // read. In plain ASCII the least spelling is all capitals; for other
        // letters, wait for the end.
        return !isPlainAscii(value) || QString::compare(value.toUpper(), m_lastGroup) <= 0;
    case Grouping::None:
        break;
    }
    return false;
}

bool ReportData::groupGoesOnInOrder()
{
    if (m_atEnd)
        return true;
    // Outside the read's snapshot the answer could be of another picture.
    if (m_stopped)
        return false;
    const Set& set = ReportSets[m_set];
    // A null name and an empty one are one group, read apart; ordered by the
    // collation, no index can tell the next name cheaply.
    if (!set.nextName || m_lastGroup.isEmpty() || m_byCollation)
        return false;
    if (m_lastGroup == m_askedGroup)
        return m_inOrder;
    // Spellings of one name share its letter key and sort next to each other,
    // so only the very next name can be another spelling of this one.
    DbResult next;
    try {
        next = m_db.execute(Sql::sql(m_db.dialect(), *set.nextName), {m_last.constFirst()});
    } catch (...) {
        stop();
        throw;
    }
    m_askedGroup = m_lastGroup;
    m_inOrder = next.rows.isEmpty() ||
                NameOrder::letterKey(next.rows.constFirst().constFirst().toString()) !=
                    NameOrder::letterKey(m_lastGroup);
    return m_inOrder;
}
