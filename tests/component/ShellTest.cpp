#include "ComponentFixture.h"
#include "NameOrder.h"
#include "ReportData.h"
#include "Schema.h"
#include "SqlCipherConnection.h"
#include "Storage.h"

#include <QProcess>
#include <QStandardPaths>
#include <algorithm>

// The file is a standard SQLCipher database: the engine's own shell, given
// the key, checks, copies and writes it, and the component still orders by
// name what the shell wrote.
namespace {

class ShellTest : public ComponentTest
{
protected:
    void SetUp() override
    {
        ComponentTest::SetUp();
        if (QStandardPaths::findExecutable(QStringLiteral("sqlcipher")).isEmpty())
            GTEST_SKIP() << "the sqlcipher shell is not installed (Debian package sqlcipher)";
    }

    // Runs a script in the shell on the file at `path`, keyed as Database.cpp
    // keys it; the output, with any error the shell wrote after it.
    static QString shell(const QString& path, const QByteArray& script)
    {
        QProcess process;
        process.start(QStringLiteral("sqlcipher"), {QStringLiteral("-batch"), path});
        const QByteArray key = Storage::readKey(Jobs::settingsPath());
        process.write("PRAGMA key = \"x'" + key + "'\";\nPRAGMA cipher_page_size = 4096;\n" +
                      script + "\n");
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(120000));
        const QString errors = QString::fromUtf8(process.readAllStandardError());
        QString out = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
        // Newer shells answer the key pragma with "ok".
        if (out.startsWith(QLatin1String("ok\n")))
            out = out.mid(3);
        else if (out == QLatin1String("ok") && !script.contains("check"))
            out.clear();
        return errors.isEmpty() ? out : out + QStringLiteral("\nERROR: ") + errors.trimmed();
    }

    // The department of each row of a report set, read in small slices on a
    // report connection.
    static QStringList deptsInSlices(DbConnection& db, const QString& set)
    {
        ReportData data(db, set);
        QStringList depts;
        while (!data.atEnd()) {
            const DbResult slice = data.next(2);
            const qsizetype dept = slice.columns.indexOf(QStringLiteral("Dept"));
            for (const QVariantList& row : slice.rows)
                depts << row.value(dept).toString();
        }
        return depts;
    }

    static QStringList deptsOf(Recordset* list)
    {
        QStringList out;
        for (list->MoveFirst(); !list->isEOF(); list->MoveNext())
            out << list->value(QStringLiteral("Dept")).toString();
        return out;
    }

    static QStringList inNameOrder(QStringList names)
    {
        std::stable_sort(names.begin(), names.end(), nameLess);
        return names;
    }
};

TEST_F(ShellTest, TheEnginesShellChecksVacuumsAndDumpsTheFile)
{
    for (const char* dept : {"Billing", "accounting", "Zeta", "Émergence"})
        close(addTicket(QStringLiteral("Caller"), QStringLiteral("Monitor flickers"),
                        QString::fromUtf8(dept)));
    addTicket(QStringLiteral("Open caller"), QStringLiteral("Printer jams"),
              QStringLiteral("Sales"));
    const QString path = inst.databasePath();

    EXPECT_EQ(shell(path, "PRAGMA integrity_check;"), QStringLiteral("ok"));
    EXPECT_EQ(shell(path, "VACUUM;\nPRAGMA integrity_check;"), QStringLiteral("ok"));

    // A dump restored into a new keyed file is whole and checks.
    const QString dump = shell(path, ".dump");
    ASSERT_FALSE(dump.contains(QLatin1String("ERROR:"))) << dump.toStdString();
    const QString copy = inst.folder() + QStringLiteral("/mdb/restored.db");
    EXPECT_EQ(shell(copy, dump.toUtf8() + "\nPRAGMA integrity_check;"), QStringLiteral("ok"));
    EXPECT_EQ(shell(copy, "SELECT count(*) FROM tblTickets;"), QStringLiteral("5"));
    auto restored = makeSqlCipherConnection(copy, Jobs::settingsPath());
    restored->open();
    EXPECT_EQ(Schema::version(*restored), Schema::Latest);
    EXPECT_EQ(deptsInSlices(*restored, QStringLiteral("cmdClosedDept_Grouping")),
              (QStringList{"accounting", "Billing", QString::fromUtf8("Émergence"), "Zeta"}));
    EXPECT_EQ(errorBoxes(), 0);
}

