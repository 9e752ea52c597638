// Printcon:KeyCONTACT through the real run over generated contacts: read into pages, shown
// in an open preview, then printed from it to a PDF file. Figures, not timings of a unit:
//   records/s      records read and laid onto pages, over the whole run
//   pages/s        pages built by the run; pages painted into the PDF file
//   first page     from the run's end until the preview has painted its first page
//   stall          the longest the event loop went without turning: while reading (one
//                  batch, cut by the clock) and from the run's end on (opening,
//                  scrolling, zooming and tiling the preview, printing from it)
//   peak memory    the process's high-water mark, each size in a process of its own
//                  (the contacts are generated beforehand by the parent), and how far
//                  it rose above what the process held before the run
//   direct         the yardstick: the same rows read by direct SQL (a connection of
//                  its own opened as the driver's, one statement over the key's index)
//                  into the same texts (every field the detail band shows, through its
//                  picture), timed before and after the run in the same process; the
//                  run's ratio is its time over the mean of the two
// Goals: the run within 3x of the yardstick, the first page within 1 s of the run's end
// at every size, no stall over 100 ms while reading or from the run's end on, and the
// peak at the largest size within 1.5x of the smallest.
//
//   vx_report_bench               10,000 and 100,000 contacts
//   VX_REPORT_SIZES=2000,20000    other sizes; VX_BENCH_DIR keeps the generated files
//   VX_REPORT_NO_PRINT=1          leaves out printing to PDF (minutes at 1,000,000)
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "bench/bench_files.h"
#include "bench/contact_generator.h"
#include "bench/direct_sql.h"
#include "bench/event_loop_watch.h"
#include "data/dictionary.h"
#include "data/field_ids.h"
#include "patterns/report_run.h"
#include "platform/print/report_preview.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/text.h"
#include "platform/ui/font_spec.h"
#include "platform/ui/thread_manager.h"
#include "platform/ui/window_host.h"
#include "reports/contact_list_reports.h"

using namespace vx;

namespace {

// kB of the process's status line `key` ("VmHWM", "VmRSS").
long statusKb(const std::string& key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + ":", 0) == 0) return std::atol(line.c_str() + key.size() + 1);
    return 0;
}

using bench::StallWatch;
using bench::waitFor;

int fail(const std::string& why) {
    std::fprintf(stderr, "report bench: %s\n", why.c_str());
    return 1;
}

// The texts the yardstick made of the first and the last record, to be found on the
// run's first and last pages.
struct Ends {
    QStringList first, last;
};

// The yardstick: every contact in the order of con:KeyCONTACT by direct SQL, each field
// of the detail band made into the text it prints. Seconds, and the records read (its
// rows, checked against the run's); -1 on a failure.
double directRead(const std::string& path, std::int64_t& rows, Ends* ends = nullptr) {
    using namespace std::chrono;
    const data::FileDef& def = data::contactsDef();
    const print::ReportLayout layout = reports::contactListLayout(reports::ContactOrder::ByContact);
    struct Shown {
        int column;
        std::optional<runtime::Picture> picture;
    };
    std::vector<Shown> shown;
    std::string select = "SELECT rowid";
    for (const print::ReportItem& item : layout.detail.items) {
        if (item.kind != print::ItemKind::Field) continue;
        const int column = def.indexOf(item.text.toStdString());
        if (column < 0) return -1;
        shown.push_back(
            {int(shown.size()) + 1, runtime::Picture::fromText(item.picture.toStdString())});
        select += ", \"" + def.table.columns[size_t(column)].name + "\"";
        shown.back().column = column;
    }
    bench::DirectDb db(path);
    if (!db.ok()) return -1;
    const storage::KeyDef& key = def.table.keys[size_t(data::con::KeyCONTACT)];
    const std::string cond = bench::keyCondition(def.table, key);
    bench::DirectStatement st(db, select + " FROM \"" + def.table.label + "\"" +
                                      (cond.empty() ? "" : " WHERE " + cond) + " ORDER BY " +
                                      bench::keyOrder(def.table, key));
    if (!st.ok()) return -1;
    const auto t = steady_clock::now();
    std::string page;
    std::uint64_t sum = 0;
    rows = 0;
    while (st.step() == SQLITE_ROW) {
        for (size_t i = 0; i < shown.size(); ++i) {
            const data::FieldDef& f = def.field(shown[i].column);
            const int c = int(i) + 1;
            runtime::Value v;
            if (f.isTextual()) {
                const char* text = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), c));
                v = runtime::Value(runtime::trimRight(text ? text : ""));
            } else if (f.type == data::FieldType::Decimal && f.places > 0) {
                v = runtime::Value(runtime::Decimal(sqlite3_column_int64(st.get(), c), f.places));
            } else {
                v = runtime::Value(std::int64_t(sqlite3_column_int64(st.get(), c)));
            }
            const std::string text =
                runtime::displayText(v, shown[i].picture ? &*shown[i].picture : nullptr);
            page += char(text.size());
            page += text;
            if (ends && rows == 0) ends->first << QString::fromStdString(text);
            if (ends && i == 0) ends->last.clear();
            if (ends) ends->last << QString::fromStdString(text);
        }
        // A page's texts at a time, as the run keeps them.
        if (++rows % 5 == 0) {
            sum += page.size();
            page.clear();
        }
    }
    const double seconds = duration<double>(steady_clock::now() - t).count();
    return sum + page.size() > 0 ? seconds : -1;
}

