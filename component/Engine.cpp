/*
 * Reads the [Database] section of the installation's setting file to choose between the embedded
 * encrypted file and a server, and builds the matching connection. read() scans the file in place
 * and wipes its buffer, then validates the engine name and, for a server, the connection string.
 * makeConfiguredConnection calls it on corvane.ini in the program folder and picks a server, lent
 * file or plain file connection. checkConfiguredConnection opens one such connection once, so that
 * its errors and the transport warning surface.
 */
#include "Engine.h"

#include "AppError.h"
#include "Hardening.h"
#include "PgConnection.h"
#include "SqlCipherConnection.h"
#include "Storage.h"

#include <QDir>
#include <QFile>
#include <utility>

namespace Engine {

Setting read(const QString& settingsPath)
{
    // The file holds the database key too: read unbuffered and whole, and
    // every buffer that held it wiped.
    QFile file(settingsPath);
    Setting setting;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return setting;
    // At most 64 KiB is read; anything beyond that is ignored.
    QByteArray content = file.read(qint64(64) * 1024);
    file.close();
    // Lines are looked at in place, so no part of the key is copied.
    QByteArray engine;
    QByteArray connection;
    bool engineSeen = false;
    bool connectionSeen = false;
    bool inDatabase = false;
    const QByteArrayView all(content);
    // A last line without a newline ends at the end of the content; start then passes the size and
    // the loop stops.
    for (qsizetype start = 0; start < all.size();) {
        qsizetype end = all.indexOf('\n', start);
        if (end < 0)
            end = all.size();
        const QByteArrayView line = all.sliced(start, end - start).trimmed();
        start = end + 1;
        // A section header switches the state: only lines under [Database] (in any case) are
        // looked at, and a later [Database] header turns reading on again.
        if (line.startsWith('[')) {
            inDatabase = line.compare("[Database]", Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        if (!inDatabase || eq < 0)
            continue;
        const QByteArrayView name = line.first(eq).trimmed();
        // Name and value are trimmed around '=', so " Engine = postgresql " gives the engine
        // "postgresql".
        const QByteArrayView value = line.sliced(eq + 1).trimmed();
        // The first of each counts, as for the key.
        if (name.compare("engine", Qt::CaseInsensitive) == 0 && !std::exchange(engineSeen, true))
            engine = value.toByteArray();
        else if (name.compare("connection", Qt::CaseInsensitive) == 0 &&
                 !std::exchange(connectionSeen, true))
            connection = value.toByteArray();
    }
    // Wiped before any of the checks below can throw.
    Hardening::wipe(content);

    const QString name = QString::fromUtf8(engine);
    // An empty or absent Engine value means the embedded file, with the kind left at its default.
    if (name.isEmpty() || name.compare(QLatin1String("sqlcipher"), Qt::CaseInsensitive) == 0)
        return setting;
    if (name.compare(QLatin1String("postgresql"), Qt::CaseInsensitive) != 0)
        throw AppError(5, QStringLiteral("The setting Engine=%1 in %2 names no database engine "
                                         "this program knows. Use Engine=sqlcipher (the "
                                         "encrypted file, the default) or Engine=postgresql.")
                              .arg(name, QDir::toNativeSeparators(settingsPath)));
    setting.kind = Kind::PostgreSQL;
    setting.connection = QString::fromUtf8(connection);
    if (setting.connection.isEmpty())
        throw AppError(5, QStringLiteral("Engine=postgresql in %1 needs the setting Connection= "
                                         "beside it: a libpq connection string such as "
                                         "\"host=db.example.org dbname=corvane user=desk "
                                         "sslmode=verify-full\", or service=name.")
                              .arg(QDir::toNativeSeparators(settingsPath)));
    // The string is checked further before it is returned.
    Postgres::checkConnectionSetting(setting.connection);
    return setting;
}

} // namespace Engine

std::unique_ptr<DbConnection> makeConfiguredConnection(const QString& programFolder,
                                                       int pageCacheKiB, bool lent)
{
    const QDir folder(programFolder);
    const QString settings = folder.filePath(QStringLiteral("corvane.ini"));
    const Engine::Setting setting = Engine::read(settings);
    if (setting.kind == Engine::Kind::PostgreSQL)
        return makePostgresConnection(setting.connection, true);
    if (lent)
        return makeLentSqlCipherConnection(folder.filePath(QStringLiteral("mdb/tessaly.db")),
                                           settings, pageCacheKiB);
    return makeSqlCipherConnection(folder.filePath(QStringLiteral("mdb/tessaly.db")), settings,
                                   false, Storage::CipherPageSize, pageCacheKiB);
}

QString checkConfiguredConnection(const QString& programFolder)
{
    // Any exception from opening or from the warning check passes to the caller.
    const auto db = makeConfiguredConnection(programFolder);
    db->open();
    QString warning = Postgres::weakTransportWarning(*db);
    db->close();
    return warning;
}
