// Writes, each on a copy of the generated file, both sides with synchronous=FULL and
// the rollback journal as the driver sets them.
//
//   insert/contact   reserving the next number and inserting a contact: the file
//                    manager's reserveNumber() then insert(), against BEGIN IMMEDIATE;
//                    the highest number; INSERT; COMMIT, then an UPDATE that writes the
//                    entered contact over the reserved record (as insert() does; the
//                    direct one names every column, the driver those that differ).
//   pass/purge       "Purge old RCL Dates" over the whole file: every record read in
//                    physical order and written back, its recall date cleared when older
//                    than 30 days, in transactions of kPassBatch records. Ours goes
//                    through DataFile::setOrder(-1) / next / put for every record; the
//                    direct loop reads a batch by rowid and updates by rowid the records
//                    whose date changes. Both must leave the same file behind (checked,
//                    and shown by the counters). Each pass runs once, on a fresh copy.
//
// Both sides of each are timed in turns in the same loop (bench::paired).

#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/bench_files.h"
#include "bench/ratio_reporter.h"
#include "data/dictionary.h"
#include "platform/storage/database.h"
#include "platform/storage/sqlite_schema.h"

namespace vx::bench {

namespace {

namespace con = data::con;
using storage::Record;

constexpr int kPassBatch = 1000;
constexpr int kRecallDays = 30;

const storage::TableDef& table() { return data::contactsDef().table; }

// The keys' texts are written folded beside them, as the layout has them; lower() is the
// fold of the generated (ASCII) texts.
std::string insertStatement() {
    std::string cols, vals;
    for (size_t i = 0; i < table().columns.size(); ++i) {
        cols += "\"" + table().columns[i].name + "\", ";
        vals += "?" + std::to_string(i + 1) + ", ";
    }
    const auto sql = storage::sqlite::buildTableSql(table());
    std::string folds;
    for (size_t f = 0; f < sql.folded.size(); ++f) {
        cols += sql.foldNames[f] + ", ";
        folds += "lower(?" + std::to_string(sql.folded[f] + 1) + "), ";
    }
    return "INSERT INTO \"Contacts\" (" + cols + "_version) VALUES (" + vals + folds + "1)";
}

// UPDATE of every column by rowid and version: ?1..?n the values, then rowid, version.
std::string updateStatement() {
    std::string set;
    const int n = int(table().columns.size());
    for (int i = 0; i < n; ++i)
        set += "\"" + table().columns[size_t(i)].name + "\" = ?" + std::to_string(i + 1) + ", ";
    const auto sql = storage::sqlite::buildTableSql(table());
    for (size_t f = 0; f < sql.folded.size(); ++f)
        set += sql.foldNames[f] + " = lower(?" + std::to_string(sql.folded[f] + 1) + "), ";
    return "UPDATE \"Contacts\" SET " + set + "_version = _version + 1 WHERE rowid = ?" +
           std::to_string(n + 1) + " AND _version = ?" + std::to_string(n + 2);
}

Record clearedContact() {
    Record r;
    for (const auto& c : table().columns) {
        if (c.type == storage::ColumnType::Integer)
            r.values.emplace_back(std::int64_t(0));
        else
            r.values.emplace_back(std::string());
    }
    return r;
}

// One copy of the file for both sides of the insert benchmark, made at first use.
struct InsertContext {
    std::string directory;
    std::unique_ptr<Station> station;
    std::string error;
};

std::unique_ptr<InsertContext> g_insert;

InsertContext& insertContext(const GeneratedFile& master) {
    if (!g_insert) {
        g_insert = std::make_unique<InsertContext>();
        g_insert->directory = benchRoot() + "/work-insert";
        if (makeWorkCopy(master.path, g_insert->directory, g_insert->error))
            g_insert->station = std::make_unique<Station>(g_insert->directory);
    }
    return *g_insert;
}

// Reserving and inserting a contact through the file manager, in turns with the same
// done directly on the same file.
void insertContact(benchmark::State& state, const GeneratedFile* master) {
    auto& ctx = insertContext(*master);
    if (!ctx.station) return state.SkipWithError(ctx.error.c_str());
    auto& set = ctx.station->contacts();
    DirectDb& db = *ctx.station->direct;
    DirectStatement last(
        db, "SELECT PID FROM \"Contacts\" WHERE (\"PID\" <> 0) ORDER BY PID DESC LIMIT 1");
    DirectStatement insert(db, insertStatement());
    DirectStatement update(db, updateStatement());
    for (auto* st : {&last, &insert, &update})
        if (!st->ok()) return state.SkipWithError(st->error().c_str());
    const ContactGenerator generator;
    Record entered, enteredSql, reserved = clearedContact();
    const int n = int(table().columns.size());
    std::string failed;
    auto ours = [&] {
        if (!failed.empty()) return;
        set.buffer.clear();
        if (set.fm.reserveNumber() != data::Outcome::Ok) {
            failed = ctx.station->lastMessage();
            return;
        }
        // What the user typed into the form, under the number reserved for it.
        const std::int64_t pid = set.buffer.number(con::PID);
        generator.make(pid, entered);
        set.buffer.record().values = entered.values;
        if (set.fm.insert() != data::Outcome::Ok) failed = ctx.station->lastMessage();
    };
    auto direct = [&] {
        if (!failed.empty()) return;
        if (!db.exec("BEGIN IMMEDIATE")) {
            failed = db.error();
            return;
        }
        const std::int64_t pid =
            last.step() == SQLITE_ROW ? sqlite3_column_int64(last.get(), 0) + 1 : 1;
        last.reset();
        reserved.values[con::PID] = pid;
        bindValues(insert, reserved);
        const int rc = insert.step();
        insert.reset();
        const std::int64_t rowid = sqlite3_last_insert_rowid(db.handle());
        if (rc != SQLITE_DONE || !db.exec("COMMIT")) {
            failed = sqlite3_errmsg(db.handle());
            db.exec("ROLLBACK");
            return;
        }
        generator.make(pid, enteredSql);
        bindValues(update, enteredSql);
        update.bind(n + 1, rowid);
        update.bind(n + 2, std::int64_t(1));
        if (update.step() != SQLITE_DONE || sqlite3_changes(db.handle()) != 1)
            failed = "update of the reserved record failed";
        update.reset();
    };
    paired(
        state, "sql", [] {}, ours, direct);
    if (!failed.empty()) state.SkipWithError(failed.c_str());
}

// ---- the pass ---------------------------------------------------------------------

std::int64_t cutoffDay() { return ContactGenerator::referenceDay() - kRecallDays; }

// What the pass left behind, so that both sides can be seen to agree.
struct Outcome {
    std::int64_t visited = 0, changed = -1, datedAfter = -1;
    bool operator==(const Outcome&) const = default;
};

Outcome outcomeOf(const std::string& dir, std::int64_t visited) {
    DirectDb db(contactsPath(dir));
    auto count = [&](const char* where) -> std::int64_t {
        DirectStatement st(db, std::string("SELECT count(*) FROM \"Contacts\" WHERE ") + where);
        return st.ok() && st.step() == SQLITE_ROW ? sqlite3_column_int64(st.get(), 0) : -1;
    };
    return {visited, count("_version > 1"), count("RCDATE <> 0")};
}

// Our pass: DataFile::setOrder(-1) / next / put for every record. "" or why it failed.
std::string passOurs(const std::string& dir, std::int64_t& visited) {
    auto db = storage::openSqliteDatabase(dir);
    storage::DataFile* file = db->file(table());
    storage::Error e = file->open(storage::OpenMode::ReadWriteShared);
    const std::int64_t cutoff = cutoffDay();
    if (e.ok()) e = file->setOrder(-1);
    Record rec;
    for (bool end = !e.ok(); !end;) {
        storage::Transaction tx(*db, {file});
        if (!(e = tx.beginError()).ok()) break;
        for (int i = 0; i < kPassBatch; ++i) {
            e = file->next(rec);
            if (e.code == storage::RecordNotAvailable) {
                e = {};
                end = true;
                break;
            }
            if (e.ok() && rec.integer(con::RCDATE) < cutoff)
                rec.values[con::RCDATE] = std::int64_t(0);
            if (e.ok()) e = file->put(rec);
            if (!e.ok()) break;
            ++visited;
        }
        if (e.ok()) e = tx.commit();
        if (!e.ok()) break;
    }
    return e.ok() ? std::string() : e.describe();
}

// The direct loop: a batch of (rowid, version, recall date) read by rowid, then the
// recall date and the version written back where the date changes, as the driver does
// (it writes only the columns a record changed, and nothing for a record left as it was).
std::string passSql(const std::string& dir, std::int64_t& visited) {
    DirectDb db(contactsPath(dir));
    DirectStatement read(db,
                         "SELECT rowid, _version, RCDATE FROM \"Contacts\" WHERE rowid > ?1 "
                         "ORDER BY rowid LIMIT ?2");
    DirectStatement update(db,
                           "UPDATE \"Contacts\" SET RCDATE = ?1, _version = _version + 1 "
                           "WHERE rowid = ?2 AND _version = ?3");
    for (auto* st : {&read, &update})
        if (!st->ok()) return st->error();
    struct Row {
        std::int64_t rowid, version, rcdate;
    };
    const std::int64_t cutoff = cutoffDay();
    std::vector<Row> batch;
    for (std::int64_t lastRow = 0;;) {
        if (!db.exec("BEGIN IMMEDIATE")) return db.error();
        // Read the batch first, then write it: no read stays open across the writes.
        batch.clear();
        read.bind(1, lastRow);
        read.bind(2, std::int64_t(kPassBatch));
        while (read.step() == SQLITE_ROW)
            batch.push_back({sqlite3_column_int64(read.get(), 0),
                             sqlite3_column_int64(read.get(), 1),
                             sqlite3_column_int64(read.get(), 2)});
        read.reset();
        bool failed = false;
        for (const Row& r : batch) {
            ++visited;
            if (r.rcdate >= cutoff || r.rcdate == 0) continue;
            update.bind(1, std::int64_t(0));
            update.bind(2, r.rowid);
            update.bind(3, r.version);
            failed = update.step() != SQLITE_DONE || sqlite3_changes(db.handle()) != 1;
            update.reset();
            if (failed) break;
        }
        if (failed || !db.exec("COMMIT")) {
            db.exec("ROLLBACK");
            return "the direct pass failed";
        }
        if (batch.size() < size_t(kPassBatch)) return {};
        lastRow = batch.back().rowid;
    }
}

// Each side once per iteration, in turns, each on a fresh copy made untimed before it.
void pass(benchmark::State& state, const GeneratedFile* master) {
    const std::string oursDir = benchRoot() + "/work-pass-ours";
    const std::string sqlDir = benchRoot() + "/work-pass-sql";
    std::string why;
    std::int64_t visitedOurs = 0, visitedSql = 0;
    paired(
        state, "sql",
        [&] {
            if (why.empty() && makeWorkCopy(master->path, oursDir, why))
                makeWorkCopy(master->path, sqlDir, why);
            visitedOurs = visitedSql = 0;
        },
        [&] {
            if (why.empty()) why = passOurs(oursDir, visitedOurs);
        },
        [&] {
            if (why.empty()) why = passSql(sqlDir, visitedSql);
        });
    const Outcome ours = outcomeOf(oursDir, visitedOurs), direct = outcomeOf(sqlDir, visitedSql);
    state.counters["records"] = double(ours.visited);
    state.counters["changed"] = double(ours.changed);
    state.counters["dated_after"] = double(ours.datedAfter);
    if (why.empty() && !(ours == direct)) why = "the two passes left different files";
    if (!why.empty()) state.SkipWithError(why.c_str());
    removeWorkCopy(oursDir);
    removeWorkCopy(sqlDir);
}

}  // namespace

void registerWriteBenchmarks(const GeneratedFile& master) {
    const GeneratedFile* m = &master;
    benchmark::RegisterBenchmark("insert/contact/fm", insertContact, m)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->MinTime(4.0);
    benchmark::RegisterBenchmark("pass/purge/file", pass, m)
        ->Unit(benchmark::kSecond)
        ->UseManualTime()
        ->Iterations(1);
}

void releaseWriteBenchmarks() {
    g_insert.reset();
    for (const char* d : {"/work-insert", "/work-pass-ours", "/work-pass-sql"})
        removeWorkCopy(benchRoot() + d);
}

}  // namespace vx::bench
