/*
 * Tests how ErrorLog lays out and appends entries to error.log, and how HandleStartupError logs
 * and shows its box. The fixture points the program folder at a temporary directory for each test
 * and restores it afterwards, so append and the handler write only there. Tests read the raw bytes
 * back to check line order and CR LF endings, and use lstat to check the file mode. Other tests
 * put a folder, symbolic links, a hard link or a FIFO at the log's path and expect append to
 * return false, leave everything outside unchanged, and still let the start-up box appear.
 */
#include "ErrorLog.h"

#include "FakeClock.h"
#include "ScriptedMessages.h"
#include "modGlobal.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The frame lines the log must produce exactly: kRule surrounds the header title and closes each
// entry, and kBlank opens each entry, so any change in their width must change both sides.
const QString kRule = QStringLiteral("%---------------------------------------------------%");
const QString kBlank = QStringLiteral("%                                                   %");

// Returns the whole file, or an empty array when it cannot be opened, so a missing log reads as
// empty instead of failing here.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives the permission bits of the path itself, including the set-id and sticky bits, or -1 when
// lstat fails; lstat reports a symbolic link's own mode rather than its target's.
int modeOf(const QString& path)
{
    struct stat info = {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0
               ? static_cast<int>(info.st_mode & 07777)
               : -1;
}

// The process's umask for one scope.
class Umask
{
public:
    // Installs the mask and keeps the one it replaced, which the destructor puts back; copying is
    // deleted so that restore happens exactly once.
    explicit Umask(mode_t mask) : m_previous(::umask(mask)) {}
    ~Umask() { ::umask(m_previous); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t m_previous;
};

class ErrorLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Saved so that TearDown can hand the process-wide program folder back to later tests.
        m_previous = Jobs::programFolder();
        Jobs::setProgramFolder(m_dir.path());
    }
    void TearDown() override { Jobs::setProgramFolder(m_previous); }
    QString logPath() const { return QDir(m_dir.path()).filePath(QStringLiteral("error.log")); }

    QTemporaryDir m_dir;
    QString m_previous;
    // One fixed moment for every entry, so the date and time text of an entry can be predicted.
    const QDateTime m_when{QDate(2026, 3, 14), QTime(9, 26, 53)};
};

TEST_F(ErrorLogTest, FirstEntryHasHeaderSecondDoesNot)
{
    ASSERT_TRUE(ErrorLog::append(m_dir.path(), 13, QStringLiteral("Type mismatch"), m_when));
    const QByteArray first = readAll(logPath());
    // A first entry written to a missing log is nine lines: the header's rule, title and rule,
    // then the blank frame line, a date-and-time line ending in the error number, the procedure
    // name, a dashed line, the description and a closing rule.
    const QList<QByteArray> lines = first.split('\n');
    // Nine lines, each ended by CR LF, and nothing after the last.
    ASSERT_EQ(lines.size(), 10);
    EXPECT_TRUE(lines.last().isEmpty());
    for (int i = 0; i < 9; ++i)
        EXPECT_TRUE(lines[i].endsWith('\r')) << i;
    // Gives one line with its trailing CR removed, decoded as UTF-8.
    auto line = [&](int i) { return QString::fromUtf8(lines[i].chopped(1)); };
    EXPECT_EQ(line(0), kRule);
    EXPECT_EQ(line(1), QStringLiteral("           The Corvane - Error Log"));
    EXPECT_EQ(line(2), kRule);
    EXPECT_EQ(line(3), kBlank);
    // The date follows the system locale's short format, so only the start of the line is compared
    // with it; 26:53 is the minutes and seconds of m_when.
    EXPECT_TRUE(
        line(4).startsWith(QLocale::system().toString(m_when.date(), QLocale::ShortFormat)));
    EXPECT_TRUE(line(4).contains(QStringLiteral("26:53")));
    EXPECT_TRUE(line(4).endsWith(QStringLiteral("Error: 13")));
    EXPECT_EQ(line(5), QStringLiteral("SubMain Load Procedure"));
    EXPECT_EQ(line(6), QStringLiteral("---"));
    EXPECT_EQ(line(7), QStringLiteral("Type mismatch"));
    EXPECT_EQ(line(8), kRule);

    ASSERT_TRUE(
        ErrorLog::append(m_dir.path(), -2147217900, QStringLiteral("Syntax error"), m_when));
    const QByteArray both = readAll(logPath());
    // The second append must leave the first entry's bytes as they were and add only after them.
    ASSERT_TRUE(both.startsWith(first));
    const QString second = QString::fromUtf8(both.mid(first.size()));
    // Split on CR LF, the six-line second entry gives seven parts with an empty last one; it has
    // no header and starts straight at the blank frame line.
    const QStringList entry = second.split(QStringLiteral("\r\n"));
    ASSERT_EQ(entry.size(), 7);
    EXPECT_EQ(entry[0], kBlank);
    // For 13 a blank follows the colon, while a negative number takes that place with its minus
    // sign: "Error: 13" against "Error:-2147217900".
    EXPECT_TRUE(entry[1].endsWith(QStringLiteral("Error:-2147217900")));
    EXPECT_EQ(entry[4], QStringLiteral("Syntax error"));
    EXPECT_EQ(entry[5], kRule);
}

