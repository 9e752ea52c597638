// The browse benchmarks: the Lead Catagory and Customers browses as a user drives them
// (opening, changing tab, a typed locator letter, PageDown) against the same reads done
// straight through the storage layer on the same open file in the same run, and the
// purge of old recall dates against one SQL statement doing the same change. Figures are
// read as ratios (ratio_reporter.h); all reads are warm.
//
//   VX_BENCH_DIR  where the generated files are kept (default /tmp/vx-bench); the
//                 benchmarks work on copies of their own in it
//
//   vx_browse_bench [benchmark flags]   the timings
//   vx_browse_bench --memory=N          resident memory of an open Customers browse over
//                                       N contacts (run once per N: the peak is per process)
//
// Baselines: opening and changing tab make a view and read its first page (a window
// cannot read a new order without a view either); the locator and paging read through a
// view made beforehand, as the list's own is. Each is timed in turns with the window
// operation it stands for, in the same loop. Opening is also set against opening the
// same window over 10,000 contacts ("open-scale"): building the window is most of it,
// and that must not grow with the file.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTabWidget>
#include <QTableView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "bench/browse_purge.h"
#include "bench/browse_station.h"
#include "bench/contact_generator.h"
#include "bench/ratio_reporter.h"
#include "categories/category_browse.h"
#include "categories/category_browse_window.h"
#include "contacts/customer_browse.h"
#include "contacts/customer_browse_window.h"
#include "contacts/customer_tabs.h"
#include "data/dictionary.h"
#include "data/field_ids.h"
#include "platform/storage/sqlite_view.h"
#include "platform/ui/browse_list.h"
#include "platform/ui/browse_model.h"

namespace {

using namespace vx;
using bench::BrowseStation;
using bench::paired;

constexpr std::int64_t kCategories = 100000;
constexpr std::int64_t kContacts = 1000000;

std::string root() {
    const char* d = std::getenv("VX_BENCH_DIR");
    return d && *d ? d : "/tmp/vx-bench";
}
std::string masterDir(std::int64_t n) { return root() + "/contacts-" + std::to_string(n); }

ui::BrowseList* browseOf(ui::Window* w) {
    auto* list = w ? w->control<QTableView>("?BROWSE:1") : nullptr;
    return list ? list->findChild<ui::BrowseList*>() : nullptr;
}

// A key pressed in the list widget, as the keyboard delivers it. The widget is found
// once per window: finding it is the benchmark's work, not the window's.
void sendKey(ui::Window* w, int key, const QString& text) {
    static QPointer<ui::Window> window;
    static QPointer<QTableView> list;
    if (window != w || !list) {
        window = w;
        list = browseOf(w)->list();
    }
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(list, &press);
}

// A record of `def` with every field empty except `field`.
storage::Record probe(const data::FileDef& def, int field, storage::Value value) {
    data::RecordBuffer b(def);
    b.clear();
    storage::Record r = b.record();
    r.values[size_t(field)] = std::move(value);
    return r;
}

// ---------------------------------------------------------------- one browse, many reads

// A station with one browse window open on it, and the same file's views for the
// baselines. The file stays open between windows, held by the benchmark as another
// window of the frame would hold it.
struct OpenBrowse {
    std::unique_ptr<BrowseStation> station;
    data::DataFiles::Set* set = nullptr;
    ui::Procedure procedure;
    ui::Window* window = nullptr;
    int page = 0;
    std::string why;

