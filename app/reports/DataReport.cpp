/*
 * Runs named report commands for one process-wide environment and keeps each command's open result
 * under its name. Run reads all rows at once and groups them. Open reads only a first slice and
 * leaves a ReportData reading, which More extends; append hands each slice to the grouper. A
 * reading stops at the end of the data, on Close or on stopReading. The kept connection conReport
 * opens on first use. A command begun while that connection is inside another reading's
 * transaction gets its own connection, held in its OpenSet. Each command may be open only once
 * until Close.
 */
#include "DataReport.h"

#include "AppError.h"
#include "DbConnection.h"
#include "Engine.h"
#include "Jobs.h"
#include "ReportData.h"
#include "ReportGrouping.h"

#include <QFileInfo>

// An open result: read whole, or a read in slices with the grouping of the
// rows handed out so far.
struct DataReport::OpenSet
{
    // Filled only by Run. result() hands it out only for sets with no slices.
    report::Result whole;
    // The connection of a read that began while the kept one was reading;
    // declared before the read, which ends first.
    std::unique_ptr<DbConnection> own;
    std::unique_ptr<ReportData> slices;
    report::Grouper grouper;
    // A number taken from m_runs at each Run or Open, so stopReading can tell this opening from a
    // later one of the same command.
    quint64 run = 0;
    bool reading = false; // in slices, until endReading
};

namespace {

// The one environment: instance() creates it on demand, exists() checks for it without creating
// it, and release() destroys it.
std::unique_ptr<DataReport>& holder()
{
    static std::unique_ptr<DataReport> environment;
    return environment;
}

void checkKnown(const QString& command)
{
    if (!ReportData::knows(command))
        throw AppError(AppError::ItemNotFound,
                       QStringLiteral("Item cannot be found in the collection corresponding to "
                                      "the requested name or ordinal."));
}

std::unique_ptr<DbConnection> openConnection()
{
    // Opening must never lay down an empty database in place of a missing one.
    if (Engine::read(Jobs::settingsPath()).kind == Engine::Kind::SqlCipher &&
        !QFileInfo::exists(Jobs::databasePath()))
        throw AppError(AppError::FileNotFound, QStringLiteral("File not found"));
    return ReportData::connect(Jobs::programFolder());
}

// Holds no rows yet, only the command's grouping and ordering settings, which Run and Open then
// fill in.
report::Result emptyResult(const QString& command)
{
    report::Result result;
    result.groupColumn = ReportData::groupColumn(command);
    result.orderColumn = ReportData::orderColumn(command);
    result.orderDescending = ReportData::orderDescending(command);
    return result;
}

} // namespace

DataReport::DataReport() = default;

// Clears the open sets first, so their readers and own connections go before the kept connection
// is closed.
DataReport::~DataReport()
{
    m_open.clear();
    if (conReport)
        conReport->close();
}

DataReport& DataReport::instance()
{
    auto& environment = holder();
    if (!environment)
        environment = std::make_unique<DataReport>();
    return *environment;
}

bool DataReport::exists()
{
    return holder() != nullptr;
}

void DataReport::release()
{
    holder().reset();
}

QString DataReport::queryText(const QString& command)
{
    return ReportData::knows(command) ? ReportData::statementText(command) : QString();
}

QString DataReport::groupColumn(const QString& command)
{
    return ReportData::groupColumn(command);
}

// Reopens only when there is no kept connection or it has closed. An open one is reused.
void DataReport::connect()
{
    if (conReport && conReport->isOpen())
        return;
    conReport = openConnection();
}

DbConnection& DataReport::freeConnection(std::unique_ptr<DbConnection>& own)
{
    connect();
    // Within another reading's snapshot this command would show the database
    // as it stood when that one began.
    if (!conReport->inTransaction())
        return *conReport;
    own = openConnection();
    return *own;
}

