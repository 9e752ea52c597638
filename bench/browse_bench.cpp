// The browse benchmarks: the Lead Catagory and Customers browses as a user drives them
// (opening, changing tab, a typed locator letter, PageDown, the list drawn again after
// a page) against the same reads written directly in SQL on the same file in the same
// run, and the purge of old recall dates against one SQL statement doing the same
// change. Figures are read as ratios (ratio_reporter.h); all reads are warm.
//
//   VX_BENCH_N    contacts in the Customers file (default 1,000,000); the purge runs at
//                 a tenth of it too, and opening at 10,000
//   VX_BENCH_DIR  where the generated files are kept (default /tmp/vx-bench, shared with
//                 vx_storage_bench); the benchmarks work on copies of their own in it
//
//   vx_browse_bench [benchmark flags]   the timings (--benchmark_list_tests lists them
//                                       without generating anything)
//   vx_browse_bench --memory=N          resident memory of an open Customers browse over
//                                       N contacts (run once per N: the peak is per process)
//
// Baselines: every window action is timed in turns, in the same loop, with the reads
// it stands for written in SQL (bench::DirectPage: statements prepared once over the
// key's index, values bound once, memos left out as the lists leave them), checked
// first to return the very records the window shows. Opening is stated in its parts
// (open-parts: building with the first read, layout, first paint offscreen) at the
// full file and at 10,000, and set against opening over 10,000 contacts
// ("open-scale"): building the window must not grow with the file. The list's redraw
// after a page change is set against drawing the same cell texts with one drawText
// each ("text").

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QStaticText>
#include <QTabWidget>
#include <QTableView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "bench/bench_files.h"
#include "bench/browse_import.h"
#include "bench/browse_purge.h"
#include "bench/browse_station.h"
#include "bench/contact_generator.h"
#include "bench/customer_tab_sql.h"
#include "bench/direct_page.h"
#include "bench/open_browse.h"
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
using bench::BareModel;
using bench::browseOf;
using bench::BrowseStation;
using bench::directFor;
using bench::directOnTab;
using bench::masterDir;
using bench::OpenBrowse;
using bench::paired;
using bench::root;
using bench::sameRows;
using bench::sendKey;

constexpr std::int64_t kCategories = 100000;

OpenBrowse* g_cat = nullptr;
OpenBrowse* g_cust = nullptr;
OpenBrowse* g_cust10k = nullptr;

// Each benchmark below times the window (or its list model) in turns with the same
// reads written directly in SQL (bench::DirectPage: prepared once, values bound once),
// so that a busy machine slows both alike; before timing, the direct read is checked to
// return the very records the window shows.

void openModel(benchmark::State& state, OpenBrowse& b, const storage::ViewSpec& viewSpec,
               int locatorField, ui::Estimate estimate) {
    std::string why;
    auto direct = directFor(b, viewSpec, why);
    if (!direct) return state.SkipWithError(why.c_str());
    ui::BrowseModel model;
    model.setPageSize(b.page);
    const ui::BrowseOrder order = BareModel::orderFor(b, viewSpec, locatorField, estimate);
    auto ours = [&] {
        model.setView(b.view(viewSpec), order);
        model.readFirst();
    };
    ours();
    direct->first();
    if (why = sameRows(*direct, model); !why.empty()) return state.SkipWithError(why.c_str());
    paired(
        state, "sql", [] {}, ours, [&] { direct->first(); });
}

// Two locator letters taking turns, so that each is a fresh locate, against the direct
// seek of the same letter.
struct Letters {
    int i = 0;
    const char* text() const { return i ? "d" : "m"; }
    int key() const { return i ? Qt::Key_D : Qt::Key_M; }
    storage::Value value() const { return std::string(text()); }
};

// Checks both letters: after `locate`, the model shows what the direct seek reads.
template <typename Locate>
std::string vetLetters(bench::DirectPage& direct, const ui::BrowseModel& model, Letters& l,
                       Locate locate) {
    for (int i = 0; i < 2; ++i) {
        l.i ^= 1;
        locate();
        direct.seek({l.value()});
        if (auto why = sameRows(direct, model); !why.empty())
            return std::string("locator ") + l.text() + ": " + why;
    }
    return {};
}

