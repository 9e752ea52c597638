/*
 * Times the import of a file of leads into a copy of a contacts database in two ways: through
 * transfer::LeadImport in batches with pauses between them, and as one INSERT ... SELECT over
 * attached files. ensureLeads prepares the leads file, which importLeads needs in place because
 * its setup copies that file into both work folders. The steps share one `why` string: the first
 * failure fills it, later work is skipped, and the benchmark ends with that text as its error.
 * When both imports succeed, their tables are compared and the search entries for the SQL side are
 * timed separately.
 */
#include "bench/browse_import.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "bench/browse_station.h"
#include "bench/direct_sql.h"
#include "bench/ratio_reporter.h"
#include "data/dictionary.h"
#include "data/file_manager.h"
#include "platform/storage/database.h"
#include "transfer/lead_import.h"

namespace vx::bench {

namespace {

namespace fs = std::filesystem;

// The fields a lead brings into its contact (transfer::mapLeadToContact), by their
// column names, which are the same in both files; the number besides.
constexpr const char* kShared[] = {
    "RCDATE", "LEADCAT", "SID",   "CONTACT", "COMPANY", "AD1",   "AD2",     "CITY",
    "STATE",  "ZIP",     "TP1",   "TP1E",    "TP2",     "TP2E",  "FAX",     "EMAIL",
    "USER1",  "USER2",   "USER3", "USER4",   "USER5",   "USER6", "REMARKS",
};

bool shared(const std::string& name) {
    return std::any_of(std::begin(kShared), std::end(kShared),
                       [&](const char* s) { return name == s; });
}

// Each column of `def` as `from` gives it: the shared fields from `source`, the number
// as `pid`, every other field empty.
std::string selectList(const storage::TableDef& def, const std::string& source,
                       const std::string& pid) {
    // The closing "1" is the value for _version, which columnNames puts last. INSERT pairs the two
    // lists by position, so both functions must walk def.columns in the same order.
    std::string out;
    for (const auto& c : def.columns) {
        // With source "l", CITY becomes l."CITY"; a column outside kShared becomes 0 if it is an
        // integer and '' otherwise.
        std::string v;
        if (c.name == "PID")
            v = pid;
        else if (shared(c.name))
            v = source + ".\"" + c.name + "\"";
        else
            v = c.type == storage::ColumnType::Integer ? "0" : "''";
        out += v + ", ";
    }
    return out + "1";
}

std::string columnNames(const storage::TableDef& def) {
    std::string out;
    for (const auto& c : def.columns) out += "\"" + c.name + "\", ";
    return out + "_version";
}

// Owns one connection for the length of a scope. After a failed open, db is null and error holds
// the reason.
struct Sqlite {
    sqlite3* db = nullptr;
    std::string error;
    explicit Sqlite(const std::string& path) {
        // Without SQLITE_OPEN_CREATE a missing file is an error instead of a new empty database.
        // NOMUTEX means the connection must not be used by two threads at once.
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            // SQLite usually hands out a handle even when opening fails, and it must still be
            // closed. Nulling it afterwards makes the destructor's close a no-op.
            sqlite3_close(db);
            db = nullptr;
            error = "cannot open " + path;
        }
    }
    ~Sqlite() { sqlite3_close(db); }
    bool exec(const std::string& sql) {
        char* m = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &m) == SQLITE_OK) return true;
        // The text is copied into error before sqlite3_free releases it.
        error = m ? m : sqlite3_errmsg(db);
        sqlite3_free(m);
        return false;
    }
    // First column of the first row, or -1 if the statement fails or gives no row. A NULL, such as
    // max() over an empty table, reads as 0.
    std::int64_t scalar(const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        std::int64_t v = -1;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            v = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return v;
    }
};

// Makes an SQL string literal by doubling each quote: /a/o'b becomes '/a/o''b'.
std::string quotedPath(const std::string& path) {
    std::string out = "'";
    for (char ch : path) out += ch == '\'' ? std::string("''") : std::string(1, ch);
    return out + "'";
}

std::string leadsPath(const ImportCase& c) { return c.leadsDir + "/LEADS.TPS"; }

// What both sides must leave: the number of contacts, and a sum over their numbers and
// names.
std::pair<std::int64_t, std::int64_t> contents(const std::string& dir) {
    // Contacts 5 "Ann" and 6 "Bo" give {2, 16}: 5 + 6 for the numbers and 3 + 2 for the name
    // lengths. Only the length of a name counts, not its letters.
    Sqlite s(dir + "/CONTACTS.TPS");
    return {s.scalar("SELECT count(*) FROM Contacts"),
            s.scalar("SELECT total(PID) + total(length(CONTACT)) FROM Contacts")};
}

// Times are in seconds; pauses and commits are sums over the batches, longest is the slowest
// single step.
struct Figures {
    int batches = 0;
    double pauses = 0, longest = 0, commits = 0;
};