    bool open(const std::string& dir, data::FileId id,
              const std::function<ui::Procedure(BrowseStation&)>& make, runtime::DayNumber today) {
        station = std::make_unique<BrowseStation>(dir, today);
        set = &station->files->of(id);
        set->rm.open();
        if (set->fm.ensureOpen() != data::Outcome::Ok) {
            why = station->lastMessage();
            return false;
        }
        procedure = make(*station);
        window = station->start(procedure);
        QApplication::processEvents();
        if (!window || !browseOf(window) || browseOf(window)->model().isEmpty()) {
            why = "the browse did not open with rows: " + station->lastMessage();
            return false;
        }
        page = browseOf(window)->model().pageSize();
        return true;
    }
    ui::BrowseList& list() { return *browseOf(window); }
    storage::DataFile& file() { return *set->fm.file(); }
    std::unique_ptr<storage::View> view(const storage::ViewSpec& viewSpec) {
        storage::Error e;
        return file().view(viewSpec, e);
    }
};

OpenBrowse* g_cat = nullptr;
OpenBrowse* g_cust = nullptr;
OpenBrowse* g_cust10k = nullptr;

// The list's model alone, over a view of its own: what the browse reads, without the
// widget around it. Its order is set up as the browse pattern sets up its own.
struct BareModel {
    ui::BrowseModel model;
    BareModel(OpenBrowse& b, const storage::ViewSpec& viewSpec, int locatorField,
              ui::Estimate estimate) {
        model.setPageSize(b.page);
        model.setView(b.view(viewSpec), orderFor(b, viewSpec, locatorField, estimate));
        model.readFirst();
    }
    static ui::BrowseOrder orderFor(OpenBrowse& b, const storage::ViewSpec& viewSpec,
                                    int locatorField, ui::Estimate estimate) {
        const data::FileDef& fd = b.set->fm.def();
        const data::KeyDef& key = fd.keys.at(size_t(viewSpec.key));
        data::RecordBuffer blank(fd);
        blank.clear();
        for (size_t i = 0; i < viewSpec.rangeEqual.size(); ++i)
            blank.record().values[size_t(key.components[i].field)] = viewSpec.rangeEqual[i];
        ui::BrowseOrder bo;
        bo.blank = blank.record();
        for (size_t i = 0; i < key.components.size(); ++i)
            if (key.components[i].field == locatorField) {
                bo.locatorColumn = locatorField;
                bo.locatorComponents = int(i) + 1;
            }
        bo.estimate = estimate;
        bo.estimateColumn =
            key.components[std::min(viewSpec.rangeEqual.size(), key.components.size() - 1)].field;
        return bo;
    }
};

// Each benchmark below times the window (or its list model) in turns with the storage
// reads it stands for (bench::paired), so that a busy machine slows both alike.

std::vector<storage::Record> g_rows;  // what the baselines read

// The first page of a new view: what a window must read to show an order.
auto firstPageOf(OpenBrowse& b, const storage::ViewSpec& viewSpec) {
    return [&b, viewSpec] {
        auto v = b.view(viewSpec);
        if (v) v->first(b.page, g_rows);
    };
}

void openModel(benchmark::State& state, OpenBrowse& b, const storage::ViewSpec& viewSpec,
               int locatorField, ui::Estimate estimate) {
    ui::BrowseModel model;
    model.setPageSize(b.page);
    const ui::BrowseOrder order = BareModel::orderFor(b, viewSpec, locatorField, estimate);
    paired(
        state, "view", [] {},
        [&] {
            model.setView(b.view(viewSpec), order);
            model.readFirst();
        },
        firstPageOf(b, viewSpec));
    if (model.isEmpty() || g_rows.empty()) state.SkipWithError("no first page");
}

// Two locator letters taking turns, so that each is a fresh locate, against the seek
// of the same letter through a view made beforehand (as the list's own is).
struct Letters {
    int i = 0;
    const char* text() const { return i ? "d" : "m"; }
    int key() const { return i ? Qt::Key_D : Qt::Key_M; }
};

auto seekLetter(OpenBrowse& b, const storage::ViewSpec& viewSpec, int field, int components,
                const Letters& l) {
    auto v = std::shared_ptr<storage::View>(b.view(viewSpec));
    const storage::Record at[] = {probe(b.set->fm.def(), field, std::string("m")),
                                  probe(b.set->fm.def(), field, std::string("d"))};
    return [v, at0 = at[0], at1 = at[1], components, &b, &l] {
        v->seek(l.i ? at1 : at0, components, b.page, g_rows);
    };
}

void locateModel(benchmark::State& state, OpenBrowse& b, const storage::ViewSpec& viewSpec,
                 int locatorField, ui::Estimate estimate) {
    BareModel m(b, viewSpec, locatorField, estimate);
    Letters l;
    paired(
        state, "view", [&] { l.i ^= 1; }, [&] { m.model.locate(QString::fromLatin1(l.text())); },
        seekLetter(b, viewSpec, locatorField, 1, l));
    if (m.model.isEmpty() || g_rows.empty()) state.SkipWithError("the locator found nothing");
}

// A typed letter in the list.
void locateBrowse(benchmark::State& state, OpenBrowse& b, int sheetTab,
                  const storage::ViewSpec& viewSpec, int field) {
    if (auto* sheet = b.window->control<QTabWidget>("?CURRENTTAB"))
        sheet->setCurrentIndex(sheetTab);
    Letters l;
    paired(
        state, "view", [&] { l.i ^= 1; },
        [&] { sendKey(b.window, l.key(), QString::fromLatin1(l.text())); },
        seekLetter(b, viewSpec, field, 1, l));
    if (b.list().model().isEmpty() || g_rows.empty())
        state.SkipWithError("the locator emptied the list");
}

// Paging on through a view made beforehand, back to the top (untimed) at its end.
struct ViewPager {
    std::shared_ptr<storage::View> v;
    storage::Record last;
    bool atEnd = true;
    ViewPager(OpenBrowse& b, const storage::ViewSpec& viewSpec) : v(b.view(viewSpec)) {}
    void restartIfAtEnd(int page) {
        if (!atEnd) return;
        v->first(page, g_rows);
        if (!g_rows.empty()) last = g_rows.back();
        atEnd = g_rows.empty();
    }
    void next(int page) {
        v->after(last, page, g_rows);
        atEnd = g_rows.empty();
        if (!atEnd) last = g_rows.back();
    }
};

void pageModel(benchmark::State& state, OpenBrowse& b, const storage::ViewSpec& viewSpec,
               int locatorField, ui::Estimate estimate) {
    BareModel m(b, viewSpec, locatorField, estimate);
    ViewPager pager(b, viewSpec);
    int moved = 1;
    paired(
        state, "view",
        [&] {
            if (moved == 0) m.model.readFirst();
            pager.restartIfAtEnd(b.page);
        },
        [&] { m.model.scrollBy(b.page, &moved); }, [&] { pager.next(b.page); });
}

// PageDown in the list.
void pageBrowse(benchmark::State& state, OpenBrowse& b, int sheetTab,
                const storage::ViewSpec& viewSpec) {
    if (auto* sheet = b.window->control<QTabWidget>("?CURRENTTAB"))
        sheet->setCurrentIndex(sheetTab);
    auto& model = b.list().model();
    ViewPager pager(b, viewSpec);
    bool atEnd = false;
    paired(
        state, "view",
        [&] {
            if (atEnd) sendKey(b.window, Qt::Key_Home, {});
            pager.restartIfAtEnd(b.page);
        },
        [&] {
            const storage::Position before = model.record(model.rowCount() - 1).position;
            sendKey(b.window, Qt::Key_PageDown, {});
            atEnd = model.record(model.rowCount() - 1).position == before;
        },
        [&] { pager.next(b.page); });
}

// Opening: the procedure started on a thread of its own until its list holds its first
// page, against the first page of a new view of its first order. The file stays open,
// held by the benchmark as another window of the frame would hold it.
void openBrowse(benchmark::State& state, OpenBrowse& b, const storage::ViewSpec& viewSpec) {
    ui::Window* w = nullptr;
    bool rows = true;
    paired(
        state, "view",
        [&] {
            if (w) b.station->close(w);
            w = nullptr;
        },
        [&] {
            w = b.station->start(b.procedure);
            rows = w && browseOf(w) && !browseOf(w)->model().isEmpty();
        },
        firstPageOf(b, viewSpec));
    if (w) b.station->close(w);
    if (!rows) state.SkipWithError("the browse opened no rows");
}

// Opening over the large file against opening over a small one: what opening costs
// beyond its reads (building the window) must not grow with the file.
void openScale(benchmark::State& state, OpenBrowse& large, OpenBrowse& small) {
    ui::Window* l = nullptr;
    ui::Window* s = nullptr;
    paired(
        state, "10k",
        [&] {
            if (l) large.station->close(l);
            if (s) small.station->close(s);
            l = s = nullptr;
        },
        [&] { l = large.station->start(large.procedure); },
        [&] { s = small.station->start(small.procedure); });
    const bool rows = l && s && !browseOf(l)->model().isEmpty() && !browseOf(s)->model().isEmpty();
    if (l) large.station->close(l);
    if (s) small.station->close(s);
    if (!rows) state.SkipWithError("a browse opened no rows");
}

// The window alone, built and shown with no list filled: what opening costs before any
// record is read.
void openWindowOnly(benchmark::State& state, OpenBrowse& b, const ui::WindowDefinition& def,
                    const storage::ViewSpec& viewSpec) {
    ui::Window* w = nullptr;
    paired(
        state, "view",
        [&] {
            delete w;
            w = nullptr;
            QApplication::processEvents();
        },
        [&] {
            w = b.station->builder.build(def);
            b.station->host.show(w);
        },
        firstPageOf(b, viewSpec));
    delete w;
}

// Changing tab: the sheet moves to `sheetTab` from the tab before it (untimed), against
// the tab's view with CURSALES from the row highlighted before the switch, and its first
// page.
void tabBrowse(benchmark::State& state, OpenBrowse& b, int sheetTab) {
    auto* sheet = b.window->control<QTabWidget>("?CURRENTTAB");
    const int other = sheetTab == 0 ? 1 : 0;
    sheet->setCurrentIndex(other);
    const storage::Record* r = b.list().currentRecord();
    const std::string sales = r ? contacts::curSales(r->text(data::con::USER1)) : std::string();
    const auto& tab = contacts::customerTabs()[size_t(contacts::tabOrder()[size_t(sheetTab)])];
    const storage::ViewSpec viewSpec =
        patterns::listViewSpec(contacts::customerOrder(tab, [&] { return sales; }));
    paired(
        state, "view", [&] { sheet->setCurrentIndex(other); },
        [&] { sheet->setCurrentIndex(sheetTab); }, firstPageOf(b, viewSpec));
    if (b.list().model().isEmpty() || g_rows.empty()) state.SkipWithError("the tab shows no rows");
}

// ---------------------------------------------------------------- memory

ui::Procedure makeBrwCat(BrowseStation& s) { return categories::brwCat(s.env); }
ui::Procedure makeBrwCust(BrowseStation& s) { return contacts::brwCust(s.env); }

// Resident memory before the browse opens, once it shows its first page, and after it
// has been driven through every tab, 200 pages and the locator; and the process's peak.
int measureMemory(std::int64_t n) {
    bench::GeneratedFile made;
    if (auto e = bench::ensureContacts(masterDir(n), n, made); !e.ok()) {
        std::fprintf(stderr, "%s\n", e.describe().c_str());
        return 1;
    }
    std::string why;
    const std::string dir = root() + "/browse-cust-" + std::to_string(n);
    if (!bench::copyContacts(made.path, dir, false, why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
    }
    const std::int64_t before = bench::residentKb();
    OpenBrowse b;
    if (!b.open(dir, data::FileId::Contacts, makeBrwCust,
                bench::ContactGenerator::referenceDay())) {
        std::fprintf(stderr, "%s\n", b.why.c_str());
        return 1;
    }
    const std::int64_t opened = bench::residentKb();
    auto* sheet = b.window->control<QTabWidget>("?CURRENTTAB");
    for (int t = 0; t < sheet->count(); ++t) {
        sheet->setCurrentIndex(t);
        for (int p = 0; p < 200; ++p) sendKey(b.window, Qt::Key_PageDown, {});
        sendKey(b.window, Qt::Key_M, QStringLiteral("m"));
        QApplication::processEvents();
    }
    const std::int64_t driven = bench::residentKb();
    std::printf(
        "contacts %lld: VmRSS before open %lld kB, open %lld kB (+%lld), after 10 tabs x "
        "200 pages %lld kB (+%lld); VmHWM %lld kB\n",
        static_cast<long long>(n), static_cast<long long>(before), static_cast<long long>(opened),
        static_cast<long long>(opened - before), static_cast<long long>(driven),
        static_cast<long long>(driven - before), static_cast<long long>(bench::peakResidentKb()));
    return 0;
}

}  // namespace

// The SQL of each read of the view a Customers tab makes, as the driver runs it.
int printTabSql(int sheetTab) {
    OpenBrowse b;
    const std::string dir = root() + "/browse-cust-" + std::to_string(kContacts);
    if (!b.open(dir, data::FileId::Contacts, makeBrwCust, bench::ContactGenerator::referenceDay()))
        return 1;
    const auto& tab = contacts::customerTabs()[size_t(contacts::tabOrder()[size_t(sheetTab)])];
    auto v =
        b.view(patterns::listViewSpec(contacts::customerOrder(tab, [] { return std::string(); })));
    if (auto* sv = dynamic_cast<storage::sqlite::SqliteView*>(v.get()))
        for (const auto& sql : sv->statementsForPlanCheck()) std::printf("%s\n", sql.c_str());
    return 0;
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--memory=", 9) == 0)
            return measureMemory(std::atoll(argv[i] + 9));
        else if (std::strncmp(argv[i], "--sql=", 6) == 0)
            return printTabSql(std::atoi(argv[i] + 6));

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const runtime::DayNumber today = bench::ContactGenerator::referenceDay();
    std::string why;

    // The Lead Catagory browse over an artificial Cat file.
    const std::string catDir = root() + "/browse-cat-" + std::to_string(kCategories);
    OpenBrowse cat;
    if (!bench::ensureCategories(catDir, kCategories, why) ||
        !cat.open(catDir, data::FileId::Cat, makeBrwCat, today)) {
        std::fprintf(stderr, "%s%s\n", why.c_str(), cat.why.c_str());
        return 1;
    }
    g_cat = &cat;
    storage::ViewSpec catSpec;
    catSpec.key = data::cat::KeyDesc;
    catSpec.withMemos = false;
    std::printf("BrwCat over %lld categories, %d rows a page\n",
                static_cast<long long>(kCategories), cat.page);
    using benchmark::RegisterBenchmark;
    auto add = [](const std::string& name, auto fn) {
        RegisterBenchmark(name.c_str(), fn)->UseManualTime()->Unit(benchmark::kMicrosecond);
    };
    add("open/cat100k/browse", [catSpec](benchmark::State& s) { openBrowse(s, *g_cat, catSpec); });
    add("open/cat100k/window-only", [catSpec](benchmark::State& s) {
        openWindowOnly(s, *g_cat, categories::brwCatDefinition(), catSpec);
    });
    add("open/cat100k/model", [catSpec](benchmark::State& s) {
        openModel(s, *g_cat, catSpec, data::cat::DESC, ui::Estimate::Alphabetic);
    });
    add("locate/cat100k/browse",
        [catSpec](benchmark::State& s) { locateBrowse(s, *g_cat, 0, catSpec, data::cat::DESC); });
    add("locate/cat100k/model", [catSpec](benchmark::State& s) {
        locateModel(s, *g_cat, catSpec, data::cat::DESC, ui::Estimate::Alphabetic);
    });
    add("page/cat100k/browse",
        [catSpec](benchmark::State& s) { pageBrowse(s, *g_cat, 0, catSpec); });
    add("page/cat100k/model", [catSpec](benchmark::State& s) {
        pageModel(s, *g_cat, catSpec, data::cat::DESC, ui::Estimate::Alphabetic);
    });

    // The Customers browse over a copy of the generated file.
    const std::string custDir = root() + "/browse-cust-" + std::to_string(kContacts);
    OpenBrowse cust;
    if (!bench::copyContacts(masterDir(kContacts) + "/CONTACTS.TPS", custDir, false, why) ||
        !cust.open(custDir, data::FileId::Contacts, makeBrwCust, today)) {
        std::fprintf(stderr, "%s%s\n", why.c_str(), cust.why.c_str());
        return 1;
    }
    g_cust = &cust;
    // The same window over 10,000 contacts, for opening.
    constexpr std::int64_t kFewContacts = 10000;
    bench::GeneratedFile few;
    OpenBrowse cust10k;
    if (!bench::ensureContacts(masterDir(kFewContacts), kFewContacts, few).ok() ||
        !bench::copyContacts(few.path, root() + "/browse-cust-" + std::to_string(kFewContacts),
                             false, why) ||
        !cust10k.open(root() + "/browse-cust-" + std::to_string(kFewContacts),
                      data::FileId::Contacts, makeBrwCust, today)) {
        std::fprintf(stderr, "%s%s\n", why.c_str(), cust10k.why.c_str());
        return 1;
    }
    g_cust10k = &cust10k;
    std::printf("BrwCust over %lld contacts, %d rows a page\n", static_cast<long long>(kContacts),
                cust.page);
    const auto& tabs = contacts::customerTabs();
    const auto order = contacts::tabOrder();
    auto specOf = [&](int sheetTab) {
        return patterns::listViewSpec(contacts::customerOrder(tabs[size_t(order[size_t(sheetTab)])],
                                                              [] { return std::string(); }));
    };
    add("open/cust1m/browse",
        [viewSpec = specOf(0)](benchmark::State& s) { openBrowse(s, *g_cust, viewSpec); });
    add("open-scale/cust1m/browse", [](benchmark::State& s) { openScale(s, *g_cust, *g_cust10k); });
    add("open/cust1m/window-only", [viewSpec = specOf(0)](benchmark::State& s) {
        openWindowOnly(s, *g_cust, contacts::brwCustWindow(), viewSpec);
    });
    add("open/cust1m/model", [viewSpec = specOf(0)](benchmark::State& s) {
        openModel(s, *g_cust, viewSpec, data::con::PID, ui::Estimate::Numeric);
    });
    for (int t = 0; t < 10; ++t)
        add("tab/" + std::string(tabs[size_t(order[size_t(t)])].caption) + "/browse",
            [t](benchmark::State& s) { tabBrowse(s, *g_cust, t); });
    // Locator and paging on the "Company" (sheet tab 3), "Contact" (2) and "PID" (0) orders.
    add("locate/cust1m-Company/browse", [viewSpec = specOf(3)](benchmark::State& s) {
        locateBrowse(s, *g_cust, 3, viewSpec, data::con::COMPANY);
    });
    add("locate/cust1m-Company/model", [viewSpec = specOf(3)](benchmark::State& s) {
        locateModel(s, *g_cust, viewSpec, data::con::COMPANY, ui::Estimate::Alphabetic);
    });
    add("locate/cust1m-Contact/browse", [viewSpec = specOf(2)](benchmark::State& s) {
        locateBrowse(s, *g_cust, 2, viewSpec, data::con::CONTACT);
    });
    add("page/cust1m-PID/browse",
        [viewSpec = specOf(0)](benchmark::State& s) { pageBrowse(s, *g_cust, 0, viewSpec); });
    add("page/cust1m-PID/model", [viewSpec = specOf(0)](benchmark::State& s) {
        pageModel(s, *g_cust, viewSpec, data::con::PID, ui::Estimate::Numeric);
    });
    add("page/cust1m-Company/browse",
        [viewSpec = specOf(3)](benchmark::State& s) { pageBrowse(s, *g_cust, 3, viewSpec); });

    // The purge, each side on a fresh copy of the generated file.
    bench::PurgeCase purge{masterDir(kContacts) + "/CONTACTS.TPS", root()};
    if (!bench::findPurgeCutoff(purge, why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
    }
    std::printf("purge cut-off: day %lld (the median recall date); %lld recall dates stay\n",
                static_cast<long long>(purge.cutoff), static_cast<long long>(purge.expectLeft));
    RegisterBenchmark("purge/cust1m/ours",
                      [purge](benchmark::State& s) { bench::purgeOurs(s, purge, 0); })
        ->Iterations(1)
        ->Unit(benchmark::kSecond)
        ->UseRealTime();
    // The same purge in larger transactions: how much of it is the number of commits.
    RegisterBenchmark("purge/cust1m/ours-step10000",
                      [purge](benchmark::State& s) { bench::purgeOurs(s, purge, 10000); })
        ->Iterations(1)
        ->Unit(benchmark::kSecond)
        ->UseRealTime();
    RegisterBenchmark("purge/cust1m/ours-step50000",
                      [purge](benchmark::State& s) { bench::purgeOurs(s, purge, 50000); })
        ->Iterations(1)
        ->Unit(benchmark::kSecond)
        ->UseRealTime();
    RegisterBenchmark("purge/cust1m/sql",
                      [purge](benchmark::State& s) { bench::purgeSql(s, purge); })
        ->Iterations(1)
        ->Unit(benchmark::kSecond)
        ->UseRealTime();

    bench::RatioReporter reporter({"view", "sql", "10k"});
    for (const char* op : {"open", "open-scale", "tab", "locate", "page"})
        reporter.setTarget(op, 1.5);
    reporter.setReference("window-only");
    reporter.setTarget("purge", 2.0);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.allTargetsMet() ? 0 : 2;
}
