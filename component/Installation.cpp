/*
 * Sets up an installation's encrypted storage and can fill it with demonstration records. `create`
 * makes the `mdb` folder and writes a fresh random key setting when none exists, refusing when a
 * database is already there without one. It then either brings an existing database up to date,
 * adding the search index if it was missing, or builds a new database under a temporary name and
 * links it into place. `fillDemoData` opens the database with the key setting and, in one write
 * transaction, adds a company row if none exists, then locations, departments, technicians and
 * tickets drawn from fixed word tables by a seeded generator, and finally rebuilds the search
 * index. Both report failure as a false result plus an optional error text.
 */
#include "Installation.h"

#include "AppError.h"
#include "Database.h"
#include "Hardening.h"
#include "Schema.h"
#include "SearchIndex.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <unistd.h>

namespace Installation {

namespace {

// The error pointer may be null, in which case the message is simply dropped and only the false
// result tells the caller.
void fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
}

// Flushes a folder's entries (a new or renamed file) to the disk.
bool syncFolder(const QString& folder)
{
    // O_DIRECTORY makes the open fail unless the path is a folder, and a folder that cannot be
    // opened counts as a failed sync.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    // The fsync result is taken before close so that a close problem cannot hide it.
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// write may store fewer bytes than asked, so this loops until every byte is written.
bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        // A write interrupted by a signal is simply retried. Any other negative result, or a zero
        // count that would loop forever, ends with false.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// The key is on the disk, file and folder entry, before anything depends on it:
// written owner-only under a temporary name, synced, renamed, folder synced.
bool writeKeyFile(const QString& path, QString* error)
{
    // 32 bytes from the system generator become 64 hex characters, and each plain copy is wiped as
    // soon as the next form exists.
    QByteArray key(32, '\0');
    QRandomGenerator::system()->generate(key.begin(), key.end());
    QByteArray hex = key.toHex();
    Hardening::wipe(key);
    // The file reads "[Database]", then "Password=" followed by the 64 hex characters, each on its
    // own line.
    QByteArray text = "[Database]\nPassword=" + hex + "\n";
    Hardening::wipe(hex);
    const QString folder = QFileInfo(path).absolutePath();
    // mkstemp replaces the six X in place, and `temp` then holds the real name. Using the target's
    // own folder keeps the later rename on one file system.
    QByteArray temp = QFile::encodeName(folder + QStringLiteral("/.corvane.ini.XXXXXX"));
    const int fd = ::mkstemp(temp.data()); // mode 0600
    // Short-circuit order: a failed create skips the write, and a failed write skips the fsync.
    bool ok = fd >= 0 && writeAll(fd, text) && ::fsync(fd) == 0;
    // errno is read straight after the calls that may have failed, before the wipe and the close
    // can change it. It is only used when something failed.
    const QString reason = QString::fromLocal8Bit(std::strerror(errno));
    Hardening::wipe(text);
    // The descriptor is closed even after a failed write, and a failed close also counts as a
    // failure.
    if (fd >= 0)
        ok = ::close(fd) == 0 && ok;
    // rename replaces any file already at `path` in one step. The folder sync then makes the new
    // entry durable.
    ok = ok && ::rename(temp.constData(), QFile::encodeName(path).constData()) == 0 &&
         syncFolder(folder);
    if (!ok) {
        // The temporary file is removed only when mkstemp created it.
        if (fd >= 0)
            ::unlink(temp.constData());
        fail(error, QStringLiteral("Cannot write %1: %2").arg(path, reason));
    }
    return ok;
}

// The name is bound as a parameter, and any returned row means the table exists.
bool hasTable(DbConnection& db, const QString& name)
{
    return !db.execute(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND "
                                      "name=?"),
                       {name})
                .rows.isEmpty();
}

} // namespace

