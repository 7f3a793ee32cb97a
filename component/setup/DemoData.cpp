/*
 * Fills a database with a demonstration help desk: one company row, then locations, departments
 * and technicians, then closed and open tickets, all drawn from one seeded generator so that a
 * given seed, size and day draw the same values. The folder overload finds the configured
 * connection and refuses a missing database file unless the engine is PostgreSQL; the connection
 * overload does all the work inside one write transaction, then fills name keys and refreshes the
 * search table before committing. Ticket problems join fixed phrases with a long tail of words
 * made from ranks, so the vocabulary grows with the number of tickets. When a report is asked for,
 * the words of closed tickets are counted and sorted once the commit succeeds.
 */
#include "DemoData.h"

#include "AppError.h"
#include "Clock.h"
#include "DbConnection.h"
#include "Engine.h"
#include "EngineOps.h"
#include "Schema.h"
#include "TextMatch.h"
#include "Transaction.h"
#include "sql/JobsStatements.h"
#include "sql/SetupStatements.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <random>
#include <set>
#include <unordered_map>

namespace DemoData {

namespace {

// Demonstration vocabulary: a help desk of a regional health service.
const char* const kFirst[] = {"Anna",   "Brian", "Chloe",  "Dmitri", "Elena", "Farid", "Grace",
                              "Hugo",   "Ines",  "Jakob",  "Keiko",  "Liam",  "Maya",  "Noah",
                              "Olga",   "Pedro", "Quinn",  "Rosa",   "Sven",  "Tariq", "Una",
                              "Viktor", "Wendy", "Xavier", "Yara",   "Zoë"};
// Some names hold letters outside ASCII and one holds an apostrophe, which emailOf drops. This
// list has 24 names against 26 first names, which the technician rows rely on to vary their
// pairings.
const char* const kLast[] = {
    "Abbott",  "Bauer",  "Castillo", "Dąbrowski", "Eriksen",   "Fischer",  "García", "Hughes",
    "Ivanova", "Jensen", "Kowalski", "Lindqvist", "Müller",    "Nakamura", "O'Neil", "Petrov",
    "Quinlan", "Rossi",  "Schmidt",  "Tanaka",    "Underwood", "Vargas",   "Weiß",   "Young"};
// The help desk's own department comes first, so that every demonstration
// size holds the department its technicians belong to.
const char* const kDepts[] = {
    "IT Services",   "Admissions",     "Cardiology",        "Facilities",     "Human Resources",
    "Laboratory",    "Legal",          "Oncology",          "Payroll",        "Pharmacy",
    "Radiology",     "Records",        "Women's Health",    "Purchasing",     "Emergency",
    "Pediatrics",    "Physiotherapy",  "Security",          "Training",       "Nutrition",
    "Dermatology",   "Neurology",      "Orthopedics",       "Surgery",        "Urology",
    "Ophthalmology", "Dental",         "Billing",           "Research",       "Communications",
    "Accounting",    "Quality",        "Patient Transport", "Sterile Supply", "Maternity",
    "Psychiatry",    "Intensive Care", "Outpatients",       "Chaplaincy",     "Volunteers"};
// One demonstration site; its fields become the name and address columns of a location row.
struct Place
{
    const char* name;
    const char* street;
    const char* city;
    const char* state;
    const char* zip;
};
// Twelve sites; a larger demonstration wraps round and numbers the repeats through repeated.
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
// The device opens every problem text, as in "The <device> <symptom>."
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
// Completes the opening sentence of a problem, so each symptom reads after a device name.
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
// One context always follows the opening sentence; a second may be added when it fits.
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
// A closed ticket's solution is one of these joined to a follow-up from kFollowUps.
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
// Added as "Model <name>." to half of the problems, space permitting.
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
// Quoted after "Message:" in about one problem in three.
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
// Each priority is equally likely, since ticketRow picks among the three evenly.
const char* const kPriorities[] = {"HIGH", "MEDIUM", "LOW"};

// The tables are UTF-8 literals, so they must be decoded as UTF-8 to keep letters such as the
// umlauts intact.
QString u(const char* text)
{
    return QString::fromUtf8(text);
}

// Array length as an int, known at compile time; used as the bound of every pick so that adding a
// word to a table needs no other change.
template <typename T, size_t N> constexpr int count(const T (&)[N])
{
    return static_cast<int>(N);
}

// Builds first.last in lower case at the demonstration domain.
QString emailOf(const QString& first, const QString& last)
{
    // Lowercasing is Unicode-aware, so non-ASCII letters stay in the local part; only the
    // apostrophe is removed.
    QString local = (first + QLatin1Char('.') + last).toLower();
    local.remove(QLatin1Char('\''));
    // Short enough that the longest names fit the 35 characters of an e-mail box.
    return local + QStringLiteral("@orrimoor.example");
}

// The key number before the next one, as the adding windows find it.
qint64 maxId(DbConnection& db, Sql::JobsStatement highest)
{
    // An empty result makes value(0) return a null QVariant, which gives 0, so on an empty table
    // the numbering starts at 1.
    const DbResult r = db.execute(Sql::sql(db.dialect(), highest));
    return r.rows.value(0).value(0).toLongLong();
}

// The long tail. Each kind of word has its own endless list of ranks; a rank is
// drawn so that rank r comes about 1/r as often as rank 1, and the word of a
// rank is made from the rank alone. The longer the history, the further down
// the lists the draws reach, so the vocabulary keeps growing with it.
const char* const kOnsets[] = {"b", "br",  "ch", "d",  "dr", "f",  "g", "gr", "h",
                               "j", "k",   "kl", "l",  "m",  "n",  "p", "pr", "r",
                               "s", "sch", "sh", "st", "t",  "tr", "v", "w",  "z"};
// Name syllables are an onset from kOnsets followed by one of these vowels; two of them are
// non-ASCII letters.
const char* const kVowels[] = {"a", "e", "i", "o", "u", "ai", "ei", "ou", "y", "ie", "ä", "ó"};
// The last part of a generated name; the empty ending lets a name finish on its vowel.
const char* const kEndings[] = {"",   "n",   "r",   "l",    "s",    "k",    "nd",
                                "rt", "ck",  "ng",  "sky",  "son",  "berg", "ov",
                                "ez", "ini", "sen", "wicz", "stad", "ley",  "ford"};
// Host names take the form kind-dept-NNNN, the two parts drawn from this list and kHostDepts.
const char* const kHostKinds[] = {"ws", "lt", "prn", "kiosk", "srv", "tc", "scan", "tab"};
const char* const kHostDepts[] = {"fin", "rad", "lab", "hr", "adm", "er",  "ped",
                                  "phr", "icu", "ops", "it", "pay", "mat", "rec"};
// A code is one of these prefixes followed by four uppercase hexadecimal digits.
const char* const kCodePrefixes[] = {"0x8007", "0x800C", "0xC000", "0x8004",
                                     "0x8009", "0x8024", "0x8019", "0x87D0"};
// Appended after the model number; the empty suffix leaves the number bare.
const char* const kModelSuffixes[] = {"", "dn", "dw", "nw", "x", "e", "i", "s", "cdw", "G2"};
// Words that callers type in a hurry, misspelt in every way a hurried hand can.
const char* const kEveryday[] = {
    "printer",   "password",    "network",  "screen",       "computer",   "keyboard",
    "account",   "message",     "error",    "working",      "restart",    "connection",
    "software",  "update",      "access",   "office",       "monitor",    "outlook",
    "calendar",  "document",    "receive",  "separate",     "definitely", "occurred",
    "necessary", "immediately", "shared",   "folder",       "license",    "certificate",
    "wireless",  "laptop",      "station",  "scanner",      "session",    "login",
    "locked",    "frozen",      "broken",   "installed",    "upgrade",    "phone",
    "headset",   "camera",      "meeting",  "patient",      "results",    "report",
    "schedule",  "appointment", "pharmacy", "prescription", "label",      "barcode",
    "badge",     "server",      "database", "program",      "window",     "button",
    "mouse",     "cable",       "battery",  "charger",      "toner",      "paper",
    "browser",   "internet",    "portal",   "signature",    "attachment", "mailbox",
    "contacts",  "settings",    "profile",  "desktop",      "drive",      "because",
    "tomorrow",  "yesterday",   "morning",  "afternoon",    "colleague",  "supervisor",
    "urgent",    "problem",     "again",    "nothing",      "everything", "something",
    "probably",  "whether",     "receipt",  "address",      "weird",      "believe",
    "until",     "which",       "their",    "there",        "really",     "slowly",
    "suddenly",  "completely",  "anymore"};
// The replacement letter is drawn evenly from all 26 lowercase letters of this string.
const char* const kKeyNeighbours = "qwertyuiopasdfghjklzxcvbnm";

// The kind of a generated word. Its value is added to rank * 8 when seeding, and seven kinds fit
// below 8, so the same rank gives different seeds for different kinds.
enum class Tail
{
    Name,
    Host,
    Code,
    Model,
    Asset,
    Case,
    Misspelt
};

// Bands of ranks per kind: rank r lies in band floor(log2 r); the bands are
// equally likely, so a kind with more bands has a longer tail.
int bandsOf(Tail kind)
{
    // With b bands the ranks run from 1 to 2^b - 1, e.g. 18 bands for names reach rank 262143.
    // Band k holds the 2^k ranks from 2^k to 2^(k+1) - 1, and since every band is drawn equally
    // often each rank in band k has chance 1/(b * 2^k), close to 1/r.
    switch (kind) {
    case Tail::Name:
        return 18;
    case Tail::Host:
        return 14;
    case Tail::Code:
        return 15;
    case Tail::Model:
        return 14;
    case Tail::Asset:
        return 17;
    case Tail::Case:
        return 19;
    case Tail::Misspelt:
        return 12;
    }
    // Reached only by a value outside the enumeration; one band means every draw gives rank 1.
    return 1;
}

// A well-mixed 64-bit value of a rank: the word of a rank never depends on
// what was drawn before it.
quint64 mix(quint64 x)
{
    // A pure function of its argument: the same rank and kind always give the same seed, whatever
    // the generator drew before.
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A short deterministic stream of digits for one word, seeded from its rank and kind.
class Digits
{
public:
    explicit Digits(quint64 seed) : m_state(seed) {}
    // A number below n taken from the rank's value.
    int take(int n)
    {
        m_state = mix(m_state);
        // Each take remixes the state and reduces it modulo n, so n must be positive.
        return static_cast<int>(m_state % static_cast<quint64>(n));
    }

private:
    quint64 m_state;
};

// Decimal, padded with leading zeros to the given width: 42 with width 4 gives "0042".
QString number(int value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

// Picks the everyday word cyclically by rank (rank 1 gives the first of the 105 words, rank 106
// the first again) and damages it in one of four ways chosen by the rank's digits.
QString misspelt(qint64 rank, Digits& d)
{
    const int words = count(kEveryday);
    QString word = u(kEveryday[(rank - 1) % words]);
    // take(size - 1) gives 0 to size - 2, so at lies from 1 to the last index; for "printer" it is
    // 1 to 6.
    const int at = d.take(int(word.size()) - 1) + 1; // the first letter is rarely wrong
    switch (d.take(4)) {
    case 0: // a letter left out
        word.remove(at, 1);
        break;
    case 1: // two letters swapped
        // When at is the last letter there is no letter after it, so it is swapped with the one
        // before instead.
        if (at + 1 < word.size())
            std::swap(word[at], word[at + 1]);
        else
            std::swap(word[at - 1], word[at]);
        break;
    case 2: // a letter typed twice
        // Inserting the letter at its own position doubles it, e.g. "error" with at 2 becomes
        // "errror".
        word.insert(at, word[at]);
        break;
    default: // a neighbouring key
        // Overwrites the letter in place, so the word keeps its length; the drawn letter may equal
        // the original.
        word[at] = QLatin1Char(kKeyNeighbours[d.take(26)]);
        break;
    }
    return word;
}

QString tailWord(Tail kind, qint64 rank)
{
    // Seeded only from rank and kind, so a rank always yields the same word for its kind, which is
    // what makes the vocabulary depend on how far the draws reach.
    Digits d(mix(static_cast<quint64>(rank) * 8 + static_cast<quint64>(kind)));
    switch (kind) {
    case Tail::Name: {
        QString name = u(kOnsets[d.take(count(kOnsets))]) + u(kVowels[d.take(count(kVowels))]);
        // Two chances in three of a second syllable before the ending.
        if (d.take(3) != 0)
            name += u(kOnsets[d.take(count(kOnsets))]) + u(kVowels[d.take(count(kVowels))]);
        name += u(kEndings[d.take(count(kEndings))]);
        // The onsets are lower case, so only the first letter is raised.
        name[0] = name[0].toUpper();
        return name;
    }
    case Tail::Host:
        return u(kHostKinds[d.take(count(kHostKinds))]) + QLatin1Char('-') +
               u(kHostDepts[d.take(count(kHostDepts))]) + QLatin1Char('-') +
               number(d.take(10000), 4);
    case Tail::Code:
        return u(kCodePrefixes[d.take(count(kCodePrefixes))]) +
               QStringLiteral("%1").arg(d.take(65536), 4, 16, QLatin1Char('0')).toUpper();
    case Tail::Model: {
        QString model;
        // One to three capital letters, then a number from 100 to 9999, then a suffix that may be
        // empty.
        for (int i = 0, n = 1 + d.take(3); i < n; ++i)
            model += QLatin1Char(char('A' + d.take(26)));
        model += QString::number(100 + d.take(9900));
        return model + u(kModelSuffixes[d.take(count(kModelSuffixes))]);
    }
    case Tail::Asset:
        // A six-digit asset number, zero-padded.
        return QStringLiteral("AST") + number(d.take(1000000), 6);
    case Tail::Case:
        // A seven-digit case number, zero-padded.
        return QStringLiteral("INC") + number(d.take(10000000), 7);
    case Tail::Misspelt:
        return misspelt(rank, d);
    }
    return {};
}

// Sentences that carry the long tail, with the kinds of their words.
struct TailSentence
{
    // Holds %1 and, when words is 2, also %2.
    const char* text;
    Tail first;
    Tail second;
    // How many placeholders the text has; when it is 1 the second kind is never used.
    int words;
};
// One-word sentences repeat their first kind as the second, which problemText then ignores.
const TailSentence kTailSentences[] = {
    {"Reported by %1 at %2.", Tail::Name, Tail::Host, 2},
    {"Event log: %1.", Tail::Code, Tail::Code, 1},
    {"Asset %1, model %2.", Tail::Asset, Tail::Model, 2},
    {"Vendor case %1.", Tail::Case, Tail::Case, 1},
    {"Caller wrote \"%1 %2\".", Tail::Misspelt, Tail::Misspelt, 2},
    {"Also seen by %1 and %2.", Tail::Name, Tail::Name, 2},
    {"Workstation %1 shows %2.", Tail::Host, Tail::Code, 2},
    {"Spoke to %1.", Tail::Name, Tail::Name, 1},
    {"Same fault as %1 on %2.", Tail::Case, Tail::Model, 2},
};

// Every draw of the demonstration comes from one seeded generator, each draw
// a statement of its own: draws that were arguments of one call would come in
// an order that differs between compilers and builds.
class Draws
{
public:
    // Wraps one Mersenne Twister; every random value of a fill passes through this object, so the
    // order of calls decides the data.
    explicit Draws(quint32 seed) : m_rng(seed) {}

    // A number below n.
    int pick(int n) { return static_cast<int>(m_rng() % static_cast<quint32>(n)); }
    // An index into a reference list, which always holds at least one name after addReferenceRows.
    int pick(const QStringList& names) { return pick(static_cast<int>(names.size())); }

    // A rank of the kind's long tail: the band first, then the rank within it.
    qint64 rankOf(Tail kind)
    {
        // First an equally likely band, then an offset within it: band 3 gives width 8 and a rank
        // from 8 to 15.
        const int band = pick(bandsOf(kind));
        const quint32 width = 1u << band;
        const quint32 offset = m_rng() % width;
        return static_cast<qint64>(width) + offset; // ranks stay far below 2^31
    }

    // The first name is drawn before the last, each in its own statement, so the order is fixed.
    std::pair<QString, QString> person()
    {
        const QString first = u(kFirst[pick(count(kFirst))]);
        const QString last = u(kLast[pick(count(kLast))]);
        return std::pair(first, last);
    }

    QString personName()
    {
        const auto [first, last] = person();
        return first + QLatin1Char(' ') + last;
    }

private:
    std::mt19937 m_rng;
};

// The progress callback is optional; an empty one is skipped.
void tell(const Progress& progress, const char* step, qint64 done, qint64 total)
{
    if (progress)
        progress(QLatin1String(step), done, total);
}

// The last four digits come from the number, zero-padded, so 42 ends in 0042.
QString phone(int number)
{
    return QStringLiteral("613-555-%1").arg(number, 4, 10, QLatin1Char('0'));
}

// The i-th name of a list of n; past its end the list comes again, numbered
// ("Legal 2").
QString repeated(const char* name, int i, int n)
{
    // For a list of 40 departments, i = 6 gives "Legal", i = 46 gives "Legal 2" and i = 86 gives
    // "Legal 3".
    return i < n ? u(name) : u(name) + QStringLiteral(" %1").arg(i / n + 1);
}

// Adds the company row only when the configuration table has none, so filling again keeps the
// existing one.
void addCompany(DbConnection& db, const QString& addedText)
{
    const SqlDialect dialect = db.dialect();
    if (!db.execute(Sql::sql(dialect, Sql::SetupStatement::ConfigRows)).rows.isEmpty())
        return;
    db.execute(Sql::sql(dialect, Sql::SetupStatement::AddDemoConfig),
               {QStringLiteral("Orrimoor Health Services"), QStringLiteral("100 Harbour Road"),
                QStringLiteral("Suite 4"), QStringLiteral("Orrimoor"), QStringLiteral("ON"),
                QStringLiteral("K7L 3N6"), QStringLiteral("613-555-0100"),
                QStringLiteral("helpdesk@orrimoor-health.example"),
                QStringLiteral("www.orrimoor-health.example"), addedText});
}

// The names the tickets take from the reference tables; a table given no rows
// offers the empty name.
struct References
{
    // Filled by addReferenceRows in table order; the department and technician rows read the
    // locations and departments added before them.
    QStringList locations;
    QStringList depts;
    QStringList techs;
};

// One reference table: its key prefix, the statements that find its highest
// number and add its rows, how many rows, where their names go, and the name
// and the values after the key of its i-th row.
struct ReferenceTable
{
    // Prepended to the running number to form each row's key, e.g. "L-" and 6 give "L-6".
    const char* keyPrefix;
    Sql::JobsStatement highest;
    Sql::SetupStatement add;
    int rows;
    // Where each row's display name is appended, for the rows of later tables and for the tickets.
    QStringList* names;
    // Returns the display name and the row's values without the key, which addReferenceRows
    // prepends.
    std::function<std::pair<QString, QVariantList>(int i)> row;
};

// Adds a table's rows, their keys numbered on from the highest there is.
void addReferenceRows(DbConnection& db, const ReferenceTable& table)
{
    // Numbering carries on from what is already there: with L-5 as the highest, the new rows
    // become L-6, L-7 and so on.
    qint64 next = maxId(db, table.highest);
    QList<QVariantList> rows;
    for (int i = 0; i < table.rows; ++i) {
        auto [name, values] = table.row(i);
        // The key goes first, ahead of the values the row function returned.
        values.prepend(QLatin1String(table.keyPrefix) + QString::number(++next));
        *table.names << name;
        rows << values;
    }
    // All rows of the table go through one call, however many there are.
    db.executeMany(Sql::sql(db.dialect(), table.add), rows);
    // A table given no rows still offers one empty name, so the picks and indexing over it never
    // meet an empty list.
    if (table.names->isEmpty())
        *table.names << QString();
}

// The locations, the departments (each at a location) and the technicians
// (each at a location, all of the help desk's own department), in that order.
References addReferences(DbConnection& db, const Installation::DemoSize& size, Draws& draw,
                         const QString& addedText)
{
    using Sql::JobsStatement;
    using Sql::SetupStatement;
    References refs;
    // The lambdas capture refs by reference and run in array order, so departments already see
    // every location and technicians every location and department.
    const ReferenceTable tables[] = {
        {"L-", JobsStatement::HighestLocationNumber, SetupStatement::AddDemoLocation,
         size.locations, &refs.locations,
         [&](int i) {
             // Wraps round the twelve places, and repeated numbers the later rounds.
             const Place& p = kPlaces[i % count(kPlaces)];
             const QString name = repeated(p.name, i, count(kPlaces));
             // Phone, extension and e-mail numbers follow from i; the contact person is the only
             // draw here.
             return std::pair(
                 name, QVariantList{name, u(p.street), QString(), u(p.city), u(p.state), u(p.zip),
                                    phone(200 + i), QString::number(100 + i), draw.personName(),
                                    QStringLiteral("site%1@orrimoor-health.example").arg(i + 1),
                                    QStringLiteral("www.orrimoor-health.example")});
         }},
        {"D-", JobsStatement::HighestDeptNumber, SetupStatement::AddDemoDept, size.departments,
         &refs.depts,
         [&](int i) {
             // Wraps round the department names, numbering the repeats.
             const QString name = repeated(kDepts[i % count(kDepts)], i, count(kDepts));
             // Drawn in its own statement before the value list is built, keeping the draw order
             // fixed.
             const QString contact = draw.personName();
             return std::pair(
                 name, QVariantList{name, QString::number(1000 + 10 * i),
                                    refs.locations[i % refs.locations.size()], phone(300 + i),
                                    QString::number(200 + i),
                                    QStringLiteral("dept%1@orrimoor-health.example").arg(i + 1),
                                    contact, addedText});
         }},
        {"T-", JobsStatement::HighestTechNumber, SetupStatement::AddDemoTech, size.technicians,
         &refs.techs,
         [&](int i) {
             // Technicians are named from i alone, with no draws, so their names do not depend on
             // the seed.
             const QString first = u(kFirst[i % count(kFirst)]);
             // The last name steps by 7 and shifts by one each time the first names wrap: i = 1
             // gives index 7, and i = 26 gives (182 + 1) % 24 = 15, so the second round pairs the
             // first names with other last names.
             const QString last = u(kLast[(i * 7 + i / count(kFirst)) % count(kLast)]);
             const QString tech = first + QLatin1Char(' ') + last;
             return std::pair(
                 tech, QVariantList{first, last, tech, refs.locations[draw.pick(refs.locations)],
                                    phone(400 + i), QString::number(300 + i), emailOf(first, last),
                                    refs.depts.front(), addedText});
         }},
    };
    // The table order is the dependency order described above; reordering it would index lists
    // that are still empty.
    for (const ReferenceTable& table : tables)
        addReferenceRows(db, table);
    return refs;
}

// A problem as a caller tells it, within ProblemLimit. Every part is drawn
// whether or not it fits, so that the draws of the next ticket do not depend
// on the lengths of this one's words.
QString problemText(Draws& draw)
{
    // Device, symptom and context are always drawn, in this order, before any optional part.
    const QString device = u(kDevices[draw.pick(count(kDevices))]);
    const QString symptom = u(kSymptoms[draw.pick(count(kSymptoms))]);
    const QString context = u(kContexts[draw.pick(count(kContexts))]);
    QString text = QStringLiteral("The %1 %2. %3").arg(device, symptom, context);
    // Appends with a space only when the result stays within ProblemLimit; a part that does not
    // fit is dropped, but its draws are already made.
    auto add = [&](const QString& part) {
        if (text.size() + 1 + part.size() <= ProblemLimit)
            text += QLatin1Char(' ') + part;
    };
    // One chance in two of a second context, which may repeat the first.
    if (draw.pick(2)) {
        const QString more = u(kContexts[draw.pick(count(kContexts))]);
        add(more);
    }
    if (draw.pick(2)) {
        const QString model = u(kModels[draw.pick(count(kModels))]);
        add(QStringLiteral("Model %1.").arg(model));
    }
    // One chance in three of a quoted message.
    if (draw.pick(3) == 0) {
        const QString message = u(kMessages[draw.pick(count(kMessages))]);
        add(QStringLiteral("Message: \"%1\"").arg(message));
    }
    // One to three sentences from the long tail, each kind drawing its own rank.
    for (int i = 0, n = 1 + draw.pick(3); i < n; ++i) {
        const TailSentence& s = kTailSentences[draw.pick(count(kTailSentences))];
        const QString first = tailWord(s.first, draw.rankOf(s.first));
        // arg fills the lowest placeholder, %1, leaving %2 for the second word.
        QString sentence = QString::fromUtf8(s.text).arg(first);
        if (s.words == 2) {
            const QString second = tailWord(s.second, draw.rankOf(s.second));
            sentence = sentence.arg(second);
        }
        add(sentence);
    }
    return text;
}

// The row of ticket T-<number>, called on the given day between 7:00 and
// 18:00; a closed ticket gets a solution and a closing on the day of the call
// or within the five days after it, never before the call.
QVariantList ticketRow(Draws& draw, const References& refs, qint64 number, const QDate& in,
                       bool isClosed)
{
    // The call falls between 7:00 and 17:59: the hour runs from 7 to 17, the minute from 0 to 59.
    const int inHour = 7 + draw.pick(11);
    const int inMinute = draw.pick(60);
    const auto [first, last] = draw.person();
    // Each reference is drawn in its own statement, and the order of these draws is part of the
    // demonstration's data.
    const QString dept = refs.depts[draw.pick(refs.depts)];
    const int phoneNumber = draw.pick(10000);
    const int ext = draw.pick(900) + 100;
    const QString tech = refs.techs[draw.pick(refs.techs)];
    const QString text = problemText(draw);
    const QString location = refs.locations[draw.pick(refs.locations)];
    const QString priority = u(kPriorities[draw.pick(3)]);
    // An open ticket leaves the solution and both closing columns as null values.
    QVariant solution, out, outTime;
    if (isClosed) {
        const QString fix = u(kFixes[draw.pick(count(kFixes))]);
        const QString followUp = u(kFollowUps[draw.pick(count(kFollowUps))]);
        solution = fix + QLatin1Char(' ') + followUp;
        // In working hours up to 18:00, and on the call's day after the call.
        const int days = draw.pick(6);
        const int called = inHour * 60 + inMinute;
        // On the call's own day the earliest closing is the call itself; on a later day it is
        // 8:00.
        const int from = days == 0 ? called : 8 * 60;
        // The closing minute lies from from up to 17:59. A call at 17:45 gives 1065, so the
        // closing falls between 17:45 and 17:59; since a call is never after 17:59, the range is
        // never empty.
        const int closed = from + draw.pick(18 * 60 - from);
        out = in.addDays(days);
        outTime = QTime(closed / 60, closed % 60);
    }
    // The column order must match the insert statement; the problem text is the tenth value, index
    // 9, which addTickets reads for counting.
    return QVariantList{QStringLiteral("T-%1").arg(number),
                        first + QLatin1Char(' ') + last,
                        dept,
                        phone(phoneNumber),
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
}

// The folded words of the closed tickets' problems, each with the number of
// tickets that hold it.
using WordTickets = std::unordered_map<std::u32string, qint64>;

// Counts each word once per ticket: a problem with "printer" twice adds one to "printer".
void countWords(const QString& problem, WordTickets& wordTickets)
{
    const auto words = TextMatch::words(TextMatch::fold(problem));
    const std::set<std::u32string> distinct(words.begin(), words.end());
    for (const auto& w : distinct)
        ++wordTickets[w];
}

// Closed calls over the two years before the last month, open calls in the
// last month, so that the list windows show recent work. The rows go in by
// batches through one prepared statement per batch. The closed tickets'
// words are counted when asked for.
void addTickets(DbConnection& db, const Installation::DemoSize& size, Draws& draw,
                const References& refs, const QDate& today, WordTickets* wordTickets,
                const Progress& progress)
{
    const QString& insertTicket = Sql::sql(db.dialect(), Sql::SetupStatement::AddDemoTicket);
    // At most this many rows are held before they are sent in one executeMany.
    constexpr int Batch = 20000;
    // Negative sizes count as zero here, and their loops run no times.
    const qint64 total = qint64(std::max(0, size.closedTickets)) + std::max(0, size.openTickets);
    qint64 next = maxId(db, Sql::JobsStatement::HighestTicketNumber);
    qint64 done = 0;
    tell(progress, "tickets", 0, total);
    // Closed tickets are added first, so they take the lower numbers.
    for (const bool isClosed : {true, false}) {
        const int n = isClosed ? size.closedTickets : size.openTickets;
        QList<QVariantList> rows;
        rows.reserve(std::min(n, Batch));
        for (int i = 0; i < n; ++i) {
            // Closed calls fall 30 to 729 days before today, open calls 0 to 29 days.
            const QDate in =
                isClosed ? today.addDays(-30 - draw.pick(700)) : today.addDays(-draw.pick(30));
            rows << ticketRow(draw, refs, ++next, in, isClosed);
            // Only closed tickets are counted, and only when a report was asked for.
            if (wordTickets && isClosed)
                countWords(rows.back()[9].toString(), *wordTickets);
            // Sends the batch when it is full or when the last row is in; with n = 0 nothing is
            // sent.
            if (rows.size() == Batch || i + 1 == n) {
                db.executeMany(insertTicket, rows);
                done += rows.size();
                rows.clear();
                tell(progress, "tickets", done, total);
            }
        }
    }
}

// Most frequent first, ties in word order.
void makeReport(const Installation::DemoSize& size, const WordTickets& wordTickets, Report& report)
{
    // Negative sizes are reported as zero, matching what addTickets inserted.
    report.closedTickets = std::max(0, size.closedTickets);
    report.openTickets = std::max(0, size.openTickets);
    report.wordTickets.clear();
    report.wordTickets.reserve(wordTickets.size());
    for (const auto& [word, tickets] : wordTickets)
        report.wordTickets.emplace_back(QString::fromUcs4(word.data(), qsizetype(word.size())),
                                        tickets);
    std::sort(report.wordTickets.begin(), report.wordTickets.end(),
              [](const auto& a, const auto& b) {
                  // Ties fall back on QString ordering, which compares UTF-16 code units.
                  return a.second != b.second ? a.second > b.second : a.first < b.first;
              });
}

} // namespace

// Locates the database from the program folder and hands the connection to the other fill; any
// AppError before that becomes the error text and false.
bool fill(const QString& programFolder, const Installation::DemoSize& size, quint32 seed,
          QString* error, QDate today, Report* report, const Progress& progress)
{
    const QDir folder(programFolder);
    // The file path matters only for an engine other than PostgreSQL.
    const QString dbPath = folder.filePath(QStringLiteral("mdb/tessaly.db"));
    std::unique_ptr<DbConnection> db;
    try {
        const bool server = Engine::read(folder.filePath(QStringLiteral("corvane.ini"))).kind ==
                            Engine::Kind::PostgreSQL;
        // Checked before connecting, since connecting would create an empty file where none
        // exists.
        if (!server && !QFileInfo::exists(dbPath)) {
            // The connection would make an empty file where there is no installation.
            if (error)
                *error = QStringLiteral("%1 does not exist").arg(dbPath);
            return false;
        }
        // Can throw AppError, which is caught below like the engine lookup.
        db = makeConfiguredConnection(programFolder);
    } catch (const AppError& e) {
        if (error)
            *error = QStringLiteral("%1  %2").arg(e.number()).arg(e.description());
        return false;
    }
    // The connection is owned here and released when this call returns.
    return fill(*db, size, seed, error, today, report, progress);
}

bool fill(DbConnection& db, const Installation::DemoSize& size, quint32 seed, QString* error,
          QDate today, Report* report, const Progress& progress)
{
    // A default or invalid date stands for today by the program's clock.
    if (!today.isValid())
        today = Clock::current().now().date();
    Draws draw(seed);
    // The records were set up two years before the demonstration's day.
    const QDateTime added(today.addDays(-730), QTime(8, 30));
    const QString addedText = added.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    try {
        // The connection is opened before the transaction, which takes the write lock at once.
        db.open();
        Transaction transaction(db, Transaction::Kind::Write);
        // Runs inside the transaction, before any demonstration row is added.
        db.execute(Sql::sql(db.dialect(), Sql::SetupStatement::BulkLoadCache));
        addCompany(db, addedText);
        const References refs = addReferences(db, size, draw, addedText);
        WordTickets wordTickets;
        addTickets(db, size, draw, refs, today, report ? &wordTickets : nullptr, progress);
        // Name keys and the search table are built after every row is in, and inside the
        // transaction, so a failure rolls them back with the rows.
        Schema::fillNameKeys(db);
        db.engine().refreshSearch(
            db, [&](qint64 done, qint64 total) { tell(progress, "search table", done, total); });
        tell(progress, "commit", 0, 1);
        // A commit that throws leaves the transaction open, and its destructor rolls it back when
        // the try block is left, before the handler below runs.
        transaction.commit();
        db.close();
        tell(progress, "commit", 1, 1);
        // The report is filled only after a successful commit, so a failed fill leaves it as it
        // was.
        if (report)
            makeReport(size, wordTickets, *report);
        return true;
    } catch (const AppError& e) {
        // Reached after the transaction's destructor has rolled back, so the connection closes
        // with no write pending.
        db.close();
        if (error)
            *error = QStringLiteral("%1  %2").arg(e.number()).arg(e.description());
        return false;
    }
}

} // namespace DemoData
