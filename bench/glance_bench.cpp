// At a Glance over generated contacts (1,000,000 by default). Figures, read as ratios and
// against the window's goals:
//   plans          EXPLAIN QUERY PLAN of every count the charts run: each count on a key
//                  must search that key's index and never sort in a temporary tree (the
//                  last-call date has no key: its count runs in slices of the file's
//                  positions, each a seek on the rowid)
//   counts/sql     every count through GlanceCounts (views, countBy, slices) against the
//                  same counts written directly in SQL, in turns in the same run
//   longest step   the longest single statement of a count: what one slice can hold
//                  the event loop for at the least
//   drawn          from starting the window until every chart is drawn and painted
//   stall          the longest the event loop went without turning meanwhile
// Goals: drawn within 1 s, no stall over 100 ms.
//
//   VX_BENCH_DIR  where the generated files are kept (default /tmp/vx-bench)
//   VX_BENCH_N    the number of contacts (default 1,000,000)

#include <sqlite3.h>

#include <QApplication>
#include <QChartView>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_files.h"
#include "bench/browse_station.h"
#include "bench/contact_generator.h"
#include "bench/event_loop_watch.h"
#include "glance/glance_counts.h"
#include "glance/glance_window.h"
#include "platform/storage/sqlite_view.h"
#include "platform/ui/window.h"

namespace {

using namespace vx;

using bench::StallWatch;
using bench::waitFor;

std::string plan(const std::string& file, const std::string& schema, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, ("ATTACH ? AS \"" + schema + "\"").c_str(), -1, &st, nullptr);
    sqlite3_bind_text(st, 1, file.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_finalize(st);
    std::string out;
    if (sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &st, nullptr) ==
        SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            out += std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 3))) + "; ";
    else
        out = std::string("error: ") + sqlite3_errmsg(db);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// The charts' counts as one would write them by hand, on a connection of their own;
