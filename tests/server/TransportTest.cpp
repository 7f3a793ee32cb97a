#include "AppError.h"
#include "PgConnection.h"
#include "ScratchDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

// What reaches a server that is not the real one: a listener of this test's
// own on the loopback address refuses TLS and asks for the password in clear
// text. A desk's password never reaches it unless the setting itself names a
// weaker sslmode, and then the connection carries the warning start-up shows.
namespace {

constexpr uint32_t SslRequest = 80877103;
constexpr uint32_t GssRequest = 80877104;

class FakeServer
{
public:
    FakeServer()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0; // the kernel's choice
        socklen_t length = sizeof address;
        if (m_listener < 0 ||
            ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 4) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }

    ~FakeServer()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listener >= 0)
            ::close(m_listener);
    }

    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    int port() const { return m_port; }
    bool passwordReceived() const { return m_password; }

private:
    // Bounded: the listener gives up after half a minute whatever happens.
    void serve()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!m_stop && std::chrono::steady_clock::now() < end) {
            pollfd fd{m_listener, POLLIN, 0};
            if (::poll(&fd, 1, 50) <= 0)
                continue;
            const int peer = ::accept(m_listener, nullptr, nullptr);
            if (peer < 0)
                continue;
            talk(peer, end);
            ::close(peer);
        }
    }

    bool readExactly(int peer, char* into, size_t size, std::chrono::steady_clock::time_point end)
    {
        size_t done = 0;
        while (done < size) {
            if (m_stop || std::chrono::steady_clock::now() >= end)
                return false;
            pollfd fd{peer, POLLIN, 0};
            if (::poll(&fd, 1, 50) <= 0)
                continue;
            const ssize_t n = ::recv(peer, into + done, size - done, 0);
            if (n <= 0)
                return false;
            done += size_t(n);
        }
        return true;
    }

    static void put32(std::string& out, uint32_t v)
    {
        const uint32_t n = htonl(v);
        out.append(reinterpret_cast<const char*>(&n), 4);
    }

    static void message(int peer, char type, const std::string& body)
    {
        std::string out(1, type);
        put32(out, uint32_t(body.size() + 4));
        out += body;
        (void)::send(peer, out.data(), out.size(), MSG_NOSIGNAL);
    }

    static void ready(int peer) { message(peer, 'Z', "I"); }

    void talk(int peer, std::chrono::steady_clock::time_point end)
    {
        // Untyped packets first: TLS or GSS requests, answered 'N', then the
        // start-up packet.
        for (;;) {
            char head[8];
            if (!readExactly(peer, head, 8, end))
                return;
            uint32_t length = 0;
            uint32_t code = 0;
            std::memcpy(&length, head, 4);
            std::memcpy(&code, head + 4, 4);
            length = ntohl(length);
            code = ntohl(code);
            if (code == SslRequest || code == GssRequest) {
                (void)::send(peer, "N", 1, MSG_NOSIGNAL);
                continue;
            }
            if (length < 8 || length > 10000)
                return;
            std::string rest(length - 8, '\0');
            if (!readExactly(peer, rest.data(), rest.size(), end))
                return;
            break;
        }
        std::string cleartext;
        put32(cleartext, 3); // AuthenticationCleartextPassword
        message(peer, 'R', cleartext);
        // Typed messages from here on.
        for (;;) {
            char head[5];
            if (!readExactly(peer, head, 5, end))
                return;
            uint32_t length = 0;
            std::memcpy(&length, head + 1, 4);
            length = ntohl(length);
            if (length < 4 || length > 10000)
                return;
            std::string body(length - 4, '\0');
            if (!readExactly(peer, body.data(), body.size(), end))
                return;
            if (head[0] == 'p') {
                m_password = true;
                std::string ok;
                put32(ok, 0); // AuthenticationOk
                message(peer, 'R', ok);
                ready(peer);
            } else if (head[0] == 'Q') {
                message(peer, 'C', std::string("SET") + '\0'); // the tag ends in a NUL
                ready(peer);
            } else if (head[0] == 'X') {
                return;
            }
        }
    }

    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_password{false};
};