void locateModel(benchmark::State& state, OpenBrowse& b, const storage::ViewSpec& viewSpec,
                 int locatorField, ui::Estimate estimate) {
    std::string why;
    auto direct = directFor(b, viewSpec, why);
    if (!direct) return state.SkipWithError(why.c_str());
    BareModel m(b, viewSpec, locatorField, estimate);
    Letters l;
    auto locate = [&] { m.model.locate(QString::fromLatin1(l.text())); };
    if (why = vetLetters(*direct, m.model, l, locate); !why.empty())
        return state.SkipWithError(why.c_str());
    paired(
        state, "sql", [&] { l.i ^= 1; }, locate, [&] { direct->seek({l.value()}); });
}

// A typed letter in the list.
void locateBrowse(benchmark::State& state, OpenBrowse& b, int sheetTab,
                  const storage::ViewSpec& viewSpec) {
    std::string why;
    auto direct = directOnTab(b, sheetTab, viewSpec, why);
    if (!direct) return state.SkipWithError(why.c_str());
    Letters l;
    auto locate = [&] { sendKey(b.window, l.key(), QString::fromLatin1(l.text())); };
    if (why = vetLetters(*direct, b.list().model(), l, locate); !why.empty())
        return state.SkipWithError(why.c_str());
    paired(
        state, "sql", [&] { l.i ^= 1; }, locate, [&] { direct->seek({l.value()}); });
}

// Paging on from the first page, both sides back to the top (untimed) at the end of
// the order. `pageDown` moves the window or model one page on and answers whether it
// moved; the pages it shows are checked against the direct ones for a few pages first.
template <typename Home, typename PageDown>
void pageOn(benchmark::State& state, bench::DirectPage& direct, const ui::BrowseModel& model,
            Home home, PageDown pageDown) {
    home();
    direct.first();
    for (int p = 0; p < 3; ++p) {
        pageDown();
        direct.next();
        if (auto why = sameRows(direct, model); !why.empty())
            return state.SkipWithError(("page " + std::to_string(p + 2) + ": " + why).c_str());
    }
    bool atEnd = false;
    paired(
        state, "sql",
        [&] {
            if (atEnd || direct.rows().empty()) {
                home();
                direct.first();
                atEnd = false;
            }
        },
        [&] { atEnd = !pageDown(); }, [&] { direct.next(); });
}

void pageModel(benchmark::State& state, OpenBrowse& b, const storage::ViewSpec& viewSpec,
               int locatorField, ui::Estimate estimate) {
    std::string why;
    auto direct = directFor(b, viewSpec, why);
    if (!direct) return state.SkipWithError(why.c_str());
    BareModel m(b, viewSpec, locatorField, estimate);
    pageOn(
        state, *direct, m.model, [&] { m.model.readFirst(); },
        [&] {
            int moved = 0;
            m.model.scrollBy(b.page, &moved);
            return moved != 0;
        });
}

// PageDown in the list.
void pageBrowse(benchmark::State& state, OpenBrowse& b, int sheetTab,
                const storage::ViewSpec& viewSpec) {
    std::string why;
    auto direct = directOnTab(b, sheetTab, viewSpec, why);
    if (!direct) return state.SkipWithError(why.c_str());
    auto& model = b.list().model();
    // Home, with the highlight on the page's last line: each PageDown then reads a page.
    auto home = [&] {
        sendKey(b.window, Qt::Key_Home, {});
        b.list().list()->setCurrentIndex(model.index(model.rowCount() - 1, 0));
    };
    pageOn(state, *direct, model, home, [&] {
        const storage::Position before = model.record(model.rowCount() - 1).position;
        sendKey(b.window, Qt::Key_PageDown, {});
        return model.record(model.rowCount() - 1).position != before;
    });
}

