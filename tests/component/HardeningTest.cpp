#include "Hardening.h"

#include "ComponentFixture.h"
#include "Installation.h"
#include "Storage.h"

#include <QDir>
#include <QTemporaryDir>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Run in a child process, so that the test program itself keeps its settings.
TEST(Hardening, CoreDumpsAreTurnedOff)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit limit{};
        const bool ok = Hardening::disableCoreDumps() && ::getrlimit(RLIMIT_CORE, &limit) == 0 &&
                        limit.rlim_cur == 0 && limit.rlim_max == 0 &&
                        ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0;
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(Hardening, WipeOverwritesTheBytesOfItsOwnCopy)
{
    QByteArray key("0123456789abcdef");
    const QByteArray shared = key; // an implicitly shared copy keeps its bytes
    Hardening::wipe(key);
    EXPECT_TRUE(key.isEmpty());
    EXPECT_EQ(shared, QByteArray("0123456789abcdef"));
}

// A database is built under a fresh random name: nothing left behind by an
// earlier attempt stands in its way, and nothing of the building stays.
TEST(Installation, BuildsTheDatabaseUnderARandomNameAndLeavesNothingElse)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("mdb/tessaly.db.building")));
    QString error;
    ASSERT_TRUE(Installation::create(dir.path(), &error)) << error;
    QDir mdb(QDir(dir.path()).filePath(QStringLiteral("mdb")));
    EXPECT_EQ(mdb.entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("tessaly.db")});
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("corvane.ini")});
    for (const QString& file : {QDir(dir.path()).filePath(QStringLiteral("corvane.ini")),
                                mdb.filePath(QStringLiteral("tessaly.db"))}) {
        struct stat st
        {
        };
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << file;
    }
    EXPECT_EQ(Storage::readKey(QDir(dir.path()).filePath(QStringLiteral("corvane.ini"))).size(),
              64);
}
