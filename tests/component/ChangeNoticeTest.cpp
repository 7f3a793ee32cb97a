#include "ChangeNotice.h"

#include "ComponentFixture.h"

#include <chrono>
#include <functional>
#include <thread>

// Two desks on one database, each with its own Jobs object and notice. The
// desks are named in turn, as two programs would be by themselves.
class ChangeNoticeTest : public BothEngines
{
protected:
    void SetUp() override
    {
        BothEngines::SetUp();
        m_desk = Changes::desk();
    }
    void TearDown() override { Changes::setDesk(m_desk); }

    Jobs other;

    static void at(const char* desk) { Changes::setDesk(QString::fromLatin1(desk)); }

    // The server delivers at its own pace; the file at once.
    static bool seen(ChangeNotice& notice)
    {
        for (int i = 0; i < 1000; ++i) {
            if (notice.poll().changed)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    bool countsWrites() const { return GetParam() == TestEngine::Server; }

private:
    QString m_desk;
};

ON_BOTH_ENGINES(ChangeNoticeTest);

TEST_P(ChangeNoticeTest, AnotherDesksWriteIsSeenAndTheDesksOwnIsNot)
{
    at("A");
    ChangeNotice deskA(Changes::Tickets);
    at("B");
    ChangeNotice deskB(Changes::Tickets);
    EXPECT_FALSE(deskA.poll().changed);
    EXPECT_FALSE(deskB.poll().changed);

    at("A");
    const QString key = addTicket(QStringLiteral("Ann"));
    ASSERT_TRUE(seen(deskB));
    EXPECT_FALSE(deskA.poll().changed) << "its own write";

    // B's write reaches A; A's own write, delivered before it, still counts
    // nothing.
    at("B");
    QStringList text{key, QStringLiteral("Reseated the cable"), QStringLiteral("Anna Abbott")};
    QList<QDateTime> dates = callTime();
    ASSERT_TRUE(other.CloseTicket(text, dates));
    ASSERT_TRUE(seen(deskA));
    if (countsWrites()) {
        EXPECT_EQ(deskA.poll().writes, 1);
        EXPECT_EQ(deskB.poll().writes, 1) << "its own close is not counted";
    }

    // Seen means read again: the notice starts over.
    deskA.acknowledge();
    EXPECT_FALSE(deskA.poll().changed);
    at("B");
    addTicket(QStringLiteral("Bo"));
    addTicket(QStringLiteral("Cy"));
    ASSERT_TRUE(seen(deskA));
    if (countsWrites()) {
        for (int i = 0; i < 1000 && deskA.poll().writes < 2; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(deskA.poll().writes, 2);
    }
}

// The server counts tickets, not saves: a ticket saved three times and closed
// is one change, a ticket added a second, and a write of no one ticket (a
// technician added) one more. The technician is added last: the server
// delivers in the order of the commits, so once it is seen all are.
TEST_P(ChangeNoticeTest, ATicketSavedAgainCountsOnce)
{
    if (!countsWrites())
        GTEST_SKIP() << "the file tells only that another desk committed";
    at("B");
    const QString key = addTicket(QStringLiteral("Ann"));
    at("A");
    ChangeNotice deskA(Changes::All);
    at("B");
    for (const char* phone : {"613-555-0101", "613-555-0102", "613-555-0103"}) {
        QStringList text = ticketText(key, QStringLiteral("Ann"));
        text[3] = QString::fromLatin1(phone);
        ASSERT_TRUE(other.UpDateTicket(text));
    }
    ASSERT_TRUE(close(key));
    addTicket(QStringLiteral("Bo"));
    QStringList tech{"T-9", "Ida", "Ives",          "Ida Ives", "Main Campus",
                     "613", "1",   "i@example.com", "IT"};
    ASSERT_TRUE(other.AddTech(tech));
    for (int i = 0; i < 1000 && deskA.poll().unnamed == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const Changes::Count count = deskA.poll();
    ASSERT_EQ(count.unnamed, 1);
    EXPECT_EQ(count.tickets.size(), 2);
    EXPECT_EQ(count.writes, 3);
}

// A write that was not done tells nobody: the announcement belongs to the
// write's own transaction.
TEST_P(ChangeNoticeTest, AWriteRolledBackTellsNobody)
{
    at("A");
    ChangeNotice deskA(Changes::All);
    at("B");
    QStringList gone = ticketText(QStringLiteral("T-404"), QStringLiteral("Nobody"));
    EXPECT_FALSE(other.UpDateTicket(gone)); // no such ticket: rolled back
    EXPECT_FALSE(deskA.poll().changed);
    addTicket(QStringLiteral("Dee"));
    ASSERT_TRUE(seen(deskA));
    if (countsWrites()) {
        EXPECT_EQ(deskA.poll().writes, 1) << "only the ticket saved";
    }
}

// What each write changes, as the lists show it. The server names it; the
// file says only that something was committed, so every notice sees it.
TEST_P(ChangeNoticeTest, EachWriteIsSeenByTheListsItChanges)
{
    struct Case
    {
        const char* what;
        std::function<bool(Jobs&, TestInstallation&)> write;
        unsigned kinds;
    };
    const Case cases[] = {
        {"a technician added",
         [](Jobs& desk, TestInstallation&) {
             QStringList text{"T-9", "Ida", "Ives",          "Ida Ives", "Main Campus",
                              "613", "1",   "i@example.com", "IT"};
             return desk.AddTech(text);
         },
         Changes::Technicians},
        {"a department renamed, carried into open tickets",
         [](Jobs& desk, TestInstallation& installation) {
             installation.addTicket(QStringLiteral("Eve"));
             QStringList text{"D-1", "Accounts",      "1",   "Main Campus", "613",
                              "1",   "d@example.com", "Pat", "Accounting"};
             return desk.UpdateDept(text);
         },
         Changes::Departments | Changes::Tickets},
        {"the company",
         [](Jobs& desk, TestInstallation&) {
             QStringList text{"Orrimoor",      "1 Road",         "", "Town", "ON", "K7L", "613",
                              "e@example.com", "www.example.com"};
             return desk.UpdateConfig(text);
         },
         Changes::Company},
    };
    const unsigned watched[] = {Changes::Tickets, Changes::Technicians, Changes::Departments,
                                Changes::Locations, Changes::Company};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        at("A");
        std::vector<std::unique_ptr<ChangeNotice>> notices;
        for (unsigned kind : watched)
            notices.push_back(std::make_unique<ChangeNotice>(kind));
        ChangeNotice everything(Changes::All);
        at("B");
        ASSERT_TRUE(c.write(jobs, inst));
        ASSERT_TRUE(seen(everything));
        // Each notice has a connection of its own, so on the server each announcement
        // arrives in its own time: wait for the expected ones, then look at the rest.
        std::vector<bool> expected(notices.size());
        for (size_t i = 0; i < notices.size(); ++i) {
            SCOPED_TRACE(watched[i]);
            expected[i] = !countsWrites() || (c.kinds & watched[i]) != 0;
            if (expected[i]) {
                EXPECT_TRUE(seen(*notices[i]));
            }
        }
        for (size_t i = 0; i < notices.size(); ++i) {
            SCOPED_TRACE(watched[i]);
            if (!expected[i]) {
                EXPECT_FALSE(notices[i]->poll().changed);
            }
        }
    }
}