// The list drawn again after a page change, offscreen at the window's designed size:
// PageDown (untimed), then the list's viewport painted into an image of its size. The
// yardstick draws the same cell texts into the same image with one drawText each, as
// little as any list must do to show them; it keeps nothing from one page to the next.
// With `back`, PageDown and PageUp take turns, so that every page drawn was drawn just
// before: the list may keep its texts shaped, so the yardstick keeps them too (laid out
// once as static texts, drawn again from them), or it would pay what the list does not.
void redrawBrowse(benchmark::State& state, OpenBrowse& b, int sheetTab, bool back = false) {
    if (auto* sheet = b.window->control<QTabWidget>("?CURRENTTAB"))
        sheet->setCurrentIndex(sheetTab);
    QTableView* view = b.list().list();
    QWidget* viewport = view->viewport();
    QImage image(viewport->size(), QImage::Format_ARGB32_Premultiplied);
    auto& model = b.list().model();
    int cells = 0;
    if (back) {
        // Away from the first page, so that PageUp has a page to go back to.
        sendKey(b.window, Qt::Key_Home, {});
        sendKey(b.window, Qt::Key_PageDown, {});
        sendKey(b.window, Qt::Key_PageDown, {});
    }
    bool up = false;
    QHash<QString, QStaticText> shaped;  // back: the texts of the pages drawn just before
    paired(
        state, "text",
        [&] {
            if (back) {
                sendKey(b.window, (up = !up) ? Qt::Key_PageUp : Qt::Key_PageDown, {});
                return;
            }
            const storage::Position before = model.record(model.rowCount() - 1).position;
            sendKey(b.window, Qt::Key_PageDown, {});
            if (model.record(model.rowCount() - 1).position == before)
                sendKey(b.window, Qt::Key_Home, {});
        },
        [&] { viewport->render(&image); },
        [&] {
            QPainter p(&image);
            p.fillRect(image.rect(), view->palette().base());
            p.setFont(view->font());
            cells = 0;
            for (int r = 0; r < model.rowCount(); ++r)
                for (int c = 0; c < model.columnCount(); ++c) {
                    const QRect cell = view->visualRect(model.index(r, c));
                    if (!cell.intersects(image.rect())) continue;
                    const QString text = model.data(model.index(r, c), Qt::DisplayRole).toString();
                    ++cells;
                    if (!back) {
                        p.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, text);
                        continue;
                    }
                    auto it = shaped.find(text);
                    if (it == shaped.end()) {
                        if (shaped.size() > 4096) shaped.clear();
                        it = shaped.insert(text, QStaticText(text));
                        it->setTextFormat(Qt::PlainText);
                        it->prepare(QTransform(), p.font());
                    }
                    const QSizeF size = it->size();
                    p.save();
                    p.setClipRect(cell);
                    p.drawStaticText(
                        QPointF(cell.left(), cell.top() + (cell.height() - size.height()) / 2),
                        *it);
                    p.restore();
                }
        });
    state.counters["cells"] = double(cells);
}

// Opening: the procedure started on a thread of its own until its list holds its first
// page, against the direct read of that page. The file stays open, held by the
// benchmark as another window of the frame would hold it. The time is shown beside
// the read for reference; its parts are in open-parts.
void openBrowse(benchmark::State& state, OpenBrowse& b, const storage::ViewSpec& viewSpec) {
    std::string why;
    auto direct = directFor(b, viewSpec, why);
    if (!direct) return state.SkipWithError(why.c_str());
    ui::Window* w = nullptr;
    bool rows = true;
    paired(
        state, "sql",
        [&] {
            if (w) b.station->close(w);
            w = nullptr;
        },
        [&] {
            w = b.station->start(b.procedure);
            rows = w && browseOf(w) && !browseOf(w)->model().isEmpty();
        },
        [&] { direct->first(); });
    if (w) b.station->close(w);
    if (!rows) state.SkipWithError("the browse opened no rows");
}

// Opening in its parts, each timed on its own: building the window (the procedure
// started until its list holds its first page), its layout, and its first paint
// offscreen. The benchmark's time is the whole; the parts are its counters, in ms.
void openParts(benchmark::State& state, OpenBrowse& b) {
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::time_point from, Clock::time_point to) {
        return std::chrono::duration<double, std::milli>(to - from).count();
    };
    ui::Window* w = nullptr;
    double build = 0, layout = 0, paint = 0;
    QImage image;
    for (auto _ : state) {
        if (w) b.station->close(w);
        QApplication::processEvents();
        const Clock::time_point t0 = Clock::now();
        w = b.station->start(b.procedure);
        const Clock::time_point t1 = Clock::now();
        if (!w) break;
        // What the event loop does before the first frame: polish and lay out.
        w->ensurePolished();
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::sendPostedEvents(nullptr, QEvent::Polish);
        const Clock::time_point t2 = Clock::now();
        if (image.size() != w->size())
            image = QImage(w->size(), QImage::Format_ARGB32_Premultiplied);
        w->render(&image);
        const Clock::time_point t3 = Clock::now();
        build += ms(t0, t1);
        layout += ms(t1, t2);
        paint += ms(t2, t3);
        state.SetIterationTime(std::chrono::duration<double>(t3 - t0).count());
    }
    if (w) b.station->close(w);
    if (!w) return state.SkipWithError("the browse did not open");
    const double n = double(state.iterations());
    state.counters["build_ms"] = build / n;
    state.counters["layout_ms"] = layout / n;
    state.counters["paint_ms"] = paint / n;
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
    std::string why;
    auto direct = directFor(b, viewSpec, why);
    if (!direct) return state.SkipWithError(why.c_str());
    ui::Window* w = nullptr;
    paired(
        state, "sql",
        [&] {
            delete w;
            w = nullptr;
            QApplication::processEvents();
        },
        [&] {
            w = b.station->builder.build(def);
            b.station->host.show(w);
        },
        [&] { direct->first(); });
    delete w;
}

