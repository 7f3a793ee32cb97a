#include "ComponentFixture.h"

#include <QFile>
#include <random>

namespace {

QString plan(const TestInstallation& inst, const QString& sql)
{
    QString out;
    for (const QVariantList& row : inst.query(QStringLiteral("EXPLAIN QUERY PLAN ") + sql))
        out += row.value(3).toString() + QLatin1Char('\n');
    return out;
}

} // namespace

// The calls that need only the open tickets read them through their own index,
// whatever the closed history; reads of whole closed tickets read the table in
// order instead of jumping through an index. (The file's query plans.)
TEST_F(ComponentTest, OpenTicketReadsUseTheirIndexAndClosedOnesReadTheTableInOrder)
{
    const char* const open[] = {
        "SELECT * FROM tblTickets WHERE Status = 'OPEN' ORDER BY DateIn,Dept COLLATE NAMES;",
        "SELECT TicketID FROM tblTickets WHERE Status = 'OPEN';",
        "SELECT * FROM tblTickets WHERE Status = 'OPEN' ORDER BY DateIn DESC",
        "SELECT * FROM tblTickets WHERE Status = 'OPEN' ORDER BY Dept,DateIn DESC",
        "SELECT * FROM tblTickets WHERE Status = 'OPEN' ORDER BY Priority DESC,DateIn DESC",
        "UPDATE tblTickets SET Dept='x',ModDate='y' WHERE Status='OPEN' AND Dept='z';",
    };
    for (const char* sql : open)
        EXPECT_TRUE(plan(inst, QLatin1String(sql)).contains(QLatin1String("ixTicketsOpen")))
            << sql << "\n"
            << plan(inst, QLatin1String(sql));
    const char* const closed[] = {
        "SELECT * FROM tblTickets WHERE Status = 'CLOSED';",
        "SELECT * FROM tblTickets WHERE Status = 'CLOSED' ORDER BY DateOut ASC",
        "SELECT * FROM tblTickets WHERE Status = 'CLOSED' AND Problem LIKE '%x%';",
    };
    for (const char* sql : closed) {
        const QString p = plan(inst, QLatin1String(sql));
        EXPECT_TRUE(p.contains(QLatin1String("SCAN"))) << sql << "\n" << p;
        EXPECT_FALSE(p.contains(QLatin1String("INDEX"))) << sql << "\n" << p;
    }
}

// The knowledge base asks only whether a closed ticket exists: no list, an
// empty list or a list, as before, but one row answers "some".
TEST_P(BothEngines, ClosedTicketCheckTellsNoListEmptyAndSome)
{
    inst.addTicket(QStringLiteral("open"), QStringLiteral("OPEN"));
    auto none = jobs.VerifyData(2);
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->isEmpty());
    EXPECT_TRUE(none->isEOF() && none->isBOF());

    const QSet<QString> closedKeys{
        inst.addTicket(QStringLiteral("a"), QStringLiteral("CLOSED")),
        inst.addTicket(QStringLiteral("b"), QStringLiteral("CLOSED")),
    };
    auto some = jobs.VerifyData(2);
    ASSERT_NE(some, nullptr);
    EXPECT_FALSE(some->isEOF() || some->isBOF());
    EXPECT_EQ(some->rowCount(), 1);
    EXPECT_TRUE(closedKeys.contains(some->text(QStringLiteral("TicketID"))));

    if (!inst.onServer()) { // a file gone: no list
        QFile::remove(inst.databasePath());
        EXPECT_EQ(jobs.VerifyData(2), nullptr);
    }
    EXPECT_TRUE(msgs.boxes().isEmpty());
}

