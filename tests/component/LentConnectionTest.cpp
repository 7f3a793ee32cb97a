/*
 * Checks, on the embedded engine, how Jobs objects share the file connections the process keeps,
 * by counting the pages SQLite reads through a file layer installed as the default VFS. One test
 * shows that a second window and search read no page already read. Another changes the key
 * setting, removes the file or swaps in a copy, and expects a new object to read only what a
 * connection of its own could. The last runs objects on four threads at once. Set-up closes every
 * kept connection before the layer is installed, and tear-down closes them again before the layer
 * is removed.
 */
#include "ComponentFixture.h"
#include "SqlCipherConnection.h"
#include "Storage.h"

#include <QFile>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <sqlcipher/sqlite3.h>

// The file connection the process keeps for its Jobs objects: a new object's
// first call finds the pages the last one read, and a kept connection serves
// a new object only where it would serve the object that kept it.
namespace {

// Counts the whole pages the engine reads from each file, by file and offset,
// through a file layer of the test's own put in front of the system's.
class PageReads
{
public:
    // Copies the default VFS and replaces only xOpen. Registering it with 1 makes it the default
    // for connections opened afterwards.
    PageReads()
    {
        real() = sqlite3_vfs_find(nullptr);
        shim() = *real();
        shim().zName = "pagereads";
        // Each file object holds the File header followed by the system's own file object, which
        // openFile places right after it.
        shim().szOsFile = int(sizeof(File)) + real()->szOsFile;
        shim().xOpen = &openFile;
        sqlite3_vfs_register(&shim(), 1);
    }
    // The system VFS is made the default again before the shim is unregistered, so which layer
    // stays default does not depend on what else is registered.
    ~PageReads()
    {
        sqlite3_vfs_register(real(), 1);
        sqlite3_vfs_unregister(&shim());
    }
    PageReads(const PageReads&) = delete;
    PageReads& operator=(const PageReads&) = delete;

    void start() { counts().reset(); }
    // Pages other than the first that were read more than once since start().
    int readTwice() const { return counts().twice(); }
    int pages() const { return counts().pages(); }

private:
    // base must come first: SQLite passes a pointer to it, and the casts treat that pointer as the
    // whole File.
    struct File
    {
        sqlite3_file base;
        sqlite3_file* real;
        std::string path;
    };

    struct Counts
    {
        std::mutex mutex;
        // Keyed by path and byte offset, so each page of each file is counted on its own.
        std::map<std::pair<std::string, sqlite3_int64>, int> reads;
        void reset()
        {
            const std::lock_guard lock(mutex);
            reads.clear();
        }
        void note(const std::string& path, sqlite3_int64 offset)
        {
            const std::lock_guard lock(mutex);
            ++reads[{path, offset}];
        }
        // A page read three times adds one to the count, the same as a page read twice.
        int twice()
        {
            const std::lock_guard lock(mutex);
            int n = 0;
            for (const auto& [at, count] : reads)
                if (at.second != 0 && count > 1)
                    ++n;
            return n;
        }
        int pages()
        {
            const std::lock_guard lock(mutex);
            return int(reads.size());
        }
    };

