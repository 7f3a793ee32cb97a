#include "TestInstallation.h"

#include "Database.h"
#include "Installation.h"
#include "Jobs.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace {

void copyTree(const QString& from, const QString& to)
{
    if (!QFileInfo(from).isDir())
        return;
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(source));
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(source, target);
    }
}

QString nowText()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

TestInstallation::TestInstallation() : m_previousFolder(Jobs::programFolder())
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary program folder");
    QString error;
    if (!Installation::create(folder(), &error))
        throw std::runtime_error(error.toStdString());
    const QDir source(QStringLiteral(CORVANE_INSTALL_TREE));
    for (const char* sub : {"images", "text", "Help"})
        copyTree(source.filePath(QLatin1String(sub)), QDir(folder()).filePath(QLatin1String(sub)));
    Jobs::setProgramFolder(folder());
}

TestInstallation::~TestInstallation()
{
    Jobs::setProgramFolder(m_previousFolder);
}

QString TestInstallation::databasePath() const
{
    return QDir(folder()).filePath(QStringLiteral("mdb/tessaly.db"));
}

QList<QVariantList> TestInstallation::query(const QString& sql, const QVariantList& params) const
{
    auto db = makeSqlCipherConnection(databasePath(),
                                      QDir(folder()).filePath(QStringLiteral("corvane.ini")));
    db->open();
    DbResult result = db->execute(sql, params);
    db->close();
    Storage::fromStorage(result);
    return result.rows;
}

QVariant TestInstallation::scalar(const QString& sql, const QVariantList& params) const
{
    const QList<QVariantList> rows = query(sql, params);
    return rows.isEmpty() || rows.first().isEmpty() ? QVariant() : rows.first().first();
}

void TestInstallation::exec(const QString& sql, const QVariantList& params) const
{
    query(sql, params);
}

QString TestInstallation::addLocation(const QString& name)
{
    QString key = QStringLiteral("L-%1").arg(
        scalar(QStringLiteral("SELECT MAX(ID) FROM tblLocations")).toLongLong() + 1);
    exec(QStringLiteral("INSERT INTO tblLocations (LocationID,Location,Add1,Add2,City,State,Zip,"
                        "Phone1,Ext1,Contact,Email,URL) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"),
         {key, name, QStringLiteral("1 Main Street"), QString(), QStringLiteral("Orrimoor"),
          QStringLiteral("ON"), QStringLiteral("K7L 3N6"), QStringLiteral("613-555-0101"),
          QStringLiteral("12"), QStringLiteral("Pat Doe"), QStringLiteral("site@example.com"),
          QStringLiteral("www.example.com")});
    return key;
}

QString TestInstallation::addDepartment(const QString& name, const QString& location)
{
    QString key = QStringLiteral("D-%1").arg(
        scalar(QStringLiteral("SELECT MAX(ID) FROM tblDepts")).toLongLong() + 1);
    exec(QStringLiteral("INSERT INTO tblDepts (DeptID,Dept,DeptNo,Location,Phone1,Ext1,Email,"
                        "Contact,AddDate) VALUES (?,?,?,?,?,?,?,?,?)"),
         {key, name, QStringLiteral("100"), location, QStringLiteral("613-555-0102"),
          QStringLiteral("34"), QStringLiteral("dept@example.com"), QStringLiteral("Sam Roe"),
          nowText()});
    return key;
}

QString TestInstallation::addTechnician(const QString& first, const QString& last,
                                        const QString& dept, const QString& location)
{
    QString key = QStringLiteral("T-%1").arg(
        scalar(QStringLiteral("SELECT MAX(ID) FROM tblTechs")).toLongLong() + 1);
    exec(QStringLiteral("INSERT INTO tblTechs (TechID,FName,LName,Tech,Location,Phone1,Ext1,Email,"
                        "Dept,AddDate) VALUES (?,?,?,?,?,?,?,?,?,?)"),
         {key, first, last, first + QLatin1Char(' ') + last, location,
          QStringLiteral("613-555-0103"), QStringLiteral("56"),
          (first + QLatin1Char('.') + last).toLower() + QStringLiteral("@example.com"), dept,
          nowText()});
    return key;
}

QString TestInstallation::addTicket(const QString& caller, const QString& status,
                                    const QString& problem)
{
    QString key = QStringLiteral("T-%1").arg(
        scalar(QStringLiteral("SELECT MAX(ID) FROM tblTickets")).toLongLong() + 1);
    const bool closed = status == QLatin1String("CLOSED");
    exec(QStringLiteral("INSERT INTO tblTickets (TicketID,Caller,Dept,Phone1,Ext1,Email,DateIn,"
                        "TimeIn,Tech,Problem,Location,Status,Priority,Solution,DateOut,TimeOut) "
                        "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
         {key, caller, QStringLiteral("Accounting"), QStringLiteral("613-555-0104"),
          QStringLiteral("78"), QStringLiteral("caller@example.com"), QDate(2025, 3, 14),
          QTime(9, 30), QStringLiteral("Anna Abbott"), problem, QStringLiteral("Main Campus"),
          status, QStringLiteral("MEDIUM"),
          closed ? QVariant(QStringLiteral("Replaced the toner cartridge.")) : QVariant(),
          closed ? QVariant(QDate(2025, 3, 15)) : QVariant(),
          closed ? QVariant(QTime(11, 0)) : QVariant()});
    return key;
}

void TestInstallation::setCompany(const QString& company, const QString& city, const QString& state,
                                  const QString& zip)
{
    exec(QStringLiteral("INSERT OR REPLACE INTO tblConfig (ConfigID,Company,Add1,Add2,City,State,"
                        "Zip,Phone1,Email,URL,ModDate) VALUES ('C0',?,?,?,?,?,?,?,?,?,?)"),
         {company, QStringLiteral("1 Main Street"), QString(), city, state, zip,
          QStringLiteral("613-555-0100"), QStringLiteral("info@example.com"),
          QStringLiteral("www.example.com"), nowText()});
}
