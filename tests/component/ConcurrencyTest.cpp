/*
 * Starts two child processes of this same test binary, each limited by a gtest filter to the
 * Writer test and told its folder and number through an environment variable. Each child adds and
 * then updates a hundred tickets under keys of its own, through a new Jobs object for each ticket.
 * The parent waits for both children and checks each one's exit code and gtest summary. It then
 * reads the installation directly to check the total row count and that every ticket holds its
 * writer's updated problem text.
 */
#include "ComponentFixture.h"

#include <QCoreApplication>
#include <QProcess>
#include <memory>
#include <vector>

// Two programs on one database: each writer is this test binary run again as
// a process of its own, so that the engine's locks work between processes as
// they do between two desks.

namespace {

constexpr int kTickets = 100;
// The parent sets this to the installation folder and the writer number joined by '|'; when it is
// unset, the Writer test skips itself.
const char* const kWriterVariable = "CORVANE_TEST_WRITER"; // folder|writer number

QString keyOf(int writer, int n)
{
    // Writer 0 gets T-1001 to T-1100 and writer 1 gets T-2001 to T-2100, so the two writers never
    // share a key while kTickets stays under 1000.
    return QStringLiteral("T-%1").arg((writer + 1) * 1000 + n + 1);
}

QString updatedProblem(int writer, int n)
{
    return QStringLiteral("Writer %1 updated ticket %2").arg(writer).arg(n);
}

QStringList ticket(int writer, int n, const QString& problem)
{
    return {keyOf(writer, n),
            QStringLiteral("Caller %1").arg(n),
            QStringLiteral("Accounting"),
            QStringLiteral("613-555-0199"),
            QStringLiteral("42"),
            QStringLiteral("caller@example.com"),
            QStringLiteral("Anna Abbott"),
            problem,
            QStringLiteral("Main Campus"),
            QStringLiteral("HIGH")};
}

} // namespace

// Runs only as a writer process started by the test below.
TEST(ConcurrentWriters, Writer)
{
    const QStringList job = qEnvironmentVariable(kWriterVariable).split(QLatin1Char('|'));
    // In an ordinary run the variable is empty, and splitting an empty string gives one element,
    // so the test skips instead of writing anywhere.
    if (job.size() != 2)
        GTEST_SKIP() << "runs only as a writer process";
    // Jobs must be pointed at the parent's installation before the first Jobs object is built
    // below.
    Jobs::setProgramFolder(job[0]);
    const int writer = job[1].toInt();
    ScriptedMessages msgs;
    for (int n = 0; n < kTickets; ++n) {
        Jobs jobs;
        SCOPED_TRACE(n);
        // FetchTicketID has to answer before each add, though the key comes from keyOf and not
        // from its result.
        ASSERT_TRUE(jobs.FetchTicketID());
        QStringList text = ticket(writer, n, QStringLiteral("Monitor flickers"));
        QList<QDateTime> dates{QDateTime::currentDateTime(), QDateTime::currentDateTime()};
        ASSERT_TRUE(jobs.AddTicket(text, dates));
        text = ticket(writer, n, updatedProblem(writer, n));
        ASSERT_TRUE(jobs.UpDateTicket(text));
        // Any box at all, not only an error, fails the writer, and the box texts go into the
        // output the parent reads.
        ASSERT_TRUE(msgs.boxes().isEmpty()) << msgs.texts().join(QLatin1Char('\n'));
    }
}

TEST_F(ComponentTest, TwoProgramsWritingAtOnceLoseNoCallAndNoWrite)
{
    constexpr int kWriters = 2;
    std::vector<std::unique_ptr<QProcess>> writers;
    for (int w = 0; w < kWriters; ++w) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kWriterVariable),
                   inst.folder() + QLatin1Char('|') + QString::number(w));
        p->setProcessEnvironment(env);
        // Merged channels let readAll below return stdout and stderr together, gtest's summary
        // included.
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=ConcurrentWriters.Writer")});
        ASSERT_TRUE(p->waitForStarted());
        writers.push_back(std::move(p));
    }
    for (auto& p : writers) {
        // Each writer gets up to 300000 ms to finish.
        ASSERT_TRUE(p->waitForFinished(300000));
        const QByteArray output = p->readAll();
        EXPECT_EQ(p->exitCode(), 0) << output.toStdString();
        // A skipped Writer test would also exit with 0, so the summary must show one test passed.
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    }
    // Two writers times 100 tickets gives 200 rows, one for each key.
    EXPECT_EQ(inst.scalar(QStringLiteral("SELECT COUNT(*) FROM tblTickets")).toInt(),
              kWriters * kTickets);
    for (int w = 0; w < kWriters; ++w)
        for (int n = 0; n < kTickets; ++n)
            EXPECT_EQ(ticketValue(keyOf(w, n), QStringLiteral("Problem")).toString(),
                      updatedProblem(w, n));
}
