// The call list benchmark: opening the call list and stepping through 1,000 due
// contacts of a 1,000,000-contact file, against the same reads straight through the
// storage layer on the same open file in the same run (bench::paired): a view of the
// due contacts, its first record, then each next one by key. Measured twice: the call
// queue alone ("queue"), and the window with its "Next" button ("window"), which also
// shows every contact; each against the same steps as direct SQL on a connection of its
// own ("sql": bench::DirectPage one row a read, checked first to step through the very
// contacts the queue does) and, for reference, through the storage layer ("view").
// Figures are read as ratios (ratio_reporter.h); reads are warm. "calls-place" counts the
// due list and the place in it of the contact 1,000 steps in, against the view's steps.
//
// The window is measured as a user sees it, shown (offscreen) and updated at every step:
// each press is the button's click as the event loop delivers it, after which every
// control holds the new contact; what is laid out and painted then waits for the event
// loop, as in the program, and the time runs until the event loop has laid out and
// painted the window showing the last contact. Painting is not forced at each step: a
// burst of presses faster than the screen is painted once, here at the end. The window
// is opened, shown and painted before the presses are timed (what opening costs is
// "window-only"); the baseline still opens its view and reads the first record.
//
//   VX_BENCH_DIR  where the generated files are kept (default /tmp/vx-bench)
//   VX_BENCH_N    the number of contacts (default 1,000,000)
//
//   vx_call_list_bench [benchmark flags]   the timings
//   vx_call_list_bench --memory            resident memory before the call list opens,
//                                          after it opens, and after 1,000 and 10,000 steps

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "bench/bench_files.h"
#include "bench/browse_station.h"
#include "bench/contact_generator.h"
#include "bench/direct_page.h"
#include "bench/direct_sql.h"
#include "bench/ratio_reporter.h"
#include "contacts/call_list.h"
#include "contacts/call_queue.h"
#include "data/field_ids.h"

namespace {

using namespace vx;
using bench::paired;

constexpr int kSteps = 1000;

struct Station {
    std::unique_ptr<bench::BrowseStation> station;
    std::string why;

