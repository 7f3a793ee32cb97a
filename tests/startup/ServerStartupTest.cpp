/*
 * Tests start-up when the installation's settings name a PostgreSQL server instead of the embedded
 * file. Once per suite, the tests find a throwaway cluster through the environment. Each test
 * writes a connection setting through useServer, runs Main, and checks the boxes ScriptedMessages
 * captured, whether frmMain became visible, and what is left in objJobs and the error log. Cluster
 * tests make a ScratchDatabase and its schema through PgSchema, sometimes stamping a schema
 * version into a table comment. LoopbackForwarder lets one test reach the same cluster over TCP,
 * so that a connection with TLS turned off can be compared with one over the socket.
 */
#include "FakeClock.h"
#include "FakeHelpLauncher.h"
#include "Installation.h"
#include "PgSchema.h"
#include "ScratchDatabase.h"
#include "ScriptedMessages.h"
#include "TestInstallation.h"
#include "frmMain.h"
#include "modGlobal.h"
#include "modMain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// ctest hands over the file that names the throwaway cluster's folder; the
// cluster's settings follow from it.
void findCluster()
{
    // When ScratchDatabase::available() already holds, nothing is changed. Otherwise the folder
    // named in the file becomes both the folder variable and the host of the connection string; a
    // folder path as host makes libpq use the Unix socket in that folder. A missing file leaves
    // both variables unset.
    if (ScratchDatabase::available())
        return;
    QFile file(qEnvironmentVariable("CORVANE_PG_FOLDER_FILE"));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray folder = file.readAll().trimmed();
    qputenv("CORVANE_PG_FOLDER", folder);
    qputenv("CORVANE_PG_CONNINFO", "host=" + folder + " port=5432 dbname=corvane user=corvane");
}

// The cluster listens on its Unix socket only; this relays connections made
// to 127.0.0.1:<port the kernel chose> to that socket, so that a desk reaches
// the real server over TCP. Loopback only, and bounded: it gives up after a
// minute whatever happens.
class LoopbackForwarder
{
public:
    explicit LoopbackForwarder(const QString& socketPath) : m_socketPath(socketPath.toLocal8Bit())
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 ||
            ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 8) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { relay(); });
    }
    // Setting m_stop first lets relay leave its loop within one 50 ms poll. The listener is closed
    // only after the thread that polls it has been joined.
    ~LoopbackForwarder()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listener >= 0)
            ::close(m_listener);
    }
    LoopbackForwarder(const LoopbackForwarder&) = delete;
    LoopbackForwarder& operator=(const LoopbackForwarder&) = delete;

    int port() const { return m_port; }

private:
    // Opens a fresh connection to the server's socket for one desk, or returns -1. The path must
    // be shorter than sun_path so that the zeroed address keeps a terminating zero.
    int connectToServer() const
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (m_socketPath.size() >= qsizetype(sizeof address.sun_path))
            return -1;
        std::copy(m_socketPath.begin(), m_socketPath.end(), address.sun_path);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    // Keeps sending until every byte has gone, since send may take only part of the buffer.
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE, and zero or an
    // error gives false.
    static bool sendAll(int fd, const char* data, ssize_t size)
    {
        while (size > 0) {
            const ssize_t n = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            data += n;
            size -= n;
        }
        return true;
    }

    // Each round rebuilds the poll list: the listener at index 0, then for pair i the desk at 1 +
    // 2i and the server at 2 + 2i, so the second pair is polled at 3 and 4. A ready side is read
    // once, up to 16384 bytes, and written to the other side. A read of zero or less, including
    // after POLLHUP or POLLERR, closes both sockets of the pair.
    void relay()
    {
        std::vector<std::pair<int, int>> pairs; // (desk, server)
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!m_stop && std::chrono::steady_clock::now() < end) {
            std::vector<pollfd> fds{{m_listener, POLLIN, 0}};
            for (const auto& [desk, server] : pairs) {
                fds.push_back({desk, POLLIN, 0});
                fds.push_back({server, POLLIN, 0});
            }
            // A timeout or a poll error skips the round, so m_stop and the one-minute deadline are
            // checked again at least every 50 ms.
            if (::poll(fds.data(), fds.size(), 50) <= 0)
                continue;
            std::vector<std::pair<int, int>> open;
            for (size_t i = 0; i < pairs.size(); ++i) {
                bool alive = true;
                for (int side = 0; side < 2 && alive; ++side) {
                    if (!(fds[1 + 2 * i + side].revents & (POLLIN | POLLHUP | POLLERR)))
                        continue;
                    const int from = side == 0 ? pairs[i].first : pairs[i].second;
                    const int to = side == 0 ? pairs[i].second : pairs[i].first;
                    char buffer[16384];
                    const ssize_t n = ::recv(from, buffer, sizeof buffer, 0);
                    alive = n > 0 && sendAll(to, buffer, n);
                }
                if (alive) {
                    open.push_back(pairs[i]);
                } else {
                    ::close(pairs[i].first);
                    ::close(pairs[i].second);
                }
            }
            pairs = std::move(open);
            // The new connection is accepted only after the surviving pairs are settled, because
            // fds was built for this round's pairs; a pair added earlier would have no entry in
            // it.
            if (fds[0].revents & POLLIN) {
                const int desk = ::accept(m_listener, nullptr, nullptr);
                if (desk >= 0) {
                    const int server = connectToServer();
                    if (server >= 0)
                        pairs.emplace_back(desk, server);
                    else
                        ::close(desk);
                }
            }
        }
        // Closes whatever is still open at the deadline or on stop.
        for (const auto& [desk, server] : pairs) {
            ::close(desk);
            ::close(server);
        }
    }

    QByteArray m_socketPath;
    int m_listener = -1;
    int m_port = 0;
    // Written by the destructor's thread and read by the relay thread.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// True when some top-level widget named frmMain is visible.
