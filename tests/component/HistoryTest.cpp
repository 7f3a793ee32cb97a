#include "History.h"

#include "ComponentFixture.h"
#include "sql/HistoryStatements.h"

namespace {

class HistoryTest : public BothEngines
{
protected:
    void SetUp() override
    {
        BothEngines::SetUp();
        Jobs::setOperatorName(QStringLiteral("Dana Desk"));
    }
    void TearDown() override { Jobs::setOperatorName(QString()); }

    QList<History::Entry> history(const QString& key)
    {
        auto list = jobs.LoadTicketHistory(key);
        EXPECT_NE(list, nullptr);
        return list ? History::entries(*list) : QList<History::Entry>{};
    }

    static QStringList actions(const QList<History::Entry>& entries)
    {
        QStringList out;
        for (const History::Entry& e : entries)
            out << e.action;
        return out;
    }

    static QVariant after(const History::Entry& e, const QString& field)
    {
        for (const History::Field& f : e.fields)
            if (f.name == field)
                return f.after;
        return QStringLiteral("(not named)");
    }

    static QVariant before(const History::Entry& e, const QString& field)
    {
        for (const History::Field& f : e.fields)
            if (f.name == field)
                return f.before;
        return QStringLiteral("(not named)");
    }

    static QStringList names(const History::Entry& e)
    {
        QStringList out;
        for (const History::Field& f : e.fields)
            out << f.name;
        return out;
    }

    int entryCount()
    {
        return inst.scalar(QStringLiteral("SELECT COUNT(*) FROM \"tblHistory\"")).toInt();
    }
};

} // namespace

// Opened, changed, closed, deleted: each write adds its entry, newest first,
// with when, who and each field's value before and after.
TEST_P(HistoryTest, EveryTicketWriteAddsItsEntryNewestFirst)
{
    const QDateTime start = QDateTime::currentDateTime().addSecs(-1);
    const QString key = addTicket(QStringLiteral("O'Neil"));
    QStringList text = ticketText(key, QStringLiteral("O'Neil"));
    text[3] = QStringLiteral("613-555-0100");
    text[6] = QStringLiteral("Brian Bauer");
    text[7] = QString(5000, QLatin1Char('y'));
    ASSERT_TRUE(jobs.UpDateTicket(text));
    ASSERT_TRUE(close(key));
    msgs.answer(MsgAnswer::Yes);
    ASSERT_TRUE(jobs.DeleteClosedTicket(key));

    const QList<History::Entry> entries = history(key);
    ASSERT_EQ(actions(entries), (QStringList{"deleted", "closed", "changed", "opened"}));
    for (const History::Entry& e : entries) {
        EXPECT_EQ(e.ticket, key);
        EXPECT_EQ(e.operatorName, QStringLiteral("Dana Desk"));
        EXPECT_GE(QDateTime::fromString(e.changedAt, QStringLiteral("yyyy-MM-dd HH:mm:ss")), start);
        // The server names its session's user itself; the file has none.
        EXPECT_EQ(e.databaseUser.isEmpty(), GetParam() == TestEngine::Embedded) << e.databaseUser;
    }

    const History::Entry& opened = entries[3];
    EXPECT_EQ(after(opened, QStringLiteral("Caller")).toString(), QStringLiteral("O'Neil"));
    EXPECT_EQ(after(opened, QStringLiteral("Tech")).toString(), QStringLiteral("Anna Abbott"));
    EXPECT_EQ(after(opened, QStringLiteral("DateIn")).toString(), QStringLiteral("2025-06-02"));
    EXPECT_EQ(after(opened, QStringLiteral("TimeIn")).toString(), QStringLiteral("14:35:00"));
    EXPECT_EQ(after(opened, QStringLiteral("Status")).toString(), QStringLiteral("OPEN"));
    EXPECT_FALSE(names(opened).contains(QStringLiteral("Solution"))) << "nothing given";

    const History::Entry& changed = entries[2];
    EXPECT_EQ(names(changed), (QStringList{"Phone1", "Tech", "Problem"}));
    EXPECT_EQ(before(changed, QStringLiteral("Tech")).toString(), QStringLiteral("Anna Abbott"));
    EXPECT_EQ(after(changed, QStringLiteral("Tech")).toString(), QStringLiteral("Brian Bauer"));
    EXPECT_EQ(after(changed, QStringLiteral("Problem")).toString(), text[7]);

    // The closing names its solution, technician, date and time even where
    // the technician stayed.
    const History::Entry& closed = entries[1];
    EXPECT_EQ(names(closed), (QStringList{"Tech", "Status", "Solution", "DateOut", "TimeOut"}));
    EXPECT_EQ(after(closed, QStringLiteral("Solution")).toString(),
              QStringLiteral("Replaced the cable"));
    EXPECT_EQ(after(closed, QStringLiteral("DateOut")).toString(), QStringLiteral("2025-06-03"));
    EXPECT_EQ(after(closed, QStringLiteral("TimeOut")).toString(), QStringLiteral("09:05:00"));
    EXPECT_EQ(before(closed, QStringLiteral("Status")).toString(), QStringLiteral("OPEN"));

    // The whole row as it was, so that the deleted ticket can still be read.
    const std::optional<History::Row> gone = History::rowAtDeletion(entries);
    ASSERT_TRUE(gone.has_value());
    QStringList columns;
    for (const auto& [name, value] : *gone)
        columns << name;
    EXPECT_EQ(columns.size(), 17) << columns.join(',').toStdString();
    EXPECT_TRUE(columns.contains(QStringLiteral("ModDate")));
    EXPECT_EQ(before(entries[0], QStringLiteral("Solution")).toString(),
              QStringLiteral("Replaced the cable"));
    EXPECT_EQ(before(entries[0], QStringLiteral("Problem")).toString(), text[7]);
    EXPECT_TRUE(jobs.LoadTicket(key)->isEmpty());
    EXPECT_TRUE(msgs.boxes().size() == 1) << "only the delete's question";
}