// A packed list gives back every kind of value as it went in.
TEST(Recordset, PackedRowsGiveBackEveryValue)
{
    const QString big(qsizetype(3) * 1024 * 1024, QChar(u'é')); // longer than any block
    const QList<QVariantList> rows = {
        {QVariant(), qint64(0), 1.5, QStringLiteral("Zoë's printer"), QByteArray("\0\1x", 3),
         QDate(2026, 3, 14), QTime(23, 59), QDateTime(QDate(1, 1, 1), QTime(0, 0, 1))},
        {qint64(-9007199254740993LL), QString(""), big, QVariant(), QDate(9999, 12, 31),
         QTime(0, 0), QVariant(), -0.25},
        {QString(), QString(), QString(), QString(), QString(), QString(), QString(), QString()},
    };
    const QStringList columns{"A", "B", "C", "D", "E", "F", "G", "H"};
    Recordset list(columns, rows);
    ASSERT_EQ(list.rowCount(), rows.size());
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < columns.size(); ++c) {
            SCOPED_TRACE(QStringLiteral("row %1 column %2").arg(r).arg(c).toStdString());
            const QVariant& want = rows[r][c];
            const QVariant got = list.at(r, c);
            EXPECT_EQ(got.isNull(), want.isNull());
            if (!want.isNull()) {
                EXPECT_EQ(got, want);
            }
        }
    EXPECT_FALSE(list.at(3, 0).isValid());
    EXPECT_FALSE(list.at(0, 8).isValid());
    list.MoveFirst();
    EXPECT_EQ(list.text(QStringLiteral("d")), QStringLiteral("Zoë's printer"));
    EXPECT_THROW(list.text(QStringLiteral("a")), AppError);
    list.Close();
    EXPECT_THROW(list.value(QStringLiteral("A")), AppError);
}

// A list of many rows fills several blocks, rows cut at a block's end move
// whole into the next, and sorting the rows keeps each row's values together.
TEST(Recordset, ManyRowsAcrossBlocksSortWhole)
{
    constexpr int Rows = 30000;
    const auto textOf = [](int id) { return QString(id % 500, QChar(u'a' + id % 26)); };
    Recordset::Builder builder;
    builder.setColumns({QStringLiteral("ID"), QStringLiteral("Text"), QStringLiteral("Group")});
    for (int r = 0; r < Rows; ++r) {
        const int id = Rows - r;
        builder.addInteger(id);
        builder.addText(textOf(id));
        builder.addInteger(id % 3);
        builder.endRow();
    }
    // By group, and in a group as they came (highest number first).
    builder.sortRows(
        0, [&](int a, int b) { return builder.value(a, 2).toInt() < builder.value(b, 2).toInt(); });
    const auto list = builder.finish();
    ASSERT_EQ(list->rowCount(), Rows);
    int row = 0;
    for (int group = 0; group < 3; ++group)
        for (int id = Rows; id >= 1; --id) {
            if (id % 3 != group)
                continue;
            ASSERT_EQ(list->at(row, 0).toInt(), id) << "row " << row;
            ASSERT_EQ(list->at(row, 1).toString(), textOf(id)) << "row " << row;
            ++row;
        }
}

// Stored texts that are not in a date form stay texts; the forms become dates.
TEST_P(BothEngines, ListsReadStoredFormsAndLeaveOtherTextsAlone)
{
    const QString key = inst.addTicket(QStringLiteral("c"), QStringLiteral("CLOSED"));
    inst.exec(
        QStringLiteral("UPDATE \"tblTickets\" SET \"DateIn\" = 'soon', \"TimeIn\" = '07:30:00', "
                       "\"DateOut\" = '2026-02-30', \"ModDate\" = '2026-03-14 08:09:10', "
                       "\"Solution\" = NULL"));
    auto list = jobs.LoadClosedTickets();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->rowCount(), 1);
    list->MoveFirst();
    EXPECT_EQ(list->value(QStringLiteral("TicketID")).toString(), key);
    EXPECT_EQ(list->value(QStringLiteral("DateIn")), QVariant(QStringLiteral("soon")));
    EXPECT_EQ(list->value(QStringLiteral("TimeIn")), QVariant(QTime(7, 30)));
    EXPECT_EQ(list->value(QStringLiteral("DateOut")), QVariant(QStringLiteral("2026-02-30")));
    EXPECT_EQ(list->value(QStringLiteral("ModDate")),
              QVariant(QDateTime(QDate(2026, 3, 14), QTime(8, 9, 10))));
    EXPECT_EQ(list->value(QStringLiteral("ID")).typeId(), QMetaType::LongLong);
    EXPECT_TRUE(list->value(QStringLiteral("Solution")).isNull());
}

