// Page reads: what a list window does at every scroll and locate. Each is measured
// three ways on the same warm file: through a storage View (what the browses use),
// through the file manager's next() (what processes and reports use; it sets the order
// each time, as they do), and hand-written against the SQLite C API on the key's index.
//
//   first50/<key>   the first page of a key order
//   seek50/<key>    a page from the key values of the record in the middle of the order
//   after50/<key>   the page after that middle record (scrolling on); the direct side
//                   in the driver's two seeks, and for reference in one row-value
//                   comparison (sql-rowvalue)
//   tab50/<tab>     the first page of each Customers tab, with its filter and range
//
// Before timing, each direct statement is checked to read the key's index without a
// sort and to return the very records our layers return, so that the two sides do
// the same work.

#include <benchmark/benchmark.h>

#include "bench/bench_files.h"
#include "data/dictionary.h"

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
        else
            st.bind(i++, std::string_view(std::get<std::string>(v)));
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

// Times a vetted statement; `bind` sets everything but the limit.
template <typename Bind>
void timeDirect(benchmark::State& state, DirectStatement& st, int limitParam, Bind bind) {
    std::uint64_t sum = 0;
    std::int64_t rows = 0;
    for (auto _ : state) {
        bind();
        st.bind(limitParam, std::int64_t(kPage));
        rows = 0;
        while (st.step() == SQLITE_ROW) {
            sum += touchRow(st.get(), table());
            ++rows;
        }
        st.reset();
    }
    benchmark::DoNotOptimize(sum);
    state.counters["rows"] = double(rows);
}

std::unique_ptr<storage::View> makeView(benchmark::State& state, ReadContext& c,
                                        const storage::ViewSpec& viewSpec) {
    storage::DataFile* file = c.station->contacts().fm.file();
    storage::Error e;
    auto view = file ? file->view(viewSpec, e) : nullptr;
    if (!view) state.SkipWithError(("view: " + e.describe() + c.station->lastMessage()).c_str());
    return view;
}

template <typename Read>
void timeView(benchmark::State& state, Read read) {
    std::vector<Record> page;
    for (auto _ : state) {
        storage::Error e = read(page);
        if (!e.ok()) {
            state.SkipWithError(e.describe().c_str());
            break;
        }
        benchmark::DoNotOptimize(page.data());
    }
    state.counters["rows"] = double(page.size());
}

// Sets the order (from the buffer's key values when `from` is given) and reads a page
// with next(), as a process reading the file does.
void timeNext(benchmark::State& state, ReadContext& c, int key, const Record* from) {
    auto& set = c.station->contacts();
    int rows = 0;
    for (auto _ : state) {
        data::Outcome o;
        if (from) {
            set.buffer.record() = *from;
            o = set.fm.setOrderFrom(key);
        } else {
            o = set.fm.setOrder(key);
        }
        rows = 0;
        while (o == data::Outcome::Ok && rows < kPage && (o = set.fm.next()) == data::Outcome::Ok)
            ++rows;
        if (o != data::Outcome::Ok && o != data::Outcome::EndOfFile) {
            state.SkipWithError(c.station->lastMessage().c_str());
            break;
        }
    }
    state.counters["rows"] = double(rows);
}

// ---- first50 ----------------------------------------------------------------------

void firstView(benchmark::State& state, ReadContext* c, int key) {
    storage::ViewSpec viewSpec;
    viewSpec.key = key;
    auto view = makeView(state, *c, viewSpec);
    if (view) timeView(state, [&](std::vector<Record>& page) { return view->first(kPage, page); });
}

void firstNext(benchmark::State& state, ReadContext* c, int key) {
    timeNext(state, *c, key, nullptr);
}

void firstSql(benchmark::State& state, ReadContext* c, int key) {
    storage::ViewSpec viewSpec;
    viewSpec.key = key;
    auto view = makeView(state, *c, viewSpec);
    if (!view) return;
    std::vector<Record> ours;
    view->first(kPage, ours);
    DirectStatement st(*c->station->direct, pageSql(key, ""));
    if (auto why = vetDirect(*c->station->direct, st, key, 1, ours); !why.empty())
        return state.SkipWithError(why.c_str());
    timeDirect(state, st, 1, [] {});
}

// ---- seek50 and after50 -------------------------------------------------------------