// `imported` is what the last of them counts, the import chart's contacts.
double directCounts(const std::string& path, runtime::DayNumber today, std::int64_t& total,
                    std::int64_t& imported) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    const std::string hidden = " AND LEADCAT <> 'Hide' COLLATE BINARY";
    const runtime::DayNumber firstWeek = glance::weekStart(today) - 7 * (glance::kWeeksBack - 1);
    const std::vector<std::pair<std::string, std::vector<std::int64_t>>> counts = {
        {"SELECT RCDATE, COUNT(*) FROM Contacts WHERE RCDATE <> 0 AND RCDATE > 0 AND RCDATE <= ?" +
             hidden + " GROUP BY RCDATE",
         {today + glance::kDaysAhead - 1}},
        {"SELECT LCL, COUNT(*) FROM Contacts WHERE LCL >= ? AND LCL <= ?" + hidden +
             " GROUP BY LCL",
         {today - glance::kDaysBack + 1, today}},
        {"SELECT LEADCAT, COUNT(*) FROM Contacts WHERE LEADCAT <> '' GROUP BY LEADCAT", {}},
        {"SELECT USER1, COUNT(*) FROM Contacts WHERE (USER1 <> '' OR RCDATE <> 0)" + hidden +
             " GROUP BY USER1",
         {}},
        {"SELECT IMPDATE, COUNT(*) FROM Contacts WHERE IMPDATE >= ? AND IMPDATE <= ?"
         " GROUP BY IMPDATE",
         {firstWeek, firstWeek + 7 * glance::kWeeksBack - 1}},
    };
    QElapsedTimer t;
    t.start();
    for (const auto& [sql, binds] : counts) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
        for (size_t i = 0; i < binds.size(); ++i) sqlite3_bind_int64(st, int(i + 1), binds[i]);
        imported = 0;
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            total += sqlite3_column_int64(st, 1);
            imported += sqlite3_column_int64(st, 1);
        }
        if (rc != SQLITE_DONE) std::fprintf(stderr, "direct count: %s\n", sqlite3_errmsg(db));
        sqlite3_finalize(st);
    }
    const double ms = double(t.nsecsElapsed()) / 1e6;
    sqlite3_close(db);
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const std::int64_t n = bench::benchRows();
    bench::GeneratedFile made;
    const std::string master = bench::benchRoot() + "/contacts-" + std::to_string(n);
    if (auto e = bench::ensureContacts(master, n, made); !e.ok()) {
        std::fprintf(stderr, "no contacts: %s\n", e.describe().c_str());
        return 1;
    }
    std::string why;
    const std::string dir = bench::benchRoot() + "/glance-" + std::to_string(n);
    if (!bench::copyContacts(made.path, dir, false, why)) {
        std::fprintf(stderr, "no copy: %s\n", why.c_str());
        return 1;
    }
    bench::BrowseStation station(dir, bench::ContactGenerator::referenceDay());
    const runtime::DayNumber today = station.clock.today();
    std::printf("contacts=%lld\n", (long long)n);

    // The plans.
    bool plansOk = true;
    {
        glance::GlanceCounts counts(*station.files, today, false);
        for (const auto& p : counts.planned()) {
            auto& set = station.files->of(p.file);
            if (set.fm.ensureOpen() != data::Outcome::Ok) continue;
            storage::Error e;
            auto view = set.fm.file()->view(p.viewSpec, e);
            auto* sv = dynamic_cast<storage::sqlite::SqliteView*>(view.get());
            if (!sv) continue;
            for (bool after : {false, true}) {
                const std::string sql = sv->countSql(p.column, after && p.viewSpec.key >= 0,
                                                     p.sumColumn, p.viewSpec.key < 0 && after);
                const std::string got = plan(set.fm.file()->path(), set.fm.def().label, sql);
                bool ok = true;
                if (p.viewSpec.key < 0 && after) {
                    ok = got.find("INTEGER PRIMARY KEY") != std::string::npos;
                    plansOk = plansOk && ok;
                } else if (p.viewSpec.key >= 0) {
                    const std::string& key = set.fm.def().keys[size_t(p.viewSpec.key)].name;
                    ok = got.find("INDEX " + key.substr(key.find(':') + 1)) != std::string::npos &&
                         got.find("TEMP B-TREE") == std::string::npos;
                    plansOk = plansOk && ok;
                }
                std::printf("plan %s: %s%s\n",
                            p.viewSpec.key >= 0 || after ? (ok ? "ok" : "WRONG") : "no key, whole",
                            got.c_str(), after ? " (a slice)" : "");
            }
        }
    }

    // The counts through our layers against the same counts by hand, in turns.
    std::vector<double> ours, direct, ratios;
    double longestStep = 0;
    int longestRound = 0, longestAt = 0;
    size_t longestCount = 0;
    std::vector<double> perCount;  // the last round's time of each step, by current()
    std::int64_t imported = 0, importedBySql = 0;  // the import chart's contacts
    for (int round = 0; round < 5; ++round) {
        std::int64_t total = 0;
        direct.push_back(directCounts(made.path, today, total, importedBySql));
        glance::GlanceCounts counts(*station.files, today, false);
        QElapsedTimer t, step;
        t.start();
        perCount.assign(counts.planned().size() + 1, 0);  // the hidden pass too
        for (int at = 0;; ++at) {
            step.start();
            const size_t which = counts.current();
            const bool more = counts.step();
            if (which < perCount.size()) perCount[which] += double(step.nsecsElapsed()) / 1e6;
            if (const double ms = double(step.nsecsElapsed()) / 1e6; ms > longestStep) {
                longestStep = ms;
                longestRound = round;
                longestAt = at;
                longestCount = which;
            }
            if (!more) break;
        }
        ours.push_back(double(t.nsecsElapsed()) / 1e6);
        ratios.push_back(ours.back() / direct.back());
        if (!counts.error().empty()) std::fprintf(stderr, "count: %s\n", counts.error().c_str());
        imported = 0;
        if (const glance::Chart* c = counts.chart(glance::ChartId::Imported))
            for (const auto& b : c->bars) imported += b.count;
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf(
        "counts_ms=%.1f sql_ms=%.1f ratio=%.2f longest_step_ms=%.1f (step %d of round %d, "
        "count %zu)\n",
        median(ours), median(direct), median(ratios), longestStep, longestAt, longestRound,
        longestCount);

    for (size_t i = 0; i < perCount.size(); ++i)
        std::printf("count %zu: %.1f ms\n", i, perCount[i]);
    std::printf("imported in the chart's %d weeks: %lld contacts (by hand in SQL %lld)\n",
                glance::kWeeksBack, (long long)imported, (long long)importedBySql);
    if (imported != importedBySql) {
        std::fprintf(stderr, "the import chart counted other contacts than the SQL\n");
        return 1;
    }
    if (imported == 0) {
        // A file generated before the generator stamped import dates: the chart would
        // count nothing, and its figures say nothing.
        std::fprintf(stderr, "%s has no import dates: remove it to have it generated again\n",
                     made.path.c_str());
        return 1;
    }

    // The window: opened, then refreshed twice.
    StallWatch stalls;
    ui::Window* w = station.start(glance::atAGlance(station.env, [] { return nullptr; }));
    double worstDrawn = 0, worstStall = 0;
    for (int round = 0; round < 3 && w; ++round) {
        QElapsedTimer t;
        t.start();
        stalls.reset();
        if (round > 0) {
            w->control<QLabel>("?STATUS")->clear();
            w->control<QPushButton>("?REFRESH")->click();
        }
        auto* status = w->control<QLabel>("?STATUS");
        if (!waitFor([status] { return status->text().startsWith("Counted"); }, 30)) {
            std::fprintf(stderr, "the window did not finish counting\n");
            return 1;
        }
        // The stall is the window's own, before the paint forced here for the timing.
        const double stall = stalls.longestMs();
        // Painted: every chart view has been through a paint.
        for (QChartView* v : w->findChildren<QChartView*>()) v->repaint();
        QCoreApplication::processEvents();
        const double drawn = double(t.nsecsElapsed()) / 1e6;
        std::printf("round %d: drawn %.0f ms, stall %.1f ms\n", round, drawn, stall);
        worstDrawn = std::max(worstDrawn, drawn);
        worstStall = std::max(worstStall, stall);
    }
    if (w) station.close(w);
    std::printf("drawn_ms=%.0f stall_ms=%.1f\n", worstDrawn, worstStall);
    std::printf(
        "goals: plans on the keys %s; every chart drawn within 1 s %s; no stall over "
        "100 ms %s\n",
        plansOk ? "met" : "MISSED", worstDrawn <= 1000 ? "met" : "MISSED",
        worstStall <= 100 ? "met" : "MISSED");
    return plansOk ? 0 : 2;
}