// A save that changes no field leaves no entry; reopening a closed ticket
// through an update is a change of its status.
TEST_P(HistoryTest, OnlyFieldsThatChangedAreRecorded)
{
    const QString key = addTicket(QStringLiteral("Ada"));
    QStringList same = ticketText(key, QStringLiteral("Ada"));
    ASSERT_TRUE(jobs.UpDateTicket(same));
    EXPECT_EQ(actions(history(key)), (QStringList{"opened"}));

    ASSERT_TRUE(close(key));
    QStringList reopen = ticketText(key, QStringLiteral("Ada"));
    ASSERT_TRUE(jobs.UpDateTicket(reopen));
    const History::Entry e = history(key).value(0);
    EXPECT_EQ(e.action, QLatin1String(History::Changed));
    EXPECT_EQ(names(e), (QStringList{"Tech", "Status"})); // the closing technician undone
    EXPECT_EQ(before(e, QStringLiteral("Status")).toString(), QStringLiteral("CLOSED"));
}

// The update window's save hands over the row as shown: its entry names the
// same fields with the same values as a plain save of the same change, a
// quoted name left as it was is no change, and a save refused because the
// row changed since adds none.
TEST_P(HistoryTest, ASaveAsShownRecordsWhatAPlainSaveRecords)
{
    const auto shownRow = [&](const QString& key) {
        Jobs::Shown shown;
        const Jobs::List row = jobs.LoadTicket(key);
        for (int c = 0; row && c < row->columnCount(); ++c)
            shown.insert(row->columns().at(c), row->at(0, c));
        return shown;
    };
    const auto change = [&](const QString& key) {
        QStringList text = ticketText(key, QStringLiteral("O'Neil"));
        text[4] = QString();
        text[6] = QStringLiteral("Brian Bauer");
        text[9] = QStringLiteral("LOW");
        return text;
    };
    const QString plain = addTicket(QStringLiteral("O'Neil"));
    const QString asShown = addTicket(QStringLiteral("O'Neil"));
    const Jobs::Shown shown = shownRow(asShown);
    QStringList text = change(plain);
    ASSERT_TRUE(jobs.UpDateTicket(text));
    text = change(asShown);
    ASSERT_TRUE(jobs.UpDateTicket(text, shown));

    const History::Entry expected = history(plain).value(0);
    const History::Entry got = history(asShown).value(0);
    ASSERT_EQ(got.action, QLatin1String(History::Changed));
    EXPECT_EQ(names(got), (QStringList{"Ext1", "Tech", "Priority"}));
    EXPECT_EQ(names(got), names(expected));
    for (const History::Field& f : expected.fields) {
        SCOPED_TRACE(f.name.toStdString());
        EXPECT_EQ(before(got, f.name), f.before);
        EXPECT_EQ(after(got, f.name), f.after);
    }
    EXPECT_EQ(before(got, QStringLiteral("Ext1")).toString(), QStringLiteral("42"));
    EXPECT_TRUE(after(got, QStringLiteral("Ext1")).toString().isEmpty());

    // The row shown before that save is no longer the row.
    text = change(asShown);
    text[6] = QStringLiteral("Anna Abbott");
    EXPECT_FALSE(jobs.UpDateTicket(text, shown));
    EXPECT_EQ(history(asShown).size(), 2);
}

