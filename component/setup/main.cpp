// corvane-setup: lays down an installation's database and key setting, and on
// request fills the database with demonstration records. With a server
// database named in corvane.ini it lays the schema there instead, gives a desk
// role its rights, moves an installation's file into the server, or upgrades
// the tables an earlier version laid there.
#include "AppError.h"
#include "DemoData.h"
#include "Engine.h"
#include "Hardening.h"
#include "Installation.h"
#include "PgConnection.h"
#include "PgSchema.h"
#include "Schema.h"
#include "ServerSetup.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Turns the --demo value into a size. small gives DemoSize's defaults, and medium and large give
// fixed sets. A plain number n gives n in the last field and n / 20 in the fourth, so 2000 gives
// 100 and 2000. A negative number, text that is no integer, or a number too large for int returns
// false and leaves size as it was. 0 is accepted.
bool demoSize(const QString& name, Installation::DemoSize& size)
{
    if (name == QLatin1String("small")) {
        size = Installation::DemoSize{};
        return true;
    }
    if (name == QLatin1String("medium")) {
        size = Installation::DemoSize{10, 25, 25, 300, 5000};
        return true;
    }
    if (name == QLatin1String("large")) {
        size = Installation::DemoSize{12, 40, 60, 1000, 100000};
        return true;
    }
    bool ok = false;
    const int closed = name.toInt(&ok);
    if (!ok || closed < 0)
        return false;
    size = Installation::DemoSize{12, 40, 60, closed / 20, closed};
    return true;
}

// From this many tickets on, the set-up says how far it has come.
constexpr qint64 ProgressFrom = 50000;

// Prints each step once it starts and the tickets at every tenth of the way.
DemoData::Progress progressPrinter(const QElapsedTimer& clock)
{
    // Shared, so every copy of the returned function keeps one counter. -1 makes the first tickets
    // call (tenth 0) print. The clock is held by reference, so the function must not be called
    // once the clock is gone.
    auto lastTenth = std::make_shared<qint64>(-1);
    return [&clock, lastTenth](const QString& step, qint64 done, qint64 total) {
        // A step with no total is skipped, which also keeps the division below from dividing by
        // zero.
        if (total <= 0)
            return;
        // Tenths done, rounded down: 25000 of 100000 gives 2. The tickets line therefore prints at
        // most eleven times, for the tenths 0 to 10.
        const qint64 tenth = done * 10 / total;
        if (step == QLatin1String("tickets")) {
            if (tenth == *lastTenth)
                return;
            *lastTenth = tenth;
            std::printf("  tickets: %lld of %lld (%.0f s)\n", static_cast<long long>(done),
                        static_cast<long long>(total), double(clock.elapsed()) / 1000);
        } else if (done == 0) {
            // Any other step prints once, on its first call with nothing done yet.
            std::printf("  %s ... (%.0f s)\n", qPrintable(step), double(clock.elapsed()) / 1000);
        }
        // Flushed so each line appears while the fill goes on, also when the output is piped.
        std::fflush(stdout);
    };
}

// Built by main from the options on the server path and read by setUpServer. An empty moveFrom or
// deskRole means that step was not asked for.
struct ServerRequest
{
    bool demo = false;
    Installation::DemoSize size;
    QString moveFrom;
    QString deskRole;
    bool grant = false;
    bool upgrade = false;
    // Only the setting was asked for: a database laid before is fine.
    bool settingOnly = false;
};