// Returns true when the database exists and is current, or was newly built. Otherwise it returns
// false with `error` filled in.
bool create(const QString& programFolder, QString* error)
{
    const QDir folder(programFolder);
    // mkpath also succeeds when the folder already exists.
    if (!folder.mkpath(QStringLiteral("mdb"))) {
        fail(error, QStringLiteral("Cannot create %1").arg(folder.filePath(QStringLiteral("mdb"))));
        return false;
    }
    const QString dbPath = folder.filePath(QStringLiteral("mdb/tessaly.db"));
    const QString iniPath = folder.filePath(QStringLiteral("corvane.ini"));
    const bool haveDb = QFileInfo::exists(dbPath);
    // An empty result means the setting is missing or malformed. Only its presence matters here,
    // so the key is wiped at once.
    QByteArray existingKey = Storage::readKey(iniPath);
    const bool haveKey = !existingKey.isEmpty();
    Hardening::wipe(existingKey);
    if (!haveKey) {
        // An existing database next to a missing key is refused: a freshly generated key would be
        // a different one, so nothing is written.
        if (haveDb) {
            fail(error, QStringLiteral("%1 exists but its key setting %2 is missing or malformed; "
                                       "the database is left as it is.")
                            .arg(dbPath, iniPath));
            return false;
        }
        // A new key is written only when the setting is missing. An existing setting is reused,
        // even for a new database.
        if (!writeKeyFile(iniPath, error))
            return false;
    }

    try {
        if (haveDb) {
            // An existing database is never replaced; only missing parts are added.
            auto db = makeSqlCipherConnection(dbPath, iniPath);
            db->open(); // brings an older database to the latest version
            db->beginWrite();
            // The check must come before Schema::create, which adds the table. Otherwise a missing
            // index would never be rebuilt.
            const bool hadSearch = hasTable(*db, QStringLiteral("tblSearchWords"));
            Schema::create(*db);
            if (!hadSearch)
                SearchIndex::rebuild(*db);
            db->commit();
            db->close();
            return true;
        }
        // Built under a random name, owner-only from its first byte, and put in
        // place only when complete (never over a database made meanwhile).
        const QString mdb = folder.filePath(QStringLiteral("mdb"));
        // mkstemps keeps the last 3 characters (".db") and replaces the X before them. The file is
        // created empty, owner-only.
        QByteArray building = QFile::encodeName(mdb + QStringLiteral("/.tessaly-XXXXXX.db"));
        const int fd = ::mkstemps(building.data(), 3);
        if (fd < 0) {
            fail(error, QStringLiteral("Cannot create %1: %2")
                            .arg(dbPath, QString::fromLocal8Bit(std::strerror(errno))));
            return false;
        }
        ::close(fd);
        const QString buildingPath = QFile::decodeName(building);
        // Besides the file itself, this removes any -wal, -shm or -journal side files SQLite may
        // have left under the temporary name.
        auto removeBuilding = [&] {
            for (const char* suffix : {"", "-wal", "-shm", "-journal"})
                QFile::remove(buildingPath + QLatin1String(suffix));
        };
        try {
            auto db = makeSqlCipherConnection(buildingPath, iniPath, true);
            db->open();
            db->beginWrite();
            Schema::create(*db);
            db->commit();
            db->close();
        } catch (...) {
            removeBuilding();
            throw;
        }
        // link never overwrites: if a database appeared at `dbPath` meanwhile, it fails and the
        // other database stays.
        const bool placed =
            ::link(building.constData(), QFile::encodeName(dbPath).constData()) == 0;
        // errno is captured right after link, before the file removals can change it.
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        // After a successful link the database also lives under `dbPath`, so dropping the
        // temporary name loses nothing.
        removeBuilding();
        if (!placed || !syncFolder(mdb)) {
            fail(error, QStringLiteral("Cannot create %1: %2").arg(dbPath, reason));
            return false;
        }
        return true;
    } catch (const AppError& e) {
        // Example text: the database path, then the error number and its description.
        fail(error, QStringLiteral("%1: %2  %3").arg(dbPath).arg(e.number()).arg(e.description()));
        return false;
    }
}

