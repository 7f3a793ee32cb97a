#include "Backup.h"

#include "AppError.h"
#include "Database.h"
#include "Hardening.h"
#include "sql/SetupStatements.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sqlcipher/sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Number given to every backup failure that is not the engine's own.
constexpr int kBackupFailed = AppError::PathFileAccess;

struct CloseDb
{
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DbHandle = std::unique_ptr<sqlite3, CloseDb>;

[[noreturn]] void fail(const QString& description)
{
    throw AppError(kBackupFailed, description);
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

AppError engineError(sqlite3* db, int rc, const QString& doing)
{
    const char* message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return AppError(rc, doing + QString::fromUtf8(message ? message : sqlite3_errstr(rc)));
}

void exec(sqlite3* db, const char* sql, const QString& doing)
{
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw engineError(db, rc, doing);
}

// The copy works on the embedded file alone, through the engine's own calls.
QByteArray statement(Sql::SetupStatement id)
{
    return Sql::sql(SqlDialect::SQLite, id).toUtf8();
}

// The first column of the first row as text.
QString scalar(sqlite3* db, Sql::SetupStatement id, const QString& doing)
{
    const QByteArray sql = statement(id);
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.constData(), -1, &raw, nullptr);
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> stmt(raw, &sqlite3_finalize);
    if (rc != SQLITE_OK)
        throw engineError(db, rc, doing);
    rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
        return QString::fromUtf8(text ? text : "");
    }
    if (rc != SQLITE_DONE)
        throw engineError(db, rc, doing);
    return {};
}

// Opens a file with the installation's key and page size, as the component's
// own connections do (the page size, like the key, belongs to the engine). The key buffers are
// wiped once the engine has it.
DbHandle openKeyed(const QString& path, const QByteArray& key, const QString& doing)
{
    sqlite3* raw = nullptr;
    const QByteArray name = QFile::encodeName(path);
    const int rc = sqlite3_open_v2(name.constData(), &raw,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    DbHandle db(raw);
    if (rc != SQLITE_OK)
        throw engineError(db.get(), rc, doing);
    QByteArray literal = "x'" + key + "'";
    const int krc = sqlite3_key(db.get(), literal.constData(), static_cast<int>(literal.size()));
    Hardening::wipe(literal);
    if (krc != SQLITE_OK)
        throw engineError(db.get(), krc, doing);
    const QByteArray pageSize =
        "PRAGMA cipher_page_size = " + QByteArray::number(Storage::CipherPageSize);
    exec(db.get(), pageSize.constData(), doing);
    sqlite3_busy_timeout(db.get(), 5000);
    return db;
}

// The key as read from the setting file, wiped however the copy ends.
class Key
{
public:
    explicit Key(const QString& settingsPath) : m_bytes(Storage::readKey(settingsPath)) {}
    ~Key() { Hardening::wipe(m_bytes); }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    const QByteArray& bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// A new, empty file of mode 0600 beside the target, removed again unless kept.
class TempFile
{
public:
    explicit TempFile(const QString& folder)
    {
        QByteArray pattern =
            QFile::encodeName(QDir(folder).filePath(QStringLiteral("tessaly-copy-XXXXXX")));
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0)
            fail(QStringLiteral("No new file can be made in %1: %2")
                     .arg(QDir::toNativeSeparators(folder), systemError()));
        ::close(fd);
        m_path = QFile::decodeName(pattern);
    }
    ~TempFile()
    {
        if (!m_kept) {
            QFile::remove(m_path);
            for (const char* side : {"-journal", "-wal", "-shm"})
                QFile::remove(m_path + QLatin1String(side));
        }
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const QString& path() const { return m_path; }
    void keep() { m_kept = true; }

private:
    QString m_path;
    bool m_kept = false;
};

// The backup folder exists as a folder, mode 0700.
void prepareFolder(const QString& folder)
{
    const QByteArray name = QFile::encodeName(folder);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        fail(QStringLiteral("The folder %1 cannot be created: %2")
                 .arg(QDir::toNativeSeparators(folder), systemError()));
    struct stat info = {};
    if (::stat(name.constData(), &info) != 0)
        fail(QStringLiteral("The folder %1 cannot be read: %2")
                 .arg(QDir::toNativeSeparators(folder), systemError()));
    if (!S_ISDIR(info.st_mode))
        fail(QStringLiteral("%1 is a file, not a folder; the copy needs a folder of that name.")
                 .arg(QDir::toNativeSeparators(folder)));
    // A folder made by an earlier version may be open to others; the copy is
    // as secret as the database. A folder we may not change keeps its mode:
    // the copy's own 0600 still holds.
    if ((info.st_mode & 0777) != 0700)
        ::chmod(name.constData(), 0700);
}

void syncPath(const QString& path, int flags)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), flags | O_CLOEXEC);
    if (fd < 0)
        fail(QStringLiteral("%1 cannot be opened: %2")
                 .arg(QDir::toNativeSeparators(path), systemError()));
    const int rc = ::fsync(fd);
    const int saved = errno;
    ::close(fd);
    if (rc != 0) {
        errno = saved;
        fail(QStringLiteral("%1 cannot be written to disk: %2")
                 .arg(QDir::toNativeSeparators(path), systemError()));
    }
}

} // namespace

