#include "Backup.h"

#include "AppError.h"
#include "DbConnection.h"
#include "Handle.h"
#include "Hardening.h"
#include "Storage.h"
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

using DbHandle = Handle<sqlite3, sqlite3_close_v2>;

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
    const Handle<sqlite3_stmt, sqlite3_finalize> stmt(raw);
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

// A file descriptor closed however the copy ends.
class UniqueFd
{
public:
    explicit UniqueFd(int fd = -1) : m_fd(fd) {}
    ~UniqueFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int get() const { return m_fd; }
    void reset(int fd)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

// The backup folder, held open: made 0700 when missing, refused when the name
// is a symbolic link or anything but a folder (whoever may write the program
// folder must not steer the copy, or a change of mode, elsewhere). Everything
// after the check is done relative to the open folder.
class Folder
{
public:
    explicit Folder(const QString& path) : m_path(path)
    {
        const QByteArray name = QFile::encodeName(path);
        const QString shown = QDir::toNativeSeparators(path);
        // mkdir does not follow a link in the last place of the name.
        if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
            fail(QStringLiteral("The folder %1 cannot be created: %2").arg(shown, systemError()));
        struct stat named = {};
        if (::lstat(name.constData(), &named) != 0)
            fail(QStringLiteral("The folder %1 cannot be read: %2").arg(shown, systemError()));
        refuseUnlessFolder(named, shown);
        m_fd.reset(::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (fd() < 0)
            fail(QStringLiteral("The folder %1 cannot be opened: %2").arg(shown, systemError()));
        struct stat opened = {};
        if (::fstat(fd(), &opened) != 0 || !sameFile(named, opened))
            fail(QStringLiteral("The folder %1 was replaced while it was opened.").arg(shown));
        m_device = opened.st_dev;
        m_inode = opened.st_ino;
        // A folder made by an earlier version may be open to others; the copy
        // is as secret as the database. A folder we may not change keeps its
        // mode: the copy's own 0600 still holds.
        if ((opened.st_mode & 0777) != 0700)
            ::fchmod(fd(), 0700);
    }

    int fd() const { return m_fd.get(); }
    const QString& path() const { return m_path; }

    static bool sameFile(const struct stat& a, const struct stat& b)
    {
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    }

    // The engine works on paths: the name of the folder must still lead to the
    // folder held open, and `name` in it be the file `info` describes.
    bool holds(const QString& name, const struct stat& info) const
    {
        struct stat named = {};
        struct stat inside = {};
        return ::lstat(QFile::encodeName(m_path).constData(), &named) == 0 &&
               S_ISDIR(named.st_mode) && named.st_dev == m_device && named.st_ino == m_inode &&
               ::fstatat(fd(), QFile::encodeName(name).constData(), &inside, AT_SYMLINK_NOFOLLOW) ==
                   0 &&
               sameFile(inside, info);
    }

private:
    static void refuseUnlessFolder(const struct stat& info, const QString& shown)
    {
        if (S_ISLNK(info.st_mode))
            fail(QStringLiteral("%1 is a symbolic link, not a folder; the copy is made only in a "
                                "real folder of that name.")
                     .arg(shown));
        if (S_ISREG(info.st_mode))
            fail(QStringLiteral("%1 is a file, not a folder; the copy needs a folder of that name.")
                     .arg(shown));
        if (!S_ISDIR(info.st_mode))
            fail(QStringLiteral("%1 is not a folder; the copy needs a folder of that name.")
                     .arg(shown));
    }

    QString m_path;
    UniqueFd m_fd;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};

// A new, empty file of mode 0600 in the folder, removed again unless kept.
class TempFile
{
public:
    explicit TempFile(const Folder& folder) : m_folder(folder)
    {
        QByteArray pattern =
            QFile::encodeName(QDir(folder.path()).filePath(QStringLiteral("tessaly-copy-XXXXXX")));
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0)
            fail(QStringLiteral("No new file can be made in %1: %2")
                     .arg(QDir::toNativeSeparators(folder.path()), systemError()));
        struct stat made = {};
        const bool statted = ::fstat(fd, &made) == 0;
        ::close(fd);
        m_path = QFile::decodeName(pattern);
        m_name = QFileInfo(m_path).fileName();
        // Made through the folder's name: it must have landed in the folder
        // checked, or it is not ours to remove.
        if (!statted || !folder.holds(m_name, made))
            fail(QStringLiteral("The folder %1 was replaced while the copy was made.")
                     .arg(QDir::toNativeSeparators(folder.path())));
    }
    ~TempFile()
    {
        if (!m_kept) {
            for (const char* side : {"", "-journal", "-wal", "-shm"})
                ::unlinkat(m_folder.fd(),
                           QFile::encodeName(m_name + QLatin1String(side)).constData(), 0);
        }
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const QString& path() const { return m_path; }
    const QString& name() const { return m_name; }
    void keep() { m_kept = true; }

private:
    const Folder& m_folder;
    QString m_path;
    QString m_name;
    bool m_kept = false;
};

void syncFd(int fd, const QString& path)
{
    if (::fsync(fd) != 0)
        fail(QStringLiteral("%1 cannot be written to disk: %2")
                 .arg(QDir::toNativeSeparators(path), systemError()));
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
    const Folder folder(QFileInfo(backupPath).absolutePath());
    const QString targetName = QFileInfo(backupPath).fileName();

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

    // The copy checked is the file in the folder held open, synced, and only
    // then put in the target's place within that folder.
    {
        const UniqueFd copy(::openat(folder.fd(), QFile::encodeName(temp.name()).constData(),
                                     O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (copy.get() < 0)
            fail(QStringLiteral("%1 cannot be opened: %2")
                     .arg(QDir::toNativeSeparators(temp.path()), systemError()));
        struct stat copied = {};
        if (::fstat(copy.get(), &copied) != 0 || !folder.holds(temp.name(), copied))
            fail(QStringLiteral("The folder %1 was replaced while the copy was made.")
                     .arg(QDir::toNativeSeparators(folder.path())));
        syncFd(copy.get(), temp.path());
    }
    if (::renameat(folder.fd(), QFile::encodeName(temp.name()).constData(), folder.fd(),
                   QFile::encodeName(targetName).constData()) != 0)
        fail(QStringLiteral("The copy cannot take the place of %1: %2")
                 .arg(QDir::toNativeSeparators(backupPath), systemError()));
    temp.keep();
    syncFd(folder.fd(), folder.path());
}

} // namespace Backup
