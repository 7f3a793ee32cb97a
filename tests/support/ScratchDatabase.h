#pragma once

#include "DbConnection.h"
#include "PgConnection.h"
#include "QStringPrint.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QString>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

// A database of its own on the test cluster for one test, dropped afterwards:
// tests that lay a schema never see another test's tables.
class ScratchDatabase
{
public:
    ScratchDatabase()
    {
        static int serial = 0;
        m_name =
            QStringLiteral("scratch_%1_%2").arg(QCoreApplication::applicationPid()).arg(++serial);
        m_admin = makePostgresConnection(baseConninfo());
        m_admin->open();
        m_admin->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
        m_admin->execute(
            QStringLiteral("CREATE DATABASE %1 OWNER corvane ENCODING 'UTF8'").arg(m_name));
    }

    ~ScratchDatabase()
    {
        try {
            m_admin->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
        } catch (...) {
        }
    }

    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    // The cluster that ctest starts around this suite (tools/pg-cluster).
    static QString baseConninfo() { return qEnvironmentVariable("CORVANE_PG_CONNINFO"); }
    static bool available() { return !baseConninfo().isEmpty(); }

    const QString& name() const { return m_name; }
    // The owner's connection setting, or another role's.
    QString conninfo(const QString& user = QStringLiteral("corvane")) const
    {
        return QStringLiteral("host=%1 port=5432 dbname=%2 user=%3")
            .arg(qEnvironmentVariable("CORVANE_PG_FOLDER"), m_name, user);
    }
    std::unique_ptr<DbConnection> connect(const QString& user = QStringLiteral("corvane")) const
    {
        auto db = makePostgresConnection(conninfo(user));
        db->open();
        return db;
    }

    // Waits until `waiters` sessions on this database wait for a lock (a row
    // or an advisory lock another session holds), as the server itself
    // reports them; false if they never do within a minute.
    bool waitForLockWaiters(int waiters = 1) const
    {
        const QString waiting = QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE "
                                               "datname = $1 AND wait_event_type = 'Lock'");
        const QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired()) {
            if (m_admin->execute(waiting, {m_name}).rows.value(0).value(0).toLongLong() >= waiters)
                return true;
            QThread::msleep(5);
        }
        return false;
    }

private:
    QString m_name;
    std::unique_ptr<DbConnection> m_admin;
};

#define REQUIRE_CLUSTER()                                                                          \
    do {                                                                                           \
        if (!ScratchDatabase::available())                                                         \
            GTEST_SKIP() << "no test cluster; ctest starts one (tools/pg-cluster)";                \
    } while (0)