// With thousands of distinct words (names, codes, misspellings) the search
// finds exactly what the plain query finds: after a rebuild of the search
// table and after words added one ticket at a time. (The file's search table.)
TEST_F(ComponentTest, SearchAgreesWithThePlainQueryOverALargeVocabulary)
{
    std::mt19937 rng(11);
    // The Kelvin sign and the long s fold into ASCII letters.
    const std::u32string letters = U"abcdefghijklmnopqrstuvwxyzéöß0123456789\u212A\u017F";
    auto word = [&] {
        std::u32string w;
        for (int n = 2 + int(rng() % 8); n > 0; --n)
            w += letters[rng() % letters.size()];
        return QString::fromStdU32String(w);
    };
    QStringList vocabulary;
    for (int i = 0; i < 4000; ++i)
        vocabulary << word();
    auto sentence = [&] {
        QStringList s;
        for (int n = 1 + int(rng() % 5); n > 0; --n) {
            QString w = vocabulary[int(rng() % vocabulary.size())];
            if (rng() % 3 == 0)
                w = w.toUpper();
            s << w;
        }
        return s.join(rng() % 4 ? QStringLiteral(" ") : QStringLiteral("-"));
    };
    // Written behind the component's back: the next ticket write rebuilds.
    for (int batch = 0; batch < 5; ++batch) {
        QStringList values;
        for (int i = 0; i < 500; ++i)
            values
                << QStringLiteral("('K-%1', 'CLOSED', '%2')").arg(batch * 500 + i).arg(sentence());
        inst.exec(QStringLiteral("INSERT INTO tblTickets (TicketID, Status, Problem) VALUES ") +
                  values.join(QLatin1Char(',')));
    }
    auto check = [&](const char* when) {
        std::mt19937 pick(5);
        for (int i = 0; i < 60; ++i) {
            const QString w = vocabulary[int(pick() % vocabulary.size())];
            const int from = int(pick() % std::max<qsizetype>(1, w.size() - 2));
            QString p = w.mid(from, 3 + int(pick() % 4));
            if (i % 5 == 1)
                p = p.toUpper();
            if (i % 7 == 2)
                p += QStringLiteral("%") + vocabulary[int(pick() % vocabulary.size())].left(3);
            if (i % 11 == 3 && p.size() > 3)
                p[1] = QLatin1Char('_');
            SCOPED_TRACE(QStringLiteral("%1: %2").arg(QLatin1String(when), p).toStdString());
            auto list = jobs.SearchProblem(p);
            ASSERT_NE(list, nullptr);
            QSet<QString> expected;
            for (const QVariantList& row :
                 inst.query(QStringLiteral("SELECT TicketID FROM tblTickets WHERE Status = "
                                           "'CLOSED' AND Problem LIKE ?"),
                            {QLatin1Char('%') + p + QLatin1Char('%')}))
                expected.insert(row[0].toString());
            ASSERT_EQ(column(list.get(), QStringLiteral("TicketID")), expected);
        }
    };
    addTicket(QStringLiteral("trigger"), sentence()); // indexes the 2,500
    EXPECT_EQ(inst.scalar(QStringLiteral("SELECT COUNT(*) FROM tblSearchPending")).toInt(), 0);
    check("after a rebuild");
    // New words one ticket at a time, each with its own fragments.
    for (int i = 0; i < 40; ++i) {
        vocabulary << word() + word();
        const QString key = addTicket(QStringLiteral("one"), vocabulary.last() + ' ' + sentence());
        ASSERT_TRUE(close(key));
    }
    check("after single writes");
    EXPECT_EQ(errorBoxes(), 0);
}