// Rows are moved from the read into the set. Groups are built only when the command has a group
// column.
void DataReport::Run(const QString& command, const QString& tid)
{
    checkKnown(command);
    if (m_open.count(command))
        throw AppError(3705, QStringLiteral("Operation is not allowed when the object is open."));
    std::unique_ptr<DbConnection> own;
    DbResult rows = ReportData::readAll(freeConnection(own), command, tid);
    auto open = std::make_unique<OpenSet>();
    open->run = ++m_runs;
    open->whole = emptyResult(command);
    open->whole.columns = std::move(rows.columns);
    open->whole.rows = std::move(rows.rows);
    if (!open->whole.groupColumn.isEmpty())
        open->whole.groups = report::groupRows(open->whole, open->whole.groupColumn);
    m_open.emplace(command, std::move(open));
}

// reading is set before the first append, because append calls endReading when that slice already
// reaches the end, and endReading does nothing unless reading is true. If append throws, the set
// is never stored and is destroyed here.
report::Result DataReport::Open(const QString& command, const QString& tid, int firstRows)
{
    checkKnown(command);
    if (m_open.count(command))
        throw AppError(3705, QStringLiteral("Operation is not allowed when the object is open."));
    auto open = std::make_unique<OpenSet>();
    open->slices = std::make_unique<ReportData>(freeConnection(open->own), command, tid);
    open->run = ++m_runs;
    open->reading = true;
    report::Result result = emptyResult(command);
    result.complete = false;
    append(*open, result, firstRows);
    m_open.emplace(command, std::move(open));
    return result;
}

// Error 3704 is raised for a command that is not open, and also for one opened by Run, which has
// no slices to extend.
void DataReport::More(const QString& command, report::Result& result, int rows)
{
    const auto it = m_open.find(command);
    if (it == m_open.end() || !it->second->slices)
        throw AppError(3704, QStringLiteral("Operation is not allowed when the object is closed."));
    append(*it->second, result, rows);
}

// The first slice decides the columns. After the first slice, keepPages is called only when more
// rows remain, on the connection this set reads from. Any failure ends the reading and passes the
// error on.
void DataReport::append(OpenSet& open, report::Result& result, int rows)
{
    if (result.complete)
        return;
    ReportData& slices = *open.slices;
    const bool first = slices.rowsRead() == 0;
    try {
        DbResult slice = slices.next(rows);
        if (result.columns.isEmpty())
            result.columns = std::move(slice.columns);
        result.rows.append(std::move(slice.rows));
        result.complete = slices.atEnd();
        if (result.complete)
            endReading(open);
        else if (first)
            ReportData::keepPages(open.own ? *open.own : *conReport);
        if (result.groupColumn.isEmpty())
            return;
        open.grouper.add(result, result.groupColumn);
        open.grouper.settle(
            result, [&](const QVariant& value) { return slices.mayJoinLater(value); },
            [&] { return slices.groupGoesOnInOrder(); });
    } catch (...) {
        endReading(open);
        throw;
    }
}

// The reading flag makes repeated calls do nothing. An own connection is closed. On the kept
// connection only the cache is released, and only while that connection is still open.
void DataReport::endReading(OpenSet& open)
{
    if (!open.reading)
        return;
    open.reading = false;
    open.slices->stop();
    if (open.own) {
        open.own->close();
        return;
    }
    if (!connected())
        return;
    try {
        ReportData::releaseCache(*conReport);
    } catch (const AppError&) {
        // Only memory given back later; ending a reading never fails.
    }
}

bool DataReport::isOpen(const QString& command) const
{
    return m_open.count(command) > 0;
}

// Closing a name that is not open does nothing.
void DataReport::Close(const QString& command)
{
    const auto it = m_open.find(command);
    if (it == m_open.end())
        return;
    endReading(*it->second);
    m_open.erase(it);
}

quint64 DataReport::runOf(const QString& command) const
{
    const auto it = m_open.find(command);
    return it == m_open.end() ? 0 : it->second->run;
}

// The run has to match. A stop meant for an earlier opening, which was closed and opened again,
// leaves the new reading running.
void DataReport::stopReading(const QString& command, quint64 run)
{
    const auto it = m_open.find(command);
    if (it != m_open.end() && it->second->run == run)
        endReading(*it->second);
}

const report::Result* DataReport::result(const QString& command) const
{
    const auto it = m_open.find(command);
    if (it == m_open.end() || it->second->slices)
        return nullptr;
    return &it->second->whole;
}

bool DataReport::connected() const
{
    return conReport && conReport->isOpen();
}