void seekView(benchmark::State& state, ReadContext* c, int key) {
    storage::ViewSpec viewSpec;
    viewSpec.key = key;
    auto view = makeView(state, *c, viewSpec);
    const int parts = int(table().keys[size_t(key)].parts.size());
    if (view)
        timeView(state, [&](std::vector<Record>& page) {
            return view->seek(c->middle[size_t(key)], parts, kPage, page);
        });
}

void seekNext(benchmark::State& state, ReadContext* c, int key) {
    timeNext(state, *c, key, &c->middle[size_t(key)]);
}

void seekSql(benchmark::State& state, ReadContext* c, int key) {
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
    timeDirect(state, st, parts + 1, [&] { bindKey(st, key, at, 1); });
}

void afterView(benchmark::State& state, ReadContext* c, int key) {
    storage::ViewSpec viewSpec;
    viewSpec.key = key;
    auto view = makeView(state, *c, viewSpec);
    if (view)
        timeView(state, [&](std::vector<Record>& page) {
            return view->after(c->middle[size_t(key)], kPage, page);
        });
}

// After a record in two seeks, as a page must be read where many records share a key
// value: the rest of the record's group (by rowid), then the key values beyond it.
void afterSql(benchmark::State& state, ReadContext* c, int key) {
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
    for (const auto& p : k.parts)
        group += "\"" + table().columns[size_t(p.column)].name + "\" = ? AND ";
    const std::string cond = keyCondition(table(), k);
    DirectStatement rest(db, "SELECT " + columnList(table()) + " FROM \"Contacts\" WHERE " +
                                 (cond.empty() ? "" : cond + " AND ") + group +
                                 "rowid > ? ORDER BY rowid LIMIT ?");
    DirectStatement beyond(db,
                           pageSql(key, keyTuple(table(), k, false) + " > " + placeholders(parts)));
    if (!rest.ok() || !beyond.ok())
        return state.SkipWithError((rest.error() + beyond.error()).c_str());

    auto readPage = [&](auto&& visit) {
        int rows = 0;
        bindKey(rest, key, from, 1);
        rest.bind(parts + 1, std::int64_t(from.position));
        rest.bind(parts + 2, std::int64_t(kPage));
        for (; rows < kPage && rest.step() == SQLITE_ROW; ++rows) visit(rest.get());
        rest.reset();
        if (rows < kPage) {
            bindKey(beyond, key, from, 1);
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
        if (st->plan(db).find("INDEX " + indexName(key)) == std::string::npos)
            return state.SkipWithError(("direct SQL does not read " + indexName(key)).c_str());

    std::uint64_t sum = 0;
    int rows = 0;
    for (auto _ : state) rows = readPage([&](sqlite3_stmt* st) { sum += touchRow(st, table()); });
    benchmark::DoNotOptimize(sum);
    state.counters["rows"] = double(rows);
}

// The same page in one row-value comparison over the key and rowid: shown for
// reference, since SQLite seeks it on the key alone and walks the record's whole group.
void afterSqlRowValue(benchmark::State& state, ReadContext* c, int key) {
    storage::ViewSpec viewSpec;
    viewSpec.key = key;
    auto view = makeView(state, *c, viewSpec);
    if (!view) return;
    const auto& k = table().keys[size_t(key)];
    const int parts = int(k.parts.size());
    const Record& from = c->middle[size_t(key)];
    std::vector<Record> ours;
    view->after(from, kPage, ours);
    DirectStatement st(*c->station->direct,
                       pageSql(key, keyTuple(table(), k, true) + " > " + placeholders(parts + 1)));
    auto bind = [&] {
        bindKey(st, key, from, 1);
        st.bind(parts + 1, std::int64_t(from.position));
    };
    bind();
    if (auto why = vetDirect(*c->station->direct, st, key, parts + 2, ours); !why.empty())
        return state.SkipWithError(why.c_str());
    timeDirect(state, st, parts + 2, bind);
}

// ---- tab50: the Customers tabs ------------------------------------------------------

struct Tab {
    const char* name;
    int key;
    const char* filter;  // as the browse gives it
    bool salesman;       // the range: one salesman's contacts
    // The same selection as an SQL programmer would write it: ?1 is the category, ?2 the
    // salesman. Categories compare with case; where a category is sought, a NOCASE
    // equality next to the exact one lets the index seek to it.
    const char* where;
};

constexpr const char* kNotHidden = "(Con:LeadCat<>'Hide')";
constexpr const char* kNotHiddenSql = "LEADCAT <> ?1 COLLATE BINARY";
const char* const kSalesman = "Sandra Reyes";

const Tab kTabs[] = {
    {"PID", con::KeyPID, kNotHidden, false, kNotHiddenSql},
    {"SID", con::KeySID, "", false, ""},
    {"Contact", con::KeyCONTACT, kNotHidden, false, kNotHiddenSql},
    {"Company", con::KeyCOMPANY, kNotHidden, false, kNotHiddenSql},
    {"HotLead", con::KeyLeadCat, "(con:LeadCat='HOT')", false,
     "LEADCAT = ?1 AND LEADCAT = ?1 COLLATE BINARY"},
    {"RecallDate", con::KeyRCDate, "((con:rcdate>0)and(Con:LeadCat<>'Hide'))", false,
     "RCDATE > 0 AND LEADCAT <> ?1 COLLATE BINARY"},
    {"LeadCat", con::KeyLeadCat, "", false, ""},
    {"Salesman", con::KeyUSER1, kNotHidden, true, "USER1 = ?2 AND LEADCAT <> ?1 COLLATE BINARY"},
    {"LastRep", con::KeyLastRep, kNotHidden, false, kNotHiddenSql},
    {"State", con::KeySTATE, kNotHidden, false, kNotHiddenSql},
};

storage::ViewSpec tabSpec(const Tab& tab) {
    storage::ViewSpec viewSpec;
    viewSpec.key = tab.key;
    viewSpec.filter = tab.filter;
    if (tab.salesman) viewSpec.rangeEqual = {std::string(kSalesman)};
    return viewSpec;
}

void tabView(benchmark::State& state, ReadContext* c, const Tab* tab) {
    auto view = makeView(state, *c, tabSpec(*tab));
    if (view) timeView(state, [&](std::vector<Record>& page) { return view->first(kPage, page); });
}

void tabSql(benchmark::State& state, ReadContext* c, const Tab* tab) {
    auto view = makeView(state, *c, tabSpec(*tab));
    if (!view) return;
    std::vector<Record> ours;
    view->first(kPage, ours);
    const std::string where = tab->where;
    const int limitParam = where.empty() ? 1 : tab->salesman ? 3 : 2;
    std::string sql = pageSql(tab->key, where);
    sql.replace(sql.rfind('?'), 1, "?" + std::to_string(limitParam));
    DirectStatement st(*c->station->direct, sql);
    const std::string category = tab->key == con::KeyLeadCat ? "HOT" : "Hide";
    auto bind = [&] {
        if (where.empty()) return;
        st.bind(1, std::string_view(category));
        if (tab->salesman) st.bind(2, std::string_view(kSalesman));
    };
    bind();
    if (auto why = vetDirect(*c->station->direct, st, tab->key, limitParam, ours); !why.empty())
        return state.SkipWithError(why.c_str());
    timeDirect(state, st, limitParam, bind);
}

}  // namespace

void registerReadBenchmarks(ReadContext& context) {
    using benchmark::kMicrosecond;
    ReadContext* c = &context;
    const auto& keys = table().keys;
    // Every read is timed in microseconds of real time: the disk waits count.
    auto add = [](const std::string& name, auto fn, auto... args) {
        benchmark::RegisterBenchmark(name.c_str(), fn, args...)->Unit(kMicrosecond)->UseRealTime();
    };
    for (int k = 0; k < int(keys.size()); ++k) {
        const std::string key = keys[size_t(k)].indexName();
        add("first50/" + key + "/view", firstView, c, k);
        add("first50/" + key + "/next", firstNext, c, k);
        add("first50/" + key + "/sql", firstSql, c, k);
    }
    for (int k = 0; k < int(keys.size()); ++k) {
        const std::string key = keys[size_t(k)].indexName();
        add("seek50/" + key + "/view", seekView, c, k);
        add("seek50/" + key + "/next", seekNext, c, k);
        add("seek50/" + key + "/sql", seekSql, c, k);
        add("after50/" + key + "/view", afterView, c, k);
        add("after50/" + key + "/sql", afterSql, c, k);
        add("after50/" + key + "/sql-rowvalue", afterSqlRowValue, c, k);
    }
    for (const Tab& tab : kTabs) {
        add("tab50/" + std::string(tab.name) + "/view", tabView, c, &tab);
        add("tab50/" + std::string(tab.name) + "/sql", tabSql, c, &tab);
    }
}

}  // namespace vx::bench
