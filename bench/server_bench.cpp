// The server driver against the same reads written directly with libpq, on the generated
// contacts ($VX_BENCH_N, default 1,000,000) copied into a schema of a PostgreSQL server:
//
//   first20/<key>   the first page of a key order (a browse tab opening)
//   after20/<key>   the page after the middle record (scrolling on)
//   seek20/<key>    a page from the middle record's key values (the locator)
//   add5k/driver    5,000 contacts added through the driver in one transaction, against
//                   COPY of the same rows into a staging table and one INSERT ... SELECT
//
// The direct statements are prepared once and their values bound once, and are checked
// before timing to return the very records the driver returns. Each driver read is timed in
// turns with its direct read (bench::paired). The SQLite driver's same reads on the same
// contacts are shown beside them ("sqlite"), for reference.
//
// The server is the one VX_PG_ENV describes (the test run's), or one started here for the
// run with tests/support/pg_test_server.sh and stopped at its end.

#include <benchmark/benchmark.h>

#include <QProcess>
#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "bench/bench_files.h"
#include "bench/ratio_reporter.h"
#include "data/data_files.h"
#include "data/dictionary.h"
#include "exchange/contact_import.h"
#include "exchange/csv_reader.h"
#include "exchange/csv_writer.h"
#include "exchange/import_fields.h"
#include "exchange/import_table.h"
#include "migrate/office_copy.h"
#include "platform/runtime/error_manager.h"
#include "platform/storage/pg_database.h"
#include "platform/storage/pg_file.h"
#include "platform/storage/pg_search.h"
#include "support/pg_test_server.h"
#include "transfer/lead_import.h"