TEST_F(ErrorLogTest, DescriptionOfSeveralLinesIsWrittenUnchanged)
{
    const QString description = QStringLiteral("first line\r\nsecond line");
    // The description's own CR LF pair is kept as it is, neither doubled nor replaced, between the
    // dashed line and the closing rule.
    const QString text = ErrorLog::entryText(7, description, m_when, false);
    EXPECT_TRUE(text.contains(QStringLiteral("---\r\nfirst line\r\nsecond line\r\n") + kRule));
}

TEST_F(ErrorLogTest, StartupHandlerLogsAndShowsTheBox)
{
    ScriptedMessages messages;
    FakeClock clock(m_when);
    // False from the handler means start-up stops; the box joins the number, the description, the
    // module and the procedure with CR LF, and strProcedure is left naming the load procedure.
    EXPECT_FALSE(HandleStartupError(AppError(3024, QStringLiteral("Could not find file"))));
    ASSERT_EQ(messages.boxes().size(), 1);
    EXPECT_EQ(messages.last().text,
              QStringLiteral("ERROR #3024\r\n\r\nCould not find file\r\nIn the: ModMain code "
                             "module\r\nProcedure: SubMain Load Procedure"));
    EXPECT_EQ(messages.last().icon, MsgIcon::Critical);
    EXPECT_EQ(messages.last().title, QStringLiteral("Corvane"));
    EXPECT_EQ(strProcedure, QStringLiteral("SubMain Load Procedure"));
    EXPECT_TRUE(readAll(logPath()).contains("Error: 3024\r\nSubMain Load Procedure\r\n---\r\n"
                                            "Could not find file\r\n"));
}

TEST_F(ErrorLogTest, FileErrorsLeaveNoTraceAndStartUpGoesOn)
{
    ScriptedMessages messages;
    // For both numbers the handler returns true, so start-up goes on, and it shows no box and
    // creates no log file.
    for (int number : {53, 75}) {
        EXPECT_TRUE(HandleStartupError(AppError(number, QStringLiteral("File not found"))));
    }
    EXPECT_TRUE(messages.boxes().isEmpty());
    EXPECT_FALSE(QFile::exists(logPath()));
}

TEST_F(ErrorLogTest, UnwritableLogStillShowsTheBox)
{
    // A folder in place of the log file: it cannot be opened for writing.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("error.log")));
    EXPECT_FALSE(ErrorLog::append(m_dir.path(), 5, QStringLiteral("x"), m_when));
    ScriptedMessages messages;
    EXPECT_FALSE(HandleStartupError(AppError(5, QStringLiteral("Invalid procedure call"))));
    ASSERT_EQ(messages.boxes().size(), 1);
    EXPECT_TRUE(messages.last().text.startsWith(QStringLiteral("ERROR #5\r\n")));
}

