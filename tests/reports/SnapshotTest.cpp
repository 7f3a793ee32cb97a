/*
 * Checks that one report run reads one snapshot of the database. Its first slice begins the
 * snapshot, every later slice reads inside it, and the snapshot ends however the reading ends,
 * without holding back writers. A logging fake connection records the transaction calls and reads
 * that ReportData makes as a read finishes, fails, stops, is destroyed or runs inside a caller's
 * transaction. Fixture tests on both engines make writes between slices, run commands side by
 * side, end reads in each way and close report windows. They check the run matches a whole read
 * taken before the write and that no snapshot is left open.
 */
#include "AppError.h"
#include "DataReport.h"
#include "DbConnection.h"
#include "Engine.h"
#include "FolderRegistration.h"
#include "Registry.h"
#include "RegistryNames.h"
#include "ReportCommands.h"
#include "ReportData.h"
#include "ReportFixture.h"
#include "ReportGrouping.h"
#include "ReportWindow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTest>
#include <algorithm>
#include <functional>

// One report run reads one picture of the database: every slice of a run in
// the snapshot its first slice took, which ends with the reading and never
// holds a writer back.
namespace {

// A connection that logs what a read asks of it: rows of a department list
// (or of a grouping set) in slices, and a failure at a given statement.
class LoggingConnection final : public DbConnection
{
public:
    // rowsLeft is the number of rows still to hand out, counted down, so the read's keys come back
    // as T-5 down to T-1.
    int rowsLeft = 5;
    int failAt = 0; // the statement, counted from 1, that fails; 0 for none
    QStringList log;

    void open() override {}
    bool isOpen() const override { return true; }
    void begin() override { start("begin"); }
    void beginWrite() override { start("begin write"); }
    void beginSnapshot() override { start("snapshot"); }
    // Each call logs "read" and counts one statement, and the statement numbered failAt throws
    // instead of returning rows.
    DbResult execute(const QString&, const QVariantList& params) override
    {
        log << "read";
        if (++m_statements == failAt)
            throw AppError(11, QStringLiteral("database disk image is malformed"));
        DbResult result;
        result.columns = {"TicketID", "Dept", "SortKey1", "SortKey2", "ID"};
        // The slice limit is taken from the last bound parameter. With 5 rows and slices of 2, the
        // reads return 2, 2 and 1 rows, which matches the three "read" entries of a read to its
        // end.
        const int limit = params.value(params.size() - 1).toInt();
        for (; rowsLeft > 0 && result.rows.size() < limit; --rowsLeft)
            result.rows.append(
                {QString("T-%1").arg(rowsLeft), "Sales", "Sales", "2025-01-01", qint64(rowsLeft)});
        return result;
    }
    // Only the first parameter set is used.
    DbResult executeMany(const QString& sql, const QList<QVariantList>& sets) override
    {
        return execute(sql, sets.value(0));
    }
    // Commit and rollback both log "end", so the log records that a transaction ended but not how.
    void commit() override { finish(); }
    void rollback() override { finish(); }
    bool inTransaction() const override { return m_inTransaction; }
    void close() override {}

private:
    void start(const char* what)
    {
        log << what;
        m_inTransaction = true;
    }
    void finish()
    {
        log << "end";
        m_inTransaction = false;
    }

    int m_statements = 0;
    bool m_inTransaction = false;
};

// Groups as "value: key key ...", so that rows and group totals compare at
// once; a set that is not grouped as one line of its keys.
QStringList describe(const report::Result& result)
{
    QStringList out;
    const int key = result.columnIndex("TicketID");
    if (result.groupColumn.isEmpty()) {
        QStringList rows;
        for (const QVariantList& row : result.rows)
            rows.append(row.at(key).toString());
        return {rows.join(' ')};
    }
    for (const auto& group : result.groups) {
        QStringList rows;
        for (int row : group.rows)
            rows.append(result.rows.at(row).at(key).toString());
        out.append(group.value.toString() + ": " + rows.join(' '));
    }
    return out;
}

} // namespace