    bool open(std::int64_t n) {
        bench::GeneratedFile made;
        const std::string master = bench::benchRoot() + "/contacts-" + std::to_string(n);
        if (auto e = bench::ensureContacts(master, n, made); !e.ok()) {
            why = e.describe();
            return false;
        }
        const std::string dir = bench::benchRoot() + "/calls-" + std::to_string(n);
        if (!bench::copyContacts(made.path, dir, false, why)) return false;
        station =
            std::make_unique<bench::BrowseStation>(dir, bench::ContactGenerator::referenceDay());
        auto& c = station->files->contacts();
        c.rm.open();
        if (c.fm.ensureOpen() != data::Outcome::Ok) {
            why = station->lastMessage();
            return false;
        }
        return true;
    }
    data::DataFiles& files() { return *station->files; }
    runtime::DayNumber today() const { return station->clock.today(); }
};

// The due contacts as direct SQL, one row a read, as the call list steps.
std::unique_ptr<bench::DirectPage> directDue(bench::DirectDb& db, runtime::DayNumber today) {
    return std::make_unique<bench::DirectPage>(
        db, data::contactsDef().table, data::con::KeyRCDate,
        "RCDATE > 0 AND LEADCAT <> ?1 COLLATE BINARY AND RCDATE <= ?2",
        std::vector<storage::Value>{std::string("Hide"), std::int64_t(today)}, 1);
}

Station* g_station = nullptr;
std::int64_t g_sink = 0;  // keeps the baseline's reads from being optimised away

// The reads the call list stands for: the due contacts' view, its first record, then
// one record after another by key.
void storageSteps() {
    storage::ViewSpec viewSpec;
    viewSpec.key = data::con::KeyRCDate;
    viewSpec.filter = data::dueFilter(g_station->today());
    storage::Error e;
    auto view = g_station->files().contacts().fm.file()->view(viewSpec, e);
    std::vector<storage::Record> page;
    if (!view || !view->first(1, page).ok() || page.empty()) return;
    storage::Record at = page.front();
    for (int i = 0; i < kSteps; ++i) {
        if (!view->after(at, 1, page).ok() || page.empty()) break;
        at = std::move(page.front());
    }
    g_sink += at.position;
}

// The same steps as direct SQL; "" when they go through the same contacts as the queue.
std::string directSteps(bench::DirectPage& direct, std::vector<std::int64_t>* seen) {
    direct.first();
    if (seen && !direct.rows().empty()) seen->push_back(direct.rows()[0]);
    for (int i = 0; i < kSteps && !direct.rows().empty(); ++i) {
        direct.next();
        if (seen && !direct.rows().empty()) seen->push_back(direct.rows()[0]);
    }
    g_sink += std::int64_t(direct.checksum());
    return {};
}

std::string vetDirect(bench::DirectPage& direct) {
    contacts::CallQueue queue(g_station->files(), [] { return g_station->today(); });
    std::vector<std::int64_t> ours, theirs;
    if (!queue.start(contacts::CallList::Due)) return "no contact due";
    ours.push_back(queue.current().position);
    while (int(ours.size()) <= kSteps && queue.next()) ours.push_back(queue.current().position);
    directSteps(direct, &theirs);
    if (ours.size() != theirs.size() || ours != theirs)
        return "direct SQL steps through other contacts than the call list";
    return {};
}

void queueSteps(benchmark::State& state, bool sql) {
    contacts::CallQueue queue(g_station->files(), [] { return g_station->today(); });
    int stepped = 0;
    bench::DirectDb db(bench::contactsPath(g_station->station->directory));
    auto direct = directDue(db, g_station->today());
    if (sql) {
        if (!direct->problem().empty()) return state.SkipWithError(direct->problem().c_str());
        if (auto why = vetDirect(*direct); !why.empty()) return state.SkipWithError(why.c_str());
    }
    auto baseline = [&] {
        if (sql)
            directSteps(*direct, nullptr);
        else
            storageSteps();
    };
    paired(
        state, sql ? "sql" : "view", [] {},
        [&] {
            stepped = 0;
            if (!queue.start(contacts::CallList::Due)) return;
            while (stepped < kSteps && queue.next()) ++stepped;
        },
        baseline);
    if (stepped < kSteps) state.SkipWithError("fewer than 1,000 contacts due");
}

void windowSteps(benchmark::State& state, bool sql) {
    auto& s = *g_station->station;
    const ui::Procedure procedure = contacts::callList(s.env, contacts::CallList::Due);
    ui::Window* window = nullptr;
    QPushButton* next = nullptr;
    bench::DirectDb db(bench::contactsPath(s.directory));
    auto direct = directDue(db, g_station->today());
    if (sql) {
        if (!direct->problem().empty()) return state.SkipWithError(direct->problem().c_str());
        if (auto why = vetDirect(*direct); !why.empty()) return state.SkipWithError(why.c_str());
    }
    auto baseline = [&] {
        if (sql)
            directSteps(*direct, nullptr);
        else
            storageSteps();
    };
    paired(
        state, sql ? "sql" : "view",
        [&] {  // untimed: the last window closed, a new one opened, shown and painted
            if (window) s.close(window);
            window = s.start(procedure);
            next = window ? window->control<QPushButton>("?NEXT") : nullptr;
            QApplication::processEvents();
        },
        [&] {
            for (int i = 0; next && i < kSteps; ++i) next->click();
            QApplication::processEvents();  // the window laid out and painted
        },
        baseline);
    if (!next) state.SkipWithError("the call list did not open");
    if (window) s.close(window);
    QApplication::processEvents();
}

// Counting the due list and the place in it of the contact 1,000 steps in (what the
// window does once it has opened, and again at another station's write), against the
// storage steps the call list stands for.
void placeCount(benchmark::State& state) {
    contacts::CallQueue queue(g_station->files(), [] { return g_station->today(); });
    int stepped = 0;
    double longest = 0;
    std::int64_t steps = 0;
    paired(
        state, "view",
        [&] {  // untimed: the list started and stepped 1,000 contacts in
            stepped = 0;
            if (!queue.start(contacts::CallList::Due)) return;
            while (stepped < kSteps && queue.next()) ++stepped;
        },
        [&] {
            // In the steps the window's timer takes, the longest of them kept: what the
            // event loop waits for at most.
            queue.recount();
            for (;;) {
                const auto t = std::chrono::steady_clock::now();
                const bool more = queue.countStep();
                longest = std::max(
                    longest,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count());
                ++steps;
                if (!more) break;
            }
            g_sink += queue.place().value_or(0) + queue.count().value_or(0);
        },
        storageSteps);
    if (stepped < kSteps || queue.place() != std::int64_t(kSteps + 1))
        state.SkipWithError("the place counted is not the place stepped to");
    state.counters["due"] = double(queue.count().value_or(0));
    state.counters["longest_step_ms"] = longest * 1000;
    state.counters["steps"] = double(steps) / double(state.iterations());
}

// Opening and closing the window over an empty list of its own: what building the window
// costs, whatever the file.
void windowOnly(benchmark::State& state) {
    auto& s = *g_station->station;
    const ui::Procedure procedure = contacts::callList(s.env, contacts::CallList::Due);
    for (auto _ : state) {
        const auto t = std::chrono::steady_clock::now();
        ui::Window* window = s.start(procedure);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count());
        if (window) s.close(window);
        QApplication::processEvents();
    }
}

