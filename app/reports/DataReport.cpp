#include "DataReport.h"

#include "AppError.h"
#include "Database.h"
#include "Jobs.h"

#include <QFileInfo>

namespace {

struct Command
{
    const char* name;
    const char* sql;
    const char* groupColumn;
    const char* orderColumn; // order within a group
    bool descending;
};

// The grouping commands are ordered queries; their rows are grouped here, in
// the order in which each group's value first appears. Names sort by NAMES, the
// order a person expects, so case and accents do not split the alphabet.
constexpr Command Commands[] = {
    {"cmdOpenTickets", "SELECT * FROM tblTickets WHERE Status = 'OPEN' ORDER BY DateIn DESC", "",
     "", false},
    {"cmdClosedTickets", "SELECT * FROM tblTickets WHERE Status = 'CLOSED' ORDER BY DateOut ASC",
     "", "", false},
    {"cmdOpenTicketsByDept_Grouping",
     "SELECT * FROM tblTickets WHERE Status = 'OPEN' ORDER BY Dept COLLATE NAMES,DateIn DESC",
     "Dept", "DateIn", true},
    {"cmdOpenTicketsByTech_Grouping",
     "SELECT * FROM tblTickets WHERE Status = 'OPEN' ORDER BY Tech COLLATE NAMES,DateIn DESC",
     "Tech", "DateIn", true},
    {"cmdOpenTicketsByPriority_Grouping",
     "SELECT * FROM tblTickets WHERE Status = 'OPEN' ORDER BY Priority DESC,DateIn DESC",
     "Priority", "DateIn", true},
    {"cmdClosedDept_Grouping",
     "SELECT * FROM tblTickets WHERE Status = 'CLOSED' ORDER BY Dept COLLATE NAMES,DateOut ASC",
     "Dept", "DateOut", false},
    {"cmdClosedTech_Grouping",
     "SELECT * FROM tblTickets WHERE Status = 'CLOSED' ORDER BY Tech COLLATE NAMES,DateOut ASC",
     "Tech", "DateOut", false},
    {"cmdDeptList", "SELECT * FROM tblDepts ORDER BY Dept COLLATE NAMES", "", "", false},
    {"cmdTicketOpen", "SELECT * FROM tblTickets WHERE TicketID = ?", "", "", false},
};

const Command* find(const QString& name)
{
    for (const Command& command : Commands) {
        if (name == QLatin1String(command.name))
            return &command;
    }
    return nullptr;
}

std::unique_ptr<DataReport>& holder()
{
    static std::unique_ptr<DataReport> environment;
    return environment;
}

} // namespace

DataReport::DataReport() = default;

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
    const Command* found = find(command);
    return found ? QString::fromLatin1(found->sql) : QString();
}

QString DataReport::groupColumn(const QString& command)
{
    const Command* found = find(command);
    return found ? QString::fromLatin1(found->groupColumn) : QString();
}

void DataReport::connect()
{
    if (conReport && conReport->isOpen())
        return;
    const QString path = Jobs::databasePath();
    // Opening must never lay down an empty database in place of a missing one.
    if (!QFileInfo::exists(path))
        throw AppError(AppError::FileNotFound, QStringLiteral("File not found"));
    conReport = makeSqlCipherConnection(path, Jobs::settingsPath());
    conReport->open();
    try {
        conReport->execute(QStringLiteral("PRAGMA query_only = ON"));
    } catch (...) {
        conReport->close();
        throw;
    }
}

void DataReport::Run(const QString& command, const QString& tid)
{
    const Command* found = find(command);
    if (!found)
        throw AppError(3265, QStringLiteral("Item cannot be found in the collection corresponding "
                                            "to the requested name or ordinal."));
    if (m_open.contains(command))
        throw AppError(3705, QStringLiteral("Operation is not allowed when the object is open."));
    connect();

    QVariantList params;
    if (command == QLatin1String("cmdTicketOpen"))
        params.append(tid);
    DbResult rows = conReport->execute(QString::fromLatin1(found->sql), params);

    report::Result result;
    result.columns = std::move(rows.columns);
    result.rows = std::move(rows.rows);
    for (QVariantList& row : result.rows) {
        for (qsizetype c = 0; c < row.size() && c < result.columns.size(); ++c)
            row[c] = Storage::fromStorage(result.columns.at(c), row.at(c));
    }
    result.groupColumn = QString::fromLatin1(found->groupColumn);
    result.orderColumn = QString::fromLatin1(found->orderColumn);
    result.orderDescending = found->descending;
    if (!result.groupColumn.isEmpty())
        result.groups = report::groupRows(result, result.groupColumn);
    m_open.emplace(command, std::move(result));
}

bool DataReport::isOpen(const QString& command) const
{
    return m_open.contains(command);
}

void DataReport::Close(const QString& command)
{
    m_open.remove(command);
}

const report::Result* DataReport::result(const QString& command) const
{
    const auto it = m_open.constFind(command);
    return it == m_open.constEnd() ? nullptr : &*it;
}

bool DataReport::connected() const
{
    return conReport && conReport->isOpen();
}