// An environment variable set for one test and put back afterwards.
class EnvironmentValue
{
public:
    EnvironmentValue(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~EnvironmentValue()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    EnvironmentValue(const EnvironmentValue&) = delete;
    EnvironmentValue& operator=(const EnvironmentValue&) = delete;

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// The desk's password file, with an entry for the fake server.
class PasswordFile
{
public:
    explicit PasswordFile(int port)
    {
        QFile file(QDir(m_dir.path()).filePath(QStringLiteral("pgpass")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("127.0.0.1:%1:*:*:desk-secret\n").arg(port).toUtf8());
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        m_env.emplace("PGPASSFILE", file.fileName().toUtf8());
    }

private:
    QTemporaryDir m_dir;
    std::optional<EnvironmentValue> m_env;
};

QString message(const std::function<void()>& call)
{
    try {
        call();
    } catch (const AppError& e) {
        return e.description();
    }
    return {};
}

} // namespace

// With no sslmode named, a host reached over TCP (by name, address, a list
// of hosts or PGHOST) gets the password only over TLS with the server's
// certificate verified: the fake server never receives it, and the failure
// says that TLS could not be set up.
TEST(Transport, NoPasswordReachesAServerWithoutVerifiedTls)
{
    FakeServer server;
    ASSERT_GT(server.port(), 0);
    PasswordFile passwords(server.port());
    const EnvironmentValue noMode("PGSSLMODE", QByteArray());
    const QString port = QString::number(server.port());
    QTemporaryDir noSocket;
    struct Case
    {
        QString conninfo;
        QByteArray pghost;
    };
    for (const Case& c :
         {Case{QStringLiteral("host=127.0.0.1 port=%1 dbname=corvane user=desk").arg(port), {}},
          Case{QStringLiteral("host=localhost hostaddr=127.0.0.1 port=%1 dbname=corvane "
                              "user=desk")
                   .arg(port),
               {}},
          Case{QStringLiteral("host=%1,127.0.0.1 port=%2,%2 dbname=corvane user=desk")
                   .arg(noSocket.path(), port),
               {}},
          Case{QStringLiteral("postgresql://desk@127.0.0.1:%1/corvane").arg(port), {}},
          Case{QStringLiteral("port=%1 dbname=corvane user=desk").arg(port), "127.0.0.1"}}) {
        const EnvironmentValue host("PGHOST", c.pghost);
        auto db = makePostgresConnection(c.conninfo);
        const QString said = message([&] { db->open(); });
        EXPECT_FALSE(db->isOpen()) << c.conninfo;
        EXPECT_TRUE(said.contains(QLatin1String("TLS"))) << c.conninfo << said;
        EXPECT_FALSE(server.passwordReceived()) << c.conninfo;
    }
}

// A weaker mode named in the setting or in PGSSLMODE is taken, and the open
// connection carries the warning that names the risk.
TEST(Transport, AWeakerModeNamedConnectsWithAWarning)
{
    const EnvironmentValue noMode("PGSSLMODE", QByteArray());
    struct Case
    {
        const char* mode;
        QByteArray environment;
    };
    for (const Case& c :
         {Case{"sslmode=prefer", {}}, Case{"sslmode=disable", {}}, Case{"", "allow"}}) {
        FakeServer server;
        ASSERT_GT(server.port(), 0);
        PasswordFile passwords(server.port());
        const EnvironmentValue mode("PGSSLMODE", c.environment);
        auto db = makePostgresConnection(
            QStringLiteral("host=127.0.0.1 port=%1 dbname=corvane user=desk %2")
                .arg(server.port())
                .arg(QLatin1String(c.mode)));
        const QString said = message([&] { db->open(); });
        ASSERT_TRUE(db->isOpen()) << c.mode << said.toStdString();
        const QString warning = Postgres::weakTransportWarning(*db);
        const QString named = c.environment.isEmpty()
                                  ? QString::fromLatin1(c.mode)
                                  : QStringLiteral("sslmode=") + QString::fromLatin1(c.environment);
        EXPECT_TRUE(warning.contains(named)) << warning;
        EXPECT_TRUE(warning.contains(QLatin1String("unencrypted"))) << warning;
        EXPECT_TRUE(warning.contains(QStringLiteral("127.0.0.1, port %1").arg(server.port())))
            << warning;
        db->close();
    }
}

// A Unix socket needs no TLS: the default and a named weaker mode alike
// connect to the test cluster with no warning.
TEST(Transport, ASocketNeedsNoTlsAndNoWarning)
{
    REQUIRE_CLUSTER();
    const EnvironmentValue noMode("PGSSLMODE", QByteArray());
    for (const QString& more : {QString(), QStringLiteral(" sslmode=disable")}) {
        auto db = makePostgresConnection(ScratchDatabase::baseConninfo() + more);
        EXPECT_EQ(message([&] { db->open(); }), QString()) << more;
        EXPECT_EQ(Postgres::weakTransportWarning(*db), QString()) << more;
    }
}
