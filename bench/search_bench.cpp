// The search box at scale: ContactSearch::find (the index's query, each contact read
// again, what matched and its tier) over a table of queries typed as a user would,
// against the same search by hand in SQL on the same index in the same run (the FTS5
// query written out, then each row read by rowid: "sql", the baseline), and against a
// scan with LIKE over the same columns ("like", a reference: what a file without the
// index costs). Each query's median is the benchmark's; its worst call is the
// "worst_ms" counter. Before the timings it states the index's size on disk and how
// long building it again at open takes (a file another tool changed).
//
//   VX_BENCH_DIR  where the generated files are kept (default /tmp/vx-bench)
//   VX_BENCH_N    the number of contacts (default 1,000,000)

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "bench/bench_files.h"
#include "bench/browse_station.h"
#include "bench/contact_generator.h"
#include "bench/ratio_reporter.h"
#include "data/contact_search.h"
#include "data/field_ids.h"

namespace {

using namespace vx;
using Clock = std::chrono::steady_clock;

constexpr int kLimit = 200;  // what the Find window asks for

struct Query {
    std::string name;
    std::string typed;   // as the user types it
    std::string match;   // the same, by hand, as an FTS5 query
    std::string like;    // the LIKE pattern of the scan
    bool phone = false;  // the scan looks at the phones' digits only
    std::string whole;   // the whole words alone, for a query too common to rank
};

std::unique_ptr<bench::Station> g_station;
std::vector<Query> g_queries;
std::int64_t g_sink = 0;

std::string digitsOf(const std::string& s) {
    std::string d;
    for (char c : s)
        if (c >= '0' && c <= '9') d += c;
    return d;
}

// Queries taken from the generated file itself, so that each finds what it should.
std::vector<Query> queries() {
    bench::ContactGenerator gen;
    storage::Record a, b;
    const std::int64_t n = bench::benchRows();
    gen.make(n / 2 + 7, a);
    gen.make(n / 3 + 11, b);
    const std::string sid = a.text(data::con::SID);
    const std::string rare = sid.substr(sid.find('-') + 1);  // unique digits
    const std::string phone = b.text(data::con::TP2);
    const std::string d = digitsOf(phone);
    const std::string last4 = d.substr(d.size() - 4);
    return {
        {"rare", rare, "(words : (\"" + rare + "\" OR \"" + rare + "\"*))", "%" + rare + "%", false,
         "(words : \"" + rare + "\")"},
        {"common", "dallas", "(words : (\"dallas\" OR \"dallas\"*))", "%dallas%", false,
         "(words : \"dallas\")"},
        {"two", "smith roofing",
         "(words : ((\"smith\" OR \"smith\"*) AND (\"roofing\" OR \"roofing\"*)))",
         "%smith%roofing%", false, "(words : \"smith\" AND \"roofing\")"},
        {"last4", last4,
         "(words : (\"" + last4 + "\" OR \"" + last4 + "\"*)) OR (digits : \"" + last4 + "\"*)",
         "%" + last4 + "%", true, "(words : \"" + last4 + "\")"},
        {"number", phone, "(digits : \"" + d + "\"*)", "%" + d + "%", true},
    };
}

void ours(benchmark::State& state, const Query& q, double& worst) {
    data::ContactSearch search(*g_station->files);
    std::vector<data::ContactHit> hits;
    const auto t = Clock::now();
    const auto e = search.find(q.typed, false, kLimit, hits);
    worst = std::max(worst, std::chrono::duration<double, std::milli>(Clock::now() - t).count());
    if (!e.ok() || hits.empty()) state.SkipWithError(("search failed: " + e.describe()).c_str());
    g_sink += std::int64_t(hits.size());
}

// As the driver does it: ranked when a few thousand match at most, else the whole words
// first (each query's `whole`), then the rest in the index's order.
void bySql(const Query& q) {
    auto& db = *g_station->direct;
    auto rowids = [&](const std::string& sql, const std::string& match, int limit) {
        bench::DirectStatement st(db, sql);
        st.bind(1, std::string_view(match));
        st.bind(2, std::int64_t(limit));
        std::vector<std::int64_t> ids;
        while (st.step() == SQLITE_ROW) ids.push_back(sqlite3_column_int64(st.get(), 0));
        st.reset();
        return ids;
    };
    const std::string head = "SELECT rowid FROM _search WHERE _search MATCH ?1";
    std::vector<std::int64_t> ids = rowids(head + " LIMIT ?2", q.match, 2001);
    if (ids.size() <= 2000) {
        ids = rowids(head + " ORDER BY rank LIMIT ?2", q.match, kLimit);
    } else {
        std::vector<std::int64_t> probe = std::move(ids);
        ids = q.whole.empty() ? std::vector<std::int64_t>{}
                              : rowids(head + " LIMIT ?2", q.whole, kLimit);
        for (auto id : probe) {
            if (ids.size() >= size_t(kLimit)) break;
            if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
        }
    }
    bench::DirectStatement row(db, "SELECT * FROM Contacts WHERE rowid = ?1");
    for (auto id : ids) {
        row.bind(1, id);
        if (row.step() == SQLITE_ROW) g_sink += sqlite3_column_bytes(row.get(), 16);
        row.reset();
    }
}

void byLike(const Query& q) {
    auto& db = *g_station->direct;
    const char* words =
        "SELECT rowid FROM Contacts WHERE CONTACT LIKE ?1 OR COMPANY LIKE ?1 OR AD1 LIKE ?1 OR "
        "AD2 LIKE ?1 OR CITY LIKE ?1 OR ZIP LIKE ?1 OR EMAIL LIKE ?1 OR SID LIKE ?1 OR "
        "USER1 LIKE ?1 OR USER2 LIKE ?1 OR REMARKS LIKE ?1 OR MEMO LIKE ?1 LIMIT ?2";
    const char* phones =
        "SELECT rowid FROM Contacts WHERE replace(replace(replace(replace(replace(TP1, ' ', ''), "
        "'-', ''), '(', ''), ')', ''), '.', '') LIKE ?1 OR replace(replace(replace(replace("
        "replace(TP2, ' ', ''), '-', ''), '(', ''), ')', ''), '.', '') LIKE ?1 OR replace("
        "replace(replace(replace(replace(FAX, ' ', ''), '-', ''), '(', ''), ')', ''), '.', '') "
        "LIKE ?1 LIMIT ?2";
    bench::DirectStatement st(db, q.phone ? phones : words);
    st.bind(1, std::string_view(q.like));
    st.bind(2, std::int64_t(kLimit));
    while (st.step() == SQLITE_ROW) g_sink += sqlite3_column_int64(st.get(), 0);
    st.reset();
}

void searchBench(benchmark::State& state, const Query* q) {
    double worst = 0;
    bench::paired(
        state, "sql", [] {}, [&] { ours(state, *q, worst); }, [&] { bySql(*q); });
    state.counters["worst_ms"] = worst;
}

void likeBench(benchmark::State& state, const Query* q) {
    for (auto _ : state) {
        const auto t = Clock::now();
        byLike(*q);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t).count());
    }
    state.SetLabel("like");
}