std::string masterDir(std::int64_t n) {
    return bench::benchRoot() + "/contacts-" + std::to_string(n);
}

// One size in this process: prints "key=value" lines the parent reads.
int child(std::int64_t n) {
    // The parent has generated the file: what that took stays out of this process.
    const std::string master = bench::contactsPath(masterDir(n));
    QTemporaryDir work;
    const std::string dir = work.filePath("data").toStdString();
    std::string why;
    if (!bench::makeWorkCopy(master, dir, why)) return fail(why);

    runtime::ScriptedSink sink;
    runtime::ErrorManager errors(&sink);
    data::DataFiles files(storage::openSqliteDatabase(dir), errors);
    patterns::FormHistory history;
    ui::WindowBuilder builder;
    runtime::FixedClock clock(739000, runtime::kMidnight);
    ui::TopLevelWindowHost host;
    ui::ThreadManager threads(host);
    const patterns::ProcedureEnv env{files, errors, history, builder, clock, {}};
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = work.filePath("report.pdf");
    printer.setOutputFileName(pdf);
    std::int64_t directRows = 0;
    const double directBefore = directRead(bench::contactsPath(dir), directRows);
    if (directBefore < 0) return fail("the direct read failed");
    StallWatch stalls;
    const long rssBefore = statusKb("VmRSS");

    QElapsedTimer clockRun;
    clockRun.start();
    const int t = threads.start(reports::printContacts(env, reports::ContactOrder::ByContact,
                                                       [&printer] { return &printer; }));
    patterns::ReportRun* run = nullptr;
    if (ui::LogicalThread* th = threads.thread(t))
        if (!th->windows().empty()) run = th->windows()[0]->findChild<patterns::ReportRun*>();
    if (!run) return fail("the run did not start");
    print::ReportPreview* preview = nullptr;
    // The run's end is taken as the last moment it was seen reading, so that the time to
    // the first page is never less than it was.
    qint64 lastRunning = clockRun.nsecsElapsed();
    const auto previewOpen = [&] {
        if (run->state() == patterns::ReportRun::State::Running)
            lastRunning = clockRun.nsecsElapsed();
        ui::LogicalThread* th = threads.thread(t);
        preview = th ? qobject_cast<print::ReportPreview*>(th->activeWindow()) : nullptr;
        return preview != nullptr;
    };
    if (!waitFor(previewOpen, 3600))
        return fail("no preview; " + std::to_string(sink.messages().size()) + " messages");
    const double runSeconds = double(lastRunning) / 1e9;
    const double readStall = stalls.longestMs();
    const std::int64_t taken = run->taken();
    const int pages = preview->pageCount();
    const std::size_t recordBytes = run->document().recordBytes();
    const std::size_t spilled = std::size_t(run->document().spilledBytes());
    // Read now: the run goes with its window once the preview has printed or closed.
    const QStringList firstTexts = run->document().page(0).texts();
    const QStringList lastTexts = run->document().page(pages - 1).texts();
    const long rssAtEnd = statusKb("VmRSS");

    // From the run's end on: the first page, then moving about the pages.
    stalls.reset();
    print::PageView* view = preview->view();
    if (!waitFor([&] { return view->timesDrawn(0) > 0; }, 60)) return fail("no first page");
    const double firstPage = double(clockRun.nsecsElapsed() - lastRunning) / 1e6;
    const auto drawnAfter = [&](const std::function<void()>& move, int page) {
        move();
        return waitFor([&] { return view->timesDrawn(page) > 0; }, 60);
    };
    bool moved = drawnAfter([&] { view->scrollToPage(pages - 1); }, pages - 1) &&
                 drawnAfter([&] { view->scrollToPage(pages / 2); }, pages / 2);
    view->zoomIn();
    view->zoomOut();
    preview->findChild<QPushButton*>("?PREVIEW:TILE")->click();
    moved = moved && drawnAfter([&] { view->scrollToPage(pages / 3); }, pages / 3);
    // Zoomed out as far as it goes: the most pages in view at once.
    for (int i = 0; i < 20; ++i) {
        view->zoomOut();
        waitFor([] { return false; }, 0.05);
    }
    waitFor([] { return false; }, 0.3);  // let the zooms paint
    std::printf("pages_in_view_at_least_zoom=%d\n", int(view->pagesInView().size()));
    const double viewStall = stalls.longestMs();

    stalls.reset();
    QElapsedTimer clockPrint;
    clockPrint.start();
    const bool printing = qEnvironmentVariableIsEmpty("VX_REPORT_NO_PRINT");
    if (printing) {
        if (!preview->print()) return fail("could not start printing");
        if (!waitFor([&] { return threads.thread(t) == nullptr; }, 7200))
            return fail("printing did not end");
    }
    const double printSeconds = printing ? double(clockPrint.nsecsElapsed()) / 1e9 : 0;
    const double printStall = stalls.longestMs();
    if (!sink.messages().empty()) return fail("message: " + sink.messages().back().text);
    const long peak = statusKb("VmHWM");
    if (!printing) {
        preview->close();
        waitFor([&] { return threads.thread(t) == nullptr; }, 60);
    }
    std::int64_t directRowsAfter = 0;
    Ends ends;
    const double directAfter = directRead(bench::contactsPath(dir), directRowsAfter, &ends);
    if (directAfter < 0 || directRows != taken || directRowsAfter != taken)
        return fail("the direct read did not read the run's records");
    const auto holds = [](const QStringList& page, const QStringList& texts) {
        return std::all_of(texts.begin(), texts.end(),
                           [&](const QString& t) { return page.contains(t); });
    };
    if (!holds(firstTexts, ends.first) || !holds(lastTexts, ends.last))
        return fail("the direct read made other texts than the run's pages show");
    const double directSeconds = (directBefore + directAfter) / 2;

    std::printf("contacts=%lld\n", (long long)n);
    std::printf("records=%lld\n", (long long)taken);
    std::printf("pages=%d\n", pages);
    std::printf("records_per_s=%.0f\n", double(taken) / runSeconds);
    std::printf("direct_s=%.2f\n", directSeconds);
    std::printf("run_over_direct=%.2f\n", runSeconds / directSeconds);
    std::printf("run_pages_per_s=%.0f\n", double(pages) / runSeconds);
    std::printf("run_s=%.2f\n", runSeconds);
    std::printf("first_page_ms=%.1f\n", firstPage);
    std::printf("read_stall_ms=%.1f\n", readStall);
    std::printf("view_stall_ms=%.1f\n", viewStall);
    std::printf("view_moves_drawn=%d\n", moved ? 1 : 0);
    std::printf("print_s=%.2f\n", printSeconds);
    std::printf("pdf_pages_per_s=%.0f\n", double(pages) / printSeconds);
    std::printf("print_stall_ms=%.1f\n", printStall);
    std::printf("pdf_mb=%.1f\n", double(QFileInfo(pdf).size()) / 1e6);
    std::printf("record_kb=%.0f\n", double(recordBytes) / 1024.0);
    std::printf("spilled_mb=%.1f\n", double(spilled) / 1e6);
    std::printf("rss_start_mb=%.1f\n", rssBefore / 1024.0);
    std::printf("rss_run_end_mb=%.1f\n", rssAtEnd / 1024.0);
    std::printf("peak_mb=%.1f\n", peak / 1024.0);
    std::printf("peak_growth_mb=%.1f\n", (peak - rssBefore) / 1024.0);
    return 0;
}

