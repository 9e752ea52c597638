// CSV rows (10,000 and 100,000) imported into a copy of the generated Contacts file
// (1,000,000 contacts unless $VX_BENCH_N says otherwise) against an INSERT ... SELECT
// of the rows the import adds, staged in the same file (goal: within 3x). The import
// runs as the window runs it: batches of a time slice, each one transaction, every row
// checked against its fields, matched by company and name and numbered by the
// numbering service. The rows follow the file's last contact as the generator makes
// them, so about a third of them match a contact already there and are skipped: the
// baseline inserts only the rows the import adds, under the numbers it gives them, with
// the same page cache, timed in turns with it, and both files are checked to hold the
// same contacts afterwards. "rss_growth_MB" is how far the process's resident memory
// grew over the import: the page cache, which SQLite fills as pages are read up to
// kExchangeCacheKb (or the file's size), and otherwise flat in the number of rows when
// the file is read in chunks and nothing is kept per row; "begin_s" how long begin() took;
// "map_s" the batches that only read the company-and-name map (every contact's company
// and name, read once from their keys), before the one that reads its end and goes on
// with the rows.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>

#include "bench/bench_files.h"
#include "bench/ratio_reporter.h"
#include "exchange/contact_import.h"
#include "exchange/csv_writer.h"
#include "platform/runtime/text.h"
#include "platform/storage/sqlite_schema.h"

using namespace vx;
using namespace vx::bench;
namespace con = vx::data::con;

