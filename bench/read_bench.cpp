// Page reads: what a list window does at every scroll and locate. Each is measured
// three ways on the same warm file: through a storage View (what the browses use),
// through the file manager's next() (what processes and reports use; it sets the order
// each time, as they do), and hand-written against the SQLite C API on the key's index.
//
//   first50/<key>   the first page of a key order
//   seek50/<key>    a page from the key values of the record in the middle of the order
//   after50/<key>   the page after that middle record (scrolling on); the direct side
//                   in two seeks (one for a unique key), and for reference in one
//                   row-value comparison (sql-rowvalue)
//   tab50/<tab>     the first page of each Customers tab, with its filter and range
//
// Before timing, each direct statement is checked to read the key's index without a
// sort and to return the very records our layers return (view and next() alike), so
// that the two sides do the same work. Each of our reads is timed in turns with its
// direct read in the same loop (bench::paired), so that a busy machine slows both
// alike; the direct statements are prepared and bound once, as a program keeps them.

#include <benchmark/benchmark.h>

#include <functional>

#include "bench/bench_files.h"
#include "bench/customer_tab_sql.h"
#include "bench/ratio_reporter.h"
#include "data/dictionary.h"
#include "platform/runtime/text_fold.h"

namespace vx::bench {

namespace {

namespace con = data::con;
using storage::Record;

const storage::TableDef& table() { return data::contactsDef().table; }

std::string indexName(int key) { return table().keys[size_t(key)].indexName(); }

// SELECT of every column in key order under the key's condition and `where`.
std::string pageSql(int key, const std::string& where) {
    const auto& k = table().keys[size_t(key)];
    std::string cond = keyCondition(table(), k);
    if (!where.empty()) cond += (cond.empty() ? "" : " AND ") + where;
    return "SELECT " + columnList(table()) + " FROM \"Contacts\"" +
           (cond.empty() ? "" : " WHERE " + cond) + " ORDER BY " + keyOrder(table(), k) +
           " LIMIT ?";
}

void bindKey(DirectStatement& st, int key, const Record& at, int first) {
    int i = first;
    for (const auto& p : table().keys[size_t(key)].parts) {
        const auto& v = at.values[size_t(p.column)];
        if (const auto* n = std::get_if<std::int64_t>(&v))
            st.bind(i++, *n);
        else  // the key holds the text folded
            st.bindCopy(i++, runtime::foldedKey(std::get<std::string>(v)));
    }
}

// Why a direct statement is not a fair yardstick, or "" when it is: it must read the
// key's index, never sort, and give the same records as our layers.
std::string vetDirect(DirectDb& db, DirectStatement& st, int key, int limitParam,
                      const std::vector<Record>& ours) {
    if (!st.ok()) return st.error();
    const std::string plan = st.plan(db);
    if (plan.find("INDEX " + indexName(key)) == std::string::npos ||
        plan.find("TEMP B-TREE") != std::string::npos)
        return "direct SQL does not read " + indexName(key) + " in order: " + plan;
    st.bind(limitParam, std::int64_t(kPage));
    std::vector<std::int64_t> rows;
    while (st.step() == SQLITE_ROW) rows.push_back(sqlite3_column_int64(st.get(), 0));
    st.reset();
    if (rows.size() != ours.size()) return "direct SQL and our layers read different records";
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i] != ours[i].position) return "direct SQL and our layers read different records";
    return {};
}

// A vetted statement's read of one page; `bind` sets everything but the limit, and is
// run once here: the values stay bound across resets, as a program that keeps its
// statement binds them. (Binding on every read would also cost SQLite a new prepare
// where the plan depends on a bound value, as a partial index's condition does.)
template <typename Bind>
std::function<void()> directRead(DirectStatement& st, int limitParam, Bind bind,
                                 std::uint64_t& sum) {
    bind();
    st.bind(limitParam, std::int64_t(kPage));
    return [&st, &sum] {
        while (st.step() == SQLITE_ROW) sum += touchRow(st.get(), table());
        st.reset();
    };
}