// LeadImport::run() in its parts, to count its batches and pauses.
std::string importOurs(const std::string& dir, Figures& f) {
    BrowseStation station(dir, runtime::DayNumber(0));
    auto& contacts = station.files->contacts();
    auto& leads = station.files->leads();
    contacts.rm.open();
    leads.rm.open();
    std::string why;
    {
        // The inner scope destroys the import before the two files it works on are closed.
        transfer::LeadImport import(*station.files);
        using Clock = std::chrono::steady_clock;
        auto since = [](Clock::time_point t) {
            return std::chrono::duration<double>(Clock::now() - t).count();
        };
        if (!import.begin()) why = station.lastMessage();
        // A failed begin() leaves why filled, so no step is run.
        for (bool more = why.empty(); more;) {
            const Clock::time_point t = Clock::now();
            more = import.step(transfer::kImportSlice);
            f.longest = std::max(f.longest, since(t));
            f.commits += std::chrono::duration<double>(import.lastCommit()).count();
            ++f.batches;
            // No pause follows the last batch, so 5 batches have 4 pauses.
            if (!more) break;
            // The pause is measured because sleep_for may last longer than asked.
            const Clock::time_point p = Clock::now();
            std::this_thread::sleep_for(transfer::kImportPause);
            f.pauses += since(p);
        }
        // step() returning false only ends the loop; the state tells a finished import from a
        // stopped one.
        if (why.empty() && import.state() != transfer::LeadImport::State::Complete)
            why = "the import stopped: " + station.lastMessage();
        if (why.empty() && !import.notAdded().empty())
            why = "the import left leads out: " + import.notAdded().front().reason;
    }
    leads.rm.close();
    contacts.rm.close();
    return why;
}

std::string importSql(const ImportCase& c, const std::string& dir) {
    Sqlite s(dir + "/CONTACTS.TPS");
    if (!s.db) return s.error;
    const auto& con = data::contactsDef().table;
    const bool ok =
        s.exec("PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; PRAGMA cache_size=-" +
               std::to_string(transfer::kImportCacheKb)) &&
        s.exec("ATTACH " + quotedPath(leadsPath(c)) + " AS leads") && s.exec("BEGIN IMMEDIATE") &&
        s.exec("INSERT INTO \"Contacts\" (" + columnNames(con) + ") SELECT " +
               selectList(con, "l", "l.\"PID\"") + " FROM leads.\"Leads\" AS l") &&
        s.exec("COMMIT");
    if (!ok) s.exec("ROLLBACK");
    return ok ? std::string() : s.error;
}

}  // namespace

bool ensureLeads(const ImportCase& c, std::string& why) {
    std::error_code ec;
    if (fs::exists(leadsPath(c))) {
        Sqlite s(leadsPath(c));
        // The row count alone decides whether an existing file is reused; otherwise the whole
        // leads folder is deleted and built again.
        if (s.db && s.scalar("SELECT count(*) FROM Leads") == c.leads) return true;
    }
    fs::remove_all(c.leadsDir, ec);
    fs::create_directories(c.leadsDir, ec);
    {
        // The block releases this database before the plain connection below opens the same file.
        auto db = storage::openSqliteDatabase(c.leadsDir);
        storage::DataFile* file = db->file(data::leadsDef().table);
        if (storage::Error e = file->create(); !e.ok()) {
            why = leadsPath(c) + ": " + e.describe();
            return false;
        }
    }
    // New leads, each a generated contact's fields under a number past every contact's.
    Sqlite s(leadsPath(c));
    const auto& lea = data::leadsDef().table;
    // If the highest contact number is 1000, contact 7 becomes lead 1007. Should a statement fail,
    // closing the connection rolls the open transaction back.
    const bool ok = s.db && s.exec("ATTACH " + quotedPath(c.master) + " AS m") && s.exec("BEGIN") &&
                    s.exec("INSERT INTO \"Leads\" (" + columnNames(lea) + ") SELECT " +
                           selectList(lea, "k", "k.PID + (SELECT max(PID) FROM m.Contacts)") +
                           " FROM m.Contacts AS k WHERE k.rowid <= " + std::to_string(c.leads)) &&
                    s.exec("COMMIT");
    if (!ok) why = leadsPath(c) + ": " + s.error;
    return ok;
}

void importLeads(benchmark::State& state, const ImportCase& c) {
    const std::string oursDir = c.workRoot + "/browse-import-ours";
    const std::string sqlDir = c.workRoot + "/browse-import-sql";
    std::string why;
    Figures f;
    paired(
        state, "sql",
        [&] {
            // Starting from zero at each setup keeps the figures to the latest run. The folders
            // are filled again as well, since an import changes its contacts.
            f = {};
            for (const std::string& dir : {oursDir, sqlDir})
                if (why.empty() && bench::copyContacts(c.master, dir, true, why)) {
                    fs::copy_file(leadsPath(c), dir + "/LEADS.TPS",
                                  fs::copy_options::overwrite_existing);
                }
        },
        [&] {
            if (why.empty()) why = importOurs(oursDir, f);
        },
        [&] {
            if (why.empty()) why = importSql(c, sqlDir);
        });
    if (why.empty() && contents(oursDir) != contents(sqlDir))
        why = "the two imports left different contacts";
    // The search entries of the contacts the one statement added, written by hand after
    // it and outside its time: what the index costs by itself.
    double entries = -1;
    if (why.empty()) {
        // Highest rowid before the import, read from the master; the rows inserted into the copy
        // come after it.
        const std::int64_t last = Sqlite(c.master).scalar("SELECT max(rowid) FROM Contacts");
        DirectDb db(sqlDir + "/CONTACTS.TPS");
        if (!db.ok() || !db.exec("PRAGMA cache_size=-" + std::to_string(transfer::kImportCacheKb)))
            why = db.error();
        else
            entries = writeSearchEntries(db, data::contactsDef().table, last, why);
    }
    // Stays -1 when an earlier failure kept the entries from being written.
    state.counters["entries_s"] = entries;
    state.counters["leads"] = double(c.leads);
    state.counters["batches"] = double(f.batches);
    state.counters["pauses_s"] = f.pauses;
    state.counters["longest_batch_s"] = f.longest;
    state.counters["commits_s"] = f.commits;
    if (!why.empty()) state.SkipWithError(why.c_str());
}

}  // namespace vx::bench