bool mainWindowShown()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String("frmMain") && window->isVisible())
            return true;
    return false;
}

class ServerStartup : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { findCluster(); }
    // Widgets that ShutDown released through deleteLater are destroyed here, before the next test
    // starts.
    void TearDown() override
    {
        ShutDown();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The installation's corvane.ini names the server database instead.
    void useServer(const QString& conninfo)
    {
        // The setting is written into the test installation's folder before NewJobs runs, and a
        // failed write stops the test with the error text.
        QString error;
        ASSERT_TRUE(Installation::writeEngineSetting(
            m_install.folder(), QStringLiteral("postgresql"), conninfo, &error))
            << error;
        NewJobs();
    }

    // Start-up ends after its one box, which names what is wrong.
    void expectEndsSaying(const QString& what)
    {
        EXPECT_FALSE(Main());
        ASSERT_EQ(m_messages.boxes().size(), 1);
        const MsgBox& box = m_messages.last();
        EXPECT_TRUE(box.text.startsWith(QStringLiteral("The database cannot be used.\r\n\r\n")))
            << box.text;
        EXPECT_TRUE(box.text.contains(what)) << box.text;
        EXPECT_EQ(box.title, QStringLiteral(" ERROR - DATABASE NOT FOUND"));
        EXPECT_EQ(box.icon, MsgIcon::Critical);
        EXPECT_EQ(box.buttons, MsgButtons::Ok);
        EXPECT_FALSE(mainWindowShown());
        EXPECT_FALSE(objJobs);
    }

    TestInstallation m_install;
    ScriptedMessages m_messages;
    FakeHelpLauncher m_help;
    FakeClock m_clock{QDateTime(QDate(2026, 3, 14), QTime(8, 0, 0))};
};

} // namespace

TEST_F(ServerStartup, NoServerAtTheSocketFolderSaysItCannotBeReached)
{
    QTemporaryDir nothingThere;
    // The empty temporary folder holds no server socket, and connect_timeout caps the wait at five
    // seconds.
    useServer(QStringLiteral("host=%1 port=5432 dbname=corvane user=corvane connect_timeout=5")
                  .arg(nothingThere.path()));
    // The embedded file is still there, but it is not the database now.
    expectEndsSaying(QStringLiteral("cannot be reached"));
}

TEST_F(ServerStartup, AnUnreadableEngineSettingEndsStartUp)
{
    QFile ini(QDir(m_install.folder()).filePath(QStringLiteral("corvane.ini")));
    ASSERT_TRUE(ini.open(QIODevice::Append));
    // Adds a line naming an engine that start-up does not accept. Only the last box is checked,
    // and it must quote that line back.
    ini.write("Engine=oracle\n");
    ini.close();
    EXPECT_FALSE(Main());
    ASSERT_FALSE(m_messages.boxes().isEmpty());
    const MsgBox& box = m_messages.last();
    EXPECT_TRUE(box.text.contains(QStringLiteral("Engine=oracle"))) << box.text;
    EXPECT_EQ(box.title, QStringLiteral(" ERROR - DATABASE NOT FOUND"));
    EXPECT_FALSE(mainWindowShown());
}

TEST_F(ServerStartup, SchemaMissingTooOldOrTooNewIsNamed)
{
    REQUIRE_CLUSTER();
    struct Case
    {
        int version; // 0: no tables at all
        const char* says;
    };
    // Version 0 leaves the database empty; the other versions create the schema and write their
    // number into the table comment. Each round uses a fresh database, clears the boxes and calls
    // ShutDown before scratch leaves scope.
    for (const Case& c : {Case{0, "schema missing"}, Case{1, "schema too old"},
                          Case{2, "corvane-setup --upgrade"}, Case{99, "schema too new"}}) {
        ScratchDatabase scratch;
        if (c.version > 0) {
            auto owner = scratch.connect();
            PgSchema::create(*owner);
            owner->execute(
                QStringLiteral("COMMENT ON TABLE \"tblTickets\" IS 'Corvane schema version %1'")
                    .arg(c.version));
        }
        m_messages.clear();
        useServer(scratch.conninfo());
        expectEndsSaying(QString::fromLatin1(c.says));
        ShutDown();
    }
}