TEST_F(ShellTest, TicketsTheShellInsertsAndUpdatesAreListedAndReportedInTheNameOrder)
{
    for (const char* dept : {"Billing", "accounting", "Zeta"})
        addTicket(QStringLiteral("Caller"), QStringLiteral("Monitor flickers"),
                  QString::fromUtf8(dept));
    // Kept from before the shell's writes, as the program keeps it.
    auto reports = ReportData::connect(inst.folder());

    const QString written =
        shell(inst.databasePath(),
              QString::fromUtf8(
                  "INSERT INTO tblTickets (TicketID, Caller, Dept, DateIn, TimeIn, Tech, Status, "
                  "Priority) VALUES ('T-100', 'Shell', 'Émergence', '2025-06-02', '14:35:00', "
                  "'anna abbott', 'OPEN', 'LOW');\n"
                  "UPDATE tblTickets SET Dept = 'aardvark' WHERE TicketID = 'T-1';\n"
                  "PRAGMA integrity_check;")
                  .toUtf8());
    ASSERT_EQ(written, QStringLiteral("ok"));
    const QStringList expected{"aardvark", "accounting", QString::fromUtf8("Émergence"), "Zeta"};

    // A report run before any write of the program: its connection only
    // reads, so it orders by the collation.
    EXPECT_EQ(deptsInSlices(*reports, QStringLiteral("cmdOpenTicketsByDept_Grouping")), expected);
    DbResult whole = ReportData::readAll(*reports, QStringLiteral("cmdOpenTicketsByTech_Grouping"));
    ASSERT_EQ(whole.rows.size(), 4);
    EXPECT_EQ(whole.rows.constLast().value(whole.columns.indexOf("TicketID")).toString(),
              QStringLiteral("T-100")) // "anna abbott" after "Anna Abbott"
        << "the shell's ticket last";

    // The component's own list, all called the same day: department order.
    auto open = jobs.LoadOpenTickets();
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(deptsOf(open.get()), expected);

    // The component's next write gives the shell's tickets their keys; the
    // reports read through the index again, in the same order.
    addTicket(QStringLiteral("After"), QStringLiteral("Mouse"), QStringLiteral("Mail Room"));
    EXPECT_FALSE(Schema::nameKeysMissing(*reports));
    EXPECT_EQ(deptsInSlices(*reports, QStringLiteral("cmdOpenTicketsByDept_Grouping")),
              inNameOrder(expected + QStringList{"Mail Room"}));
    close(QStringLiteral("T-100"));
    EXPECT_EQ(deptsInSlices(*reports, QStringLiteral("cmdClosedDept_Grouping")),
              QStringList{QString::fromUtf8("Émergence")});
    EXPECT_EQ(errorBoxes(), 0);
}

// A connection opened after another tool's write keys its names at the open,
// also the report connection (before it turns read-only).
TEST_F(ShellTest, AnOpenAfterTheShellsWriteKeysTheNamesAtOnce)
{
    addTicket(QStringLiteral("Caller"), QStringLiteral("Monitor flickers"),
              QStringLiteral("Billing"));
    ASSERT_EQ(shell(inst.databasePath(),
                    "UPDATE tblTickets SET Dept = 'Zeta', Tech = NULL;\n"
                    "SELECT count(*) FROM tblTicketOrder WHERE DeptKey IS NULL;"),
              QStringLiteral("1"));
    auto reports = ReportData::connect(inst.folder());
    EXPECT_FALSE(Schema::nameKeysMissing(*reports));
    const DbResult keys =
        reports->execute(QStringLiteral("SELECT DeptKey, TechKey FROM tblTicketOrder"));
    ASSERT_EQ(keys.rows.size(), 1);
    EXPECT_EQ(keys.rows[0][0].toByteArray(), NameOrder::sortKey(QStringLiteral("Zeta")));
    EXPECT_EQ(keys.rows[0][1].toByteArray(), NameOrder::sortKey(QVariant()));
}

} // namespace