// The entry is part of the write: a write that fails leaves none, and an
// entry that cannot be written undoes the write.
TEST_P(HistoryTest, AFailedWriteLeavesNoEntryAndAFailedEntryNoWrite)
{
    const QString key = addTicket(QStringLiteral("Ada"));
    ASSERT_EQ(entryCount(), 1);

    inst.refuse(QStringLiteral("UPDATE"), QStringLiteral("tblTickets"), QStringLiteral("held"));
    QStringList text = ticketText(key, QStringLiteral("Ada King"));
    EXPECT_FALSE(jobs.UpDateTicket(text));
    EXPECT_FALSE(close(key));
    inst.allow(QStringLiteral("tblTickets"));
    EXPECT_EQ(entryCount(), 1);

    inst.refuse(QStringLiteral("INSERT"), QStringLiteral("tblHistory"), QStringLiteral("full"));
    QStringList another = ticketText(QStringLiteral("T-50"), QStringLiteral("Bea"));
    QList<QDateTime> dates = callTime();
    EXPECT_FALSE(jobs.AddTicket(another, dates));
    text = ticketText(key, QStringLiteral("Ada King"));
    EXPECT_FALSE(jobs.UpDateTicket(text));
    msgs.answer(MsgAnswer::Yes);
    EXPECT_FALSE(jobs.DeleteOpenTicket(key));
    inst.allow(QStringLiteral("tblHistory"));
    EXPECT_EQ(inst.scalar(QStringLiteral("SELECT COUNT(*) FROM \"tblTickets\"")).toInt(), 1);
    EXPECT_EQ(ticketValue(key, QStringLiteral("Caller")).toString(), QStringLiteral("Ada"));
    EXPECT_EQ(entryCount(), 1);
    EXPECT_EQ(errorBoxes(), 5);
}

// The read another window calls to say who changed a ticket last.
TEST_P(HistoryTest, TheLastChangeSaysWhoWhenAndWhichFields)
{
    const QString key = addTicket(QStringLiteral("Ada"));
    EXPECT_FALSE(jobs.LastTicketChange(QStringLiteral("T-404")).has_value());
    EXPECT_EQ(jobs.lastFailure(), nullptr) << "none is no failure";
    Jobs::setOperatorName(QStringLiteral("Eve Other"));
    QStringList text = ticketText(key, QStringLiteral("Ada"));
    text[6] = QStringLiteral("Brian Bauer");
    ASSERT_TRUE(jobs.UpDateTicket(text));
    const std::optional<History::Entry> last = jobs.LastTicketChange(key);
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->operatorName, QStringLiteral("Eve Other"));
    EXPECT_EQ(names(*last), (QStringList{"Tech"}));
    EXPECT_FALSE(last->changedAt.isEmpty());
    // Stored text is shown as text, never run as markup.
    EXPECT_TRUE(History::describe(*last).contains(
        QStringLiteral("Technician: \"Anna Abbott\" -> \"Brian Bauer\"")))
        << History::describe(*last).toStdString();
}