std::unique_ptr<storage::View> makeView(benchmark::State& state, ReadContext& c,
                                        const storage::ViewSpec& viewSpec) {
    storage::DataFile* file = c.station->contacts().fm.file();
    storage::Error e;
    auto view = file ? file->view(viewSpec, e) : nullptr;
    if (!view) state.SkipWithError(("view: " + e.describe() + c.station->lastMessage()).c_str());
    return view;
}

// A page read by our layers, timed in turns with the direct read it is set against.
enum class Way { View, Next };

// Sets the order (from the buffer's key values when `from` is given) and reads a page
// with next(), as a process reading the file does; the positions read go to `out`.
bool readNext(ReadContext& c, int key, const Record* from, std::vector<storage::Position>* out) {
    auto& set = c.station->contacts();
    data::Outcome o;
    if (from) {
        set.buffer.record() = *from;
        o = set.fm.setOrderFrom(key);
    } else {
        o = set.fm.setOrder(key);
    }
    for (int rows = 0;
         o == data::Outcome::Ok && rows < kPage && (o = set.fm.next()) == data::Outcome::Ok; ++rows)
        if (out) out->push_back(set.buffer.record().position);
    return o == data::Outcome::Ok || o == data::Outcome::EndOfFile;
}

// Times `way` against `direct` in turns (bench::paired); `viewRead` reads the page
// through a view. For next(), the direct read is first checked against what next() reads.
void timeWay(benchmark::State& state, ReadContext& c, Way way, int key, const Record* from,
             const std::function<storage::Error(std::vector<Record>&)>& viewRead,
             const std::function<void()>& direct, const std::vector<Record>& viewed) {
    std::vector<Record> page;
    bool failed = false;
    if (way == Way::Next) {
        std::vector<storage::Position> positions;
        if (!readNext(c, key, from, &positions))
            return state.SkipWithError(c.station->lastMessage().c_str());
        bool same = positions.size() == viewed.size();
        for (size_t i = 0; same && i < positions.size(); ++i)
            same = positions[i] == viewed[i].position;
        if (!same) return state.SkipWithError("next() and direct SQL read different records");
    }
    auto ours = [&] {
        if (way == Way::View)
            failed = failed || !viewRead(page).ok();
        else
            failed = failed || !readNext(c, key, from, nullptr);
    };
    paired(
        state, "sql", [] {}, ours, direct);
    if (failed) state.SkipWithError("our read failed");
}

// ---- first50 ----------------------------------------------------------------------

void first50(benchmark::State& state, ReadContext* c, int key, Way way) {
    storage::ViewSpec viewSpec;
    viewSpec.key = key;
    auto view = makeView(state, *c, viewSpec);
    if (!view) return;
    std::vector<Record> ours;
    view->first(kPage, ours);
    DirectStatement st(*c->station->direct, pageSql(key, ""));
    if (auto why = vetDirect(*c->station->direct, st, key, 1, ours); !why.empty())
        return state.SkipWithError(why.c_str());
    std::uint64_t sum = 0;
    timeWay(
        state, *c, way, key, nullptr,
        [&](std::vector<Record>& page) { return view->first(kPage, page); },
        directRead(
            st, 1, [] {}, sum),
        ours);
    benchmark::DoNotOptimize(sum);
}

// ---- seek50 and after50 -------------------------------------------------------------

void seek50(benchmark::State& state, ReadContext* c, int key, Way way) {
    storage::ViewSpec viewSpec;
    viewSpec.key = key;
    auto view = makeView(state, *c, viewSpec);
    if (!view) return;
    const auto& k = table().keys[size_t(key)];
    const int parts = int(k.parts.size());
    const Record& at = c->middle[size_t(key)];
    std::vector<Record> ours;
    view->seek(at, parts, kPage, ours);
    DirectStatement st(*c->station->direct,
                       pageSql(key, keyTuple(table(), k, false) + " >= " + placeholders(parts)));
    bindKey(st, key, at, 1);
    if (auto why = vetDirect(*c->station->direct, st, key, parts + 1, ours); !why.empty())
        return state.SkipWithError(why.c_str());
    std::uint64_t sum = 0;
    timeWay(
        state, *c, way, key, &at,
        [&](std::vector<Record>& page) { return view->seek(at, parts, kPage, page); },
        directRead(
            st, parts + 1, [&] { bindKey(st, key, at, 1); }, sum),
        ours);
    benchmark::DoNotOptimize(sum);
}

