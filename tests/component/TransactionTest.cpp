#include "Transaction.h"

#include "ComponentFixture.h"
#include "SqlCipherConnection.h"

#include <stdexcept>

namespace {

class TransactionTest : public ::testing::TestWithParam<TestEngine>
{
protected:
    TestInstallation inst{GetParam()};
    std::unique_ptr<DbConnection> db;

    void SetUp() override
    {
        if (!inst.ready())
            GTEST_SKIP() << TestInstallation::noServerReason().toStdString();
        db = inst.connect();
    }

    void addConfigRow(const QString& id)
    {
        db->execute(QStringLiteral("INSERT INTO \"tblConfig\" (\"ConfigID\") VALUES ($1)"), {id});
    }

    // Seen from another connection, so only what was committed counts.
    int configRows() const
    {
        return inst.scalar(QStringLiteral("SELECT COUNT(*) FROM \"tblConfig\"")).toInt();
    }

    // Writes a row and leaves without committing when told to.
    bool writeUnlessTold(bool leaveEarly)
    {
        Transaction transaction(*db, Transaction::Kind::Write);
        addConfigRow(QStringLiteral("C9"));
        if (leaveEarly)
            return false;
        transaction.commit();
        return true;
    }
};

// The file's own locks.
class FileTransactionTest : public TransactionTest
{
};

} // namespace

ON_BOTH_ENGINES(TransactionTest);
ON_THE_FILE_ONLY(FileTransactionTest);

TEST_P(TransactionTest, ACommittedWriteStays)
{
    {
        Transaction transaction(*db, Transaction::Kind::Write);
        EXPECT_TRUE(db->inTransaction());
        addConfigRow(QStringLiteral("C0"));
        transaction.commit();
        EXPECT_FALSE(db->inTransaction());
    }
    EXPECT_EQ(configRows(), 1);
}

TEST_P(TransactionTest, AnExceptionRollsTheWriteBack)
{
    EXPECT_THROW(
        {
            Transaction transaction(*db, Transaction::Kind::Write);
            addConfigRow(QStringLiteral("C0"));
            throw std::runtime_error("failed halfway");
        },
        std::runtime_error);
    EXPECT_FALSE(db->inTransaction());
    EXPECT_EQ(configRows(), 0);
}

TEST_P(TransactionTest, AnEarlyReturnRollsTheWriteBack)
{
    EXPECT_FALSE(writeUnlessTold(true));
    EXPECT_FALSE(db->inTransaction());
    EXPECT_EQ(configRows(), 0);
    EXPECT_TRUE(writeUnlessTold(false));
    EXPECT_EQ(configRows(), 1);
}

// A write transaction holds the write lock from its start, a read one takes
// none until it reads: another writer is kept out only by the first.
TEST_P(FileTransactionTest, OnlyAWriteTransactionHoldsTheWriteLockFromItsStart)
{
    auto other = makeSqlCipherConnection(
        inst.databasePath(), QDir(inst.folder()).filePath(QStringLiteral("corvane.ini")));
    other->open();
    other->execute(QStringLiteral("PRAGMA busy_timeout = 0"));
    {
        Transaction reading(*db, Transaction::Kind::Read);
        Transaction writing(*other, Transaction::Kind::Write);
        writing.commit();
    }
    Transaction writing(*db, Transaction::Kind::Write);
    EXPECT_THROW(Transaction(*other, Transaction::Kind::Write), AppError);
    EXPECT_FALSE(other->inTransaction());
}

// A connection that is gone cannot roll back; leaving the scope still does not throw.
TEST_P(TransactionTest, TheGuardNeverThrowsWhenItEnds)
{
    EXPECT_NO_THROW({
        Transaction transaction(*db, Transaction::Kind::Write);
        addConfigRow(QStringLiteral("C0"));
        db->close();
    });
    EXPECT_EQ(configRows(), 0);
}