namespace Backup {

void copyDatabase(const QString& databasePath, const QString& settingsPath,
                  const QString& backupPath)
{
    const Key key(settingsPath);
    if (key.bytes().isEmpty())
        fail(QStringLiteral("The database key setting is missing or malformed."));
    if (!QFileInfo(databasePath).isFile())
        fail(QStringLiteral("The database %1 is not there.")
                 .arg(QDir::toNativeSeparators(databasePath)));
    const QString folder = QFileInfo(backupPath).absolutePath();
    prepareFolder(folder);

    const QString reading = QStringLiteral("The database cannot be read: ");
    DbHandle source = openKeyed(databasePath, key.bytes(), reading);
    // One read transaction for the whole copy: the first read rolls back a
    // journal left by a crash (or reads the write-ahead log), and no writer can
    // change the pages while they are copied.
    exec(source.get(), "BEGIN", reading);
    const QString tables = scalar(source.get(), Sql::SetupStatement::CountTables, reading);
    if (tables.toInt() == 0)
        fail(reading + QStringLiteral("it holds no tables."));

    TempFile temp(folder);
    {
        const QString writing = QStringLiteral("The copy cannot be written: ");
        DbHandle target = openKeyed(temp.path(), key.bytes(), writing);
        sqlite3_backup* backup = sqlite3_backup_init(target.get(), "main", source.get(), "main");
        if (!backup)
            throw engineError(target.get(), sqlite3_errcode(target.get()), writing);
        const int step = sqlite3_backup_step(backup, -1);
        const int finish = sqlite3_backup_finish(backup);
        if (step != SQLITE_DONE)
            throw engineError(target.get(), step, writing);
        if (finish != SQLITE_OK)
            throw engineError(target.get(), finish, writing);
        exec(target.get(), statement(Sql::SetupStatement::SingleFileJournal).constData(), writing);
    }
    exec(source.get(), "COMMIT", reading);
    source.reset();

    {
        const QString checking = QStringLiteral("The copy failed its check: ");
        DbHandle check = openKeyed(temp.path(), key.bytes(), checking);
        const QString verdict = scalar(check.get(), Sql::SetupStatement::QuickCheck, checking);
        if (verdict != QLatin1String("ok"))
            fail(checking + verdict);
        const QString copied = scalar(check.get(), Sql::SetupStatement::CountTables, checking);
        if (copied != tables)
            fail(checking +
                 QStringLiteral("%1 tables where the database has %2.").arg(copied, tables));
    }

    syncPath(temp.path(), O_RDONLY);
    const QByteArray from = QFile::encodeName(temp.path());
    const QByteArray to = QFile::encodeName(backupPath);
    if (::rename(from.constData(), to.constData()) != 0)
        fail(QStringLiteral("The copy cannot take the place of %1: %2")
                 .arg(QDir::toNativeSeparators(backupPath), systemError()));
    temp.keep();
    syncPath(folder, O_RDONLY | O_DIRECTORY);
}

} // namespace Backup