TEST_F(ServerStartup, ServerDatabaseStartsWithoutTheBackupOffer)
{
    REQUIRE_CLUSTER();
    ScratchDatabase scratch;
    {
        auto owner = scratch.connect();
        PgSchema::create(*owner);
        // The owner's connection closes at the end of this block, before start-up connects.
        owner->execute(QStringLiteral("INSERT INTO \"tblConfig\" (\"ConfigID\", \"Company\", "
                                      "\"City\") VALUES ('C0', 'Orrimoor', 'Kingston')"));
    }
    useServer(scratch.conninfo());
    ASSERT_TRUE(Main());
    // Not a word about a backup copy: the server keeps its own.
    EXPECT_TRUE(m_messages.boxes().isEmpty());
    EXPECT_TRUE(mainWindowShown());
    EXPECT_EQ(strCompany, QStringLiteral("Orrimoor"));
    // For a server database no DataBackup folder is made in the installation.
    EXPECT_FALSE(QDir(m_install.folder()).exists(QStringLiteral("DataBackup")));
}

TEST_F(ServerStartup, HelpTellsHowToSetUpSeveralDesks)
{
    // A page that cannot be read comes back as an empty string, so its check fails with the page
    // name attached.
    auto read = [&](const char* page) {
        // The pages as they are compiled into the help collection.
        QFile file(QStringLiteral(CORVANE_INSTALL_TREE "/Help/") + QLatin1String(page));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    for (const char* page : {"index.htm", "Getting_Started.htm"})
        EXPECT_TRUE(read(page).contains(QStringLiteral("href=\"Several_Desks.htm\""))) << page;
    const QString help = read("Several_Desks.htm");
    for (const char* told :
         {"Engine=postgresql", "Connection=", "~/.pgpass", "service=", "sslmode=verify-full",
          "--desk-role", "--grant", "GRANT", "--move-from", "pg_dump", "Never put a password"})
        EXPECT_TRUE(help.contains(QLatin1String(told))) << told;
}

// A connection over TCP whose server TLS does not verify is the installation's
// choice: each start warns once in a box and logs it once; the same database
// reached through the socket starts without a word.
TEST_F(ServerStartup, AWeakTlsModeOverTcpIsWarnedOfAndLoggedAtEveryStart)
{
    REQUIRE_CLUSTER();
    ScratchDatabase scratch;
    {
        auto owner = scratch.connect();
        PgSchema::create(*owner);
        owner->execute(QStringLiteral("INSERT INTO \"tblConfig\" (\"ConfigID\", \"Company\") "
                                      "VALUES ('C0', 'Orrimoor')"));
    }
    // The log in the installation folder; a missing file reads as empty.
    const QString log = QDir(m_install.folder()).filePath(QStringLiteral("error.log"));
    auto logged = [&log] {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };

    // The first start goes through the socket conninfo from scratch and must give no box and
    // create no log file.
    useServer(scratch.conninfo());
    ASSERT_TRUE(Main());
    EXPECT_TRUE(m_messages.boxes().isEmpty()) << m_messages.texts().join('|');
    EXPECT_FALSE(QFile::exists(log));
    ShutDown();

    // This is the cluster's socket for port 5432 inside its folder. Declared after scratch, the
    // forwarder is destroyed before it.
    LoopbackForwarder forwarder(qEnvironmentVariable("CORVANE_PG_FOLDER") +
                                QStringLiteral("/.s.PGSQL.5432"));
    ASSERT_GT(forwarder.port(), 0);
    useServer(QStringLiteral("host=127.0.0.1 port=%1 dbname=%2 user=corvane sslmode=disable")
                  .arg(forwarder.port())
                  .arg(scratch.name()));
    // The log is never cleared between starts, so after start n it holds n load-procedure entries
    // and n copies of the warning text, each logged with number 0.
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        m_messages.clear();
        ASSERT_TRUE(Main());
        EXPECT_TRUE(mainWindowShown());
        EXPECT_EQ(strCompany, QStringLiteral("Orrimoor"));
        ASSERT_EQ(m_messages.boxes().size(), 1) << m_messages.texts().join('|');
        const MsgBox& box = m_messages.last();
        EXPECT_EQ(box.icon, MsgIcon::Exclamation);
        EXPECT_TRUE(box.text.contains(QStringLiteral("uses sslmode=disable"))) << box.text;
        EXPECT_TRUE(box.text.contains(QStringLiteral("travels unencrypted"))) << box.text;
        const QString entries = logged();
        EXPECT_EQ(entries.count(QStringLiteral("SubMain Load Procedure")), start) << entries;
        EXPECT_EQ(entries.count(box.text), start) << entries;
        EXPECT_TRUE(entries.contains(QStringLiteral("Error: 0\r\n"))) << entries;
        ShutDown();
    }
}