int measureMemory() {
    Station st;
    const std::int64_t before = bench::residentKb();
    if (!st.open(bench::benchRows())) {
        std::fprintf(stderr, "%s\n", st.why.c_str());
        return 1;
    }
    const std::int64_t fileOpen = bench::residentKb();
    auto& s = *st.station;
    ui::Window* window = s.start(contacts::callList(s.env, contacts::CallList::Due));
    auto* next = window ? window->control<QPushButton>("?NEXT") : nullptr;
    if (!next) return 1;
    QApplication::processEvents();
    const std::int64_t opened = bench::residentKb();
    for (int i = 0; i < 1000; ++i) next->click();
    QApplication::processEvents();  // laid out and painted, as the timings have it
    const std::int64_t k1 = bench::residentKb();
    for (int i = 0; i < 9000; ++i) next->click();
    QApplication::processEvents();
    const std::int64_t k10 = bench::residentKb();
    std::printf(
        "contacts %lld: VmRSS before %lld kB, file open %lld kB, call list open %lld kB, after "
        "1,000 steps %lld kB, after 10,000 steps %lld kB; VmHWM %lld kB\n",
        static_cast<long long>(bench::benchRows()), static_cast<long long>(before),
        static_cast<long long>(fileOpen), static_cast<long long>(opened),
        static_cast<long long>(k1), static_cast<long long>(k10),
        static_cast<long long>(bench::peakResidentKb()));
    s.close(window);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--memory") == 0) return measureMemory();

    // Listing the names needs no file: nothing is generated or opened then.
    const bool listing = bench::listingOnly(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Station st;
    if (!listing && !st.open(bench::benchRows())) {
        std::fprintf(stderr, "%s\n", st.why.c_str());
        return 1;
    }
    g_station = &st;
    const std::string n =
        bench::benchRows() == 1000000 ? "cust1m" : "cust" + std::to_string(bench::benchRows());
    auto add = [](const std::string& name, auto fn) {
        benchmark::RegisterBenchmark(name.c_str(), fn)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    };
    // Against direct SQL (the target), then against the storage layer (for reference).
    add("calls/" + n + "/queue", [](benchmark::State& s) { queueSteps(s, true); });
    add("calls-window/" + n + "/window", [](benchmark::State& s) { windowSteps(s, true); });
    add("calls-view/" + n + "/queue", [](benchmark::State& s) { queueSteps(s, false); });
    add("calls-window-view/" + n + "/window", [](benchmark::State& s) { windowSteps(s, false); });
    add("calls-window/" + n + "/window-only", windowOnly);
    add("calls-place/" + n + "/count", placeCount);

    bench::RatioReporter reporter({"sql", "view"});
    reporter.setTarget("calls", 1.3);
    reporter.setTarget("calls-window", 1.3);
    reporter.setReference("window-only");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.allTargetsMet() ? 0 : 1;
}
