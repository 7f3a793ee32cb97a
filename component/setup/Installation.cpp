/*
 * Creates or completes an installation folder: the key setting file, the encrypted database and
 * the engine setting. `create` first makes sure corvane.ini holds a key, writing a fresh one only
 * when no database exists yet. It then either opens the existing database and adds missing tables
 * and the search index in one write transaction, or builds a new database under a temporary name
 * and links it into place. `writeEngineSetting` validates through `checkEngineSetting`, then
 * rewrites the ini keeping every other line. Every ini write goes through `writeOwnerOnly`, which
 * writes to a temporary file, syncs it, renames it and syncs the folder.
 */
#include "Installation.h"

#include "AppError.h"
#include "DbConnection.h"
#include "DemoData.h"
#include "Hardening.h"
#include "PgConnection.h"
#include "Schema.h"
#include "SearchIndex.h"
#include "SqlCipherConnection.h"
#include "Storage.h"
#include "Transaction.h"
#include "sql/SchemaStatements.h"
#include "sql/SearchStatements.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace Installation {

namespace {

// Stores the message only when the caller passed a pointer; each caller still returns false
// itself.
void fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
}

// Flushes a folder's entries (a new or renamed file) to the disk.
bool syncFolder(const QString& folder)
{
    // O_DIRECTORY makes the open fail unless the path is a folder; syncing the folder's descriptor
    // makes a rename or new entry survive a crash.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    // write may take fewer bytes than asked, so it loops on the remainder; an interrupted call is
    // retried, and a zero-byte write counts as failure so the loop cannot spin forever.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// The file is on the disk, file and folder entry, before anything depends on
// it: written owner-only under a temporary name, synced, renamed, folder
// synced. The text is wiped, as it may hold the key.
bool writeOwnerOnly(const QString& path, QByteArray& text, QString* error)
{
    const QString folder = QFileInfo(path).absolutePath();
    // The temporary name lies in the same folder, so the rename below stays on one filesystem and
    // replaces the old file in one step; mkstemp fills in the six X's.
    QByteArray temp = QFile::encodeName(folder + QStringLiteral("/.corvane.ini.XXXXXX"));
    const int fd = ::mkstemp(temp.data()); // mode 0600
    bool ok = fd >= 0 && writeAll(fd, text) && ::fsync(fd) == 0;
    // The reason is taken before the wipe and close, which could change errno.
    const QString reason = QString::fromLocal8Bit(std::strerror(errno));
    // The text is wiped whether or not the write succeeded.
    Hardening::wipe(text);
    if (fd >= 0)
        ok = ::close(fd) == 0 && ok;
    // Renaming only after the data is synced means the path never names a partly written file.
    ok = ok && ::rename(temp.constData(), QFile::encodeName(path).constData()) == 0 &&
         syncFolder(folder);
    if (!ok) {
        if (fd >= 0)
            ::unlink(temp.constData());
        fail(error, QStringLiteral("Cannot write %1: %2").arg(path, reason));
    }
    return ok;
}

bool writeKeyFile(const QString& path, QString* error)
{
    // 32 bytes from the system generator become 64 hex characters under [Database] Password=;
    // every buffer that held them is wiped.
    QByteArray key(32, '\0');
    QRandomGenerator::system()->generate(key.begin(), key.end());
    QByteArray hex = key.toHex();
    Hardening::wipe(key);
    QByteArray text = "[Database]\nPassword=" + hex + "\n";
    Hardening::wipe(hex);
    return writeOwnerOnly(path, text, error);
}

bool hasTable(DbConnection& db, const QString& name)
{
    // The TableExists statement yields a row only when the named table is present.
    return !db.execute(Sql::sql(db.dialect(), Sql::SchemaStatement::TableExists), {name})
                .rows.isEmpty();
}

} // namespace

