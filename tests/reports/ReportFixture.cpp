/*
 * Test fixture support for the report tests. The constructor sets the company name and points the
 * fake printer at a file in the temporary folder. SetUp skips a test whose installation is not
 * ready. addTicket writes one ticket row and returns its key, and keys lists one column of a
 * result's rows.
 */
#include "ReportFixture.h"

#include "ReportCommands.h"
#include "modGlobal.h"

#include <QCoreApplication>
#include <QEvent>

ReportTest::ReportTest(TestEngine engine) : install(engine)
{
    strCompany = QStringLiteral("Orrimoor Technical Services");
    printing.printFile = out.filePath(QStringLiteral("printed.pdf"));
}

// The skip message is the reason the installation gives for having no server.
void ReportTest::SetUp()
{
    if (!install.ready())
        GTEST_SKIP() << TestInstallation::noServerReason().toStdString();
}

// The steps run in the destructor body, before any member is destroyed. Report data is released
// first. Then deferred deletions are flushed, so windows queued with deleteLater are destroyed
// while the installation and fakes still exist.
ReportTest::~ReportTest()
{
    reports::releaseReports();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    CloseRecordset();
    objJobs.reset();
    strCompany.clear();
}

QString ReportTest::addTicket(const TicketRow& row)
{
    // The key is "T-" followed by one more than the largest ID. For example, a largest ID of 40
    // gives "T-41". On an empty table MAX is null, which converts to 0, so the key is "T-1".
    QString key = QStringLiteral("T-%1").arg(
        install.scalar(QStringLiteral("SELECT MAX(\"ID\") FROM \"tblTickets\"")).toLongLong() + 1);
    // An empty solution or an invalid out-date, out-time or modification time is written as a null
    // QVariant rather than an empty value. Phone, extension, email and location are the same for
    // every ticket.
    install.insert(QStringLiteral("tblTickets"),
                   {"TicketID", "Caller", "Dept", "Phone1", "Ext1", "Email", "DateIn", "TimeIn",
                    "Tech", "Problem", "Location", "Status", "Priority", "Solution", "DateOut",
                    "TimeOut", "ModDate"},
                   {key, row.caller, row.dept, QStringLiteral("613-555-0104"), QStringLiteral("78"),
                    QStringLiteral("caller@example.com"), row.dateIn, row.timeIn, row.tech,
                    row.problem, QStringLiteral("Main Campus"), row.status, row.priority,
                    row.solution.isEmpty() ? QVariant() : QVariant(row.solution),
                    row.dateOut.isValid() ? QVariant(row.dateOut) : QVariant(),
                    row.timeOut.isValid() ? QVariant(row.timeOut) : QVariant(),
                    row.modDate.isValid() ? QVariant(row.modDate) : QVariant()});
    return key;
}

// Row order is kept, and an empty result gives an empty list.
QStringList ReportTest::keys(const report::Result& result, const QString& column)
{
    QStringList out;
    const int index = result.columnIndex(column);
    for (const QVariantList& row : result.rows)
        out.append(row.at(index).toString());
    return out;
}
