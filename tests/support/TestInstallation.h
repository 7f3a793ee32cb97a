#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

class DbConnection;
class ScratchDatabase;

// Where a test installation keeps its records.
enum class TestEngine
{
    Embedded, // the encrypted file mdb/tessaly.db
    Server    // a scratch database of its own on the test cluster
};

// For gtest's messages.
inline void PrintTo(TestEngine engine, std::ostream* os)
{
    *os << (engine == TestEngine::Server ? "server" : "embedded file");
}

// Runs the TEST_Ps of a fixture parameterised by TestEngine on both engines
// (Embedded/... and Server/...); once per fixture and binary. The ctest
// entry of the binary runs Embedded/..., its *_server entry Server/....
#define ON_BOTH_ENGINES(fixture)                                                                   \
    INSTANTIATE_TEST_SUITE_P(Embedded, fixture, ::testing::Values(TestEngine::Embedded));          \
    INSTANTIATE_TEST_SUITE_P(Server, fixture, ::testing::Values(TestEngine::Server))

// The same fixture's tests that are about the embedded file itself.
#define ON_THE_FILE_ONLY(fixture)                                                                  \
    INSTANTIATE_TEST_SUITE_P(Embedded, fixture, ::testing::Values(TestEngine::Embedded))

// A temporary program folder with a fresh installation (database and key
// setting); Jobs objects and the reports created while it lives use it. Tests
// never touch the real installation.
//
// On the server, the folder's corvane.ini names a scratch database laid with
// the schema as the set-up lays it, which the desk role (corvane_desk) reaches
// with the rights the set-up grants; the folder holds no database file. With
// no test cluster configured it falls back to the file and ready() is false.
class TestInstallation
{
public:
    explicit TestInstallation(TestEngine engine = TestEngine::Embedded);
    ~TestInstallation();
    TestInstallation(const TestInstallation&) = delete;
    TestInstallation& operator=(const TestInstallation&) = delete;

    // Whether it runs on the engine asked for.
    bool ready() const { return m_ready; }
    bool onServer() const;
    // Why a server installation could not be made, for a skip message.
    static QString noServerReason();

    QString folder() const { return m_dir.path(); }
    QString databasePath() const;

    // Direct access to the database for arranging and checking, with bound
    // parameters, outside the component's operations; as the database's owner
    // on the server. The SQL must be valid on both engines: identifiers in
    // double quotes, placeholders $1, $2, ... in their order.
    // An open connection of that kind, for what needs a transaction.
    std::unique_ptr<DbConnection> connect() const;
    QList<QVariantList> query(const QString& sql, const QVariantList& params = {}) const;
    QVariant scalar(const QString& sql, const QVariantList& params = {}) const;
    void exec(const QString& sql, const QVariantList& params = {}) const;

    // Inserts reference rows and tickets with sensible defaults; returns the key.
    QString addLocation(const QString& name);
    QString addDepartment(const QString& name, const QString& location = QString());
    QString addTechnician(const QString& first, const QString& last,
                          const QString& dept = QString(), const QString& location = QString());
    QString addTicket(const QString& caller, const QString& status = QStringLiteral("OPEN"),
                      const QString& problem = QStringLiteral("Printer jams on every page"));
    void setCompany(const QString& company, const QString& city = QString(),
                    const QString& state = QString(), const QString& zip = QString());
    // One row of the given columns' values.
    void insert(const QString& table, const QStringList& columns, const QVariantList& values) const;

    // Makes every write of `event` ("INSERT", "UPDATE", "DELETE") on `table`
    // (or those made while the SQL condition `when` holds) fail with the
    // engine's own error carrying `message`, until allow().
    void refuse(const QString& event, const QString& table, const QString& message,
                const QString& when = QStringLiteral("1 = 1"));
    void allow(const QString& table);

private:
    QTemporaryDir m_dir;
    QString m_previousFolder;
    std::unique_ptr<ScratchDatabase> m_scratch;
    bool m_ready = true;
};