    // The counts and both VFS objects live in function statics, because the callbacks SQLite calls
    // are plain functions with no pointer back to a PageReads object.
    static Counts& counts()
    {
        static Counts c;
        return c;
    }
    static sqlite3_vfs*& real()
    {
        static sqlite3_vfs* vfs = nullptr;
        return vfs;
    }
    static sqlite3_vfs& shim()
    {
        static sqlite3_vfs vfs{};
        return vfs;
    }
    static sqlite3_file* inner(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

    // Only reads of exactly one cipher page are counted; reads of any other size are passed on
    // without counting.
    static int read(sqlite3_file* f, void* out, int amount, sqlite3_int64 offset)
    {
        if (amount == Storage::CipherPageSize)
            counts().note(reinterpret_cast<File*>(f)->path, offset);
        return inner(f)->pMethods->xRead(inner(f), out, amount, offset);
    }

    static const sqlite3_io_methods* methods()
    {
        // A version 3 method table. Every entry forwards to the inner file, except close, which
        // also destroys the path, and the two fetch entries.
        static const sqlite3_io_methods m = {
            3,
            [](sqlite3_file* f) {
                auto* file = reinterpret_cast<File*>(f);
                const int rc =
                    file->real->pMethods ? file->real->pMethods->xClose(file->real) : SQLITE_OK;
                // The path was constructed in raw memory SQLite provides, so its destructor must
                // be called by hand.
                file->path.~basic_string();
                return rc;
            },
            &read,
            [](sqlite3_file* f, const void* in, int n, sqlite3_int64 at) {
                return inner(f)->pMethods->xWrite(inner(f), in, n, at);
            },
            [](sqlite3_file* f, sqlite3_int64 size) {
                return inner(f)->pMethods->xTruncate(inner(f), size);
            },
            [](sqlite3_file* f, int flags) { return inner(f)->pMethods->xSync(inner(f), flags); },
            [](sqlite3_file* f, sqlite3_int64* size) {
                return inner(f)->pMethods->xFileSize(inner(f), size);
            },
            [](sqlite3_file* f, int level) { return inner(f)->pMethods->xLock(inner(f), level); },
            [](sqlite3_file* f, int level) { return inner(f)->pMethods->xUnlock(inner(f), level); },
            [](sqlite3_file* f, int* out) {
                return inner(f)->pMethods->xCheckReservedLock(inner(f), out);
            },
            [](sqlite3_file* f, int op, void* arg) {
                return inner(f)->pMethods->xFileControl(inner(f), op, arg);
            },
            [](sqlite3_file* f) { return inner(f)->pMethods->xSectorSize(inner(f)); },
            [](sqlite3_file* f) { return inner(f)->pMethods->xDeviceCharacteristics(inner(f)); },
            [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
                return inner(f)->pMethods->xShmMap(inner(f), page, size, extend, out);
            },
            [](sqlite3_file* f, int offset, int n, int flags) {
                return inner(f)->pMethods->xShmLock(inner(f), offset, n, flags);
            },
            [](sqlite3_file* f) { inner(f)->pMethods->xShmBarrier(inner(f)); },
            [](sqlite3_file* f, int deleteFlag) {
                return inner(f)->pMethods->xShmUnmap(inner(f), deleteFlag);
            },
            // No memory mapping: every page comes through xRead.
            [](sqlite3_file*, sqlite3_int64, int, void** out) {
                *out = nullptr;
                return SQLITE_OK;
            },
            [](sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; },
        };
        return &m;
    }

    static int openFile(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags)
    {
        auto* file = reinterpret_cast<File*>(f);
        // pMethods stays null until the inner open succeeds, so a failed open is never closed and
        // its path is never destroyed unbuilt.
        file->base.pMethods = nullptr;
        file->real = reinterpret_cast<sqlite3_file*>(file + 1);
        const int rc = real()->xOpen(real(), name, file->real, flags, outFlags);
        if (rc != SQLITE_OK)
            return rc;
        // SQLite passes no name for temporary files; their reads are counted under an empty path.
        new (&file->path) std::string(name ? name : "");
        file->base.pMethods = methods();
        return SQLITE_OK;
    }
};

class LentConnectionTest : public ComponentFixture
{
protected:
    // The embedded engine opens the file in this process through SQLite, where the counting layer
    // sees its reads.
    LentConnectionTest() : ComponentFixture(TestEngine::Embedded) {}

    void SetUp() override
    {
        ComponentFixture::SetUp();
        // Whatever earlier tests left kept is closed, so that every
        // connection of this test is opened through the counting layer.
        jobs.conDataBase->close();
        // Called on the class, so it closes connections kept by any object, including ones left
        // from earlier tests.
        Jobs::closeKeptConnections();
        reads = std::make_unique<PageReads>();
    }

    void TearDown() override
    {
        // Connections close before the layer goes, since files opened through it still call its
        // methods.
        jobs.conDataBase->close();
        Jobs::closeKeptConnections();
        reads.reset();
    }

    // Closed tickets whose problems fill a few hundred pages, all in the
    // file itself (the log copied into it).
    void closedTickets(int count)
    {
        auto db = inst.connect();
        db->beginWrite();
        // The phrase repeated forty times runs to over a thousand characters per problem. Every
        // third ticket is about a monitor, so 60 tickets give 20 monitor and 40 keyboard problems.
        const QString filler =
            QStringLiteral(" the screen stays dark after the update").repeated(40);
        for (int i = 1; i <= count; ++i)
            db->execute(
                QStringLiteral("INSERT INTO tblTickets (TicketID, Caller, Problem, "
                               "Solution, Status) VALUES (?, 'caller', ?, 'fixed', "
                               "'CLOSED')"),
                {QStringLiteral("T-%1").arg(i),
                 (i % 3 == 0 ? QStringLiteral("Monitor") : QStringLiteral("Keyboard")) + filler});
        db->commit();
        db->execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        db->close();
    }

