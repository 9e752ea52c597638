// What a station watching the Customers list pays, and how soon it shows, while other
// stations write: 8 writers, processes of their own, each saving one contact a second
// (its SID, as a user's form does) into a copy of the generated file (1,000,000 contacts
// by default, see bench_files.h; the copy is kept in $VX_BENCH_DIR/live-<N>), while this process
// shows BrwCust offscreen at its designed size. Three phases, one after the other in the same run:
//   idle     nobody writes: the watching station's CPU with nothing to tell (the baseline)
//   unseen   the writers save contacts far from the rows in view: the list is told of
//            every commit and reads its page again, but nothing visible changes
//   seen     each writer saves a contact of its own among the rows in view
// For each phase: the CPU time (user and system) of this process over the phase, as a
// share of one core, and against the idle phase. For "seen": the time from each save's
// commit (its end, the system's monotonic clock read by the writer) to the paint of the
// list showing it (the clock read here when the list's viewport is painted with the new
// text in its rows), median and worst; a save never shown is counted. For the slowest, how
// long after its commit the list was told, and the longest the event loop did not turn.
// Goals: under 2% of one core while nothing visible changes; median under 500 ms, worst
// under 1 s.
//
//   vx_live_bench                         the three phases
//   VX_LIVE_SECONDS  length of each phase (default 20)
//   VX_BENCH_DIR, VX_BENCH_N as for the other benchmarks
//   VX_LIVE_DIR      a data directory holding VX_BENCH_N contacts, used as it is
#include <sys/resource.h>
#include <time.h>

#include <QApplication>
#include <QEvent>
#include <QProcess>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_files.h"
#include "bench/browse_station.h"
#include "bench/contact_generator.h"
#include "contacts/customer_browse.h"
#include "data/data_files.h"
#include "data/field_ids.h"
#include "platform/ui/browse_list.h"

using namespace vx;

namespace {

constexpr int kWriters = 8;

std::int64_t monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto s = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return s(u.ru_utime) + s(u.ru_stime);
}

int envInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

// A writer: saves contact `pid` once a second for `seconds`, its SID "<tag><writer>-<n>",
// and prints "<sid> <commit time>" for each save.
int writer(const std::string& dir, std::int64_t pid, const std::string& tag, int id, int seconds) {
    runtime::ScriptedSink sink;
    runtime::ErrorManager errors(&sink);
    data::DataFiles files(storage::openSqliteDatabase(dir), errors);
    auto& c = files.contacts();
    c.rm.open();
    std::mt19937 random(std::uint32_t(id * 7919 + pid));
    // The writers start at moments spread over the first second, as users do.
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 1000));
    const auto start = std::chrono::steady_clock::now();
    for (int n = 0; std::chrono::steady_clock::now() - start < std::chrono::seconds(seconds); ++n) {
        const auto next = start + std::chrono::seconds(n + 1);
        c.buffer.clear();
        c.buffer.setNumber(data::con::PID, pid);
        if (c.fm.fetch(data::con::KeyPID) != data::Outcome::Ok) return 1;
        c.rm.beginChange();
        const std::string sid = tag + std::to_string(id) + "-" + std::to_string(n);
        c.buffer.setText(data::con::SID, sid);
        if (c.rm.update(data::ChangedText::Plain) == data::Outcome::Ok)
            std::printf("%s %lld\n", sid.c_str(), static_cast<long long>(monotonicNs()));
        std::fflush(stdout);
        std::this_thread::sleep_until(next);
    }
    c.rm.close();
    return 0;
}

// Notes when each new SID is first painted in the list.
class PaintWatch : public QObject {
public:
    PaintWatch(QTableView* list, const ui::BrowseModel& model) : m_list(list), m_model(model) {
        list->viewport()->installEventFilter(this);
    }
    std::map<std::string, std::int64_t> painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            const std::int64_t now = monotonicNs();
            for (const auto& r : m_model.rows()) {
                const std::string& sid = r.text(data::con::SID);
                if (!sid.empty() && (sid[0] == 's' || sid[0] == 'u')) painted.emplace(sid, now);
            }
        }
        return false;
    }

