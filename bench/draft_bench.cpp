// Drafts while typing: the customer form's remarks typed into at ten characters a second,
// with drafts off and on in turns (each turn a form of its own), and the longest stall of
// the event loop in each: the longest gap between two ticks of a 1 ms probe timer, less the
// millisecond. The figure is the ratio on/off of the worst stalls and of their medians
// across turns; the draft's own write (an SQLite commit in the station's folder) is what the
// difference costs.
//   vx_draft_bench [SECONDS_PER_TURN [TURNS]]   (default 10 and 3 of each)
#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "contacts/customer_form.h"
#include "data/data_files.h"
#include "patterns/form_drafts.h"
#include "patterns/procedure_env.h"
#include "platform/runtime/clock.h"
#include "platform/ui/thread_manager.h"
#include "platform/ui/window_host.h"

using namespace vx;

namespace {

struct Bench {
    QTemporaryDir dir, station;
    runtime::ScriptedSink sink;
    runtime::ErrorManager errors{&sink};
    data::DataFiles files{storage::openSqliteDatabase(dir.path().toStdString()), errors};
    storage::Error error;
    patterns::FormDrafts drafts{files.database().openDrafts(station.path().toStdString(), error),
                                station.path().toStdString(), dir.path().toStdString()};
    patterns::FormHistory history;
    ui::WindowBuilder builder;
    runtime::FixedClock clock{739000, runtime::kMidnight};
    patterns::ProcedureEnv env{files, errors, history, builder, clock, {}};
    ui::TopLevelWindowHost host;
    ui::ThreadManager threads{host};

    Bench() {
        auto& c = files.contacts();
        c.rm.open();
        c.buffer.clear();
        c.buffer.setNumber(data::con::PID, 1);
        c.fm.insert();
        c.rm.close();
    }

    // One turn: the longest stall in ms.
    double turn(bool withDrafts, int seconds) {
        env.drafts = withDrafts ? &drafts : nullptr;
        auto& c = files.contacts();
        c.rm.open();
        c.buffer.clear();
        c.buffer.setNumber(data::con::PID, 1);
        c.fm.fetch(data::con::KeyPID);
        c.rm.close();
        bool ended = false;
        const int id = threads.start([this, &ended](ui::Call& call) {
            call.thread().setRequest(ui::ReqChange);
            call.call(contacts::updCustomer(env), [&ended](ui::Response) { ended = true; });
        });
        auto* w = qobject_cast<ui::Window*>(threads.thread(id)->activeWindow());
        auto* memo = w->control<QPlainTextEdit>("?CON:REMARKS");
        memo->setFocus();

        QElapsedTimer clockMs;
        clockMs.start();
        qint64 last = 0, worst = 0;
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        probe.setInterval(1);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const qint64 now = clockMs.nsecsElapsed();
            if (last != 0) worst = std::max(worst, now - last);
            last = now;
        });
        QTimer keys;
        keys.setInterval(100);
        int typed = 0;
        QObject::connect(&keys, &QTimer::timeout, [&] {
            QTest::keyClick(memo, char('a' + typed % 26));
            ++typed;
        });
        probe.start();
        keys.start();
        while (clockMs.elapsed() < seconds * 1000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        keys.stop();
        probe.stop();
        sink.setDefault(runtime::Answer::No);
        w->control<QPushButton>("?CANCEL")->click();
        while (!ended) QApplication::processEvents();
        return std::max(0.0, double(worst) / 1e6 - 1.0);
    }
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    const int turns = argc > 2 ? std::atoi(argv[2]) : 3;
    Bench bench;
    if (!bench.drafts.on()) {
        std::fprintf(stderr, "no draft store: %s\n", bench.error.describe().c_str());
        return 1;
    }
    std::vector<double> off, on;
    for (int t = 0; t < turns; ++t) {
        off.push_back(bench.turn(false, seconds));
        on.push_back(bench.turn(true, seconds));
        std::printf("turn %d: longest stall off %.2f ms, on %.2f ms\n", t + 1, off.back(),
                    on.back());
    }
    const double worstOff = *std::max_element(off.begin(), off.end());
    const double worstOn = *std::max_element(on.begin(), on.end());
    std::printf("longest stall, worst turn: off %.2f ms, on %.2f ms (on/off %.2f)\n", worstOff,
                worstOn, worstOn / std::max(worstOff, 0.01));
    std::printf("longest stall, median turn: off %.2f ms, on %.2f ms (on/off %.2f)\n", median(off),
                median(on), median(on) / std::max(median(off), 0.01));
    return 0;
}
