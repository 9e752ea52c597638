// 100,000 CSV rows imported into a copy of the generated Contacts file (1,000,000
// contacts unless $VX_BENCH_N says otherwise) against an INSERT ... SELECT of the same
// rows from a table staged in the same file (goal: within 3x). The import runs as the
// window runs it: batches of a time slice, each one transaction, every row checked
// against its fields, matched by company and name and numbered by the numbering
// service. "rss_growth_MB" is how far the process's resident memory grew over the
// import: flat in the number of rows when the file is read in chunks and nothing is
// kept per row.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "bench/bench_files.h"
#include "bench/ratio_reporter.h"
#include "exchange/contact_import.h"
#include "exchange/csv_writer.h"

using namespace vx;
using namespace vx::bench;
namespace con = vx::data::con;

namespace {

constexpr std::int64_t kImportRows = 100000;
const char* const kColumns[] = {"Company", "Contact", "Phone", "E-mail", "City", "State", "Zip"};
constexpr int kFields[] = {con::COMPANY, con::CONTACT, con::TP1, con::EMAIL,
                           con::CITY,    con::STATE,   con::ZIP};

std::string csvPath() { return benchRoot() + "/import-" + std::to_string(kImportRows) + ".csv"; }

// The contacts that would follow the file's last one, as a spreadsheet would hold them.
bool writeCsv(std::int64_t first, std::string& why) {
    std::ofstream out(csvPath(), std::ios::binary);
    exchange::writeCsvRow(out, {std::begin(kColumns), std::end(kColumns)});
    ContactGenerator gen;
    storage::Record r;
    std::vector<std::string> row(std::size(kFields));
    for (std::int64_t i = 0; i < kImportRows; ++i) {
        gen.make(first + i, r);
        for (size_t f = 0; f < std::size(kFields); ++f)
            row[f] = std::get<std::string>(r.values[size_t(kFields[f])]);
        exchange::writeCsvRow(out, row);
    }
    if (!out) why = "the CSV file could not be written";
    return bool(out);
}

double residentMB() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1e6;
}

void importOurs(benchmark::State& state, const GeneratedFile* master) {
    const std::string dir = benchRoot() + "/work-import-ours";
    std::string why;
    if (!makeWorkCopy(master->path, dir, why)) return state.SkipWithError(why.c_str());
    double growth = 0;
    std::int64_t added = 0;
    {
        Station station(dir);
        for (auto _ : state) {
            std::ifstream in(csvPath(), std::ios::binary);
            exchange::CsvTable table(csvPath(), exchange::detectCsvFormat(in));
            exchange::ImportOptions options;
            options.mapping = exchange::guessMapping(table.header(), data::contactsDef());
            exchange::ContactImport import(*station.files, table, options);
            const double before = residentMB();
            if (!import.begin()) return state.SkipWithError(station.lastMessage().c_str());
            // As the window's timer runs it, without the pause a waiting station gets.
            while (import.step(exchange::kExchangeSlice)) {
            }
            growth = residentMB() - before;
            added = import.added();
            if (import.state() != exchange::ContactImport::State::Complete)
                state.SkipWithError(station.lastMessage().c_str());
        }
    }
    state.counters["added"] = double(added);
    state.counters["rss_growth_MB"] = growth;
    removeWorkCopy(dir);
}

void importSql(benchmark::State& state, const GeneratedFile* master) {
    const std::string dir = benchRoot() + "/work-import-sql";
    std::string why;
    if (!makeWorkCopy(master->path, dir, why)) return state.SkipWithError(why.c_str());
    std::int64_t added = 0;
    {
        DirectDb db(contactsPath(dir));
        // Staged untimed: the rows as the import would store them, numbered already.
        std::string columns = "PID";
        for (int f : kFields) columns += ", " + data::contactsDef().field(f).column;
        bool ok = db.exec("CREATE TEMP TABLE staged (" + columns + ")") && db.exec("BEGIN");
        {
            DirectStatement insert(
                db, "INSERT INTO staged VALUES " + placeholders(int(std::size(kFields)) + 1));
            ContactGenerator gen;
            storage::Record r;
            for (std::int64_t i = 0; ok && i < kImportRows; ++i) {
                gen.make(master->rows + 1 + i, r);
                insert.bind(1, master->rows + 1 + i);
                std::vector<std::string> texts;
                for (int f : kFields) texts.push_back(std::get<std::string>(r.values[size_t(f)]));
                for (size_t f = 0; f < texts.size(); ++f) insert.bind(int(f) + 2, texts[f]);
                ok = insert.step() == SQLITE_DONE;
                insert.reset();
            }
        }
        ok = ok && db.exec("COMMIT");
        if (!ok) return state.SkipWithError(db.error().c_str());
        for (auto _ : state) {
            if (!db.exec("BEGIN IMMEDIATE; INSERT INTO \"Contacts\" (" + columns +
                         ", _version) SELECT " + columns + ", 1 FROM staged; COMMIT"))
                return state.SkipWithError(db.error().c_str());
            added = sqlite3_changes(db.handle());
        }
    }
    state.counters["added"] = double(added);
    removeWorkCopy(dir);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const std::int64_t rows = benchRows();
    const std::string dir = benchRoot() + "/contacts-" + std::to_string(rows);
    GeneratedFile file;
    auto e = ensureContacts(dir, rows, file, [](std::int64_t written) {
        std::fprintf(stderr, "\rgenerating: %lld contacts", static_cast<long long>(written));
    });
    if (!e.ok()) {
        std::fprintf(stderr, "\n%s: %s\n", file.path.c_str(), e.describe().c_str());
        return 1;
    }
    std::string why;
    if (!writeCsv(rows + 1, why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
    }
    std::printf("%s: %lld contacts; %lld rows to import\n", file.path.c_str(),
                static_cast<long long>(rows), static_cast<long long>(kImportRows));
    const GeneratedFile* m = &file;
    using Bench = void (*)(benchmark::State&, const GeneratedFile*);
    const std::pair<const char*, Bench> benches[] = {{"import/csv100000/file", importOurs},
                                                     {"import/csv100000/sql", importSql}};
    for (const auto& [name, fn] : benches)
        benchmark::RegisterBenchmark(name, fn, m)
            ->Unit(benchmark::kSecond)
            ->UseRealTime()
            ->Iterations(1);
    RatioReporter reporter;
    reporter.setTarget("import", 3.0);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::remove(csvPath().c_str());
    return reporter.allTargetsMet() ? 0 : 2;
}
