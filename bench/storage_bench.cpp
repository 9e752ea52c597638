// The storage benchmarks: our layers (storage driver, views, file managers) against the
// same operations written directly in SQL on the same file in the same run, read as
// ratios. All figures are warm: the file is in the operating system's cache and each
// operation is repeated on it; a cold read (first touch after a restart) is not measured.
//
//   VX_BENCH_N    contacts in the file (default 1,000,000)
//   VX_BENCH_DIR  where the generated file is kept between runs (default /tmp/vx-bench)
//
// Reads are in read_bench.cpp, writes in write_bench.cpp; the table at the end of the
// run pairs them (ratio_reporter.h). Usual Google Benchmark flags apply, e.g.
// --benchmark_filter=first50 or --benchmark_filter=pass.

#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/bench_files.h"
#include "bench/ratio_reporter.h"
#include "data/dictionary.h"

namespace {

using namespace vx::bench;

// For each key, the record at the middle of its order: where seek50 and after50 start.
bool findMiddles(ReadContext& c, std::string& why) {
    const auto& def = vx::data::contactsDef().table;
    vx::storage::DataFile* file = c.station->contacts().fm.file();
    if (!file) {
        why = c.station->lastMessage();
        return false;
    }
    for (const auto& key : def.keys) {
        const std::string cond = keyCondition(def, key);
        const std::string where = cond.empty() ? "" : " WHERE " + cond;
        DirectStatement st(
            *c.station->direct,
            "SELECT rowid FROM \"Contacts\"" + where + " ORDER BY " + keyOrder(def, key) +
                " LIMIT 1 OFFSET (SELECT count(*) / 2 FROM \"Contacts\"" + where + ")");
        vx::storage::Record rec;
        if (!st.ok()) {
            why = "no middle record in " + key.name + " " + st.error();
            return false;
        }
        // A key that leaves empty values out may hold none of the generated contacts
        // (the import date): it has no middle, and no seek or page after one.
        const int rc = st.step();
        if (rc == SQLITE_DONE && !cond.empty()) {
            c.middle.push_back(std::move(rec));
            continue;
        }
        if (rc != SQLITE_ROW || !file->reget(sqlite3_column_int64(st.get(), 0), rec).ok()) {
            why = "no middle record in " + key.name + " " + st.error();
            return false;
        }
        c.middle.push_back(std::move(rec));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const bool listing = listingOnly(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (listing) {
        // The names need no file: listing generates nothing.
        ReadContext none;
        registerReadBenchmarks(none);
        registerWriteBenchmarks(none.file);
        benchmark::RunSpecifiedBenchmarks();
        return 0;
    }

    const std::int64_t rows = benchRows();
    const std::string dir = benchRoot() + "/contacts-" + std::to_string(rows);
    ReadContext context;
    auto e = ensureContacts(dir, rows, context.file, [](std::int64_t written) {
        std::fprintf(stderr, "\rgenerating: %lld contacts", static_cast<long long>(written));
    });
    if (!e.ok()) {
        std::fprintf(stderr, "\n%s: %s\n", context.file.path.c_str(), e.describe().c_str());
        return 1;
    }
    if (context.file.reused)
        std::printf("%s: %lld contacts (kept from an earlier run), %.1f MB\n",
                    context.file.path.c_str(), static_cast<long long>(rows),
                    double(context.file.bytes) / 1e6);
    else
        std::printf("\n%s: %lld contacts generated in %.1f s, %.1f MB\n", context.file.path.c_str(),
                    static_cast<long long>(rows), context.file.seconds,
                    double(context.file.bytes) / 1e6);

    context.station = std::make_unique<Station>(dir);
    std::string why;
    if (!context.station->direct->ok() || !findMiddles(context, why)) {
        std::fprintf(stderr, "%s%s\n", context.station->direct->error().c_str(), why.c_str());
        return 1;
    }

    registerReadBenchmarks(context);
    registerWriteBenchmarks(context.file);

    RatioReporter reporter;
    for (const char* op : {"first50", "seek50", "after50", "tab50"}) reporter.setTarget(op, 1.3);
    reporter.setTarget("pass", 2.0);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    releaseWriteBenchmarks();
    return 0;
}