namespace {

// Demonstration vocabulary: a help desk of a regional health service.
const char* const kFirst[] = {"Anna",   "Brian", "Chloe",  "Dmitri", "Elena", "Farid", "Grace",
                              "Hugo",   "Ines",  "Jakob",  "Keiko",  "Liam",  "Maya",  "Noah",
                              "Olga",   "Pedro", "Quinn",  "Rosa",   "Sven",  "Tariq", "Una",
                              "Viktor", "Wendy", "Xavier", "Yara",   "Zoë"};
// Several names hold non-ASCII letters. They are UTF-8 literals, decoded by `u`.
const char* const kLast[] = {
    "Abbott",  "Bauer",  "Castillo", "Dąbrowski", "Eriksen",   "Fischer",  "García", "Hughes",
    "Ivanova", "Jensen", "Kowalski", "Lindqvist", "Müller",    "Nakamura", "O'Neil", "Petrov",
    "Quinlan", "Rossi",  "Schmidt",  "Tanaka",    "Underwood", "Vargas",   "Weiß",   "Young"};
const char* const kDepts[] = {
    "Accounting",    "Admissions",     "Cardiology",        "Facilities",     "Human Resources",
    "Laboratory",    "Legal",          "Oncology",          "Payroll",        "Pharmacy",
    "Radiology",     "Records",        "Women's Health",    "Purchasing",     "Emergency",
    "Pediatrics",    "Physiotherapy",  "Security",          "Training",       "Nutrition",
    "Dermatology",   "Neurology",      "Orthopedics",       "Surgery",        "Urology",
    "Ophthalmology", "Dental",         "Billing",           "Research",       "Communications",
    "IT Services",   "Quality",        "Patient Transport", "Sterile Supply", "Maternity",
    "Psychiatry",    "Intensive Care", "Outpatients",       "Chaplaincy",     "Volunteers"};
// One demonstration site: the location name, its address lines and postal code.
struct Place
{
    const char* name;
    const char* street;
    const char* city;
    const char* state;
    const char* zip;
};
// Twelve sites. Locations past the twelfth reuse them with a number appended to the name.
const Place kPlaces[] = {
    {"Main Campus", "100 Harbour Road", "Orrimoor", "ON", "K7L 3N6"},
    {"North Clinic", "24 Birch Lane", "Orrimoor", "ON", "K7L 4B2"},
    {"Riverside Annex", "7 Mill Street", "Westbrook", "ON", "K0H 2X0"},
    {"Lakeview Centre", "310 Shore Drive", "Bayfield", "ON", "N0M 1G0"},
    {"Data Centre", "2 Quarry Court", "Orrimoor", "ON", "K7L 5P1"},
    {"East Health Hub", "58 King Street East", "Kingsmere", "ON", "K7K 1A3"},
    {"Warehouse", "900 Industrial Way", "Westbrook", "ON", "K0H 2X3"},
    {"Admin Tower", "1 Civic Plaza", "Orrimoor", "ON", "K7L 2Z9"},
    {"Southgate Clinic", "415 Southgate Road", "Millhaven", "ON", "K0H 2B0"},
    {"Hillcrest Lodge", "12 Summit Avenue", "Bayfield", "ON", "N0M 1G5"},
    {"Training Centre", "77 College Street", "Kingsmere", "ON", "K7K 6C2"},
    {"Harbour Lab", "3 Pier Road", "Orrimoor", "ON", "K7L 1R8"},
};
const char* const kDevices[] = {"printer",
                                "laptop",
                                "desktop PC",
                                "monitor",
                                "VPN client",
                                "e-mail client",
                                "shared drive",
                                "label printer",
                                "scanner",
                                "badge reader",
                                "desk phone",
                                "wireless network",
                                "patient portal",
                                "lab analyser interface",
                                "dictation software",
                                "tablet",
                                "docking station",
                                "keyboard",
                                "webcam",
                                "payroll application",
                                "scheduling system",
                                "barcode scanner",
                                "fax server",
                                "projector"};
const char* const kSymptoms[] = {"stopped working after the latest update",
                                 "shows an error message every time it starts",
                                 "is very slow since this morning",
                                 "keeps disconnecting every few minutes",
                                 "will not power on at all",
                                 "asks for the password again and again",
                                 "prints blank pages or jams on the second sheet",
                                 "cannot find the network path",
                                 "freezes when a large file is opened",
                                 "reports that the licence has expired",
                                 "displays garbled characters in every report",
                                 "does not sync the calendar with the phone",
                                 "makes a loud clicking noise",
                                 "lost all saved settings overnight",
                                 "refuses the smart card although it worked yesterday",
                                 "shows the wrong date and time"};
const char* const kContexts[] = {
    "The user needs it urgently for the ward round.",
    "Several colleagues on the same floor have the same trouble.",
    "A restart did not help.",
    "It happened right after the move to the new office.",
    "The caller already tried another cable and another socket.",
    "The error code on screen was 0x80070005.",
    "Only this one account is affected; others can log in fine.",
    "It worked until the power cut on Friday.",
    "The night shift reported it first.",
    "The department has a deadline at the end of the week.",
    "Nothing was changed on the machine, according to the caller.",
    "The caller mentions the issue started after a Windows password change."};
const char* const kFixes[] = {
    "Reinstalled the driver from the vendor package and printed a test page.",
    "Cleared the cached credentials and had the user sign in again.",
    "Replaced the faulty cable and tested the connection for ten minutes.",
    "Reset the profile, restored the settings from the backup copy.",
    "Renewed the licence through the vendor portal and restarted the service.",
    "Moved the user to the new access group and mapped the drive again.",
    "Swapped the unit with a spare from stock; the old one goes back for repair.",
    "Updated the firmware to the current release and rebooted.",
    "Corrected the time zone and re-synchronised the clock with the server.",
    "Removed the stuck paper, cleaned the rollers and replaced the toner.",
    "Rebuilt the search index and compacted the mailbox.",
    "Rolled back the update and blocked it until the vendor ships a fix."};
const char* const kFollowUps[] = {"User confirmed everything works.",
                                  "Left a note for the next shift to check again tomorrow.",
                                  "Documented the steps in the team wiki.",
                                  "Advised the caller to report it again if it comes back.",
                                  "No further action needed.",
                                  "Ordered a replacement part as a precaution."};
const char* const kModels[] = {"HP LaserJet M404",
                               "Brother QL-820NWB",
                               "Dell Latitude 5420",
                               "Lenovo ThinkPad T14",
                               "Dell OptiPlex 7090",
                               "Zebra ZD421",
                               "Canon imageRUNNER C3226",
                               "Cisco IP Phone 8845",
                               "Surface Pro 8",
                               "iPad Air",
                               "Epson WorkForce DS-530",
                               "Honeywell Xenon 1950g",
                               "Philips SpeechMike",
                               "Logitech C920",
                               "Dell P2422H",
                               "HP EliteDesk 800",
                               "Xerox VersaLink C405",
                               "Lexmark MS521",
                               "Poly CCX 500",
                               "Samsung Galaxy Tab A8",
                               "Fujitsu fi-7160",
                               "Dell WD19 dock",
                               "Kyocera ECOSYS M2540",
                               "Microsoft Sculpt keyboard",
                               "HP ProBook 450",
                               "Acer Veriton X",
                               "Ricoh IM C3000",
                               "Jabra Evolve2 65",
                               "Datalogic Gryphon",
                               "Apple MacBook Air",
                               "ASUS ExpertBook B9",
                               "Brother HL-L6200"};
const char* const kMessages[] = {
    "Error 0x80070005: access is denied",
    "KDC_ERR_PREAUTH_FAILED",
    "The certificate has expired or is not yet valid",
    "Paper jam in tray 2 (E-13)",
    "Error 0x800CCC0E: server connection failed",
    "Your password has expired and must be changed",
    "Printer offline (code 41)",
    "No boot device found",
    "The trust relationship between this workstation and the primary domain failed",
    "Disk quota exceeded on H:",
    "Connection timed out (error 809)",
    "License server not reachable (LS-404)",
    "Toner low: replace cartridge CF258A",
    "HL7 interface queue stopped",
    "Smart card reader not detected",
    "Outlook data file (.ost) cannot be accessed",
    "DNS name does not exist",
    "Fuser error 50.4",
    "Battery health: replace soon",
    "Sync failed: calendar item too large",
    "Scanner lamp error U163",
    "Access to \\\\fs01\\wards denied",
    "Database login failed for user 'lab_reader'",
    "BitLocker recovery key required",
    "USB device not recognised",
    "Certificate name mismatch on portal.orrimoor",
    "Windows could not start the Print Spooler service",
    "Error 1603 during installation",
    "Audio device is in use by another application",
    "Time difference with the server is too large"};
// Picked with pick(3), so each of the three is drawn.
const char* const kPriorities[] = {"HIGH", "MEDIUM", "LOW"};

// Decodes a UTF-8 literal, so "Weiß" or "Zoë" keep their letters.
QString u(const char* text)
{
    return QString::fromUtf8(text);
}

// The element count of a built-in array, known at compile time, as an int for pick and modulo.
template <typename T, size_t N> constexpr int count(const T (&)[N])
{
    return static_cast<int>(N);
}

QString emailOf(const QString& first, const QString& last)
{
    QString local = (first + QLatin1Char('.') + last).toLower();
    local.remove(QLatin1Char('\''));
    // Short enough that the longest names fit the 35 characters of an e-mail box.
    return local + QStringLiteral("@orrimoor.example");
}

// The key number before the next one, as the adding windows find it.
qint64 maxId(DbConnection& db, const QString& table)
{
    // With an empty table the result has no row, value() yields an invalid QVariant, and
    // toLongLong gives 0. The first key made is then "…-1".
    const DbResult r = db.execute(Schema::highestNumberQuery(table, QStringLiteral("Highest")));
    return r.rows.value(0).value(0).toLongLong();
}

} // namespace