TEST(ReportSnapshot, EverySliceOfAReadIsInTheSnapshotItsFirstSliceBeganUntilTheReadEnds)
{
    struct Case
    {
        const char* what;
        const char* set;
        int failAt;
        std::function<void(std::unique_ptr<ReportData>&, LoggingConnection&)> act;
        QStringList log;
        bool readsOn; // whether a slice may still be asked for afterwards
    };
    // Reads slices of two until the reader reports its end.
    const auto readToTheEnd = [](std::unique_ptr<ReportData>& read, LoggingConnection&) {
        while (!read->atEnd())
            read->next(2);
    };
    // log is the exact sequence of connection calls the case must leave. readsOn says whether a
    // later next may return an empty slice rather than throw.
    const Case cases[] = {
        {"read to its end",
         "cmdDeptList",
         0,
         readToTheEnd,
         {"snapshot", "read", "read", "read", "end"},
         true},
        {"a failed slice",
         "cmdDeptList",
         2,
         readToTheEnd,
         {"snapshot", "read", "read", "end"},
         false},
        {"a failed look for the next name",
         "cmdClosedDept_Grouping",
         2,
         [](std::unique_ptr<ReportData>& read, LoggingConnection&) {
             read->next(2);
             read->groupGoesOnInOrder();
         },
         {"snapshot", "read", "read", "end"},
         false},
        {"stopped",
         "cmdDeptList",
         0,
         [](std::unique_ptr<ReportData>& read, LoggingConnection&) {
             read->next(2);
             read->stop();
         },
         {"snapshot", "read", "end"},
         false},
        {"dropped before its end",
         "cmdDeptList",
         0,
         [](std::unique_ptr<ReportData>& read, LoggingConnection&) {
             read->next(2);
             read.reset();
         },
         {"snapshot", "read", "end"},
         false},
        // Its slices would see that transaction's picture; the transaction is
        // the caller's to end.
        {"begun inside another transaction",
         "cmdDeptList",
         0,
         [](std::unique_ptr<ReportData>& read, LoggingConnection& db) {
             db.begin();
             read->next(2);
         },
         {"begin"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoggingConnection db;
        db.failAt = c.failAt;
        // The reader starts no transaction when it is built, only with its first slice.
        auto read = std::make_unique<ReportData>(db, c.set);
        EXPECT_FALSE(read->inSnapshot());
        try {
            // A failure thrown by the action is expected in the failing cases. The log comparison
            // shows what the reader did before and after it.
            c.act(read, db);
        } catch (const AppError&) {
        }
        EXPECT_EQ(db.log, c.log);
        // The dropped case destroyed the reader, and the log already shows its snapshot ended.
        if (!read)
            continue;
        EXPECT_FALSE(read->inSnapshot());
        // The connection is still in a transaction only in the case whose caller began one.
        EXPECT_EQ(db.inTransaction(), c.log == QStringList{"begin"});
        // A read that ended before its end never goes on in another picture.
        const QStringList before = db.log;
        // After the read has ended, another slice must either come back empty or throw one of the
        // two error numbers checked below. Either way, apart from the caller's-transaction case,
        // it must not touch the connection, because a new snapshot would read a different picture.
        try {
            EXPECT_TRUE(read->next(2).rows.isEmpty());
            EXPECT_TRUE(c.readsOn) << "a slice came after the read ended";
        } catch (const AppError& error) {
            EXPECT_FALSE(c.readsOn);
            EXPECT_TRUE(error.number() == 3704 || error.number() == 3705) << error.number();
        }
        if (c.log != QStringList{"begin"}) {
            EXPECT_EQ(db.log, before);
        }
    }
}

class ReportSnapshotTest : public ReportDataTest
{
protected:
    // Open tickets in three departments and three priorities, closed ones in
    // two departments: each set is read in slices of two.
    void addTickets()
    {
        install.exec("DELETE FROM \"tblTickets\"");
        const char* depts[] = {"Accounting", "Sales", "Tools"};
        const char* priorities[] = {"MEDIUM", "LOW", "HIGH"};
        for (int i = 0; i < 9; ++i)
            addTicket({.caller = QString("open %1").arg(i),
                       .priority = priorities[i % 3],
                       .dept = depts[i / 3],
                       .dateIn = QDate(2025, 3, 20).addDays(-i)});
        for (int i = 0; i < 6; ++i)
            addTicket({.caller = QString("closed %1").arg(i),
                       .status = "CLOSED",
                       .dept = depts[i / 3],
                       .dateOut = QDate(2025, 4, 1).addDays(i),
                       .timeOut = QTime(9, 0)});
    }

    // A set as one whole read over a connection of its own gives it now.
    report::Result wholeRead(const QString& set) const
    {
        auto db = makeConfiguredConnection(install.folder());
        db->open();
        DbResult rows = ReportData::readAll(*db, set);
        db->close();
        report::Result whole;
        whole.groupColumn = ReportData::groupColumn(set);
        whole.orderColumn = ReportData::orderColumn(set);
        whole.orderDescending = ReportData::orderDescending(set);
        whole.columns = std::move(rows.columns);
        whole.rows = std::move(rows.rows);
        // Groups are built the way the report builds them, so describe can compare this result
        // with a run's result line for line.
        if (!whole.groupColumn.isEmpty())
            whole.groups = report::groupRows(whole, whole.groupColumn);
        return whole;
    }

    // Returns the key of the given row of a fresh whole read, or an empty string past its end.
    QString keyAt(const QString& set, int row) const { return keys(wholeRead(set)).value(row); }

    // Whether a connection still reads a picture older than the last write:
    // on the file, a write made after it began cannot be checkpointed; on the
    // server, a session waits in its transaction.
    bool aReadHoldsASnapshot()
    {
        // On the server, any session of this database idle in a transaction counts as a held
        // snapshot.
        if (install.onServer())
            return install
                       .scalar("SELECT count(*) FROM pg_stat_activity WHERE datname = "
                               "current_database() AND state LIKE 'idle in transaction%'")
                       .toLongLong() > 0;
        install.addLocation("Written meanwhile");
        // SQLite's passive checkpoint reports a busy flag, the number of log frames and the number
        // checkpointed. Fewer checkpointed than logged means some reader still holds an older
        // snapshot.
        const QVariantList frames = install.query("PRAGMA wal_checkpoint(PASSIVE)").value(0);
        return frames.value(2).toLongLong() < frames.value(1).toLongLong();
    }
};

ON_BOTH_ENGINES(ReportSnapshotTest);

TEST_P(ReportSnapshotTest, AWriteBetweenSlicesChangesNothingInTheRunAndShowsInTheNext)
{
    struct Case
    {
        const char* what;
        const char* set;
        std::function<void()> write;
    };
    // Each write is made after the first slice (two rows), where a run read
    // slice by slice would show a ticket twice or miss it.
    const Case cases[] = {
        {"a ticket added to a group still to come", "cmdOpenTicketsByDept_Grouping",
         [&] { addTicket({.caller = "added", .dept = "Tools"}); }},
        {"a department renamed, its last ticket after the first slice moving to a group to come",
         "cmdOpenTicketsByDept_Grouping",
         [&] {
             install.exec("UPDATE \"tblTickets\" SET \"Dept\" = 'Zoning' WHERE \"Dept\" = "
                          "'Accounting'");
         }},
        {"a ticket still to come moved to the group read first",
         "cmdOpenTicketsByPriority_Grouping",
         [&] {
             install.exec("UPDATE \"tblTickets\" SET \"Priority\" = 'MEDIUM' WHERE \"Priority\" = "
                          "'HIGH' AND \"Status\" = 'OPEN'");
         }},
        {"a ticket still to come closed", "cmdOpenTickets",
         [&] {
             // The sixth row is closed, which is in the third slice of two.
             install.exec("UPDATE \"tblTickets\" SET \"Status\" = 'CLOSED' WHERE \"TicketID\" = $1",
                          {keyAt("cmdOpenTickets", 5)});
         }},
        {"a ticket still to come deleted", "cmdClosedDept_Grouping",
         [&] {
             install.exec("DELETE FROM \"tblTickets\" WHERE \"TicketID\" = $1",
                          {keyAt("cmdClosedDept_Grouping", 4)});
         }},
    };
    DataReport& data = DataReport::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The tickets are rebuilt for each case, so a write from an earlier case does not carry
        // over.
        addTickets();
        const report::Result before = wholeRead(c.set);

        // The first slice of two is read, and the snapshot begins, before the write is made.
        report::Result run = data.Open(c.set, QString(), 2);
        ASSERT_FALSE(run.complete);
        // Another desk's write goes through at once while the run reads.
        c.write();
        for (int reads = 0; !run.complete && reads < 50; ++reads)
            data.More(c.set, run, 2);
        ASSERT_TRUE(run.complete);
        EXPECT_EQ(run.rows, before.rows);
        EXPECT_EQ(describe(run), describe(before));
        // The completed run must no longer hold its snapshot.
        EXPECT_FALSE(aReadHoldsASnapshot());
        data.Close(c.set);

        // A fresh run shows the write and matches a whole read taken now.
        data.Run(c.set);
        EXPECT_NE(describe(*data.result(c.set)), describe(before))
            << "the next run shows the write";
        EXPECT_EQ(describe(*data.result(c.set)), describe(wholeRead(c.set)));
        data.Close(c.set);
    }
}

TEST_P(ReportSnapshotTest, ACommandRunWhileAnotherRunReadsShowsTheDatabaseAsItIsThen)
{
    addTickets();
    DataReport& data = DataReport::instance();
    const QStringList openBefore = keys(wholeRead("cmdOpenTickets"));

    // The first run's snapshot is taken before the two tickets are added.
    report::Result first = data.Open("cmdOpenTickets", QString(), 2);
    const QString added = addTicket({.caller = "added", .dept = "Accounting"});
    const QString closed = addTicket({.caller = "closed added",
                                      .status = "CLOSED",
                                      .dateOut = QDate(2025, 5, 1),
                                      .timeOut = QTime(9, 0)});

    // Both see the two tickets added after the first run began, and read on
    // in turn with it.
    report::Result second = data.Open("cmdOpenTicketsByDept_Grouping", QString(), 2);
    data.Run("cmdClosedTickets");
    EXPECT_TRUE(keys(*data.result("cmdClosedTickets")).contains(closed));
    // The two runs read alternately in slices of two until both finish, with 50 rounds as a cap.
    for (int reads = 0; (!first.complete || !second.complete) && reads < 50; ++reads) {
        data.More("cmdOpenTickets", first, 2);
        data.More("cmdOpenTicketsByDept_Grouping", second, 2);
    }
    ASSERT_TRUE(first.complete && second.complete);
    EXPECT_EQ(keys(first), openBefore);
    EXPECT_TRUE(keys(second).contains(added));
    // The second run has the tickets of the first run's snapshot plus the one added open ticket.
    EXPECT_EQ(second.rows.size(), openBefore.size() + 1);
    EXPECT_FALSE(aReadHoldsASnapshot());
}

TEST_P(ReportSnapshotTest, TheSnapshotEndsWhenItsReadingEndsWhicheverWay)
{
    // Reports are registered so that the release action can be run through the registry.
    registerReports();
    struct Case
    {
        const char* what;
        std::function<void(report::Result&)> end;
    };
    // This is a pointer because releasing report data destroys the instance. The last case points
    // it at the new instance that instance() returns.
    DataReport* data = &DataReport::instance();
    const Case cases[] = {
        {"its last slice read",
         [&](report::Result& run) {
             while (!run.complete)
                 data->More("cmdClosedTickets", run, 2);
         }},
        {"its result closed", [&](report::Result&) { data->Close("cmdClosedTickets"); }},
        {"its reading stopped",
         [&](report::Result&) {
             data->stopReading("cmdClosedTickets", data->runOf("cmdClosedTickets"));
         }},
        {"the report data released",
         [&](report::Result&) {
             ASSERT_TRUE(Registry::runAction(RegistryName::Action::ReleaseReports));
             EXPECT_FALSE(DataReport::exists());
             data = &DataReport::instance();
         }},
    };
    addTickets();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first slice of two opens the snapshot, so one must be held before each way of ending
        // it is tried.
        report::Result run = data->Open("cmdClosedTickets", QString(), 2);
        ASSERT_TRUE(aReadHoldsASnapshot());
        c.end(run);
        EXPECT_FALSE(aReadHoldsASnapshot());
        data->Close("cmdClosedTickets");
    }
}

