#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QVariant>

// A temporary program folder with a fresh installation (database and key
// setting); Jobs objects created while it lives use it. Tests never touch the
// real installation.
class TestInstallation
{
public:
    TestInstallation();
    ~TestInstallation();

    QString folder() const { return m_dir.path(); }
    QString databasePath() const;

    // Direct access to the database for arranging and checking, with bound
    // parameters, outside the component's operations.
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

private:
    QTemporaryDir m_dir;
    QString m_previousFolder;
};