bool create(const QString& programFolder, QString* error)
{
    const QDir folder(programFolder);
    if (!folder.mkpath(QStringLiteral("mdb"))) {
        fail(error, QStringLiteral("Cannot create %1").arg(folder.filePath(QStringLiteral("mdb"))));
        return false;
    }
    const QString dbPath = folder.filePath(QStringLiteral("mdb/tessaly.db"));
    const QString iniPath = folder.filePath(QStringLiteral("corvane.ini"));
    const bool haveDb = QFileInfo::exists(dbPath);
    // The key is read only to test that it is there, and wiped at once.
    QByteArray existingKey = Storage::readKey(iniPath);
    const bool haveKey = !existingKey.isEmpty();
    Hardening::wipe(existingKey);
    if (!haveKey) {
        // A database without its key setting is not given a new key; it is left untouched and the
        // call fails.
        if (haveDb) {
            fail(error, QStringLiteral("%1 exists but its key setting %2 is missing or malformed; "
                                       "the database is left as it is.")
                            .arg(dbPath, iniPath));
            return false;
        }
        if (!writeKeyFile(iniPath, error))
            return false;
    }

    try {
        if (haveDb) {
            // An existing database is never replaced; only missing parts are added.
            auto db = makeSqlCipherConnection(dbPath, iniPath);
            db->open(); // brings an older database to the latest version
            {
                Transaction transaction(*db, Transaction::Kind::Write);
                // Read before Schema::create, so the rebuild depends on the state found, not on
                // what create adds.
                const bool hadSearch =
                    hasTable(*db, Sql::sql(db->dialect(), Sql::SearchStatement::WordsTableName));
                Schema::create(*db);
                if (!hadSearch)
                    SearchIndex::rebuild(*db);
                transaction.commit();
            }
            db->close();
            return true;
        }
        // Built under a random name, owner-only from its first byte, and put in
        // place only when complete (never over a database made meanwhile).
        const QString mdb = folder.filePath(QStringLiteral("mdb"));
        QByteArray building = QFile::encodeName(mdb + QStringLiteral("/.tessaly-XXXXXX.db"));
        // The suffix length 3 keeps ".db" after the random part; the file is created owner-only
        // and closed at once, and the connection opens it by path.
        const int fd = ::mkstemps(building.data(), 3);
        if (fd < 0) {
            fail(error, QStringLiteral("Cannot create %1: %2")
                            .arg(dbPath, QString::fromLocal8Bit(std::strerror(errno))));
            return false;
        }
        ::close(fd);
        const QString buildingPath = QFile::decodeName(building);
        // Removes the build file and the side files the engine may leave beside it.
        auto removeBuilding = [&] {
            for (const char* suffix : {"", "-wal", "-shm", "-journal"})
                QFile::remove(buildingPath + QLatin1String(suffix));
        };
        try {
            auto db = makeSqlCipherConnection(buildingPath, iniPath, true);
            db->open();
            {
                Transaction transaction(*db, Transaction::Kind::Write);
                Schema::create(*db);
                transaction.commit();
            }
            db->close();
        } catch (...) {
            // Partial files go, then the error passes on to the AppError handler below or to the
            // caller.
            removeBuilding();
            throw;
        }
        const bool placed =
            ::link(building.constData(), QFile::encodeName(dbPath).constData()) == 0;
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        removeBuilding();
        if (!placed || !syncFolder(mdb)) {
            fail(error, QStringLiteral("Cannot create %1: %2").arg(dbPath, reason));
            return false;
        }
        return true;
    } catch (const AppError& e) {
        // Errors from opening or laying the schema carry the engine's number and description.
        fail(error, QStringLiteral("%1: %2  %3").arg(dbPath).arg(e.number()).arg(e.description()));
        return false;
    }
}