TEST_P(ReportSnapshotTest, AReportWindowsReadingEndsWhenItClosesAndNotWhenAnEarlierOneGoes)
{
    // 400 open tickets keep the window's first read from covering the whole set.
    for (int i = 0; i < 400; ++i)
        addTicket({.caller = QString("Caller %1").arg(i)});
    reports::runReportCommand(RegistryName::Action::OpenTickets);
    ReportWindow* window = reports::openWindow(RegistryName::Action::OpenTickets);
    ASSERT_NE(window, nullptr);
    ASSERT_FALSE(window->result().complete);
    EXPECT_TRUE(aReadHoldsASnapshot());

    // Chosen again: the earlier window goes, and its deletion leaves the new
    // window's reading going on.
    reports::runReportCommand(RegistryName::Action::OpenTickets);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    window = reports::openWindow(RegistryName::Action::OpenTickets);
    ASSERT_NE(window, nullptr);
    ASSERT_FALSE(window->result().complete);
    EXPECT_TRUE(aReadHoldsASnapshot());

    // Closing the last window ends its reading and so its snapshot.
    window->close();
    EXPECT_FALSE(aReadHoldsASnapshot());
    EXPECT_TRUE(messages.boxes().isEmpty());
}

TEST_P(ReportSnapshotTest, AReportWindowReadToItsEndShowsTheDatabaseAsItStoodWhenItWasChosen)
{
    for (int i = 0; i < 400; ++i)
        addTicket({.caller = QString("Caller %1").arg(i), .dept = i % 2 ? "Sales" : "Accounting"});
    reports::runReportCommand(RegistryName::Action::OpenByDept);
    ReportWindow* window = reports::openWindow(RegistryName::Action::OpenByDept);
    ASSERT_NE(window, nullptr);
    ASSERT_FALSE(window->result().complete);
    // The expected grouping is read straight after the window is chosen, before the write.
    const QStringList chosen = describe(wholeRead("cmdOpenTicketsByDept_Grouping"));

    // Moving every Sales ticket into Accounting would merge two groups if the window's later
    // slices saw the write.
    install.exec("UPDATE \"tblTickets\" SET \"Dept\" = 'Accounting' WHERE \"Dept\" = 'Sales'");
    QTRY_VERIFY_WITH_TIMEOUT(window->isLaidOut(), 60000);
    EXPECT_EQ(describe(window->result()), chosen);
    EXPECT_FALSE(aReadHoldsASnapshot());
    EXPECT_TRUE(messages.boxes().isEmpty());
}