std::map<std::string, double> measure(const QString& self, std::int64_t n) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(self, {"--size", QString::number(n)});
    std::map<std::string, double> out;
    if (!p.waitForFinished(-1) || p.exitCode() != 0) return out;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n')) {
        const int eq = line.indexOf('=');
        if (eq > 0) out[line.left(eq).toStdString()] = line.mid(eq + 1).toDouble();
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::installFontSubstitutions();
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == "--size") return child(args[2].toLongLong());

    QList<std::int64_t> sizes{10000, 100000};
    if (!qEnvironmentVariableIsEmpty("VX_REPORT_SIZES")) {
        sizes.clear();
        for (const QString& s : qEnvironmentVariable("VX_REPORT_SIZES").split(','))
            sizes << s.toLongLong();
    }
    std::vector<std::map<std::string, double>> results;
    for (std::int64_t n : sizes) {
        bench::GeneratedFile generated;
        if (!bench::ensureContacts(masterDir(n), n, generated).ok())
            return fail("generating " + masterDir(n));
        std::printf("Printcon:KeyCONTACT over %lld contacts ...\n", (long long)n);
        std::fflush(stdout);
        results.push_back(measure(app.applicationFilePath(), n));
        if (results.back().empty()) return fail("the run over " + std::to_string(n) + " failed");
    }
    const char* rows[] = {"records",         "pages",           "records_per_s",
                          "direct_s",        "run_over_direct", "spilled_mb",
                          "run_pages_per_s", "run_s",           "first_page_ms",
                          "read_stall_ms",   "view_stall_ms",   "print_s",
                          "pdf_pages_per_s", "print_stall_ms",  "pdf_mb",
                          "record_kb",       "rss_start_mb",    "rss_run_end_mb",
                          "peak_mb",         "peak_growth_mb",  "pages_in_view_at_least_zoom"};
    std::printf("\n%-18s", "");
    for (std::int64_t n : sizes) std::printf("%14lld", (long long)n);
    std::printf("\n");
    for (const char* r : rows) {
        std::printf("%-18s", r);
        for (const auto& m : results) std::printf("%14.1f", m.at(r));
        std::printf("\n");
    }
    bool met = true;
    std::printf("\nGoals\n");
    for (size_t i = 0; i < results.size(); ++i) {
        const auto& m = results[i];
        const bool first = m.at("first_page_ms") <= 1000;
        const double stall =
            std::max({m.at("read_stall_ms"), m.at("view_stall_ms"), m.at("print_stall_ms")});
        const bool smooth = stall <= 100;
        const bool fast = m.at("run_over_direct") <= 3;
        std::printf(
            "  %lld: run %.2fx the direct read (<= 3) %s; first page %.0f ms (<= 1000) %s; "
            "longest stall %.0f ms (<= 100) %s\n",
            (long long)sizes[i], m.at("run_over_direct"), fast ? "met" : "MISSED",
            m.at("first_page_ms"), first ? "met" : "MISSED", stall, smooth ? "met" : "MISSED");
        met = met && fast && first && smooth && m.at("view_moves_drawn") > 0;
    }
    if (results.size() >= 2) {
        const double ratio = results.back().at("peak_mb") / results.front().at("peak_mb");
        const bool ok = ratio <= 1.5;
        std::printf("  peak memory %lld / %lld: %.2fx (<= 1.5x) %s\n", (long long)sizes.back(),
                    (long long)sizes.front(), ratio, ok ? "met" : "MISSED");
        met = met && ok;
    }
    return met ? 0 : 2;
}