    std::unique_ptr<PageReads> reads;
};

// A window's object is alive beside the search's own (as the new-ticket
// window keeps both); the second window's search reads no page that the
// first one's read already.
TEST_F(LentConnectionTest, ANewObjectsFirstSearchReadsNoPageTwice)
{
    closedTickets(400);
    // Counting starts after the tickets are written, so only the objects' reads count.
    reads->start();
    Jobs window;
    ASSERT_NE(window.LoadTechs(), nullptr);
    {
        Jobs search;
        const auto found = search.SearchProblem(QStringLiteral("dark after"));
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->rowCount(), 400);
    }
    // Pages the first pair read; the second pair must add neither new pages nor second reads.
    const int firstPages = reads->pages();
    ASSERT_GT(firstPages, 200) << "the search read the tickets from the file";
    Jobs nextWindow;
    ASSERT_NE(nextWindow.LoadTechs(), nullptr);
    Jobs nextSearch;
    const auto again = nextSearch.SearchProblem(QStringLiteral("dark after"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->rowCount(), 400);
    EXPECT_EQ(reads->readTwice(), 0);
    EXPECT_EQ(reads->pages(), firstPages) << "no page the first search did not need";
}

// What makes a kept connection open afresh for the object that kept it makes
// it open afresh for a new object too.
TEST_F(LentConnectionTest, AKeptConnectionServesANewObjectOnlyWhileItWouldServeItsOwn)
{
    // Each change is made between the kept object's search and the new object's search.
    struct Change
    {
        const char* name;
        std::function<void(TestInstallation&)> apply;
        bool readable; // the new object still reads the tickets
    };
    const auto settings = [](TestInstallation& i) {
        return QDir(i.folder()).filePath(QStringLiteral("corvane.ini"));
    };
    const Change changes[] = {
        {"key setting changed",
         [&](TestInstallation& i) {
             QFile ini(settings(i));
             ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
             // Overwrites the settings with a different password, and the new object is then
             // expected to fail to read the tickets.
             ini.write("[Database]\nPassword=" + QByteArray(64, 'b') + "\n");
         },
         false},
        {"file removed", [](TestInstallation& i) { ASSERT_TRUE(QFile::remove(i.databasePath())); },
         false},
        {"file replaced by a copy with one ticket more",
         [](TestInstallation& i) {
             const QString copy = i.databasePath() + QStringLiteral(".copy");
             // Checkpointing first puts every row into the file itself before it is copied.
             i.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
             ASSERT_TRUE(QFile::copy(i.databasePath(), copy));
             {
                 auto db = makeSqlCipherConnection(
                     copy, QDir(i.folder()).filePath(QStringLiteral("corvane.ini")));
                 db->open();
                 db->execute(QStringLiteral("INSERT INTO tblTickets (TicketID, Problem, Status) "
                                            "VALUES ('T-99', 'Keyboard sticks', 'CLOSED')"));
                 db->execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
                 db->close();
             }
             // The old log and shared-memory files are removed so the renamed copy is not read
             // together with them.
             for (const char* side : {"-wal", "-shm"})
                 QFile::remove(i.databasePath() + QLatin1String(side));
             // Renaming over the path leaves a different file under the same name.
             ASSERT_EQ(std::rename(QFile::encodeName(copy).constData(),
                                   QFile::encodeName(i.databasePath()).constData()),
                       0);
         },
         true},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        // A new installation and message script for each change, so one change cannot affect the
        // next.
        TestInstallation i;
        ScriptedMessages boxes;
        i.addTicket(QStringLiteral("one"), QStringLiteral("CLOSED"), QStringLiteral("Keyboard"));
        {
            Jobs kept;
            const auto first = kept.SearchProblem(QStringLiteral("keyboard"));
            ASSERT_NE(first, nullptr);
            ASSERT_EQ(first->rowCount(), 1);
        }
        change.apply(i);
        Jobs fresh;
        const auto found = fresh.SearchProblem(QStringLiteral("keyboard"));
        // Unreadable cases must give null, and still show no message box.
        EXPECT_EQ(found != nullptr, change.readable);
        if (found) {
            EXPECT_EQ(found->rowCount(), 2) << "the replacement's rows, not the cached ones";
        }
        EXPECT_TRUE(boxes.boxes().isEmpty());
    }
}

// Objects on several threads at once: each operation has a connection of
// its own while it runs, and every answer is whole.
TEST_F(LentConnectionTest, ObjectsOnSeveralThreadsEachGetWholeAnswers)
{
    closedTickets(60);
    // Atomic, since four threads increment it.
    std::atomic<int> wrong = 0;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < 4; ++t) {
        // Each round makes a new Jobs, so connections are taken and given back many times
        // concurrently.
        threads.push_back(std::unique_ptr<QThread>(QThread::create([&] {
            for (int round = 0; round < 15; ++round) {
                Jobs data;
                const auto monitors = data.SearchProblem(QStringLiteral("monitor"));
                const auto techs = data.LoadTechs();
                // The 60 tickets hold exactly 20 monitor problems; any other count means an answer
                // was cut short or mixed.
                if (!monitors || monitors->rowCount() != 20 || !techs)
                    ++wrong;
            }
        })));
        threads.back()->start();
    }
    for (auto& thread : threads)
        thread->wait();
    EXPECT_EQ(wrong, 0);
    // After the threads finish, the fixture's own object must still read all 40 keyboard tickets.
    ASSERT_NE(jobs.SearchProblem(QStringLiteral("keyboard")), nullptr);
    EXPECT_EQ(jobs.SearchProblem(QStringLiteral("keyboard"))->rowCount(), 40);
}

} // namespace