// Changing tab: the sheet moves to `sheetTab` from the tab before it (untimed), against
// the direct read of the tab's first page, CURSALES from the row highlighted before the
// switch.
void tabBrowse(benchmark::State& state, OpenBrowse& b, int sheetTab) {
    auto* sheet = b.window->control<QTabWidget>("?CURRENTTAB");
    const int other = sheetTab == 0 ? 1 : 0;
    sheet->setCurrentIndex(other);
    const storage::Record* r = b.list().currentRecord();
    const std::string sales = r ? contacts::curSales(r->text(data::con::USER1)) : std::string();
    const auto& tab = contacts::customerTabs()[size_t(contacts::tabOrder()[size_t(sheetTab)])];
    const storage::ViewSpec viewSpec =
        patterns::listViewSpec(contacts::customerOrder(tab, [&] { return sales; }));
    std::string why;
    auto direct = directFor(b, viewSpec, why);
    if (!direct) return state.SkipWithError(why.c_str());
    sheet->setCurrentIndex(sheetTab);
    direct->first();
    if (why = sameRows(*direct, b.list().model()); !why.empty())
        return state.SkipWithError(why.c_str());
    paired(
        state, "sql", [&] { sheet->setCurrentIndex(other); },
        [&] { sheet->setCurrentIndex(sheetTab); }, [&] { direct->first(); });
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
    const std::string dir = root() + "/browse-cust-" + std::to_string(bench::benchRows());
    if (!b.open(dir, data::FileId::Contacts, makeBrwCust, bench::ContactGenerator::referenceDay()))
        return 1;
    const auto& tab = contacts::customerTabs()[size_t(contacts::tabOrder()[size_t(sheetTab)])];
    auto v =
        b.view(patterns::listViewSpec(contacts::customerOrder(tab, [] { return std::string(); })));
    if (auto* sv = dynamic_cast<storage::sqlite::SqliteView*>(v.get()))
        for (const auto& sql : sv->statementsForPlanCheck()) std::printf("%s\n", sql.c_str());
    return 0;
}

// "cust1m", "cust100k", "cust12345": the case name of a file of `n` contacts.
std::string custName(std::int64_t n) {
    if (n % 1000000 == 0) return "cust" + std::to_string(n / 1000000) + "m";
    if (n % 1000 == 0) return "cust" + std::to_string(n / 1000) + "k";
    return "cust" + std::to_string(n);
}