// The index's pages, and the file's, in bytes.
void statSizes(std::int64_t& index, std::int64_t& file) {
    bench::DirectStatement st(*g_station->direct,
                              "SELECT sum(CASE WHEN name LIKE '\\_search%' ESCAPE '\\' THEN "
                              "pgsize ELSE 0 END), sum(pgsize) FROM dbstat");
    if (st.step() == SQLITE_ROW) {
        index = sqlite3_column_int64(st.get(), 0);
        file = sqlite3_column_int64(st.get(), 1);
    }
    st.reset();
}

bool open(std::string& why) {
    const std::int64_t n = bench::benchRows();
    bench::GeneratedFile made;
    const std::string master = bench::benchRoot() + "/contacts-" + std::to_string(n);
    if (auto e = bench::ensureContacts(master, n, made); !e.ok()) {
        why = e.describe();
        return false;
    }
    const std::string dir = bench::benchRoot() + "/search-" + std::to_string(n);
    if (!bench::copyContacts(made.path, dir, false, why)) return false;
    // As another tool leaves it: the index gone, to be built again at open.
    {
        bench::DirectDb db(bench::contactsPath(dir));
        db.exec("DROP TABLE IF EXISTS _search; DROP TABLE IF EXISTS _search_state;");
    }
    g_station = std::make_unique<bench::Station>(dir);
    const auto t = Clock::now();
    if (g_station->contacts().fm.ensureOpen() != data::Outcome::Ok) {
        why = g_station->lastMessage();
        return false;
    }
    const double rebuilt = std::chrono::duration<double>(Clock::now() - t).count();
    std::int64_t index = 0, file = 0;
    statSizes(index, file);
    std::printf("%lld contacts: index built at open in %.1f s; index %.1f MiB of a %.1f MiB file\n",
                static_cast<long long>(n), rebuilt, double(index) / 1048576.0,
                double(file) / 1048576.0);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const bool listing = bench::listingOnly(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::string why;
    if (!listing && !open(why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
    }
    g_queries = queries();
    const std::string n =
        bench::benchRows() == 1000000 ? "cust1m" : "cust" + std::to_string(bench::benchRows());
    for (const Query& q : g_queries) {
        benchmark::RegisterBenchmark(("search/" + n + "-" + q.name + "/find").c_str(), searchBench,
                                     &q)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("search/" + n + "-" + q.name + "/like").c_str(), likeBench,
                                     &q)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    bench::RatioReporter reporter({"sql"});
    // Telling what matched in each contact read (its fields folded and split into words)
    // may cost twice what the index's query and the reads cost.
    reporter.setTarget("search", 3.0);
    reporter.setReference("like");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    g_station.reset();
    return reporter.allTargetsMet() ? 0 : 1;
}