// Adds records on top of whatever is already there. The same seed and `today` give the same
// records.
bool fillDemoData(const QString& programFolder, const DemoSize& size, quint32 seed, QString* error,
                  QDate today)
{
    const QDir folder(programFolder);
    auto db = makeSqlCipherConnection(folder.filePath(QStringLiteral("mdb/tessaly.db")),
                                      folder.filePath(QStringLiteral("corvane.ini")));
    // A default-constructed QDate is invalid, so callers may leave `today` out and get the current
    // date.
    if (!today.isValid())
        today = QDate::currentDate();
    // Every draw is a statement of its own: draws that were arguments of one
    // call would come in an order that differs between compilers and builds.
    std::mt19937 rng(seed);
    // Draws a value in 0..n-1. For example, n = 3 picks a priority index. n must be positive,
    // which is why the empty lists below get one blank entry.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<quint32>(n)); };
    // First and last names are drawn in two separate statements, so their order is fixed.
    auto person = [&] {
        const QString first = u(kFirst[pick(count(kFirst))]);
        const QString last = u(kLast[pick(count(kLast))]);
        return std::pair(first, last);
    };
    auto personName = [&] {
        const auto [first, last] = person();
        return first + QLatin1Char(' ') + last;
    };
    // The records were set up two years before the demonstration's day.
    const QDateTime added(today.addDays(-730), QTime(8, 30));
    const QString addedText = added.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));

    try {
        db->open();
        db->beginWrite();

        // An existing company row is kept. Only an empty table gets the "C0" row.
        if (db->execute(QStringLiteral("SELECT ConfigID FROM tblConfig")).rows.isEmpty())
            db->execute(QStringLiteral("INSERT INTO tblConfig (ConfigID,Company,Add1,Add2,City,"
                                       "State,Zip,Phone1,Email,URL,ModDate) VALUES "
                                       "('C0',?,?,?,?,?,?,?,?,?,?)"),
                        {QStringLiteral("Orrimoor Health Services"),
                         QStringLiteral("100 Harbour Road"), QStringLiteral("Suite 4"),
                         QStringLiteral("Orrimoor"), QStringLiteral("ON"),
                         QStringLiteral("K7L 3N6"), QStringLiteral("613-555-0100"),
                         QStringLiteral("helpdesk@orrimoor-health.example"),
                         QStringLiteral("www.orrimoor-health.example"), addedText});

        QStringList locations;
        {
            // Numbering continues after the highest key already stored, so a second run adds rows
            // instead of colliding.
            qint64 next = maxId(*db, QStringLiteral("tblLocations"));
            QList<QVariantList> rows;
            for (int i = 0; i < size.locations; ++i) {
                // Example: with 25 locations, i = 12 gives "Main Campus 2" and i = 24 gives "Main
                // Campus 3".
                const Place& p = kPlaces[i % count(kPlaces)];
                QString name = u(p.name);
                if (i >= count(kPlaces))
                    name += QStringLiteral(" %1").arg(i / count(kPlaces) + 1);
                locations << name;
                // For i = 0 the phone is 613-555-0200. arg pads the number to 4 digits with zeros.
                rows << QVariantList{
                    QStringLiteral("L-%1").arg(++next),
                    name,
                    u(p.street),
                    QString(),
                    u(p.city),
                    u(p.state),
                    u(p.zip),
                    QStringLiteral("613-555-%1").arg(200 + i, 4, 10, QLatin1Char('0')),
                    QString::number(100 + i),
                    personName(),
                    QStringLiteral("site%1@orrimoor-health.example").arg(i + 1),
                    QStringLiteral("www.orrimoor-health.example")};
            }
            db->executeMany(QStringLiteral("INSERT INTO tblLocations (LocationID,Location,Add1,"
                                           "Add2,City,State,Zip,Phone1,Ext1,Contact,Email,URL) "
                                           "VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"),
                            rows);
        }
        // With zero locations requested, one blank name keeps the later modulo and pick calls from
        // dividing by zero.
        if (locations.isEmpty())
            locations << QString();

        QStringList depts;
        {
            qint64 next = maxId(*db, QStringLiteral("tblDepts"));
            QList<QVariantList> rows;
            for (int i = 0; i < size.departments; ++i) {
                // There are 40 names. The 41st department becomes "Accounting 2".
                QString name = u(kDepts[i % count(kDepts)]);
                if (i >= count(kDepts))
                    name += QStringLiteral(" %1").arg(i / count(kDepts) + 1);
                depts << name;
                // Drawn in its own statement, before the row list is built, so the draw order
                // stays fixed.
                const QString contact = personName();
                rows << QVariantList{
                    QStringLiteral("D-%1").arg(++next),
                    name,
                    QString::number(1000 + 10 * i),
                    locations[i % locations.size()],
                    QStringLiteral("613-555-%1").arg(300 + i, 4, 10, QLatin1Char('0')),
                    QString::number(200 + i),
                    QStringLiteral("dept%1@orrimoor-health.example").arg(i + 1),
                    contact,
                    addedText};
            }
            db->executeMany(QStringLiteral("INSERT INTO tblDepts (DeptID,Dept,DeptNo,Location,"
                                           "Phone1,Ext1,Email,Contact,AddDate) VALUES "
                                           "(?,?,?,?,?,?,?,?,?)"),
                            rows);
        }
        if (depts.isEmpty())
            depts << QString();

        QStringList techs;
        {
            qint64 next = maxId(*db, QStringLiteral("tblTechs"));
            QList<QVariantList> rows;
            for (int i = 0; i < size.technicians; ++i) {
                const QString first = u(kFirst[i % count(kFirst)]);
                // The last name comes from a formula, with no draw: index (7·i + i/26) mod 24. i =
                // 1 gives "Hughes", and i = 26 gives "Anna Petrov".
                QString last = u(kLast[(i * 7 + i / count(kFirst)) % count(kLast)]);
                const QString tech = first + QLatin1Char(' ') + last;
                techs << tech;
                rows << QVariantList{
                    QStringLiteral("T-%1").arg(++next),
                    first,
                    last,
                    tech,
                    locations[pick(static_cast<int>(locations.size()))],
                    QStringLiteral("613-555-%1").arg(400 + i, 4, 10, QLatin1Char('0')),
                    QString::number(300 + i),
                    emailOf(first, last),
                    QStringLiteral("IT Services"),
                    addedText};
            }
            db->executeMany(QStringLiteral("INSERT INTO tblTechs (TechID,FName,LName,Tech,Location,"
                                           "Phone1,Ext1,Email,Dept,AddDate) VALUES "
                                           "(?,?,?,?,?,?,?,?,?,?)"),
                            rows);
        }
        if (techs.isEmpty())
            techs << QString();

        // Builds text such as "The scanner freezes when a large file is opened. A restart did not
        // help." An extra context, a model, or (one draw in three) a quoted message may follow.
        // Each choice is its own draw.
        auto problem = [&] {
            const QString device = u(kDevices[pick(count(kDevices))]);
            const QString symptom = u(kSymptoms[pick(count(kSymptoms))]);
            const QString context = u(kContexts[pick(count(kContexts))]);
            QString text = QStringLiteral("The %1 %2. %3").arg(device, symptom, context);
            if (pick(2)) {
                const QString more = u(kContexts[pick(count(kContexts))]);
                text += QLatin1Char(' ') + more;
            }
            if (pick(2)) {
                const QString model = u(kModels[pick(count(kModels))]);
                text += QStringLiteral(" Model %1.").arg(model);
            }
            if (pick(3) == 0) {
                const QString message = u(kMessages[pick(count(kMessages))]);
                text += QStringLiteral(" Message: \"%1\"").arg(message);
            }
            return text;
        };
        // One ticket called on the given day; closed tickets get a solution and
        // a closing on the day of the call or within the five days after it.
        qint64 next = maxId(*db, QStringLiteral("tblTickets"));
        auto ticket = [&](const QDate& in, bool isClosed) {
            // Call times run from 07:00 to 17:59.
            const int inHour = 7 + pick(11);
            const int inMinute = pick(60);
            const auto [first, last] = person();
            const QString dept = depts[pick(static_cast<int>(depts.size()))];
            // The phone is 0..9999, padded to four digits. The extension is 100..999.
            const int phone = pick(10000);
            const int ext = pick(900) + 100;
            const QString tech = techs[pick(static_cast<int>(techs.size()))];
            const QString text = problem();
            const QString location = locations[pick(static_cast<int>(locations.size()))];
            const QString priority = u(kPriorities[pick(3)]);
            // For open tickets these stay invalid QVariants, so they are passed as null values.
            QVariant solution, out, outTime;
            if (isClosed) {
                const QString fix = u(kFixes[pick(count(kFixes))]);
                const QString followUp = u(kFollowUps[pick(count(kFollowUps))]);
                solution = fix + QLatin1Char(' ') + followUp;
                // Closed 0–5 days after the call, between 08:00 and 17:59.
                out = in.addDays(pick(6));
                const int outHour = 8 + pick(10);
                const int outMinute = pick(60);
                outTime = QTime(outHour, outMinute);
            }
            return QVariantList{QStringLiteral("T-%1").arg(++next),
                                first + QLatin1Char(' ') + last,
                                dept,
                                QStringLiteral("613-555-%1").arg(phone, 4, 10, QLatin1Char('0')),
                                QString::number(ext),
                                emailOf(first, last),
                                in,
                                QTime(inHour, inMinute),
                                tech,
                                text,
                                location,
                                isClosed ? QStringLiteral("CLOSED") : QStringLiteral("OPEN"),
                                priority,
                                solution,
                                out,
                                outTime};
        };
        // Closed calls over the two years before the last month, open calls
        // in the last month, so that the list windows show recent work.
        QList<QVariantList> closed, open;
        for (int i = 0; i < size.closedTickets; ++i) {
            // Calls fall 30 to 729 days before today, so none lands in the last month.
            const QDate in = today.addDays(-30 - pick(700));
            closed << ticket(in, true);
        }
        for (int i = 0; i < size.openTickets; ++i) {
            // Open calls fall 0 to 29 days before today.
            const QDate in = today.addDays(-pick(30));
            open << ticket(in, false);
        }
        const QString insertTicket = QStringLiteral(
            "INSERT INTO tblTickets (TicketID,Caller,Dept,Phone1,Ext1,Email,DateIn,TimeIn,Tech,"
            "Problem,Location,Status,Priority,Solution,DateOut,TimeOut) VALUES "
            "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        // Both batches share one statement and land in the same transaction.
        db->executeMany(insertTicket, closed);
        db->executeMany(insertTicket, open);
        // Rebuilt once after all tickets are in, so they become searchable together.
        SearchIndex::rebuild(*db);
        db->commit();
        db->close();
        return true;
    } catch (const AppError& e) {
        // A rollback that fails itself is ignored, so the original error is the one reported.
        try {
            db->rollback();
        } catch (...) {
        }
        db->close();
        // Example text: the error number, two spaces, then its description.
        fail(error, QStringLiteral("%1  %2").arg(e.number()).arg(e.description()));
        return false;
    }
}

} // namespace Installation