// The page after the middle record through a view, against the direct read in two
// seeks, as a page must be read where many records share a key value: the rest of the
// record's group (by rowid), then the key values beyond it. With `rowValue` the view
// is left out and the two seeks are set against one row-value comparison over the key
// and rowid, shown for reference: SQLite seeks that on the key alone and walks the
// record's whole group.
void after50(benchmark::State& state, ReadContext* c, int key, bool rowValue) {
    storage::ViewSpec viewSpec;
    viewSpec.key = key;
    auto view = makeView(state, *c, viewSpec);
    if (!view) return;
    const auto& k = table().keys[size_t(key)];
    const int parts = int(k.parts.size());
    const Record& from = c->middle[size_t(key)];
    std::vector<Record> ours;
    view->after(from, kPage, ours);

    DirectDb& db = *c->station->direct;
    std::string group;
    for (const auto& p : k.parts) {
        const auto& col = table().columns[size_t(p.column)];
        group += std::string("\"") + (col.type == storage::ColumnType::Text ? "_fold_" : "") +
                 col.name + "\" = ? AND ";
    }
    const std::string cond = keyCondition(table(), k);
    DirectStatement rest(db, "SELECT " + columnList(table()) + " FROM \"Contacts\" WHERE " +
                                 (cond.empty() ? "" : cond + " AND ") + group +
                                 "rowid > ? ORDER BY rowid LIMIT ?");
    DirectStatement beyond(db,
                           pageSql(key, keyTuple(table(), k, false) + " > " + placeholders(parts)));
    if (!rest.ok() || !beyond.ok())
        return state.SkipWithError((rest.error() + beyond.error()).c_str());
    // Bound once; only the second limit depends on what the first read found.
    bindKey(rest, key, from, 1);
    rest.bind(parts + 1, std::int64_t(from.position));
    rest.bind(parts + 2, std::int64_t(kPage));
    bindKey(beyond, key, from, 1);
    // A unique key has no later record with the same values: one seek is what an SQL
    // programmer would write there.
    const bool unique = k.unique;
    auto readPage = [&](auto&& visit) {
        int rows = 0;
        if (!unique) {
            for (; rows < kPage && rest.step() == SQLITE_ROW; ++rows) visit(rest.get());
            rest.reset();
        }
        if (rows < kPage) {
            beyond.bind(parts + 1, std::int64_t(kPage - rows));
            for (; rows < kPage && beyond.step() == SQLITE_ROW; ++rows) visit(beyond.get());
            beyond.reset();
        }
        return rows;
    };
    std::vector<std::int64_t> positions;
    readPage([&](sqlite3_stmt* st) { positions.push_back(sqlite3_column_int64(st, 0)); });
    bool same = positions.size() == ours.size();
    for (size_t i = 0; same && i < positions.size(); ++i) same = positions[i] == ours[i].position;
    if (!same) return state.SkipWithError("direct SQL and our layers read different records");
    for (auto* st : {&rest, &beyond})
        if ((st == &beyond || !unique) &&
            st->plan(db).find("INDEX " + indexName(key)) == std::string::npos)
            return state.SkipWithError(("direct SQL does not read " + indexName(key)).c_str());
    std::uint64_t sum = 0;
    auto twoSeeks = [&] { readPage([&](sqlite3_stmt* st) { sum += touchRow(st, table()); }); };

    if (!rowValue) {
        std::vector<Record> page;
        bool failed = false;
        paired(
            state, "sql", [] {}, [&] { failed = failed || !view->after(from, kPage, page).ok(); },
            twoSeeks);
        if (failed) state.SkipWithError("our read failed");
        benchmark::DoNotOptimize(sum);
        return;
    }
    DirectStatement one(db,
                        pageSql(key, keyTuple(table(), k, true) + " > " + placeholders(parts + 1)));
    auto bind = [&] {
        bindKey(one, key, from, 1);
        one.bind(parts + 1, std::int64_t(from.position));
    };
    bind();
    if (auto why = vetDirect(db, one, key, parts + 2, ours); !why.empty())
        return state.SkipWithError(why.c_str());
    paired(
        state, "sql", [] {}, directRead(one, parts + 2, bind, sum), twoSeeks);
    benchmark::DoNotOptimize(sum);
}

