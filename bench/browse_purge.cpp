/*
 * Clears the same old recall dates in two copies of one contacts file, by the program's batched
 * purge and by a single UPDATE, and checks that the results agree. findPurgeCutoff fills in the
 * cut-off and the expected count that purge() relies on, so it has to run first. One reason string
 * runs through it all: once set, the remaining copies and purges are passed over and the benchmark
 * is skipped with that reason.
 */
#include "bench/browse_purge.h"

#include <sqlite3.h>

#include <chrono>
#include <thread>

#include "bench/browse_station.h"
#include "bench/ratio_reporter.h"
#include "contacts/customer_actions.h"
#include "data/data_files.h"
#include "data/file_manager.h"

namespace vx::bench {

namespace {

struct Sqlite {
    sqlite3* db = nullptr;
    explicit Sqlite(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            // SQLite may hand back a handle even when opening fails, so it is closed here; a null
            // db then tells the caller.
            sqlite3_close(db);
            db = nullptr;
        }
    }
    ~Sqlite() { sqlite3_close(db); }
    // Gives the first column of the first row, or -1 when the statement cannot be prepared or
    // yields no row, which no real count can equal.
    std::int64_t scalar(const char* sql, std::int64_t bind = 0) {
        sqlite3_stmt* st = nullptr;
        std::int64_t v = -1;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
            if (sqlite3_bind_parameter_count(st) > 0) sqlite3_bind_int64(st, 1, bind);
            if (sqlite3_step(st) == SQLITE_ROW) v = sqlite3_column_int64(st, 0);
        }
        sqlite3_finalize(st);
        return v;
    }
};

}  // namespace

namespace {

// Clears the recall dates through the button's logic (RecallPurge::run, with its pauses
// between batches); "" or why it failed. `pauses` gets the time spent in the pauses.
std::string purgeOurs(const PurgeCase& c, const std::string& dir, std::int64_t& cleared,
                      double& pauses, int& batches) {
    BrowseStation station(dir, runtime::DayNumber(c.cutoff));
    auto& contacts = station.files->contacts();
    contacts.rm.open();
    if (contacts.fm.ensureOpen() != data::Outcome::Ok) return station.lastMessage();
    contacts::RecallPurge purge(*station.files, runtime::DayNumber(c.cutoff), 0);
    // run() in its parts, to count its pauses: a batch, then kPurgePause.
    using Clock = std::chrono::steady_clock;
    batches = 0;
    while (true) {
        ++batches;
        // Leaving before the pause means the last batch is counted but not followed by a wait:
        // three batches make two pauses.
        if (!purge.step(5000, contacts::kPurgeBudget)) break;
        const Clock::time_point t = Clock::now();
        std::this_thread::sleep_for(contacts::kPurgePause);
        pauses += std::chrono::duration<double>(Clock::now() - t).count();
    }
    cleared = purge.cleared();
    contacts.rm.close();
    return purge.failed() ? station.lastMessage() : std::string();
}

std::string purgeSql(const PurgeCase& c, const std::string& dir, std::int64_t& cleared) {
    Sqlite s(dir + "/CONTACTS.TPS");
    if (!s.db) return "cannot open " + dir;
    // The same synchronous level and journal as the driver, and the same page cache the
    // purge takes for its work.
    const std::string setup =
        "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; "
        "PRAGMA cache_size=-" +
        std::to_string(contacts::kPurgeCacheKb);
    // A negative cache_size counts KiB instead of pages. The settings are made anew in each run
    // because each opens its own connection.
    sqlite3_exec(s.db, setup.c_str(), nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(s.db,
                       "UPDATE Contacts SET RCDATE=0, _version=_version+1 "
                       "WHERE RCDATE<>0 AND RCDATE<?",
                       -1, &st, nullptr);
    sqlite3_bind_int64(st, 1, c.cutoff);
    std::string why;
    // Outside an explicit transaction the UPDATE commits within this step, so the time measured
    // includes the commit.
    if (sqlite3_step(st) != SQLITE_DONE) why = sqlite3_errmsg(s.db);
    cleared = sqlite3_changes64(s.db);
    sqlite3_finalize(st);
    return why;
}

}  // namespace

void purge(benchmark::State& state, const PurgeCase& c) {
    const std::string oursDir = c.workRoot + "/browse-purge-ours";
    const std::string sqlDir = c.workRoot + "/browse-purge-sql";
    std::string why;
    std::int64_t clearedOurs = 0, clearedSql = 0;
    double pauses = 0;
    int batches = 0;
    paired(
        state, "sql",
        [&] {
            if (why.empty() && bench::copyContacts(c.master, oursDir, true, why))
                bench::copyContacts(c.master, sqlDir, true, why);
            // purgeOurs adds to this total, so without the reset the counter would grow from round
            // to round.
            pauses = 0;
        },
        [&] {
            if (why.empty()) why = purgeOurs(c, oursDir, clearedOurs, pauses, batches);
        },
        [&] {
            if (why.empty()) why = purgeSql(c, sqlDir, clearedSql);
        });
    for (const std::string& dir : {oursDir, sqlDir}) {
        Sqlite check(dir + "/CONTACTS.TPS");
        const std::int64_t left = check.scalar("SELECT count(*) FROM Contacts WHERE RCDATE<>0");
        if (why.empty() && left != c.expectLeft) why = "a purge left a different file in " + dir;
    }
    state.counters["cleared"] = double(clearedOurs);
    state.counters["batches"] = double(batches);
    state.counters["pauses_s"] = pauses;
    if (why.empty() && clearedOurs != clearedSql) why = "the two purges cleared different counts";
    if (!why.empty()) state.SkipWithError(why.c_str());
}

// Takes the set date at index count / 2 in sorted order. With 10, 20, 30, 40 and 50 the offset is
// 2 and the cut-off 30: two dates are cleared, three stay. With no date set the result is false.
bool findPurgeCutoff(PurgeCase& c, std::string& why) {
    Sqlite s(c.master);
    if (!s.db) {
        why = "cannot open " + c.master;
        return false;
    }
    c.cutoff = s.scalar(
        "SELECT RCDATE FROM Contacts WHERE RCDATE<>0 ORDER BY RCDATE LIMIT 1 OFFSET "
        "(SELECT count(*) / 2 FROM Contacts WHERE RCDATE<>0)");
    // The complement of the purges' RCDATE<?, so dates equal to the cut-off count as left.
    c.expectLeft =
        s.scalar("SELECT count(*) FROM Contacts WHERE RCDATE<>0 AND RCDATE>=?", c.cutoff);
    return c.cutoff > 0;
}

}  // namespace vx::bench