TEST_F(ErrorLogTest, NewLogIsTheOwnersAloneAndAnOpenOneIsTightened)
{
    // Under a usual 022 mask a new file would get 0644, so the 0600 found afterwards shows that
    // append sets the mode itself.
    const Umask usual(022);
    ASSERT_TRUE(ErrorLog::append(m_dir.path(), 13, QStringLiteral("Type mismatch"), m_when));
    EXPECT_EQ(modeOf(logPath()), 0600);

    ASSERT_TRUE(QFile::remove(logPath()));
    {
        // A log left by an earlier run, given 0644 by chmod: append must tighten it to 0600 and
        // add its entry after the existing text.
        QFile old(logPath());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("earlier entries\r\n");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(logPath()).constData(), 0644), 0);
    ASSERT_TRUE(ErrorLog::append(m_dir.path(), 13, QStringLiteral("Type mismatch"), m_when));
    EXPECT_EQ(modeOf(logPath()), 0600);
    // Appended to, without a header.
    EXPECT_TRUE(readAll(logPath()).startsWith("earlier entries\r\n" + kBlank.toUtf8()));
}

// Something planted in the log's place, pointing outside the installation: the
// log is not written there, nothing outside changes, and the start-up box
// still shows.
TEST_F(ErrorLogTest, PlantedLinkOrSpecialFileIsNeverWrittenThrough)
{
    // A second temporary directory stands for everything outside the installation; victim,
    // victimFolder and unmade are the targets the planted entries point at.
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString victim = QDir(outside.path()).filePath(QStringLiteral("victim.txt"));
    const QString victimFolder = QDir(outside.path()).filePath(QStringLiteral("folder"));
    const QString unmade = QDir(outside.path()).filePath(QStringLiteral("unmade.txt"));
    // Creates name as a symbolic link to target and reports whether that worked.
    auto link = [](const QString& target, const QString& name) {
        return ::symlink(QFile::encodeName(target).constData(),
                         QFile::encodeName(name).constData()) == 0;
    };
    struct Case
    {
        const char* name;
        std::function<bool(const QString& log)> plant;
    };
    // Three symbolic links (to an existing file, to a folder and to a path that does not exist
    // yet), a hard link that shares the victim's data, and a FIFO; opening a FIFO for writing
    // blocks while it has no reader, so append must return rather than wait.
    const QList<Case> cases = {
        {"link to a file", [&](const QString& log) { return link(victim, log); }},
        {"link to a folder", [&](const QString& log) { return link(victimFolder, log); }},
        {"link to no file yet", [&](const QString& log) { return link(unmade, log); }},
        {"second name of a file",
         [&](const QString& log) {
             return ::link(QFile::encodeName(victim).constData(),
                           QFile::encodeName(log).constData()) == 0;
         }},
        {"FIFO without a reader",
         [](const QString& log) {
             return ::mkfifo(QFile::encodeName(log).constData(), 0600) == 0;
         }},
    };
    // Each round removes the previous planted entry and rebuilds the targets with known contents
    // and modes, so damage from one case cannot hide in the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(logPath());
        QDir(victimFolder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(victimFolder));
        ASSERT_EQ(::chmod(QFile::encodeName(victimFolder).constData(), 0755), 0);
        {
            QFile file(victim);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("not the log\n");
        }
        ASSERT_EQ(::chmod(QFile::encodeName(victim).constData(), 0644), 0);
        ASSERT_TRUE(c.plant(logPath()));

        EXPECT_FALSE(ErrorLog::append(m_dir.path(), 5, QStringLiteral("x"), m_when));
        ScriptedMessages messages;
        EXPECT_FALSE(HandleStartupError(AppError(5, QStringLiteral("Invalid procedure call"))));
        ASSERT_EQ(messages.boxes().size(), 1);
        EXPECT_TRUE(messages.last().text.startsWith(QStringLiteral("ERROR #5\r\n")));

        // Outside, the file keeps its text and its 0644 mode, the folder stays empty at 0755, and
        // nothing appears where the dangling link pointed.
        EXPECT_EQ(readAll(victim), "not the log\n");
        EXPECT_EQ(modeOf(victim), 0644);
        EXPECT_EQ(modeOf(victimFolder), 0755);
        EXPECT_TRUE(QDir(victimFolder).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(unmade));
    }
    // Removes the last case's FIFO from the program folder.
    QFile::remove(logPath());
}

} // namespace