private:
    QTableView* m_list;
    const ui::BrowseModel& m_model;
};

void runFor(int seconds) {
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Phase {
    double cpu = 0, wall = 0;
    double share() const { return wall > 0 ? cpu / wall : 0; }
};

// Runs the event loop for `seconds` while the writers (one per pid) save; their output
// lines into `saves`.
Phase phase(const QString& self, const std::string& dir, const std::vector<std::int64_t>& pids,
            const char* tag, int seconds, std::vector<std::string>* saves,
            QTimer* turns = nullptr) {
    std::vector<std::unique_ptr<QProcess>> writers;
    for (size_t i = 0; i < pids.size(); ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(self, {"writer", QString::fromStdString(dir), QString::number(pids[i]), tag,
                        QString::number(i), QString::number(seconds)});
        writers.push_back(std::move(p));
    }
    for (auto& p : writers) p->waitForStarted();
    if (turns) turns->start(10);
    const double cpu0 = cpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    runFor(seconds);
    Phase out;
    out.cpu = cpuSeconds() - cpu0;
    out.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // The writers began at moments spread over a second and save until their time is up:
    // the list goes on showing their last saves meanwhile, the event loop turning.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto running = [&] {
        return std::any_of(writers.begin(), writers.end(),
                           [](const auto& p) { return p->state() != QProcess::NotRunning; });
    };
    while (running() && std::chrono::steady_clock::now() < until) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (turns) turns->stop();
    for (auto& p : writers) {
        p->waitForFinished(10000);
        if (saves)
            for (const QByteArray& line : p->readAllStandardOutput().split('\n'))
                if (!line.isEmpty()) saves->push_back(line.toStdString());
    }
    // What the writers' last commits brought is painted before the next phase.
    runFor(1);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 7 && std::string(argv[1]) == "writer")
        return writer(argv[2], std::atoll(argv[3]), argv[4], std::atoi(argv[5]),
                      std::atoi(argv[6]));
    QApplication app(argc, argv);
    const int seconds = envInt("VX_LIVE_SECONDS", 20);
    const std::int64_t n = bench::benchRows();
    // A directory of one's own (VX_LIVE_DIR) is used as it is: another benchmark may be
    // making the generated file again meanwhile.
    const char* own = std::getenv("VX_LIVE_DIR");
    std::string dir = own && *own ? own : "";
    if (dir.empty()) {
        bench::GeneratedFile made;
        const std::string master = bench::benchRoot() + "/contacts-" + std::to_string(n);
        if (auto e = bench::ensureContacts(master, n, made); !e.ok()) {
            std::fprintf(stderr, "no contacts: %s\n", e.describe().c_str());
            return 1;
        }
        dir = bench::benchRoot() + "/live-" + std::to_string(n);
        std::string why;
        if (!bench::copyContacts(made.path, dir, false, why)) {
            std::fprintf(stderr, "no copy: %s\n", why.c_str());
            return 1;
        }
    }
    auto station =
        std::make_unique<bench::BrowseStation>(dir, bench::ContactGenerator::referenceDay());
    ui::Window* window = station->start(contacts::brwCust(station->env));
    auto* list = window ? window->control<QTableView>("?BROWSE:1") : nullptr;
    auto* browse = list ? list->findChild<ui::BrowseList*>() : nullptr;
    if (!list || !browse) {
        std::fprintf(stderr, "the Customers list did not open: %s\n",
                     station->lastMessage().c_str());
        return 1;
    }
    runFor(1);
    std::vector<std::int64_t> inView, farAway;
    for (const auto& r : browse->model().rows()) inView.push_back(r.integer(data::con::PID));
    if (int(inView.size()) < kWriters) {
        std::fprintf(stderr, "only %zu rows in view\n", inView.size());
        return 1;
    }
    inView.resize(kWriters);
    for (int i = 0; i < kWriters; ++i) farAway.push_back(n - 100 - i * 1000);
    PaintWatch paints(list, browse->model());
    // When the list was told (after its re-read, as it is told first), and the longest
    // the event loop went without turning in the "seen" phase (a timer of its own there),
    // to tell where a slow paint lost its time.
    std::vector<std::int64_t> told;
    auto telling = station->files->contacts().watch.watch([&] { told.push_back(monotonicNs()); });
    std::int64_t lastTurn = monotonicNs(), longestStall = 0;
    QTimer turns;
    turns.setTimerType(Qt::PreciseTimer);
    bool turning = false;
    QObject::connect(&turns, &QTimer::timeout, [&] {
        const std::int64_t now = monotonicNs();
        if (turning) longestStall = std::max(longestStall, now - lastTurn);
        turning = true;
        lastTurn = now;
    });

    const QString self = QCoreApplication::applicationFilePath();
    std::printf("%lld contacts, %d writers saving one contact a second each, %d s a phase\n",
                static_cast<long long>(n), kWriters, seconds);
    const Phase idle = phase(self, dir, {}, "i", seconds, nullptr);
    std::vector<std::string> unseenSaves, seenSaves;
    const Phase unseen = phase(self, dir, farAway, "u", seconds, &unseenSaves);
    const Phase seen = phase(self, dir, inView, "s", seconds, &seenSaves, &turns);

    std::vector<double> latencies;
    int never = 0;
    for (const std::string& line : seenSaves) {
        const auto space = line.find(' ');
        const std::string sid = line.substr(0, space);
        const std::int64_t committed = std::atoll(line.c_str() + space + 1);
        const auto it = paints.painted.find(sid);
        if (it == paints.painted.end()) {
            ++never;
            continue;
        }
        latencies.push_back(double(it->second - committed) / 1e6);
    }
    std::sort(latencies.begin(), latencies.end());
    auto at = [&](double q) {
        return latencies.empty() ? 0.0 : latencies[size_t(q * double(latencies.size() - 1))];
    };
    std::printf("%-8s %8s %10s %12s\n", "phase", "saves", "cpu", "vs idle");
    auto row = [&](const char* name, const Phase& p, size_t saves) {
        std::printf("%-8s %8zu %9.2f%% %12.2f\n", name, saves, 100 * p.share(),
                    idle.share() > 0 ? p.share() / idle.share() : 0.0);
    };
    row("idle", idle, 0);
    row("unseen", unseen, unseenSaves.size());
    row("seen", seen, seenSaves.size());
    std::printf(
        "commit to paint over %zu saves shown (%d never shown): median %.0f ms, "
        "90%% %.0f ms, 99%% %.0f ms, worst %.0f ms (the watch looks every %lld ms)\n",
        latencies.size(), never, at(0.5), at(0.9), at(0.99),
        latencies.empty() ? 0 : latencies.back(),
        static_cast<long long>(data::kWatchInterval.count()));
    // The slowest save: when the list was next told after its commit.
    std::int64_t worstCommit = 0;
    double worst = -1;
    for (const std::string& line : seenSaves) {
        const auto space = line.find(' ');
        const auto it = paints.painted.find(line.substr(0, space));
        const std::int64_t committed = std::atoll(line.c_str() + space + 1);
        if (it != paints.painted.end() && double(it->second - committed) > worst) {
            worst = double(it->second - committed);
            worstCommit = committed;
        }
    }
    if (worst >= 0) {
        const auto next = std::upper_bound(told.begin(), told.end(), worstCommit);
        std::printf(
            "the slowest: told %.0f ms after its commit; the event loop's longest stall "
            "%.0f ms\n",
            next == told.end() ? -1.0 : double(*next - worstCommit) / 1e6,
            double(longestStall) / 1e6);
    }
    const bool cpuOk = unseen.share() < 0.02;
    const bool latencyOk = !latencies.empty() && at(0.5) < 500 && latencies.back() < 1000 &&
                           never == 0 && unseenSaves.size() > 0;
    std::printf(
        "goals: cpu under 2%% of a core while nothing visible changes: %s; median "
        "under 500 ms and worst under 1 s: %s\n",
        cpuOk ? "met" : "MISSED", latencyOk ? "met" : "MISSED");
    station->close(window);
    station.reset();
    return cpuOk && latencyOk ? 0 : 1;
}
