#include "bench/browse_purge.h"

#include <sqlite3.h>

#include "bench/browse_station.h"
#include "contacts/customer_actions.h"
#include "data/data_files.h"

namespace vx::bench {

namespace {

struct Sqlite {
    sqlite3* db = nullptr;
    explicit Sqlite(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            db = nullptr;
        }
    }
    ~Sqlite() { sqlite3_close(db); }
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

// `batch` 0 runs the purge as the button's logic does (RecallPurge::run); otherwise in
// steps of that many contacts, one transaction each.
void purgeOurs(benchmark::State& state, const PurgeCase& c, int batch) {
    std::string why;
    const std::string dir = c.workRoot + "/browse-purge-ours";
    if (!bench::copyContacts(c.master, dir, true, why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    std::int64_t cleared = 0;
    {
        BrowseStation station(dir, runtime::DayNumber(c.cutoff));
        auto& contacts = station.files->contacts();
        contacts.rm.open();
        if (contacts.fm.ensureOpen() != data::Outcome::Ok) {
            state.SkipWithError(station.lastMessage().c_str());
            return;
        }
        for (auto _ : state) {
            contacts::RecallPurge purge(*station.files, runtime::DayNumber(c.cutoff), 0);
            if (batch == 0)
                purge.run();
            else
                while (purge.step(batch)) {
                }
            cleared = purge.cleared();
        }
        contacts.rm.close();
    }
    Sqlite check(dir + "/CONTACTS.TPS");
    const std::int64_t left = check.scalar("SELECT count(*) FROM Contacts WHERE RCDATE<>0");
    state.counters["cleared"] = double(cleared);
    state.counters["left"] = double(left);
    if (left != c.expectLeft) state.SkipWithError("the purge left a different file");
}

void purgeSql(benchmark::State& state, const PurgeCase& c) {
    std::string why;
    const std::string dir = c.workRoot + "/browse-purge-sql";
    if (!bench::copyContacts(c.master, dir, true, why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    Sqlite s(dir + "/CONTACTS.TPS");
    sqlite3_exec(s.db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL", nullptr, nullptr,
                 nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(s.db,
                       "UPDATE Contacts SET RCDATE=0, _version=_version+1 "
                       "WHERE RCDATE<>0 AND RCDATE<?",
                       -1, &st, nullptr);
    std::int64_t cleared = 0;
    for (auto _ : state) {
        sqlite3_bind_int64(st, 1, c.cutoff);
        if (sqlite3_step(st) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(s.db));
        cleared = sqlite3_changes64(s.db);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    state.counters["cleared"] = double(cleared);
    state.counters["left"] = double(s.scalar("SELECT count(*) FROM Contacts WHERE RCDATE<>0"));
}

bool findPurgeCutoff(PurgeCase& c, std::string& why) {
    Sqlite s(c.master);
    if (!s.db) {
        why = "cannot open " + c.master;
        return false;
    }
    c.cutoff = s.scalar(
        "SELECT RCDATE FROM Contacts WHERE RCDATE<>0 ORDER BY RCDATE LIMIT 1 OFFSET "
        "(SELECT count(*) / 2 FROM Contacts WHERE RCDATE<>0)");
    c.expectLeft =
        s.scalar("SELECT count(*) FROM Contacts WHERE RCDATE<>0 AND RCDATE>=?", c.cutoff);
    return c.cutoff > 0;
}

}  // namespace vx::bench
