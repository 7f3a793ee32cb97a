#include "AppError.h"
#include "Engine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const char* const Key = "Password=00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

class EngineChoice : public ::testing::Test
{
protected:
    QString write(const QByteArray& content)
    {
        QString path = dir.filePath(QStringLiteral("corvane.ini"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        return path;
    }

    QTemporaryDir dir;
};

struct Chosen
{
    const char* name;
    QByteArray content;
    Engine::Kind kind;
    const char* connection;
};

TEST_F(EngineChoice, SettingNamesTheEngine)
{
    const QByteArray key(Key);
    const Chosen cases[] = {
        {"key only", "[Database]\n" + key + "\n", Engine::Kind::SqlCipher, ""},
        {"embedded by name, any case", "[Database]\n" + key + "\nEngine=SQLCipher\n",
         Engine::Kind::SqlCipher, ""},
        {"empty engine", "[Database]\nEngine=\n", Engine::Kind::SqlCipher, ""},
        {"server with a service", "[Database]\nEngine=postgresql\nConnection=service=desk\n",
         Engine::Kind::PostgreSQL, "service=desk"},
        {"blanks and CR LF",
         "[database]\r\n" + key +
             "\r\n Engine = PostgreSQL \r\nConnection = host=/run/pg "
             "dbname=corvane sslmode=verify-full\r\n",
         Engine::Kind::PostgreSQL, "host=/run/pg dbname=corvane sslmode=verify-full"},
        {"only the [Database] section counts",
         "[Other]\nEngine=postgresql\nConnection=x\n[Database]\n" + key + "\n",
         Engine::Kind::SqlCipher, ""},
        {"the first setting counts",
         "[Database]\nEngine=postgresql\nConnection=service=a\nEngine=oracle\n"
         "Connection=service=b\n",
         Engine::Kind::PostgreSQL, "service=a"},
    };
    for (const Chosen& c : cases) {
        SCOPED_TRACE(c.name);
        const Engine::Setting s = Engine::read(write(c.content));
        EXPECT_EQ(s.kind, c.kind);
        EXPECT_EQ(s.connection, QLatin1String(c.connection));
    }
    EXPECT_EQ(Engine::read(dir.filePath(QStringLiteral("missing.ini"))).kind,
              Engine::Kind::SqlCipher);
}

struct Refused
{
    const char* name;
    QByteArray content;
    const char* message;
};

TEST_F(EngineChoice, BadSettingsAreRefusedWithTheirMending)
{
    const Refused cases[] = {
        {"unknown engine", "[Database]\nEngine=oracle\n", "The setting Engine=oracle in "},
        {"server without a connection", "[Database]\nEngine=postgresql\n", "Engine=postgresql in "},
        {"server with an empty connection", "[Database]\nEngine=postgresql\nConnection=\n",
         "Engine=postgresql in "},
        {"password in the connection",
         "[Database]\nEngine=postgresql\nConnection=host=db dbname=c password=hunter2\n",
         "The connection setting holds a password"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write(c.content);
        try {
            Engine::read(path);
            ADD_FAILURE() << "accepted";
        } catch (const AppError& e) {
            EXPECT_TRUE(e.description().startsWith(QLatin1String(c.message))) << e.what();
            EXPECT_FALSE(e.description().contains(QLatin1String("hunter2"))) << e.what();
        }
        EXPECT_THROW(makeConfiguredConnection(dir.path()), AppError);
    }
}

TEST_F(EngineChoice, ConfiguredConnectionSpeaksTheChosenDialect)
{
    write("[Database]\n" + QByteArray(Key) + "\n");
    EXPECT_EQ(makeConfiguredConnection(dir.path())->dialect(), SqlDialect::SQLite);
    write("[Database]\nEngine=postgresql\nConnection=host=" + QFile::encodeName(dir.path()) +
          " port=1\n");
    auto server = makeConfiguredConnection(dir.path());
    EXPECT_EQ(server->dialect(), SqlDialect::PostgreSQL);
    EXPECT_FALSE(server->isOpen());
    // Nothing listens there: the open names the place it tried.
    try {
        server->open();
        ADD_FAILURE() << "opened";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.description().contains(dir.path())) << e.what();
    }
}

} // namespace