bool checkEngineSetting(const QString& engine, const QString& connection, QString* error)
{
    // Engine names are matched case-insensitively; only these two are accepted.
    const bool server = engine.compare(QLatin1String("postgresql"), Qt::CaseInsensitive) == 0;
    if (!server && engine.compare(QLatin1String("sqlcipher"), Qt::CaseInsensitive) != 0) {
        fail(error, QStringLiteral("Unknown engine \"%1\": use sqlcipher (the encrypted file) or "
                                   "postgresql (a database server).")
                        .arg(engine));
        return false;
    }
    if (server && connection.trimmed().isEmpty()) {
        fail(error, QStringLiteral("The engine postgresql needs a connection: a libpq connection "
                                   "string such as \"host=db.example.org dbname=corvane "
                                   "user=corvane sslmode=verify-full\", or service=name."));
        return false;
    }
    // The value becomes one line of the ini, so a line break would add further lines of its own.
    if (connection.contains(QLatin1Char('\n')) || connection.contains(QLatin1Char('\r'))) {
        fail(error, QStringLiteral("The connection setting must be one line."));
        return false;
    }
    try {
        if (server)
            Postgres::checkConnectionSetting(connection);
    } catch (const AppError& e) {
        fail(error, e.description());
        return false;
    }
    return true;
}

bool writeEngineSetting(const QString& programFolder, const QString& engine,
                        const QString& connection, QString* error)
{
    if (!checkEngineSetting(engine, connection, error))
        return false;
    const bool server = engine.compare(QLatin1String("postgresql"), Qt::CaseInsensitive) == 0;

    // Every other line stays as it was, the key's too; the file is read
    // unbuffered and whole, and every buffer that held it wiped.
    const QString path = QDir(programFolder).filePath(QStringLiteral("corvane.ini"));
    QByteArray content;
    {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            content = file.read(qint64(64) * 1024);
            file.close();
        } else if (file.exists()) {
            fail(error, QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
            return false;
        }
    }
    // The engine is stored in lower case; a Connection line is written only for postgresql, so
    // switching to sqlcipher drops the old one.
    QByteArray setting = "Engine=" + engine.toLower().toUtf8() + "\n";
    if (server)
        setting += "Connection=" + connection.trimmed().toUtf8() + "\n";
    QByteArray text;
    // Reserving the full size up front means appending never reallocates and leaves a freed copy
    // of the key behind.
    text.reserve(content.size() + setting.size() + 32); // no copy of the key left behind
    bool inDatabase = false;
    bool placed = false;
    const QByteArrayView all(content);
    // Splits on newlines; a last line without one is still handled, and every kept line is written
    // back with a newline.
    for (qsizetype start = 0; start < all.size();) {
        qsizetype end = all.indexOf('\n', start);
        if (end < 0)
            end = all.size();
        const QByteArrayView line = all.sliced(start, end - start);
        start = end + 1;
        const QByteArrayView bare = line.trimmed();
        // The new setting goes right after the first [Database] header. For example,
        // "[Database]\nPassword=ab\nEngine=sqlcipher\n" with postgresql becomes
        // "[Database]\nEngine=postgresql\nConnection=…\nPassword=ab\n".
        if (bare.startsWith('[')) {
            inDatabase = bare.compare("[Database]", Qt::CaseInsensitive) == 0;
            text += line;
            text += '\n';
            if (inDatabase && !placed) {
                text += setting;
                placed = true;
            }
            continue;
        }
        const qsizetype eq = bare.indexOf('=');
        // Old Engine and Connection lines in any [Database] section are dropped, whatever their
        // case or surrounding spaces.
        if (inDatabase && eq >= 0) {
            const QByteArrayView name = bare.first(eq).trimmed();
            if (name.compare("engine", Qt::CaseInsensitive) == 0 ||
                name.compare("connection", Qt::CaseInsensitive) == 0)
                continue;
        }
        text += line;
        text += '\n';
    }
    Hardening::wipe(content);
    // With no [Database] section, or no file at all, the section is appended at the end.
    if (!placed)
        text += "[Database]\n" + setting;
    return writeOwnerOnly(path, text, error);
}

bool fillDemoData(const QString& programFolder, const DemoSize& size, quint32 seed, QString* error,
                  QDate today)
{
    // Passes no report and no progress callback.
    return DemoData::fill(programFolder, size, seed, error, today);
}

} // namespace Installation