// ---- tab50: the Customers tabs ------------------------------------------------------

using Tab = TabSql;
const char* const kSalesman = "Sandra Reyes";

storage::ViewSpec tabSpec(const Tab& tab) {
    storage::ViewSpec viewSpec;
    viewSpec.key = tab.key;
    viewSpec.filter = tab.filter;
    if (tab.salesman) viewSpec.rangeEqual = {std::string(kSalesman)};
    return viewSpec;
}

void tab50(benchmark::State& state, ReadContext* c, const Tab* tab) {
    auto view = makeView(state, *c, tabSpec(*tab));
    if (!view) return;
    std::vector<Record> ours;
    view->first(kPage, ours);
    const std::string where = tab->where;
    const int limitParam = where.empty() ? 1 : tab->salesman ? 3 : 2;
    std::string sql = pageSql(tab->key, where);
    sql.replace(sql.rfind('?'), 1, "?" + std::to_string(limitParam));
    DirectStatement st(*c->station->direct, sql);
    const std::vector<storage::Value> values = tabBinds(*tab, kSalesman);
    auto bind = [&] {
        for (size_t i = 0; i < values.size(); ++i) {
            if (const auto* n = std::get_if<std::int64_t>(&values[i]))
                st.bind(int(i) + 1, *n);
            else
                st.bind(int(i) + 1, std::string_view(std::get<std::string>(values[i])));
        }
    };
    bind();
    if (auto why = vetDirect(*c->station->direct, st, tab->key, limitParam, ours); !why.empty())
        return state.SkipWithError(why.c_str());
    std::uint64_t sum = 0;
    timeWay(
        state, *c, Way::View, tab->key, nullptr,
        [&](std::vector<Record>& page) { return view->first(kPage, page); },
        directRead(st, limitParam, bind, sum), ours);
    benchmark::DoNotOptimize(sum);
}

}  // namespace

void registerReadBenchmarks(ReadContext& context) {
    using benchmark::kMicrosecond;
    ReadContext* c = &context;
    const auto& keys = table().keys;
    // Every read is timed in microseconds of real time: the disk waits count. Each is
    // timed in turns with its direct read (paired), so the time is set manually.
    auto add = [](const std::string& name, auto fn, auto... args) {
        benchmark::RegisterBenchmark(name.c_str(), fn, args...)
            ->Unit(kMicrosecond)
            ->UseManualTime();
    };
    for (int k = 0; k < int(keys.size()); ++k) {
        const std::string key = keys[size_t(k)].indexName();
        add("first50/" + key + "/view", first50, c, k, Way::View);
        add("first50/" + key + "/next", first50, c, k, Way::Next);
    }
    for (int k = 0; k < int(keys.size()); ++k) {
        // A key without records has no middle record to seek or page from.
        if (size_t(k) < c->middle.size() && c->middle[size_t(k)].position == 0) continue;
        const std::string key = keys[size_t(k)].indexName();
        add("seek50/" + key + "/view", seek50, c, k, Way::View);
        add("seek50/" + key + "/next", seek50, c, k, Way::Next);
        add("after50/" + key + "/view", after50, c, k, false);
        add("after50/" + key + "/sql-rowvalue", after50, c, k, true);
    }
    for (const Tab& tab : customerTabSql())
        add("tab50/" + std::string(tab.name) + "/view", tab50, c, &tab);
}

}  // namespace vx::bench
