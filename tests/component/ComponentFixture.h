#pragma once

#include "Jobs.h"
#include "QStringPrint.h"
#include "ScriptedMessages.h"
#include "SqlCipherConnection.h"
#include "TestInstallation.h"

#include <QDateTime>
#include <QDir>
#include <QSet>
#include <gtest/gtest.h>

// A fresh installation on the given engine, recorded message boxes and a
// Jobs object on it.
class ComponentFixture : public ::testing::Test
{
protected:
    explicit ComponentFixture(TestEngine engine) : inst(engine) {}

    void SetUp() override
    {
        if (!inst.ready())
            GTEST_SKIP() << TestInstallation::noServerReason().toStdString();
    }

    TestInstallation inst;
    ScriptedMessages msgs;
    Jobs jobs;

    static QStringList ticketText(const QString& key, const QString& caller,
                                  const QString& problem = QStringLiteral("Monitor flickers"),
                                  const QString& dept = QStringLiteral("Accounting"),
                                  const QString& tech = QStringLiteral("Anna Abbott"),
                                  const QString& location = QStringLiteral("Main Campus"))
    {
        return {key,
                caller,
                dept,
                QStringLiteral("613-555-0199"),
                QStringLiteral("42"),
                QStringLiteral("caller@example.com"),
                tech,
                problem,
                location,
                QStringLiteral("HIGH")};
    }

    static QList<QDateTime> callTime()
    {
        return {QDateTime(QDate(2025, 6, 2), QTime(0, 0)),
                QDateTime(QDate(1899, 12, 30), QTime(14, 35, 27))};
    }

    // Adds an open ticket through the component; returns its key.
    QString addTicket(const QString& caller,
                      const QString& problem = QStringLiteral("Monitor flickers"),
                      const QString& dept = QStringLiteral("Accounting"),
                      const QString& tech = QStringLiteral("Anna Abbott"),
                      const QString& location = QStringLiteral("Main Campus"))
    {
        auto highest = jobs.FetchTicketID();
        QString key = QStringLiteral("T-%1").arg(
            highest ? highest->value(QStringLiteral("NewTicketID")).toLongLong() + 1 : 0);
        QStringList text = ticketText(key, caller, problem, dept, tech, location);
        QList<QDateTime> dates = callTime();
        EXPECT_TRUE(jobs.AddTicket(text, dates));
        return key;
    }

    bool close(const QString& key, const QString& solution = QStringLiteral("Replaced the cable"))
    {
        QStringList text{key, solution, QStringLiteral("Brian Bauer")};
        QList<QDateTime> dates{QDateTime(QDate(2025, 6, 3), QTime(0, 0)),
                               QDateTime(QDate(1899, 12, 30), QTime(9, 5, 44))};
        return jobs.CloseTicket(text, dates);
    }

    QVariant ticketValue(const QString& key, const QString& column) const
    {
        return inst.scalar(
            QStringLiteral("SELECT \"%1\" FROM \"tblTickets\" WHERE \"TicketID\" = $1").arg(column),
            {key});
    }

    static QSet<QString> column(Recordset* list, const QString& name)
    {
        QSet<QString> out;
        if (!list)
            return out;
        for (list->MoveFirst(); !list->isEOF(); list->MoveNext())
            out.insert(list->value(name).toString());
        return out;
    }

    // Every error box the component showed.
    int errorBoxes() const
    {
        int n = 0;
        for (const MsgBox& box : msgs.boxes())
            n += box.icon == MsgIcon::Critical ? 1 : 0;
        return n;
    }
};

// Behaviour that is the same on either engine: every TEST_P of this fixture
// (and of fixtures derived from it) runs once on the embedded file
// (Embedded/...) and once on a server database (Server/...).
class BothEngines : public ComponentFixture, public ::testing::WithParamInterface<TestEngine>
{
protected:
    BothEngines() : ComponentFixture(GetParam()) {}
};

// What is about the embedded file itself: its locks, key, hardening, folder,
// schema and search table.
class ComponentTest : public ComponentFixture
{
protected:
    ComponentTest() : ComponentFixture(TestEngine::Embedded) {}
};

// Every row of the five record tables of the installation in `folder`, in key
// order, as one text: equal texts mean equal contents.
inline QString dumpRecordTables(const QString& folder)
{
    auto db = makeSqlCipherConnection(QDir(folder).filePath("mdb/tessaly.db"),
                                      QDir(folder).filePath("corvane.ini"));
    db->open();
    QString out;
    for (const char* table : {"tblTickets", "tblTechs", "tblDepts", "tblLocations", "tblConfig"})
        for (const QVariantList& row :
             db->execute(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(QLatin1String(table)))
                 .rows)
            for (const QVariant& v : row)
                out += v.toString() + QLatin1Char('|');
    db->close();
    return out;
}
