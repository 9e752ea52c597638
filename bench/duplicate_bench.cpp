// The duplicate finder at scale, as the window runs it (slices of 50 ms with a pause of
// 2 ms between them), in turns with a plain read of the same contacts through the same
// view ("read", the baseline: every contact by its number key a page at a time, the same
// columns). The file holds a known share of planted duplicates (ContactGenerator::
// plantDuplicates); before the timings the finder's results are checked to hold every
// planted copy in its original's group, and the pairs, groups and largest group are
// stated.
//
//   VX_BENCH_DIR      where the generated files are kept (default /tmp/vx-bench)
//   VX_DUPLICATE_N    the number of contacts (default 100,000; 1000000 for the full size)

#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unordered_map>

#include "bench/bench_files.h"
#include "bench/contact_generator.h"
#include "bench/ratio_reporter.h"
#include "data/dictionary.h"
#include "data/duplicate_finder.h"
#include "data/field_ids.h"
#include "platform/storage/database.h"

namespace {

using namespace vx;
using Clock = std::chrono::steady_clock;

constexpr int kPlantedPerMille = 20;  // 2 % of the contacts are a second entry
constexpr std::chrono::milliseconds kSlice{50}, kPause{2};

std::int64_t rows() {
    const char* n = std::getenv("VX_DUPLICATE_N");
    return n && *n ? std::atoll(n) : 100000;
}

std::unique_ptr<storage::Database> g_db;
storage::DataFile* g_file = nullptr;
std::string g_results;  // the results' parent folder
std::int64_t g_sink = 0;

// As the window runs it; how many slices it took, the longest and where it began (the
// progress shown before it), when asked.
std::unique_ptr<data::DuplicateResults> find(int* slices = nullptr, double* longest = nullptr,
                                             std::string* longestAt = nullptr) {
    data::DuplicateFinder finder(*g_file, g_results);
    int n = 0;
    double most = 0;
    for (;;) {
        const int percent = finder.percent();
        const std::string doing = finder.doing();
        const auto t = Clock::now();
        const bool more = finder.step(kSlice);
        if (const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t).count();
            ms > most) {
            most = ms;
            if (longestAt) *longestAt = doing + " at " + std::to_string(percent) + "%";
        }
        if (!more) break;
        ++n;
        std::this_thread::sleep_for(kPause);
    }
    if (slices) *slices = n;
    if (longest) *longest = most;
    if (finder.state() != data::DuplicateFinder::State::Complete) {
        std::fprintf(stderr, "finder: %s\n", finder.error().describe().c_str());
        std::exit(1);
    }
    return finder.takeResults();
}

void readAll() {
    storage::ViewSpec viewSpec;
    viewSpec.key = data::con::KeyPID;
    viewSpec.withMemos = false;
    viewSpec.withVersion = false;
    viewSpec.columns = {data::con::PID,        data::con::CONTACT, data::con::COMPANY,
                        data::con::CITY,       data::con::EMAIL,   data::con::TP1,
                        data::con::TP2,        data::con::FAX,     data::con::WRKPH,
                        data::con::SPOUSEWRKPH};
    storage::Error e;
    auto view = g_file->view(viewSpec, e);
    std::vector<storage::Record> page;
    e = view->first(2000, page);
    while (e.ok() && !page.empty()) {
        g_sink += std::int64_t(page.size());
        const storage::Record last = page.back();
        e = view->after(last, 2000, page);
    }
}

// Every planted copy in its original's group; the figures of the results.
bool check() {
    int slices = 0;
    double longest = 0;
    std::string longestAt;
    const auto t = Clock::now();
    auto results = find(&slices, &longest, &longestAt);
    const double seconds = std::chrono::duration<double>(Clock::now() - t).count();
    storage::Error e;
    auto view = results->view(e);
    std::unordered_map<std::int64_t, std::int64_t> groupOf;
    std::int64_t largest = 0;
    std::vector<storage::Record> page;
    e = view->first(5000, page);
    while (e.ok() && !page.empty()) {
        for (const auto& r : page) {
            largest = std::max(largest, r.integer(data::dup::MEMBERS));
            for (int c : {int(data::dup::PIDA), int(data::dup::PIDB)})
                if (r.integer(c) != 0) groupOf[r.integer(c)] = r.integer(data::dup::GRP);
        }
        const storage::Record last = page.back();
        e = view->after(last, 5000, page);
    }
    bench::ContactGenerator gen;
    gen.plantDuplicates(kPlantedPerMille);
    std::int64_t planted = 0, found = 0;
    for (std::int64_t pid = 1; pid <= rows(); ++pid)
        if (const std::int64_t original = gen.originalOf(pid)) {
            ++planted;
            auto a = groupOf.find(pid), b = groupOf.find(original);
            found += a != groupOf.end() && b != groupOf.end() && a->second == b->second;
        }
    std::printf(
        "%lld contacts, %lld planted copies: %lld found in their original's group; %lld pairs "
        "in %lld groups, the largest of %lld contacts; first run %.2f s in %d slices, the "
        "longest %.0f ms (%s)\n",
        static_cast<long long>(rows()), static_cast<long long>(planted),
        static_cast<long long>(found), static_cast<long long>(results->pairs),
        static_cast<long long>(results->groups), static_cast<long long>(largest), seconds, slices,
        longest, longestAt.c_str());
    return planted > 0 && found == planted;
}

void finderBench(benchmark::State& state) {
    bench::paired(
        state, "read", [] {}, [] { g_sink += find()->pairs; }, [] { readAll(); });
}

bool open(std::string& why) {
    const std::int64_t n = rows();
    const std::string dir = bench::benchRoot() + "/duplicates-" + std::to_string(n);
    bench::ContactGenerator gen;
    gen.plantDuplicates(kPlantedPerMille);
    bench::GeneratedFile made;
    // A file of its own: the planted copies would change what the other benchmarks read.
    g_db = storage::openSqliteDatabase(dir);
    g_file = g_db->file(data::contactsDef().table);
    bool have = g_file->open(storage::OpenMode::ReadOnlyShared).ok() && g_file->recordCount() == n;
    if (!have) {
        g_file->close();
        g_db.reset();
        if (auto e = bench::generateContacts(dir, n, made, {}, gen); !e.ok()) {
            why = e.describe();
            return false;
        }
        g_db = storage::openSqliteDatabase(dir);
        g_file = g_db->file(data::contactsDef().table);
        if (auto e = g_file->open(storage::OpenMode::ReadOnlyShared); !e.ok()) {
            why = e.describe();
            return false;
        }
    }
    g_results = dir + "/results";
    std::filesystem::create_directories(g_results);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const bool listing = bench::listingOnly(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::string why;
    if (!listing) {
        if (!open(why)) {
            std::fprintf(stderr, "%s\n", why.c_str());
            return 1;
        }
        if (!check()) {
            std::fprintf(stderr, "planted duplicates were missed\n");
            return 1;
        }
    }
    const std::string n = rows() == 1000000 ? "cust1m" : "cust" + std::to_string(rows());
    benchmark::RegisterBenchmark(("duplicates/" + n + "/finder").c_str(), finderBench)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    bench::RatioReporter reporter({"read"});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    g_file = nullptr;
    g_db.reset();
    return reporter.allTargetsMet() ? 0 : 1;
}