// The generated master file of `n` contacts, made when missing. False with a reason.
bool master(std::int64_t n, bench::GeneratedFile& file, std::string& why) {
    auto e = bench::ensureContacts(masterDir(n), n, file, [n](std::int64_t written) {
        std::fprintf(stderr, "\rgenerating %lld: %lld contacts", static_cast<long long>(n),
                     static_cast<long long>(written));
    });
    if (!file.reused) std::fprintf(stderr, "\n");
    if (!e.ok()) why = file.path + ": " + e.describe();
    return e.ok();
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--memory=", 9) == 0)
            return measureMemory(std::atoll(argv[i] + 9));
        else if (std::strncmp(argv[i], "--sql=", 6) == 0)
            return printTabSql(std::atoi(argv[i] + 6));

    // Listing the names needs no file: nothing is generated or opened then.
    const bool listing = bench::listingOnly(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const runtime::DayNumber today = bench::ContactGenerator::referenceDay();
    const std::int64_t contacts = bench::benchRows();
    constexpr std::int64_t kFewContacts = 10000;
    // The purge is measured at a tenth of the file too, to show how it grows.
    const std::int64_t purgeSmall = std::max<std::int64_t>(contacts / 10, 1);
    const std::string cust = custName(contacts), few = custName(kFewContacts);
    std::string why;

    // The Lead Catagory browse over an artificial Cat file.
    const std::string catDir = root() + "/browse-cat-" + std::to_string(kCategories);
    OpenBrowse cat;
    if (!listing && (!bench::ensureCategories(catDir, kCategories, why) ||
                     !cat.open(catDir, data::FileId::Cat, makeBrwCat, today))) {
        std::fprintf(stderr, "%s%s\n", why.c_str(), cat.why.c_str());
        return 1;
    }
    g_cat = &cat;
    storage::ViewSpec catSpec;
    catSpec.key = data::cat::KeyDesc;
    catSpec.withMemos = false;
    // As the browse reads it (patterns::listViewSpec): Cat has no memos, so no versions.
    catSpec.withVersion = false;
    if (!listing)
        std::printf("BrwCat over %lld categories, %d rows a page\n",
                    static_cast<long long>(kCategories), cat.page);
    using benchmark::RegisterBenchmark;
    auto add = [](const std::string& name, auto fn) {
        RegisterBenchmark(name.c_str(), fn)->UseManualTime()->Unit(benchmark::kMicrosecond);
    };
    add("open-window/cat100k/browse",
        [catSpec](benchmark::State& s) { openBrowse(s, *g_cat, catSpec); });
    add("open-window/cat100k/window-only", [catSpec](benchmark::State& s) {
        openWindowOnly(s, *g_cat, categories::brwCatDefinition(), catSpec);
    });
    add("open/cat100k/model", [catSpec](benchmark::State& s) {
        openModel(s, *g_cat, catSpec, data::cat::DESC, ui::Estimate::Alphabetic);
    });
    add("locate/cat100k/browse",
        [catSpec](benchmark::State& s) { locateBrowse(s, *g_cat, 0, catSpec); });
    add("locate/cat100k/model", [catSpec](benchmark::State& s) {
        locateModel(s, *g_cat, catSpec, data::cat::DESC, ui::Estimate::Alphabetic);
    });
    add("page/cat100k/browse",
        [catSpec](benchmark::State& s) { pageBrowse(s, *g_cat, 0, catSpec); });
    add("page/cat100k/model", [catSpec](benchmark::State& s) {
        pageModel(s, *g_cat, catSpec, data::cat::DESC, ui::Estimate::Alphabetic);
    });

    // The Customers browse over a copy of the generated file, and the same window over
    // 10,000 contacts, for opening.
    const std::string custDir = root() + "/browse-cust-" + std::to_string(contacts);
    const std::string fewDir = root() + "/browse-cust-" + std::to_string(kFewContacts);
    bench::GeneratedFile large, small;
    OpenBrowse custBrowse, cust10k;
    if (!listing &&
        (!master(contacts, large, why) || !bench::copyContacts(large.path, custDir, false, why) ||
         !custBrowse.open(custDir, data::FileId::Contacts, makeBrwCust, today) ||
         !master(kFewContacts, small, why) ||
         !bench::copyContacts(small.path, fewDir, false, why) ||
         !cust10k.open(fewDir, data::FileId::Contacts, makeBrwCust, today))) {
        std::fprintf(stderr, "%s%s%s\n", why.c_str(), custBrowse.why.c_str(), cust10k.why.c_str());
        return 1;
    }
    g_cust = &custBrowse;
    g_cust10k = &cust10k;
    if (!listing)
        std::printf("BrwCust over %lld contacts, %d rows a page\n",
                    static_cast<long long>(contacts), custBrowse.page);
    const auto& tabs = contacts::customerTabs();
    const auto order = contacts::tabOrder();
    auto specOf = [&](int sheetTab) {
        return patterns::listViewSpec(contacts::customerOrder(tabs[size_t(order[size_t(sheetTab)])],
                                                              [] { return std::string(); }));
    };
    add("open-window/" + cust + "/browse",
        [viewSpec = specOf(0)](benchmark::State& s) { openBrowse(s, *g_cust, viewSpec); });
    add("open-parts/" + cust + "/browse", [](benchmark::State& s) { openParts(s, *g_cust); });
    add("open-parts/" + few + "/browse", [](benchmark::State& s) { openParts(s, *g_cust10k); });
    add("open-scale/" + cust + "/browse",
        [](benchmark::State& s) { openScale(s, *g_cust, *g_cust10k); });
    add("open-window/" + cust + "/window-only", [viewSpec = specOf(0)](benchmark::State& s) {
        openWindowOnly(s, *g_cust, contacts::brwCustWindow(), viewSpec);
    });
    add("open/" + cust + "/model", [viewSpec = specOf(0)](benchmark::State& s) {
        openModel(s, *g_cust, viewSpec, data::con::PID, ui::Estimate::Numeric);
    });
    for (int t = 0; t < 10; ++t)
        add("tab/" + std::string(tabs[size_t(order[size_t(t)])].caption) + "/browse",
            [t](benchmark::State& s) { tabBrowse(s, *g_cust, t); });
    // Locator and paging on the "Company" (sheet tab 3), "Contact" (2) and "PID" (0) orders.
    add("locate/" + cust + "-Company/browse",
        [viewSpec = specOf(3)](benchmark::State& s) { locateBrowse(s, *g_cust, 3, viewSpec); });
    add("locate/" + cust + "-Company/model", [viewSpec = specOf(3)](benchmark::State& s) {
        locateModel(s, *g_cust, viewSpec, data::con::COMPANY, ui::Estimate::Alphabetic);
    });
    add("locate/" + cust + "-Contact/browse",
        [viewSpec = specOf(2)](benchmark::State& s) { locateBrowse(s, *g_cust, 2, viewSpec); });
    add("page/" + cust + "-PID/browse",
        [viewSpec = specOf(0)](benchmark::State& s) { pageBrowse(s, *g_cust, 0, viewSpec); });
    add("page/" + cust + "-PID/model", [viewSpec = specOf(0)](benchmark::State& s) {
        pageModel(s, *g_cust, viewSpec, data::con::PID, ui::Estimate::Numeric);
    });
    add("page/" + cust + "-Company/browse",
        [viewSpec = specOf(3)](benchmark::State& s) { pageBrowse(s, *g_cust, 3, viewSpec); });
    add("redraw/" + cust + "-PID/browse", [](benchmark::State& s) { redrawBrowse(s, *g_cust, 0); });
    add("redraw/" + cust + "-PID-back/browse",
        [](benchmark::State& s) { redrawBrowse(s, *g_cust, 0, true); });

    // The purge at a tenth of the file and at the whole, each side on a fresh copy.
    std::vector<bench::PurgeCase> purges;
    for (std::int64_t n : {purgeSmall, contacts}) {
        bench::GeneratedFile file;
        if (!listing && !master(n, file, why)) {
            std::fprintf(stderr, "%s\n", why.c_str());
            return 1;
        }
        purges.push_back({masterDir(n) + "/CONTACTS.TPS", root()});
        if (!listing && !bench::findPurgeCutoff(purges.back(), why)) {
            std::fprintf(stderr, "%s\n", why.c_str());
            return 1;
        }
        if (!listing)
            std::printf(
                "purge over %lld: cut-off day %lld (the median recall date); %lld recall "
                "dates stay\n",
                static_cast<long long>(n), static_cast<long long>(purges.back().cutoff),
                static_cast<long long>(purges.back().expectLeft));
        RegisterBenchmark(("purge/" + custName(n) + "/ours").c_str(),
                          [c = purges.back()](benchmark::State& s) { bench::purge(s, c); })
            ->Iterations(1)
            ->Unit(benchmark::kSecond)
            ->UseManualTime();
    }

    // The lead import, a tenth of the file's contacts as new leads, at a tenth of the
    // file and at the whole, each side on fresh copies.
    for (std::int64_t n : {purgeSmall, contacts}) {
        bench::ImportCase c{masterDir(n) + "/CONTACTS.TPS", root() + "/leads-" + std::to_string(n),
                            root(), std::max<std::int64_t>(contacts / 10, 1)};
        c.leads = std::min(c.leads, n);
        if (!listing && !bench::ensureLeads(c, why)) {
            std::fprintf(stderr, "%s\n", why.c_str());
            return 1;
        }
        RegisterBenchmark(("import/" + custName(n) + "/ours").c_str(),
                          [c](benchmark::State& s) { bench::importLeads(s, c); })
            ->Iterations(1)
            ->Unit(benchmark::kSecond)
            ->UseManualTime();
    }

    bench::RatioReporter reporter({"sql", "10k", "text"});
    // Every interactive read within 1.3 of its yardstick.
    for (const char* op : {"open", "open-scale", "tab", "locate", "page"})
        reporter.setTarget(op, 1.3);
    reporter.setReference("window-only");
    reporter.setTarget("purge", 2.0);
    reporter.setTarget("import", 3.0);
    if (listing) {
        benchmark::RunSpecifiedBenchmarks();
        return 0;
    }
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.allTargetsMet() ? 0 : 2;
}