// On the connection given, or the one the folder's setting names.
int fillDemo(const QString& folder, DbConnection* db, const Installation::DemoSize& size,
             const QString& where)
{
    QElapsedTimer clock;
    clock.start();
    // Widened before the sum so a large closed count cannot overflow int. medium gives 5300 and
    // stays quiet below ProgressFrom, while large gives 101000 and reports its progress.
    const qint64 tickets = qint64(size.closedTickets) + size.openTickets;
    const DemoData::Progress progress =
        tickets >= ProgressFrom ? progressPrinter(clock) : DemoData::Progress();
    QString error;
    // A connection given fills that database. A null one lets DemoData::fill reach the database
    // through the folder's setting.
    const bool filled = db ? DemoData::fill(*db, size, 1, &error, QDate(), nullptr, progress)
                           : DemoData::fill(folder, size, 1, &error, QDate(), nullptr, progress);
    if (!filled) {
        std::fprintf(stderr, "corvane-setup: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("Demonstration records added to %s (%lld tickets, %.1f s)\n", qPrintable(where),
                static_cast<long long>(tickets), double(clock.elapsed()) / 1000);
    return 0;
}

// The setting is written by `writeSetting` only once the server was reached and
// everything asked for was done there.
int setUpServer(const QString& folder, const Engine::Setting& setting, const ServerRequest& request,
                const std::function<bool()>& writeSetting)
{
    const QString where = QStringLiteral("the server database (%1)").arg(setting.connection);
    auto db = makePostgresConnection(setting.connection);
    try {
        // Opening can throw AppError, like every server step below. Each failure is reported as
        // one line with exit code 1, and the setting is then not written.
        db->open();
        // Exactly one of the four branches runs, upgrade first. Outside the third branch's case,
        // create throws on a database holding any table. A demo, or a plain run without --engine,
        // therefore needs an empty database.
        if (request.upgrade) {
            const int from = PgSchema::upgrade(*db);
            if (from == Schema::Latest)
                std::printf("Corvane's tables on %s are at schema version %d already; nothing "
                            "was changed.\n",
                            qPrintable(where), from);
            else
                std::printf("Corvane's tables on %s upgraded from schema version %d to %d.\n",
                            qPrintable(where), from, Schema::Latest);
        } else if (!request.moveFrom.isEmpty()) {
            // On any difference or failure moveFrom throws and the server database stays as it
            // was, so nothing is printed here.
            const ServerSetup::Moved moved = ServerSetup::moveFrom(request.moveFrom, *db);
            std::printf("Moved %s into %s, every row checked:\n",
                        qPrintable(QDir::toNativeSeparators(request.moveFrom)), qPrintable(where));
            for (const auto& [table, rows] : moved)
                std::printf("  %s: %lld rows\n", qPrintable(table), static_cast<long long>(rows));
        } else if ((!request.deskRole.isEmpty() || request.settingOnly) && !request.demo &&
                   ServerSetup::holdsSchema(*db)) {
            // Another desk's setting, or rights for another desk role, on
            // tables laid before.
            std::printf("Corvane's tables are on %s already; they are left as they are.\n",
                        qPrintable(where));
        } else {
            ServerSetup::create(*db);
            std::printf("Corvane's tables laid on %s.\n", qPrintable(where));
        }
        // The desk role's statements follow whichever branch ran, including a create, an upgrade
        // or a move. They are fetched before grant and printed either way: as done with --grant,
        // or as instructions for the owner without it.
        if (!request.deskRole.isEmpty()) {
            const QStringList statements = PgSchema::grantStatements(*db, request.deskRole);
            if (request.grant) {
                PgSchema::grant(*db, request.deskRole);
                std::printf("Granted to the desk role %s:\n", qPrintable(request.deskRole));
            } else {
                std::printf("For the desk role %s, run as the database's owner:\n",
                            qPrintable(request.deskRole));
            }
            for (const QString& statement : statements)
                std::printf("%s;\n", qPrintable(statement));
        }
        db->close();
    } catch (const AppError& e) {
        std::fprintf(stderr, "corvane-setup: %s\n", qPrintable(e.description()));
        return 1;
    }
    // Flushed so the server's lines come before the fill's output and before any error on stderr.
    std::fflush(stdout);
    // The demonstration records go in through the same connection object, after the schema work.
    // Only a successful fill lets the setting be written.
    if (request.demo && fillDemo(folder, db.get(), request.size, where) != 0)
        return 1;
    // The setting is written last. If writing it fails, the exit code is 1 even though the server
    // work is done.
    return writeSetting() ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    Hardening::disableCoreDumps(); // before the key is ever read
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvane-setup"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CORVANE_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Creates mdb/tessaly.db and corvane.ini in the program folder when they are missing. "
        "An existing database is never overwritten. With Engine=postgresql in corvane.ini "
        "(or --engine postgresql), lays the tables on the empty server database instead."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption folderOption(
        QStringLiteral("folder"),
        QStringLiteral("Program folder (default: this program's folder)."), QStringLiteral("DIR"));
    const QCommandLineOption demoOption(
        QStringLiteral("demo"),
        QStringLiteral("Add demonstration records: small, medium, large, or a number of closed "
                       "tickets."),
        QStringLiteral("SIZE"));
    const QCommandLineOption engineOption(
        QStringLiteral("engine"),
        QStringLiteral("Write the database engine into corvane.ini: sqlcipher (the encrypted "
                       "file) or postgresql (a database server, with --connection)."),
        QStringLiteral("ENGINE"));
    const QCommandLineOption connectionOption(
        QStringLiteral("connection"),
        QStringLiteral("The server's libpq connection string or service=name, written into "
                       "corvane.ini with --engine postgresql. Never a password: use libpq's "
                       "password file or service file."),
        QStringLiteral("CONNINFO"));
    const QCommandLineOption deskRoleOption(
        QStringLiteral("desk-role"),
        QStringLiteral("Server only: print the GRANT statements that let this role read and "
                       "write the tables' rows."),
        QStringLiteral("ROLE"));
    const QCommandLineOption grantOption(
        QStringLiteral("grant"), QStringLiteral("Server only: apply those GRANT statements."));
    const QCommandLineOption moveOption(
        QStringLiteral("move-from"),
        QStringLiteral("Server only: copy every row of the installation in DIR (its "
                       "mdb/tessaly.db) into the empty server database, and check them."),
        QStringLiteral("DIR"));
    parser.addOption(folderOption);
    parser.addOption(demoOption);
    parser.addOption(engineOption);
    parser.addOption(connectionOption);
    parser.addOption(deskRoleOption);
    parser.addOption(grantOption);
    const QCommandLineOption upgradeOption(
        QStringLiteral("upgrade"),
        QStringLiteral("Server only: bring the tables an earlier version laid to this program's "
                       "schema, as the database's owner, every row kept. (The embedded file is "
                       "upgraded whenever Corvane opens it.)"));
    parser.addOption(moveOption);
    parser.addOption(upgradeOption);
    // process exits by itself for --help, --version or an unknown option.
    parser.process(app);

    // A relative --folder is made absolute from the current directory. Without it, the folder is
    // the one holding this program.
    const QString folder = parser.isSet(folderOption)
                               ? QDir(parser.value(folderOption)).absolutePath()
                               : QCoreApplication::applicationDirPath();
    // Usage errors exit with 2, failures during the work with 1, and success with 0.
    auto refuse = [](const char* why) {
        std::fprintf(stderr, "corvane-setup: %s\n", why);
        return 2;
    };
    Installation::DemoSize size;
    // The size is checked before any file or server is touched.
    if (parser.isSet(demoOption) && !demoSize(parser.value(demoOption), size)) {
        std::fprintf(stderr, "corvane-setup: unknown demonstration size \"%s\"\n",
                     qPrintable(parser.value(demoOption)));
        return 2;
    }
    // Contradicting options are refused before anything is read or written. --grant without
    // --desk-role is caught here, before the engine is even known.
    if (parser.isSet(connectionOption) && !parser.isSet(engineOption))
        return refuse("--connection goes with --engine postgresql");
    if (parser.isSet(grantOption) && !parser.isSet(deskRoleOption))
        return refuse("--grant needs --desk-role NAME");
    if (parser.isSet(moveOption) && parser.isSet(demoOption))
        return refuse("--move-from and --demo cannot go together: a moved installation keeps "
                      "its own records");
    if (parser.isSet(upgradeOption) && (parser.isSet(demoOption) || parser.isSet(moveOption)))
        return refuse("--upgrade goes alone, or with --desk-role: it changes no rows");

    QString error;
    const bool engineGiven = parser.isSet(engineOption);
    const QString engine = parser.value(engineOption);
    const QString connection = parser.value(connectionOption);
    Engine::Setting setting;
    // Only postgresql changes the setting's kind. Any other engine the check accepts leaves the
    // default-constructed setting.
    if (engineGiven) {
        // Taken in memory first: corvane.ini changes only once the rest worked.
        if (!Installation::checkEngineSetting(engine, connection, &error)) {
            std::fprintf(stderr, "corvane-setup: %s\n", qPrintable(error));
            return 1;
        }
        if (engine.compare(QLatin1String("postgresql"), Qt::CaseInsensitive) == 0) {
            setting.kind = Engine::Kind::PostgreSQL;
            // The connection is kept trimmed for this run, while writeSetting passes the text as
            // it was given.
            setting.connection = connection.trimmed();
        }
    } else {
        try {
            // Without --engine, the setting is whatever corvane.ini holds. A read failure is
            // reported and ends with 1.
            setting = Engine::read(QDir(folder).filePath(QStringLiteral("corvane.ini")));
        } catch (const AppError& e) {
            std::fprintf(stderr, "corvane-setup: %s\n", qPrintable(e.description()));
            return 1;
        }
    }
    // Captures error and folder by reference. Without --engine there is nothing to write, so it
    // reports success. The folder is created first because on the server path nothing may have
    // made it yet.
    const auto writeSetting = [&] {
        if (!engineGiven)
            return true;
        if (!QDir().mkpath(folder)) {
            std::fprintf(stderr, "corvane-setup: Cannot create %s\n", qPrintable(folder));
            return false;
        }
        if (!Installation::writeEngineSetting(folder, engine, connection, &error)) {
            std::fprintf(stderr, "corvane-setup: %s\n", qPrintable(error));
            return false;
        }
        return true;
    };
    if (setting.kind == Engine::Kind::PostgreSQL) {
        ServerRequest request;
        request.demo = parser.isSet(demoOption);
        request.size = size;
        if (parser.isSet(moveOption))
            request.moveFrom = QDir(parser.value(moveOption)).absolutePath();
        request.deskRole = parser.value(deskRoleOption);
        request.grant = parser.isSet(grantOption);
        request.upgrade = parser.isSet(upgradeOption);
        // Only --engine was asked for (--upgrade aside). setUpServer then accepts tables already
        // laid instead of failing on them.
        request.settingOnly = parser.isSet(engineOption) && !request.demo &&
                              request.moveFrom.isEmpty() && request.deskRole.isEmpty();
        return setUpServer(folder, setting, request, writeSetting);
    }
    // Server-only options are refused for the file before Installation::create runs, so nothing is
    // made.
    if (parser.isSet(deskRoleOption) || parser.isSet(moveOption) || parser.isSet(upgradeOption))
        return refuse("--desk-role, --grant, --move-from and --upgrade are for a server database "
                      "(Engine=postgresql in corvane.ini); the embedded file is upgraded whenever "
                      "Corvane opens it");

    // A failure here is reported with the error it gave and ends with 1, before the setting is
    // written.
    if (!Installation::create(folder, &error)) {
        std::fprintf(stderr, "corvane-setup: %s\n", qPrintable(error));
        return 1;
    }
    // The demonstration records follow the setting, so it names the file first.
    if (!writeSetting())
        return 1;
    // The fill finds the database through the setting just written. The path passed is only named
    // in the message.
    if (parser.isSet(demoOption))
        return fillDemo(folder, nullptr, size,
                        QDir(folder).filePath(QStringLiteral("mdb/tessaly.db")));
    return 0;
}