namespace {

constexpr std::int64_t kImportSizes[] = {10000, 100000};
const char* const kColumns[] = {"Company", "Contact", "Phone", "E-mail", "City", "State", "Zip"};
constexpr int kFields[] = {con::COMPANY, con::CONTACT, con::TP1, con::EMAIL,
                           con::CITY,    con::STATE,   con::ZIP};

std::string csvPath(std::int64_t rows) {
    return benchRoot() + "/import-" + std::to_string(rows) + ".csv";
}

// The contacts that would follow the file's last one, as a spreadsheet would hold them.
bool writeCsv(std::int64_t first, std::int64_t rows, std::string& why) {
    std::ofstream out(csvPath(rows), std::ios::binary);
    exchange::writeCsvRow(out, {std::begin(kColumns), std::end(kColumns)});
    ContactGenerator gen;
    storage::Record r;
    std::vector<std::string> row(std::size(kFields));
    for (std::int64_t i = 0; i < rows; ++i) {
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

// Without any blank and in lower case, as the import compares names.
std::string withoutBlanks(const std::string& s) {
    std::string out;
    for (const char c : runtime::lowerAscii(s))
        if (c != ' ' && c != '\t') out += c;
    return out;
}

// What the import is to add: the rows whose company and name (without case and blanks)
// no contact of the file and no earlier row has, numbered on from the file's last.
struct Expected {
    std::vector<storage::Record> rows;  // PID and the imported fields
};

bool expectedRows(const GeneratedFile& master, std::int64_t count, Expected& out,
                  std::string& why) {
    out.rows.clear();
    std::set<std::pair<std::string, std::string>> known;
    {
        DirectDb db(master.path);
        DirectStatement all(db, "SELECT COMPANY, CONTACT FROM \"Contacts\"");
        if (!db.ok() || !all.ok()) {
            why = db.ok() ? all.error() : db.error();
            return false;
        }
        while (all.step() == SQLITE_ROW) {
            auto text = [&](int c) {
                return std::string(reinterpret_cast<const char*>(sqlite3_column_text(all.get(), c)),
                                   size_t(sqlite3_column_bytes(all.get(), c)));
            };
            known.emplace(withoutBlanks(text(0)), withoutBlanks(text(1)));
        }
    }
    ContactGenerator gen;
    storage::Record r;
    std::int64_t next = master.rows;
    for (std::int64_t i = 0; i < count; ++i) {
        gen.make(master.rows + 1 + i, r);
        const auto key = std::pair{withoutBlanks(std::get<std::string>(r.values[con::COMPANY])),
                                   withoutBlanks(std::get<std::string>(r.values[con::CONTACT]))};
        if (!known.insert(key).second) continue;
        r.values[con::PID] = ++next;
        out.rows.push_back(r);
    }
    return true;
}

std::string importedColumns() {
    std::string columns = "PID";
    for (int f : kFields) columns += ", " + data::contactsDef().field(f).column;
    return columns;
}

// What the two imports are compared by: the contacts past the file's own, every column
// the import writes.
std::string contents(const std::string& dir, std::int64_t fileRows) {
    DirectDb db(contactsPath(dir));
    DirectStatement st(db,
                       "SELECT count(*), total(PID), total(length(COMPANY || '|' || CONTACT "
                       "|| '|' || TP1 || '|' || EMAIL || '|' || CITY || '|' || STATE || '|' "
                       "|| ZIP) * PID) FROM \"Contacts\" WHERE PID > ?");
    if (!db.ok() || !st.ok()) return "unreadable";
    st.bind(1, fileRows);
    std::string out;
    if (st.step() == SQLITE_ROW)
        for (int c = 0; c < 3; ++c) out += std::to_string(sqlite3_column_double(st.get(), c)) + " ";
    return out;
}

struct Figures {
    std::int64_t added = 0;
    int batches = 0;
    double rssGrowth = 0;
    double beginSeconds = 0;
    double mapSeconds = 0;  // the batches that wrote no row: the map read
};

std::string importOurs(Station& station, std::int64_t rows, Figures& f) {
    std::ifstream in(csvPath(rows), std::ios::binary);
    exchange::CsvTable table(csvPath(rows), exchange::detectCsvFormat(in));
    exchange::ImportOptions options;
    options.mapping = exchange::guessMapping(table.header(), data::contactsDef());
    exchange::ContactImport import(*station.files, table, options);
    const double before = residentMB();
    const auto start = std::chrono::steady_clock::now();
    if (!import.begin()) return "begin: " + station.lastMessage();
    f.beginSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // As the window's timer runs it, without the pause a waiting station gets.
    for (f.batches = 1;; ++f.batches) {
        const auto batch = std::chrono::steady_clock::now();
        const bool more = import.step(exchange::kExchangeSlice);
        if (import.added() + import.skipped() + import.refused() == 0)
            f.mapSeconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - batch).count();
        if (!more) break;
    }
    f.rssGrowth = residentMB() - before;
    f.added = import.added();
    if (import.state() != exchange::ContactImport::State::Complete)
        return "the import stopped: " + station.lastMessage();
    return {};
}

// A direct connection to the copy with the import's page cache and the staged rows
// attached, made outside the timing as the import's station is.
std::unique_ptr<DirectDb> sqlSide(const std::string& dir, std::string& why) {
    auto db = std::make_unique<DirectDb>(contactsPath(dir));
    if (!db->ok() ||
        !db->exec("PRAGMA cache_size=-" + std::to_string(exchange::kExchangeCacheKb))) {
        why = db->error();
        return db;
    }
    DirectStatement attach(*db, "ATTACH ? AS staged");
    const std::string staged = dir + "/STAGED.DB";
    attach.bind(1, staged);
    if (!attach.ok() || attach.step() != SQLITE_DONE) why = "attach: " + db->error();
    return db;
}

std::string importSql(DirectDb& db) {
    const std::string columns = importedColumns();
    // With the folds of the keys' texts, as the layout has them (lower() folds ASCII).
    std::string folds, folded;
    const auto& def = data::contactsDef().table;
    const auto sql = storage::sqlite::buildTableSql(def);
    for (size_t f = 0; f < sql.folded.size(); ++f) {
        const std::string c = def.columns[size_t(sql.folded[f])].name;
        if (std::none_of(std::begin(kFields), std::end(kFields),
                         [&](int k) { return data::contactsDef().field(k).column == c; }))
            continue;
        folds += ", " + sql.foldNames[f];
        folded += ", lower(" + c + ")";
    }
    return db.exec("BEGIN IMMEDIATE; INSERT INTO \"Contacts\" (" + columns + folds +
                   ", _version) SELECT " + columns + folded + ", 1 FROM staged.staged; COMMIT")
               ? std::string()
               : db.error();
}

// Stages the expected rows in a file of their own beside the copy (the baseline
// attaches it), so that the copy itself is the generated file and nothing else.
std::string stage(const std::string& dir, const Expected& expected) {
    const std::string path = dir + "/STAGED.DB";
    std::remove(path.c_str());
    sqlite3* raw = nullptr;
    sqlite3_open(path.c_str(), &raw);
    sqlite3_close(raw);
    DirectDb db(path);
    const std::string columns = importedColumns();
    bool ok = db.exec("CREATE TABLE staged (" + columns + ")") && db.exec("BEGIN");
    {
        DirectStatement insert(
            db, "INSERT INTO staged VALUES " + placeholders(int(std::size(kFields)) + 1));
        for (const storage::Record& r : expected.rows) {
            if (!ok) break;
            insert.bind(1, std::get<std::int64_t>(r.values[con::PID]));
            for (size_t f = 0; f < std::size(kFields); ++f)
                insert.bind(int(f) + 2, std::get<std::string>(r.values[size_t(kFields[f])]));
            ok = insert.step() == SQLITE_DONE;
            insert.reset();
        }
    }
    ok = ok && db.exec("COMMIT");
    return ok ? std::string() : db.error();
}

void importRows(benchmark::State& state, const GeneratedFile* master, std::int64_t rows) {
    const std::string oursDir = benchRoot() + "/work-import-ours";
    const std::string sqlDir = benchRoot() + "/work-import-sql";
    std::string why;
    Expected expected;
    if (!expectedRows(*master, rows, expected, why)) return state.SkipWithError(why.c_str());
    Figures f;
    std::unique_ptr<Station> station;
    std::unique_ptr<DirectDb> db;
    paired(
        state, "sql",
        [&] {
            f = {};
            station.reset();
            db.reset();
            for (const std::string& dir : {oursDir, sqlDir})
                if (why.empty()) makeWorkCopy(master->path, dir, why);
            if (why.empty()) why = stage(sqlDir, expected);
            if (why.empty()) station = std::make_unique<Station>(oursDir);
            if (why.empty()) db = sqlSide(sqlDir, why);
        },
        [&] {
            if (why.empty()) why = importOurs(*station, rows, f);
        },
        [&] {
            if (why.empty()) why = importSql(*db);
        });
    station.reset();
    db.reset();
    if (why.empty() && f.added != std::int64_t(expected.rows.size()))
        why = "the import added " + std::to_string(f.added) + " rows, the baseline " +
              std::to_string(expected.rows.size());
    if (why.empty() && contents(oursDir, master->rows) != contents(sqlDir, master->rows))
        why = "the two imports left different contacts";
    // The search entries of the rows the one statement added, written by hand after it
    // and outside its time: what the index costs by itself.
    double entries = -1;
    if (why.empty()) {
        std::int64_t last = -1;
        {
            DirectDb file(master->path);
            DirectStatement st(file, "SELECT max(rowid) FROM \"Contacts\"");
            if (st.ok() && st.step() == SQLITE_ROW) last = sqlite3_column_int64(st.get(), 0);
        }
        DirectDb direct(contactsPath(sqlDir));
        if (!direct.ok() ||
            !direct.exec("PRAGMA cache_size=-" + std::to_string(exchange::kExchangeCacheKb)))
            why = direct.error();
        else
            entries = writeSearchEntries(direct, data::contactsDef().table, last, why);
    }
    state.counters["entries_s"] = entries;
    state.counters["rows"] = double(rows);
    state.counters["added"] = double(f.added);
    state.counters["batches"] = double(f.batches);
    state.counters["rss_growth_MB"] = f.rssGrowth;
    state.counters["begin_s"] = f.beginSeconds;
    state.counters["map_s"] = f.mapSeconds;
    removeWorkCopy(oursDir);
    removeWorkCopy(sqlDir);
    if (!why.empty()) state.SkipWithError(why.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    // Listing the names needs no file: nothing is generated or written then.
    const bool listing = listingOnly(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const std::int64_t rows = benchRows();
    const std::string dir = benchRoot() + "/contacts-" + std::to_string(rows);
    GeneratedFile file;
    if (!listing) {
        auto e = ensureContacts(dir, rows, file, [](std::int64_t written) {
            std::fprintf(stderr, "\rgenerating: %lld contacts", static_cast<long long>(written));
        });
        if (!e.ok()) {
            std::fprintf(stderr, "\n%s: %s\n", file.path.c_str(), e.describe().c_str());
            return 1;
        }
        std::string why;
        for (std::int64_t n : kImportSizes) {
            if (!writeCsv(rows + 1, n, why)) {
                std::fprintf(stderr, "%s\n", why.c_str());
                return 1;
            }
        }
        std::printf("%s: %lld contacts\n", file.path.c_str(), static_cast<long long>(rows));
    }
    const GeneratedFile* m = &file;
    for (std::int64_t n : kImportSizes)
        benchmark::RegisterBenchmark(("import/csv" + std::to_string(n) + "/file").c_str(),
                                     importRows, m, n)
            ->Unit(benchmark::kSecond)
            ->UseManualTime()
            ->Iterations(1);
    RatioReporter reporter;
    reporter.setTarget("import", 3.0);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (!listing)
        for (std::int64_t n : kImportSizes) std::remove(csvPath(n).c_str());
    return reporter.allTargetsMet() ? 0 : 2;
}
