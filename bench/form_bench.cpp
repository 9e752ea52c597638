// The customer form opened, laid out and painted (offscreen) over a Cat file of 100,000
// and 1,000,000 categories, timed in turns with the same over a Cat file of ten
// (bench::paired): opening must not grow with the category file. The contact's
// category lies in the middle of the file. Also the resident memory the first opening
// added, and its time in ms.
//
//   VX_BENCH_DIR  where the Cat files are kept (made once; default /tmp/vx-bench)
//   vx_form_bench [benchmark flags]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "bench/bench_files.h"
#include "bench/browse_station.h"
#include "bench/contact_generator.h"
#include "bench/ratio_reporter.h"
#include "contacts/customer_form.h"
#include "data/field_ids.h"

namespace {

using namespace vx;

// One category file's station together with the procedure that opens the form on it. open() has to
// succeed before openPainted() is called, because it makes the station and fills the contact
// buffer the form starts from.
struct FormStation {
    std::unique_ptr<bench::BrowseStation> station;
    ui::Procedure form;
    std::string why;

    bool open(std::int64_t categories) {
        const std::string dir = bench::benchRoot() + "/form-cat-" + std::to_string(categories);
        if (!bench::ensureCategories(dir, categories, why)) return false;
        station =
            std::make_unique<bench::BrowseStation>(dir, bench::ContactGenerator::referenceDay());
        // The contact's category: the one halfway through the key order.
        auto& cat = station->files->cat();
        cat.rm.open();
        std::string middle;
        if (cat.fm.ensureOpen() == data::Outcome::Ok && cat.fm.file()) {
            storage::ViewSpec viewSpec;
            viewSpec.key = data::cat::KeyDesc;
            storage::Error e;
            auto view = cat.fm.file()->view(viewSpec, e);
            std::vector<storage::Record> one;
            storage::Record at;
            at.values = {std::string("M")};
            // Reads a single record at "M" in description order. The seek works from the key, so
            // finding the category does not walk the file.
            if (view && view->seek(at, 1, 1, one).ok() && !one.empty())
                middle = one[0].text(data::cat::DESC);
        }
        cat.rm.close();
        // Every way of finding nothing ends here: the file did not open, there was no view, the
        // seek failed, no record came back, or its description is blank.
        if (middle.empty()) {
            why = "no category in " + dir;
            return false;
        }
        station->files->contacts().buffer.clear();
        station->files->contacts().buffer.setText(data::con::LEADCAT, middle);
        patterns::ProcedureEnv& env = station->env;
        // Holds env by reference into the heap-allocated station, so the procedure is usable only
        // as long as that station is not replaced.
        form = [&env](ui::Call& c) {
            c.thread().setRequest(ui::ReqChange);
            c.call(contacts::updCustomer(env), [](ui::Response) {});
        };
        return true;
    }
    // Opened and painted once; the window, or nullptr.
    ui::Window* openPainted(QImage& image) {
        ui::Window* w = station->start(form);
        if (!w) return nullptr;
        w->ensurePolished();
        // No event loop turns between start and render, so the pending layout and polish events
        // are delivered by hand; otherwise their work could fall outside the measured time.
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::sendPostedEvents(nullptr, QEvent::Polish);
        // The image is kept between openings and made anew only when the window's size differs, so
        // repeated openings of one size don't pay for the allocation.
        if (image.size() != w->size())
            image = QImage(w->size(), QImage::Format_ARGB32_Premultiplied);
        w->render(&image);
        return w;
    }
};

FormStation* g_few = nullptr;

void openForm(benchmark::State& state, FormStation& large) {
    QImage a, b;
    ui::Window* l = nullptr;
    ui::Window* s = nullptr;
    const std::int64_t before = bench::residentKb();
    ui::Window* first = large.openPainted(a);
    // Read while the first window is still open, so what it holds counts as growth.
    const std::int64_t grown = bench::residentKb() - before;
    large.station->close(first);
    bool opened = first != nullptr;
    double total = 0;
    vx::bench::paired(
        state, "cat10",
        [&] {
            // Closes the windows of the round before, ahead of the next openings and outside the
            // span timed below.
            large.station->close(l);
            g_few->station->close(s);
            l = s = nullptr;
        },
        [&] {
            const auto t = std::chrono::steady_clock::now();
            l = large.openPainted(a);
            total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t)
                         .count();
            // One failed opening keeps this false for the rest of the run.
            opened = opened && l;
        },
        [&] { s = g_few->openPainted(b); });
    // The last round's windows are still open, since only the start of a following round closes
    // them.
    large.station->close(l);
    g_few->station->close(s);
    if (!opened || !large.station->lastMessage().empty())
        return state.SkipWithError(
            ("the form did not open: " + large.station->lastMessage()).c_str());
    // The mean of the large side alone: openings of 40, 50 and 60 ms give 150 / 3 = 50.
    state.counters["ms"] = total / double(state.iterations());
    state.counters["rss_first_kb"] = double(grown);
}

}  // namespace

int main(int argc, char** argv) {
    // Must precede QApplication, which picks its platform plugin when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Looks at the arguments before Initialize, which takes out the flags it recognises.
    const bool listing = bench::listingOnly(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Declared after app, so the stations are destroyed before it; widgets must not outlive the
    // QApplication.
    FormStation few, k100, m1;
    if (!listing) {
        for (auto [st, n] : {std::pair{&few, 10}, {&k100, 100000}, {&m1, 1000000}})
            if (!st->open(n)) {
                std::fprintf(stderr, "%s\n", st->why.c_str());
                return 1;
            }
    }
    g_few = &few;
    auto add = [](const std::string& name, FormStation* st) {
        // Captures st by value, as the lambda runs long after add has returned.
        benchmark::RegisterBenchmark(name.c_str(), [st](benchmark::State& s) { openForm(s, *st); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    };
    add("form-open/cat100k/form", &k100);
    add("form-open/cat1m/form", &m1);
    bench::RatioReporter reporter({"cat10"});
    // With 20 ms over ten categories, an opening of 26 ms over a large file is a ratio of 1.3.
    reporter.setTarget("form-open", 1.3);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.allTargetsMet() ? 0 : 1;
}