// A ticket with 1,000 entries among those of 10,000 other tickets, written
// in between as a desk writes them: its history is read through the index
// by ticket on either engine (the server's statistics taken, as its
// autovacuum takes them), never by reading the whole table; the file reads
// it in the index's order with no sort.
TEST_P(HistoryTest, AThousandEntriesOfATicketAreReadThroughItsIndex)
{
    const QString key = addTicket(QStringLiteral("Ada"));
    auto db = inst.connect();
    const SqlDialect dialect = db->dialect();
    db->beginWrite();
    QList<QVariantList> rows;
    for (int i = 0; i < 1000; ++i) {
        rows << QVariantList{key, QStringLiteral("2025-06-02 10:00:00"), QStringLiteral("Dana"),
                             QStringLiteral("changed"), QStringLiteral("[]")};
        for (int other = 0; other < 20; ++other)
            rows << QVariantList{QStringLiteral("T-%1").arg(100 + (i * 20 + other) % 10000),
                                 QStringLiteral("2025-06-02 10:00:00"), QStringLiteral("Dana"),
                                 QStringLiteral("changed"), QStringLiteral("[]")};
    }
    db->executeMany(Sql::sql(dialect, Sql::HistoryStatement::Insert), rows);
    db->commit();
    db->execute(QStringLiteral("ANALYZE"));

    const bool server = dialect == SqlDialect::PostgreSQL;
    QString plan;
    for (const QVariantList& row :
         db->execute((server ? QStringLiteral("EXPLAIN ") : QStringLiteral("EXPLAIN QUERY PLAN ")) +
                         Sql::sql(dialect, Sql::HistoryStatement::TicketHistory),
                     {key})
             .rows)
        plan += row.value(server ? 0 : 3).toString() + QLatin1Char('\n');
    db->close();
    if (server) {
        // The server may take the entries' pages in the table's order (a
        // bitmap of the index) and sort the thousand rows it found.
        EXPECT_TRUE(plan.contains(QLatin1String("Index Scan using \"ixHistoryTicket\"")) ||
                    plan.contains(QLatin1String("Index Scan Backward using \"ixHistoryTicket\"")) ||
                    plan.contains(QLatin1String("Bitmap Index Scan on \"ixHistoryTicket\"")))
            << plan.toStdString();
        EXPECT_FALSE(plan.contains(QLatin1String("Seq Scan"))) << plan.toStdString();
    } else {
        EXPECT_TRUE(plan.contains(QLatin1String("USING INDEX ixHistoryTicket")))
            << plan.toStdString();
        EXPECT_FALSE(plan.contains(QLatin1String("TEMP B-TREE"))) << plan.toStdString();
    }
    auto list = jobs.LoadTicketHistory(key);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->rowCount(), 1001);
    const QList<History::Entry> entries = History::entries(*list);
    EXPECT_EQ(entries.constLast().action, QLatin1String(History::Opened));
    EXPECT_GT(entries.constFirst().id, entries.at(1).id) << "newest first";
}

ON_BOTH_ENGINES(HistoryTest);

// The history of one ticket among many is read through its index.
TEST_F(ComponentTest, ATicketsHistoryIsReadThroughItsIndex)
{
    const QString key = addTicket(QStringLiteral("Ada"));
    {
        auto db = inst.connect();
        db->beginWrite();
        QList<QVariantList> rows;
        for (int i = 0; i < 1000; ++i) {
            rows << QVariantList{key, QStringLiteral("2025-06-02 10:00:00"), QStringLiteral("Dana"),
                                 QStringLiteral("changed"), QStringLiteral("[]")};
            rows << QVariantList{QStringLiteral("T-%1").arg(i + 100),
                                 QStringLiteral("2025-06-02 10:00:00"), QStringLiteral("Dana"),
                                 QStringLiteral("changed"), QStringLiteral("[]")};
        }
        db->executeMany(Sql::sql(SqlDialect::SQLite, Sql::HistoryStatement::Insert), rows);
        db->commit();
    }
    QString plan;
    for (const QVariantList& row :
         inst.query(QStringLiteral("EXPLAIN QUERY PLAN ") +
                        Sql::sql(SqlDialect::SQLite, Sql::HistoryStatement::TicketHistory),
                    {key}))
        plan += row.value(3).toString() + QLatin1Char('\n');
    EXPECT_TRUE(plan.contains(QLatin1String("USING INDEX ixHistoryTicket"))) << plan.toStdString();
    EXPECT_FALSE(plan.contains(QLatin1String("TEMP B-TREE"))) << plan.toStdString();
    auto list = jobs.LoadTicketHistory(key);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->rowCount(), 1001);
    EXPECT_EQ(History::entries(*list).constLast().action, QLatin1String(History::Opened));
}