namespace vx::bench {
namespace {

using storage::Record;
using storage::Value;
using storage::pg::quoteIdentifier;

// The page length of both sides: the count handed to the driver's views and the last parameter of
// the direct SQL. The "20" in the benchmark names is spelled out by hand in start(), so a change
// here has to be made there too.
constexpr int kServerPage = 20;

// The one definition that the driver, the direct SQL and the staging tables all take their columns
// from. Columns and keys are passed around this file as indexes into its two vectors.
const storage::TableDef& table() { return data::contactsDef().table; }

// What the benchmarks share, as a benchmark function gets only its State and captured values. It
// lives on the stack of start(), which fills it in step by step: in a listing run only `keys` is
// ever set. The two DataFile pointers come from `server` and `files` and are not owned here, so
// they have to be taken again whenever their database is opened anew.
struct World {
    std::unique_ptr<storage::Database> server, files;
    storage::DataFile *serverContacts = nullptr, *fileContacts = nullptr;
    std::unique_ptr<vx::test::TestSchema> schema;
    std::unique_ptr<storage::pg::Connection> direct;
    std::string qualified;  // "schema"."Contacts"
    std::vector<int> keys;  // the keys measured: those of one direction throughout
};
World* g_world = nullptr;

// The order is relied upon: runDirect() reads the position from column 0, and contactsPast() hands
// rows of this shape to the driver's own row reader. The table's columns follow in the order of
// the definition.
std::string selectList() {
    std::string s = "\"_pos\", \"_version\"";
    for (const auto& c : table().columns) s += ", " + quoteIdentifier(c.name);
    return s;
}

// Gives the column that a key compares by. A text column X that is a part of some key gives
// "_fold_X"; a number, or a text column in no key, gives its own name. addBulk() and
// copyAndInsert() use the difference as a test: where the answer isn't the plain name, the table
// has a fold column that the rows must bring.
std::string keyExpr(int column) {
    const auto& def = table();
    const auto& c = def.columns[size_t(column)];
    for (const auto& k : def.keys)
        for (const auto& p : k.parts)
            if (p.column == column && c.type == storage::ColumnType::Text)
                return quoteIdentifier("_fold_" + c.name);
    return quoteIdentifier(c.name);
}

// The page SQL as one writes it by hand: a row-value bound on the key (and position).
struct DirectRead {
    // Placeholders are numbered in the order the values were pushed, so `params` can't be
    // reordered without rewriting the text.
    std::string sql;
    std::vector<Value> params;
};
// Three reads in one builder. With no `from` it is the first page. With `inclusive` it is a seek:
// the first `components` key parts, compared with >= (<= on a descending key). Otherwise it is the
// page after `from`, which compares the whole key strictly. For an ascending key on one number
// column A that isn't unique, the page after a record becomes: WHERE ("A", "_pos") > ($1, $2)
// ORDER BY "A", "_pos" LIMIT $3.
DirectRead directRead(int key, const Record* from, bool inclusive, int components) {
    const auto& k = table().keys[size_t(key)];
    std::string cols, cond;
    std::vector<Value> params;
    for (const auto& p : k.parts) cols += (cols.empty() ? "" : ", ") + keyExpr(p.column);
    // Records with equal keys have no order of their own, so the position settles it for a key
    // that isn't unique. Without it the direct page and the driver's could hold ties in a
    // different order and fail the comparison in serverRead().
    std::string order = cols;
    if (!k.unique) order += ", \"_pos\"";
    for (size_t i = 0; i < k.parts.size(); ++i) {
        const auto& c = table().columns[size_t(k.parts[i].column)];
        // True when at least one part of the key is filled in. It is built for every key but used
        // only for those that exclude empty ones, and it tests the plain columns, not the folds.
        cond += (i ? " OR " : "") + quoteIdentifier(c.name) +
                (c.type == storage::ColumnType::Text ? " <> ''" : " <> 0");
    }
    std::string where = k.excludesEmpty ? "(" + cond + ")" : "";
    // One operator serves the whole row value, with the direction taken from the first part. That
    // holds only for keys whose parts all run the same way, which are the ones start() picks.
    const char* op = k.parts[0].descending ? (inclusive ? "<=" : "<") : (inclusive ? ">=" : ">");
    if (from) {
        std::string lhs, rhs;
        // A seek may stop at a leading part of the key; the page after a record needs every part,
        // or it would skip the rest of the records that share the leading ones.
        const size_t n = inclusive ? size_t(components) : k.parts.size();
        for (size_t i = 0; i < n; ++i) {
            const auto& v = from->values[size_t(k.parts[i].column)];
            // The bound must be folded as the fold column's contents are, as the two are compared
            // directly. Numbers go in unchanged.
            params.push_back(std::holds_alternative<std::string>(v)
                                 ? Value{storage::pg::keyFold(std::get<std::string>(v))}
                                 : v);
            lhs += (i ? ", " : "") + keyExpr(k.parts[i].column);
            // The value has been pushed already, so the vector's size is its placeholder's number,
            // counted from 1.
            rhs += (i ? ", $" : "$") + std::to_string(params.size());
        }
        // Records with the same key as `from` but a later position still belong to the next page;
        // a bound on the key alone would drop them. A unique key has no such ties.
        if (!inclusive && !k.unique) {
            params.push_back(Value{from->position});
            lhs += ", \"_pos\"";
            rhs += ", $" + std::to_string(params.size());
        }
        where +=
            std::string(where.empty() ? "" : " AND ") + "(" + lhs + ") " + op + " (" + rhs + ")";
    }
    // DESC applies to one column of an ORDER BY, so the list is cut at its commas and the
    // direction put after each piece: "A", "_pos" becomes "A" DESC, "_pos" DESC. The position runs
    // downwards as well, which is what the row comparison with < expects. The cutting relies on no
    // column name having a comma in it.
    const char* dir = k.parts[0].descending ? " DESC" : "";
    std::string orderBy;
    for (size_t i = 0, start = 0; i <= order.size(); ++i)
        if (i == order.size() || order[i] == ',') {
            // Each piece after the first keeps the blank that followed its comma, so only the
            // comma is put back.
            orderBy += (orderBy.empty() ? "" : ",") + order.substr(start, i - start) + dir;
            start = i + 1;
        }
    // Pushed last, so that its number is the final size: $1 on a first page, $3 after a record on
    // a key of one part that isn't unique.
    params.push_back(Value{std::int64_t(kServerPage)});
    return {"SELECT " + selectList() + " FROM " + g_world->qualified +
                (where.empty() ? "" : " WHERE " + where) + " ORDER BY " + orderBy + " LIMIT $" +
                std::to_string(params.size()),
            params};
}

// Runs a prepared direct read and touches every value, as a reader of the rows does.
std::vector<std::int64_t> runDirect(const DirectRead& d, std::size_t& bytes) {
    // Returns the positions in the order read, for serverRead() to compare. A failed statement
    // gives an empty list, which can't pass that comparison, as an empty page is refused there
    // too.
    storage::pg::Result rows;
    auto e = g_world->direct->run(d.sql, d.params, rows);
    std::vector<std::int64_t> positions;
    if (!e.ok()) return positions;
    const int n = PQntuples(rows.get()), cols = PQnfields(rows.get());
    for (int r = 0; r < n; ++r) {
        positions.push_back(std::atoll(PQgetvalue(rows.get(), r, 0)));
        // The lengths are summed over every value of every row so that the baseline does some work
        // per field; the sum itself is never reported.
        for (int c = 0; c < cols; ++c) bytes += std::size_t(PQgetlength(rows.get(), r, c));
    }
    return positions;
}

// Steps through the view in key order, since a record's place in a key can't be asked for
// directly. With 1,000,000 records the first read gives record 1, 99 pages of 5,000 reach 495,001
// and a last page of 4,999 ends on 500,000. The callers do this before their timing starts.
Record middleOf(storage::DataFile& f, int key) {
    storage::ViewSpec viewSpec;
    viewSpec.key = key;
    storage::Error e;
    auto v = f.view(viewSpec, e);
    std::int64_t n = f.recordCount();
    std::vector<Record> page;
    v->first(1, page);
    // Walk by big pages to the middle: a few hundred reads at most.
    for (std::int64_t at = 1; at < n / 2 && !page.empty();) {
        // A copy, not a reference: the next call writes its page into the same vector that this
        // record is in.
        Record last = page.back();
        v->after(last, int(std::min<std::int64_t>(5000, n / 2 - at)), page);
        at += std::int64_t(page.size());
    }
    return page.empty() ? Record{} : page.back();
}

// The order is that of the `kinds` names in start(), which turns the loop's index into a Read by a
// cast.
enum class Read { First, After, Seek };

// Prepares the view, the middle record and the SQL untimed, proves on one run of each that both
// sides read the same records, and only then times them against each other.
void serverRead(benchmark::State& state, int key, Read kind) {
    auto& w = *g_world;
    storage::ViewSpec viewSpec;
    viewSpec.key = key;
    storage::Error e;
    auto view = w.serverContacts->view(viewSpec, e);
    const Record mid = kind == Read::First ? Record{} : middleOf(*w.serverContacts, key);
    // Every part of the key, so the seek starts at the first record whose whole key equals the
    // middle one's or comes after it.
    const int components = int(table().keys[size_t(key)].parts.size());
    auto ours = [&](std::vector<Record>& out) {
        if (kind == Read::First) return view->first(kServerPage, out);
        if (kind == Read::After) return view->after(mid, kServerPage, out);
        return view->seek(mid, components, kServerPage, out);
    };
    const DirectRead direct =
        directRead(key, kind == Read::First ? nullptr : &mid, kind == Read::Seek, components);
    std::vector<Record> page;
    std::size_t bytes = 0;
    ours(page);
    // This first run also takes the statement's preparing out of the timed ones.
    const auto want = runDirect(direct, bytes);
    std::vector<std::int64_t> got;
    for (const auto& r : page) got.push_back(r.position);
    // Compares order as well as membership. Two empty pages would agree too, but timing them would
    // say nothing, so an empty page counts as a failure.
    if (got != want || got.empty()) {
        state.SkipWithError("direct SQL and the driver read different records");
        return;
    }
    paired(
        state, "driver", [] {}, [&] { benchmark::DoNotOptimize(ours(page)); },
        [&] { benchmark::DoNotOptimize(runDirect(direct, bytes)); });
}

// The middle record is looked up in the SQLite file itself, and before the loop, so the walk to it
// isn't part of the figure. There is no direct counterpart here: the loop times the view's calls
// alone.
void sqliteRead(benchmark::State& state, int key, Read kind) {
    auto& w = *g_world;
    storage::ViewSpec viewSpec;
    viewSpec.key = key;
    storage::Error e;
    auto view = w.fileContacts->view(viewSpec, e);
    const Record mid = kind == Read::First ? Record{} : middleOf(*w.fileContacts, key);
    const int components = int(table().keys[size_t(key)].parts.size());
    std::vector<Record> page;
    for (auto _ : state) {
        if (kind == Read::First)
            view->first(kServerPage, page);
        else if (kind == Read::After)
            view->after(mid, kServerPage, page);
        else
            view->seek(mid, components, kServerPage, page);
        benchmark::DoNotOptimize(page.data());
    }
    state.SetLabel("sqlite");
}

// Defined further down, with the imports' helpers; addBulk() needs both to put the table back as
// it found it.
std::int64_t lastPosition();
void removePast(std::int64_t pos);

// Adding through the driver against the server's own bulk path for the same rows. Both are
// run once untimed first and checked to have added every row.
void addBulk(benchmark::State& state) {
    // Both sides make their records inside the timed code, so the generator's cost falls on each
    // of them alike.
    auto& w = *g_world;
    ContactGenerator gen;
    constexpr int kAdds = 5000;
    // One counter for both sides, moved on by each record made, so no two rounds bring the same
    // contact: the driver's untimed round takes 10,000,000 to 10,004,999, the baseline's the next
    // 5,000, and the timed rounds go on from 10,010,000.
    std::int64_t next = 10'000'000;
    std::string failed;
    auto ours = [&] {
        std::vector<Record> batch(kAdds);
        for (auto& r : batch) gen.make(next++, r);
        storage::Transaction tx(*w.server, {w.serverContacts}, std::chrono::minutes(5));
        // addAll() reports on the batch as a whole and on each record. The first record's error is
        // taken over when the whole has none, and the commit is reached only when neither has, so
        // a batch with a refused record is not committed.
        std::vector<storage::Error> each;
        storage::Error e = w.serverContacts->addAll(batch, each);
        for (const auto& one : each)
            if (e.ok() && !one.ok()) e = one;
        if (e.ok()) e = tx.commit();
        if (!e.ok()) failed = "the driver's adds: " + e.describe();
    };
    auto& conn = *w.direct;
    const std::string staging = quoteIdentifier(w.schema->settings().schema) + ".\"staging\"";
    // This list is used three times: for the staging table's shape, the COPY and the INSERT. The
    // values of each row must be written in exactly its order: the table's columns, then the
    // folds, then the two search texts.
    std::string cols;
    for (size_t i = 0; i < table().columns.size(); ++i)
        cols += (i ? ", " : "") + quoteIdentifier(table().columns[i].name);
    // The folds (and search entries) travel with the rows, made as the driver makes them.
    std::vector<int> folded;
    // A column's fold is named here and its index kept in `folded` in the same pass, which keeps
    // names and values in step.
    for (const auto& c : table().columns) {
        if (keyExpr(table().columnIndex(c.name)) != quoteIdentifier(c.name)) {
            cols += ", " + quoteIdentifier("_fold_" + c.name);
            folded.push_back(table().columnIndex(c.name));
        }
    }
    // And the search entries, as the driver writes them.
    if (table().searched())
        cols += ", " + quoteIdentifier(storage::pg::kSearchWords) + ", " +
                quoteIdentifier(storage::pg::kSearchDigits);
    // Only the columns the rows bring: the position and version are the INSERT's.
    conn.exec("DROP TABLE IF EXISTS " + staging);
    // Takes over the names and types of the columns but no rows, indexes or constraints, so the
    // COPY runs into a bare table and the upkeep of the indexes falls to the INSERT.
    conn.exec("CREATE TABLE " + staging + " AS SELECT " + cols + " FROM " + w.qualified +
              " WITH NO DATA");
    auto baseline = [&] {
        PGconn* pc = conn.get();
        conn.exec("BEGIN");
        // The last round's rows are still there. Left in place they would be inserted again, and
        // the INSERT would report 10,000 rows in the second round where 5,000 are expected.
        conn.exec("TRUNCATE " + staging);
        storage::pg::Result r(
            PQexec(pc, ("COPY " + staging + " (" + cols + ") FROM STDIN").c_str()));
        std::string line;
        for (int i = 0; i < kAdds; ++i) {
            Record rec;
            gen.make(next++, rec);
            line.clear();
            // Collected apart and appended only when complete, so that the search texts are made
            // from a record that still has just the table's own values.
            std::vector<Value> derived;
            for (int f : folded)
                derived.push_back(
                    storage::pg::keyFold(std::get<std::string>(rec.values[size_t(f)])));
            if (table().searched()) {
                derived.push_back(storage::pg::searchWordsText(table(), rec));
                derived.push_back(storage::pg::searchDigitsText(table(), rec));
            }
            rec.values.insert(rec.values.end(), derived.begin(), derived.end());
            // One line of COPY's text format: tabs between values, a newline at the end. An empty
            // string stays an empty string, as that format writes NULL in another way.
            for (size_t c = 0; c < rec.values.size(); ++c) {
                if (c) line += '\t';
                if (const auto* n = std::get_if<std::int64_t>(&rec.values[c])) {
                    line += std::to_string(*n);
                } else {
                    for (char ch : std::get<std::string>(rec.values[c])) {
                        // These four characters would be read as the format's own marks. Each
                        // becomes a backslash and a letter, a tab for example a backslash and "t";
                        // a backslash keeps its own character and so comes out doubled.
                        if (ch == '\\' || ch == '\t' || ch == '\n' || ch == '\r') {
                            line += '\\';
                            ch = ch == '\t' ? 't' : ch == '\n' ? 'n' : ch == '\r' ? 'r' : ch;
                        }
                        line += ch;
                    }
                }
            }
            line += '\n';
            PQputCopyData(pc, line.data(), int(line.size()));
        }
        // The null says that the data is complete; a text here would make the server fail the
        // COPY.
        PQputCopyEnd(pc, nullptr);
        r.reset(PQgetResult(pc));
        // The outcome of the COPY is known only from the result after its end. libpq then wants
        // the results read until there are none before the next command is sent.
        const bool copied = r && PQresultStatus(r.get()) == PGRES_COMMAND_OK;
        while (PGresult* more = PQgetResult(pc)) PQclear(more);
        // "_pos" isn't in the list, so the table supplies it; every row starts at version 1.
        r.reset(PQexec(pc, ("INSERT INTO " + w.qualified + " (" + cols + ", \"_version\") SELECT " +
                            cols + ", 1 FROM " + staging)
                               .c_str()));
        // The server's count comes as text, hence the comparison with "5000". An INSERT that
        // succeeds with fewer rows is a failure here.
        const bool inserted = r && PQresultStatus(r.get()) == PGRES_COMMAND_OK &&
                              std::string(PQcmdTuples(r.get())) == std::to_string(kAdds);
        if (!copied || !inserted)
            failed = std::string("the baseline's ") + (copied ? "INSERT" : "COPY") + ": " +
                     PQerrorMessage(pc);
        // All or nothing, so a failed round leaves no rows in the table.
        conn.exec(copied && inserted ? "COMMIT" : "ROLLBACK");
    };
    const std::int64_t before = w.serverContacts->recordCount();
    // Everything added from here on has a higher position, which is all that removePast() needs to
    // find it again.
    const std::int64_t lastBefore = lastPosition();
    ours();
    baseline();
    // Each side added 5,000, so a table of 1,000,000 contacts has to count 1,010,000 now. A side
    // that silently adds less would otherwise look fast.
    if (failed.empty() && w.serverContacts->recordCount() != before + 2 * kAdds)
        failed = "the driver or the baseline did not add every row";
    if (!failed.empty()) {
        removePast(lastBefore);
        state.SkipWithError(failed.c_str());
        return;
    }
    paired(
        state, "driver", [] {}, ours, baseline);
    // The table as it was for what follows (numbers this far out do not fit CON:PID, which
    // the imports' numbering then passes over).
    removePast(lastBefore);
    // The lambdas can't stop the timing themselves. They leave their message in `failed`, and a
    // failure in any timed round voids the result here.
    if (!failed.empty()) state.SkipWithError(failed.c_str());
}

// The imports through the driver against COPY of the rows they add and one INSERT ...
// SELECT. The import runs first; the contacts it added are read back, removed, and
// loaded by the baseline, which must add as many; both are removed again afterwards.
// The SQLite driver's same import on a copy of the same file is shown beside them.
constexpr std::int64_t kImportRows = 10000;

// The mark taken before rows are added. 0 stands for an empty table, as max() over no rows is
// NULL.
std::int64_t lastPosition() {
    storage::pg::Result rows;
    g_world->direct->run("SELECT coalesce(max(\"_pos\"), 0) FROM " + g_world->qualified, {}, rows);
    return rows ? std::atoll(PQgetvalue(rows.get(), 0, 0)) : 0;
}

// The number that the generated leads and CSV rows continue from, so that they don't repeat a
// contact already in the table.
std::int64_t highestPid() {
    storage::pg::Result rows;
    g_world->direct->run("SELECT coalesce(max(\"PID\"), 0) FROM " + g_world->qualified, {}, rows);
    return rows ? std::atoll(PQgetvalue(rows.get(), 0, 0)) : 0;
}

// The contacts added after position `pos`.
std::vector<Record> contactsPast(std::int64_t pos) {
    // Read in the order of their positions, so the baseline loads the rows in the order the import
    // added them. A failed query gives an empty list, which serverImport() treats as an error.
    storage::pg::Result rows;
    std::vector<Record> out;
    if (!g_world->direct
             ->run("SELECT " + selectList() + " FROM " + g_world->qualified +
                       " WHERE \"_pos\" > $1 ORDER BY \"_pos\"",
                   {Value{pos}}, rows)
             .ok())
        return out;
    // Turning a result row into a Record is the PostgreSQL file's own method, not one of the
    // general DataFile.
    auto* file = dynamic_cast<storage::pg::PgFile*>(g_world->serverContacts);
    out.resize(size_t(PQntuples(rows.get())));
    for (int r = 0; r < PQntuples(rows.get()); ++r)
        file->readRow(rows.get(), r, out[size_t(r)], true);
    return out;
}

void removePast(std::int64_t pos) {
    g_world->direct->run("DELETE FROM " + g_world->qualified + " WHERE \"_pos\" > $1",
                         {Value{pos}});
}

// COPY of `records` (with their folds) into a staging table and one INSERT ... SELECT into
// Contacts; "" when every record was added.
std::string copyAndInsert(const std::vector<Record>& records) {
    // The same steps as the baseline of addBulk(), on records that exist already instead of newly
    // generated ones. The caller makes sure that there is at least one and removes the rows
    // afterwards.
    auto& w = *g_world;
    auto& conn = *w.direct;
    const std::string staging = quoteIdentifier(w.schema->settings().schema) + ".\"staged\"";
    std::string cols;
    std::vector<int> folded;
    for (size_t i = 0; i < table().columns.size(); ++i)
        cols += (i ? ", " : "") + quoteIdentifier(table().columns[i].name);
    for (const auto& c : table().columns)
        if (keyExpr(table().columnIndex(c.name)) != quoteIdentifier(c.name)) {
            cols += ", " + quoteIdentifier("_fold_" + c.name);
            folded.push_back(table().columnIndex(c.name));
        }
    if (table().searched())
        cols += ", " + quoteIdentifier(storage::pg::kSearchWords) + ", " +
                quoteIdentifier(storage::pg::kSearchDigits);
    // Created by the first import and kept for the later ones, under another name than addBulk()'s
    // table, so neither gets in the other's way. The TRUNCATE below empties it for each call.
    conn.exec("CREATE TABLE IF NOT EXISTS " + staging + " AS SELECT " + cols + " FROM " +
              w.qualified + " WITH NO DATA");
    PGconn* pc = conn.get();
    conn.exec("BEGIN");
    conn.exec("TRUNCATE " + staging);
    storage::pg::Result r(PQexec(pc, ("COPY " + staging + " (" + cols + ") FROM STDIN").c_str()));
    std::string line;
    for (const Record& rec : records) {
        line.clear();
        // A copy, as the folds and search texts are appended to it while the record itself still
        // serves to make them.
        std::vector<Value> values = rec.values;
        for (int f : folded)
            values.push_back(storage::pg::keyFold(std::get<std::string>(rec.values[size_t(f)])));
        if (table().searched()) {
            values.push_back(storage::pg::searchWordsText(table(), rec));
            values.push_back(storage::pg::searchDigitsText(table(), rec));
        }
        for (size_t c = 0; c < values.size(); ++c) {
            if (c) line += '\t';
            if (const auto* n = std::get_if<std::int64_t>(&values[c])) {
                line += std::to_string(*n);
            } else {
                // The same escaping as in addBulk(): without it a tab or line break in a remark
                // would split the row.
                for (char ch : std::get<std::string>(values[c])) {
                    if (ch == '\\' || ch == '\t' || ch == '\n' || ch == '\r') {
                        line += '\\';
                        ch = ch == '\t' ? 't' : ch == '\n' ? 'n' : ch == '\r' ? 'r' : ch;
                    }
                    line += ch;
                }
            }
        }
        line += '\n';
        PQputCopyData(pc, line.data(), int(line.size()));
    }
    PQputCopyEnd(pc, nullptr);
    r.reset(PQgetResult(pc));
    const bool copied = r && PQresultStatus(r.get()) == PGRES_COMMAND_OK;
    while (PGresult* more = PQgetResult(pc)) PQclear(more);
    r.reset(PQexec(pc, ("INSERT INTO " + w.qualified + " (" + cols + ", \"_version\") SELECT " +
                        cols + ", 1 FROM " + staging)
                           .c_str()));
    // Fewer rows than were given, even without an error, counts as a failure and is rolled back.
    const bool inserted = r && PQresultStatus(r.get()) == PGRES_COMMAND_OK &&
                          std::string(PQcmdTuples(r.get())) == std::to_string(records.size());
    std::string why;
    if (!copied || !inserted)
        why = std::string("the baseline's ") + (copied ? "INSERT" : "COPY") + ": " +
              PQerrorMessage(pc);
    conn.exec(why.empty() ? "COMMIT" : "ROLLBACK");
    return why;
}

// What one import run needs to work like a station of its own. The order of the members matters:
// `errors` points to `sink` and `files` is built on `errors`, and as members are destroyed in
// reverse, the files go first.
struct Stations {
    runtime::ScriptedSink sink;
    runtime::ErrorManager errors{&sink};
    std::unique_ptr<data::DataFiles> files;
    // The latest message as "title: text", or "" when there was none; it is appended to an
    // import's failure to say why.
    std::string lastMessage() const {
        return sink.messages().empty()
                   ? std::string()
                   : sink.messages().back().title + ": " + sink.messages().back().text;
    }
};

// What the import does; "" when it completed.
using ImportRun = std::function<std::string(data::DataFiles&, std::int64_t& added)>;

// Runs the whole import without a window. Besides completing, it must add exactly the 10,000 leads
// that makeLeads() wrote; an import that leaves some out would be timed for less work.
std::string runLeadImport(data::DataFiles& files, std::int64_t& added) {
    auto& contacts = files.contacts();
    auto& leads = files.leads();
    contacts.rm.open();
    leads.rm.open();
    std::string why;
    {
        // The import has a block of its own so that it is gone before the two files it works on
        // are closed.
        transfer::LeadImport import(files);
        // Its batches as the window's timer runs them, without the pauses between them.
        if (!import.begin()) why = "begin";
        while (why.empty() && import.step(transfer::kImportSlice)) {
        }
        if (why.empty() && import.state() != transfer::LeadImport::State::Complete)
            why = "the lead import stopped";
        if (why.empty() && !import.notAdded().empty())
            why = "the import left leads out: " + import.notAdded().front().reason;
        if (why.empty() && import.added() != kImportRows)
            why = "the import added " + std::to_string(import.added()) + " of " +
                  std::to_string(import.total()) + " leads (" + std::to_string(import.skipped()) +
                  " left out)";
        added = import.added();
    }
    leads.rm.close();
    contacts.rm.close();
    return why;
}

std::string csvFile() { return benchRoot() + "/server-import.csv"; }

std::string runCsvImport(data::DataFiles& files, std::int64_t& added);

// The CSV import with its matching by company and name one way, whatever the counts.
template <exchange::PairMatching way>
std::string runCsvImportThrough(data::DataFiles& files, std::int64_t& added) {
    // Puts the global setting back when the function is left, by whichever way. `before` is read
    // as the object is made, so it has to stand ahead of the assignment below. Without it, the
    // benchmarks that follow would keep this way of matching.
    struct Restore {
        exchange::PairMatching before = exchange::pairMatching;
        ~Restore() { exchange::pairMatching = before; }
    } restore;
    exchange::pairMatching = way;
    return runCsvImport(files, added);
}

// Reads the file that makeCsv() wrote, with its format detected and its columns matched by their
// headings, as for a file from elsewhere. `added` is set even when the import stopped halfway, but
// not when it could not begin.
std::string runCsvImport(data::DataFiles& files, std::int64_t& added) {
    std::ifstream in(csvFile(), std::ios::binary);
    exchange::CsvTable csv(csvFile(), exchange::detectCsvFormat(in));
    exchange::ImportOptions options;
    options.mapping = exchange::guessMapping(csv.header(), data::contactsDef());
    files.contacts().fm.open();
    exchange::ContactImport import(files, csv, options);
    if (!import.begin()) return "begin";
    while (import.step(exchange::kExchangeSlice)) {
    }
    added = import.added();
    return import.state() == exchange::ContactImport::State::Complete ? std::string()
                                                                      : "the CSV import stopped";
}

// Times the import once and then the bulk load of the very rows it added. The rows are what ties
// the two together: read back after the import, deleted, and loaded again by copyAndInsert().
void serverImport(benchmark::State& state, const ImportRun& run) {
    auto& w = *g_world;
    const std::int64_t past = lastPosition();
    std::string why;
    for (auto _ : state) {
        Stations st;
        storage::Error e;
        // A session of its own for each run, opened before the clock starts and closed before the
        // rows are read back, so neither is in the figure.
        st.files = std::make_unique<data::DataFiles>(
            storage::openPostgresDatabase(w.schema->settings(), e), st.errors);
        std::int64_t added = 0;
        auto t = std::chrono::steady_clock::now();
        why = run(*st.files, added);
        const double ours =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
        if (!why.empty()) why += " " + st.lastMessage();
        st.files.reset();
        const std::vector<Record> rows = contactsPast(past);
        // The baseline is about to add these same contacts; with the import's still in place they
        // would be in the table twice, and the load would run into a larger one.
        removePast(past);
        // The table has the last word, not the import's own count. No rows at all is an error too,
        // as there would be nothing to measure the baseline with.
        if (why.empty() && (rows.empty() || std::int64_t(rows.size()) != added))
            why = "the import added " + std::to_string(rows.size()) + " contacts, it says " +
                  std::to_string(added);
        t = std::chrono::steady_clock::now();
        if (why.empty()) why = copyAndInsert(rows);
        const double base =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
        removePast(past);
        // Only the import's time is the benchmark's; the baseline's is put beside it as a counter,
        // in seconds as well.
        state.SetIterationTime(ours);
        state.counters["baseline"] = base;
        state.counters["added"] = double(rows.size());
    }
    state.SetLabel("driver");
    if (!why.empty()) state.SkipWithError(why.c_str());
}

// The same import through the SQLite driver on a copy of the same contacts.
void sqliteImport(benchmark::State& state, const ImportRun& run, bool withLeads) {
    const std::string dir = benchRoot() + "/server-bench-sqlite";
    std::string why;
    for (auto _ : state) {
        // Making the copy, and the leads in it, isn't part of the import. The copy is made anew so
        // that the import starts from the generated contacts and the master file stays unchanged.
        state.PauseTiming();
        const std::string master = benchRoot() + "/contacts-" + std::to_string(benchRows());
        if (!makeWorkCopy(contactsPath(master), dir, why)) break;
        // makeLeads() writes to the server alone, so the lead import needs them brought over. The
        // CSV import reads its rows from a file and does without.
        if (withLeads) {
            auto db = storage::openSqliteDatabase(dir);
            migrate::copyOffice(*g_world->server, *db, {data::leadsDef().table}, {});
        }
        Stations st;
        st.files = std::make_unique<data::DataFiles>(storage::openSqliteDatabase(dir), st.errors);
        state.ResumeTiming();
        std::int64_t added = 0;
        why = run(*st.files, added);
        state.PauseTiming();
        st.files.reset();
        state.ResumeTiming();
    }
    removeWorkCopy(dir);
    state.SetLabel("sqlite");
    if (!why.empty()) state.SkipWithError(why.c_str());
}

// New leads on the server: generated contacts' fields under numbers past every contact's.
std::string makeLeads() {
    // Has to run once the world's server and direct connection are ready: the leads go in through
    // the driver, but their numbers come from highestPid().
    auto& w = *g_world;
    const auto& lea = data::leadsDef().table;
    storage::DataFile* leads = w.server->file(lea);
    if (storage::Error e = leads->create(); !e.ok()) return "Leads: " + e.describe();
    if (storage::Error e = leads->open(storage::OpenMode::ReadWriteShared); !e.ok())
        return "Leads: " + e.describe();
    ContactGenerator gen;
    std::vector<Record> batch(static_cast<size_t>(kImportRows));
    // With 1,000,000 as the highest number, the leads get 1,000,001 to 1,010,000.
    const std::int64_t past = highestPid();
    Record c;
    for (std::int64_t i = 0; i < kImportRows; ++i) {
        gen.make(past + 1 + i, c);
        Record& l = batch[size_t(i)];
        // A lead's column takes the value of the contact's column of the same name, if there is
        // one of the same kind; the variant's index is 0 for a number and 1 for a text. Any other
        // column gets an empty text or 0, so that each record has a value for every column.
        for (const auto& col : lea.columns) {
            const int from = table().columnIndex(col.name);
            if (col.name == "PID")
                l.values.push_back(past + 1 + i);
            else if (from >= 0 && c.values[size_t(from)].index() ==
                                      (col.type == storage::ColumnType::Text ? 1u : 0u))
                l.values.push_back(c.values[size_t(from)]);
            else
                l.values.push_back(col.type == storage::ColumnType::Text ? Value{std::string()}
                                                                         : Value{std::int64_t(0)});
            // The two tables may give a column of one name different lengths, so the text is cut
            // to what Leads allows.
            if (auto* t = std::get_if<std::string>(&l.values.back());
                t && int(t->size()) > col.maxChars)
                t->resize(size_t(col.maxChars));
        }
    }
    storage::Transaction tx(*w.server, {leads}, std::chrono::minutes(5));
    std::vector<storage::Error> each;
    storage::Error e = leads->addAll(batch, each);
    for (const auto& one : each)
        if (e.ok() && !one.ok()) e = one;
    if (e.ok()) e = tx.commit();
    leads->close();
    return e.ok() ? std::string() : "Leads: " + e.describe();
}

// CSV rows: the contacts that would follow the file's last one, as a spreadsheet holds them.
std::string makeCsv() {
    // The headings and the fields below go together by place, so an entry added to one needs its
    // partner in the other. runCsvImport() finds the contacts' fields from these headings.
    const char* const header[] = {"Company", "Contact", "Phone", "E-mail", "City", "State", "Zip"};
    const int fields[] = {data::con::COMPANY, data::con::CONTACT, data::con::TP1, data::con::EMAIL,
                          data::con::CITY,    data::con::STATE,   data::con::ZIP};
    std::ofstream out(csvFile(), std::ios::binary);
    exchange::writeCsvRow(out, {std::begin(header), std::end(header)});
    ContactGenerator gen;
    Record r;
    std::vector<std::string> row(std::size(fields));
    const std::int64_t past = highestPid();
    for (std::int64_t i = 0; i < kImportRows; ++i) {
        // Starts past the numbers that the leads take: with 1,000,000 as the highest, 1,010,001 to
        // 1,020,000. The two imports so bring different contacts.
        gen.make(past + 1 + kImportRows + i, r);
        for (size_t f = 0; f < std::size(fields); ++f)
            row[f] = std::get<std::string>(r.values[size_t(fields[f])]);
        exchange::writeCsvRow(out, row);
    }
    // The stream keeps a failure from any of the writes, so one look at the end covers them all.
    return out ? std::string() : csvFile() + " could not be written";
}

// Registers the benchmarks first, as a listing needs nothing but their names, then sets up the
// server, the copied contacts and the import data, runs, and takes it all down in order.
int start(int argc, char** argv) {
    const std::int64_t n = benchRows();
    std::optional<QTemporaryDir> ownState;
    // A listing starts no server. `ownState` is filled only when the server is this run's own, and
    // it decides at the end whether there is one to stop.
    if (!std::getenv("VX_PG_ENV") && !listingOnly(argc, argv)) {
        ownState.emplace();
        QProcess p;
        p.start(VX_PG_SERVER_SCRIPT, {"start", ownState->path()});
        p.waitForFinished(120000);
        ::setenv("VX_PG_ENV", (ownState->path() + "/env").toStdString().c_str(), 1);
    }
    World w;
    g_world = &w;
    for (int k = 0; k < int(table().keys.size()); ++k) {
        const auto& parts = table().keys[size_t(k)].parts;
        bool uniform = true;
        // A key with one part ascending and another descending can't be paged with a single row
        // comparison, so directRead() has no SQL for it and it is left out.
        for (const auto& p : parts) uniform = uniform && p.descending == parts[0].descending;
        if (uniform) w.keys.push_back(k);
    }
    // At most four keys, which makes up to twelve reads on the server and as many on SQLite.
    if (w.keys.size() > 4) w.keys.resize(4);
    const char* kinds[] = {"first20", "after20", "seek20"};
    for (int k : w.keys) {
        for (int i = 0; i < 3; ++i) {
            const std::string name = table().keys[size_t(k)].indexName();
            // The index values are captured by copy, as the benchmarks run long after these loops
            // have ended.
            benchmark::RegisterBenchmark((std::string(kinds[i]) + "/" + name + "/driver").c_str(),
                                         [k, i](benchmark::State& s) { serverRead(s, k, Read(i)); })
                ->UseManualTime();
            benchmark::RegisterBenchmark((std::string(kinds[i]) + "/" + name + "/sqlite").c_str(),
                                         [k, i](benchmark::State& s) { sqliteRead(s, k, Read(i)); })
                ->UseRealTime();
        }
    }
    benchmark::RegisterBenchmark("add5k/contacts/driver", addBulk)->UseManualTime()->Iterations(3);
    const std::string rowsName = std::to_string(kImportRows / 1000) + "k";
    benchmark::RegisterBenchmark(("import/leads" + rowsName + "/driver").c_str(),
                                 [](benchmark::State& s) { serverImport(s, runLeadImport); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark(("import/leads" + rowsName + "/sqlite").c_str(),
                                 [](benchmark::State& s) { sqliteImport(s, runLeadImport, true); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark(("import/csv" + rowsName + "/driver").c_str(),
                                 [](benchmark::State& s) { serverImport(s, runCsvImport); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark(("import/csv" + rowsName + "/sqlite").c_str(),
                                 [](benchmark::State& s) { sqliteImport(s, runCsvImport, false); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    // Each way of matching by company and name alone, for where the counts decide
    // (exchange::kRowsPerLookup).
    using exchange::PairMatching;
    // Function pointers of one type, so that both ways fit in one list; this is why the way of
    // matching is a template parameter and not an argument. The names come out as
    // "matching/csv10k-map" and "matching/csv10k-keys". No target is set for them below.
    for (const auto& [way, run] :
         {std::pair{"map", &runCsvImportThrough<PairMatching::ThroughMap>},
          std::pair{"keys", &runCsvImportThrough<PairMatching::ThroughKeys>}}) {
        const std::string name = "matching/csv" + rowsName + "-" + way;
        benchmark::RegisterBenchmark((name + "/driver").c_str(),
                                     [run](benchmark::State& s) { serverImport(s, run); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
        benchmark::RegisterBenchmark((name + "/sqlite").c_str(),
                                     [run](benchmark::State& s) { sqliteImport(s, run, false); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }

    int rc = 0;
    // Everything is registered by now, and nothing past this point is needed to print the names.
    if (listingOnly(argc, argv)) {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        return 0;
    }
    const auto& server = vx::test::testServer();
    if (!server.available) {
        std::cerr << "vx_server_bench: " << server.why << "\n";
        return 1;
    }
    // The same directory that sqliteImport() copies its work files from, so both drivers start
    // from the same contacts.
    const std::string dir = benchRoot() + "/contacts-" + std::to_string(n);
    GeneratedFile gen;
    if (auto e = ensureContacts(dir, n, gen); !e.ok()) {
        std::cerr << "vx_server_bench: " << e.describe() << "\n";
        return 1;
    }
    w.files = storage::openSqliteDatabase(dir);
    w.schema = std::make_unique<vx::test::TestSchema>("bench");
    storage::Error e;
    w.server = storage::openPostgresDatabase(w.schema->settings(), e);
    if (!w.server) {
        std::cerr << "vx_server_bench: " << e.describe() << "\n";
        return 1;
    }
    const auto t0 = std::chrono::steady_clock::now();
    // Copies the one table only; the function passed in shows the progress at every 100,000
    // records, on a single line that it writes over.
    auto copied = migrate::copyOffice(
        *w.files, *w.server, {table()}, [](const std::string&, std::int64_t done) {
            if (done % 100000 == 0) std::cerr << "\rcopying to the server: " << done << std::flush;
        });
    if (!copied.ok) {
        std::cerr << "vx_server_bench: " << copied.error << "\n";
        return 1;
    }
    std::cerr << "\ncopied " << n << " contacts to the server in "
              << std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count()
              << " s\n";
    // The reads run on a session of their own, as a station's do, not on the one that loaded.
    w.server = storage::openPostgresDatabase(w.schema->settings(), e);
    w.direct = std::make_unique<storage::pg::Connection>();
    w.direct->connect(w.schema->settings());
    // The table was filled a moment ago. This gives the planner current statistics, without which
    // it might choose poor plans for either side's reads.
    w.direct->exec("ANALYZE " + quoteIdentifier(w.schema->settings().schema) + ".\"Contacts\"");
    // The helpers that write SQL by hand all use this name and the direct connection, highestPid()
    // among them, so both must be ready before makeCsv() and makeLeads() are called.
    w.qualified = quoteIdentifier(w.schema->settings().schema) + ".\"Contacts\"";
    // Taken from the database just opened again, not from the one that loaded the contacts, which
    // is gone.
    w.serverContacts = w.server->file(table());
    w.fileContacts = w.files->file(table());
    w.serverContacts->open(storage::OpenMode::ReadWriteShared);
    w.fileContacts->open(storage::OpenMode::ReadOnlyShared);
    std::string why = makeCsv();
    if (why.empty()) why = makeLeads();
    if (!why.empty()) {
        std::cerr << "vx_server_bench: " << why << "\n";
        return 1;
    }

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    reporter.setReference("sqlite");
    // The driver may take up to 1.3 times as long as the direct read: against 1 ms, 1.3 ms still
    // meets it. Adding and importing do more per record than a bulk load, and may take three times
    // as long. A missed target shows in the exit code.
    for (const char* op : {"first20", "after20", "seek20"}) reporter.setTarget(op, 1.3);
    reporter.setTarget("add5k", 3.0);
    reporter.setTarget("import", 3.0);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    rc = reporter.allTargetsMet() ? 0 : 1;
    // The order counts: the file is closed while its database is still there, both sessions end
    // before the schema they use is let go, and a server of our own is stopped last of all.
    w.serverContacts->close();
    w.server.reset();
    w.direct.reset();
    w.schema.reset();
    if (ownState) {
        QProcess p;
        p.start(VX_PG_SERVER_SCRIPT, {"stop", ownState->path()});
        p.waitForFinished(60000);
    }
    return rc;
}

}  // namespace
}  // namespace vx::bench

int main(int argc, char** argv) { return vx::bench::start(argc, argv); }
