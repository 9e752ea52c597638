// Stations as processes of their own on one data directory, for the figures a single
// process cannot show:
//   adds     8 stations each reserve and save 1,000 contacts at once: duplicate numbers
//            in the file and adds that failed (an "Auto Increment Error" asked, or a save
//            refused)
//   purge    the generated file of 1,000,000 contacts (kept in $VX_BENCH_DIR, see
//            bench_files.h; the purge works on a copy) is purged of its old recall dates
//            while another station saves a contact every 100 ms: its saves that failed
//   import   1,000,000 leads are imported while another station saves likewise
//   backup   a copy of the generated file (its search index built) is backed up while
//            another station saves a contact every 200 ms, several times over one copy
//   rebuild  another tool changes one contact of that copy, and the search index is built
//            again as the file is opened, while another station saves likewise
//
// Only the saves that began after the job began and ended before it ended count: a save
// before or after it proves nothing about it. Each save's start and end are times of the
// system's monotonic clock, which both processes read alike. A job is run again on fresh
// files until its runs held kWantedSaves of them; fewer are reported as too few to
// tell, and the soak fails.
//
//   vx_station_soak [adds|purge|import|backup|rebuild ...] (all three by default)
//   VX_SOAK_STATIONS, VX_SOAK_ADDS, VX_SOAK_ROWS, VX_SOAK_SAVES change the sizes.
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "bench/bench_files.h"
#include "bench/contact_generator.h"
#include "contacts/customer_actions.h"
#include "data/data_files.h"
#include "transfer/lead_import.h"

using namespace vx;

namespace {

int envInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

// A job is run again (on fresh files) until its runs held this many saves at the other
// station (VX_SOAK_SAVES), at most kMostRuns times: fewer say too little to pass.
constexpr int kWantedSaves = 50;
constexpr int kMostRuns = 12;

// Nanoseconds on the monotonic clock, the same in every process of the machine.
long long monotonicNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Counts what a user would have been shown; answers Yes, as a user trying again would.
class CountingSink : public runtime::MessageSink {
public:
    runtime::Answer show(const runtime::Message& m) override {
        ++shown;
        if (m.title == "Auto Increment Error") ++autoIncrement;
        // What a user would have read, so that a failure in a soak can be told apart.
        std::fprintf(stderr, "message: %s: %s\n", m.title.c_str(), m.text.c_str());
        return m.kind == runtime::MessageKind::Question ? runtime::Answer::Yes
                                                        : runtime::Answer::Ok;
    }
    int shown = 0, autoIncrement = 0;
};

struct Station {
    explicit Station(const std::string& dir)
        : errors(&sink), files(storage::openSqliteDatabase(dir), errors) {}
    CountingSink sink;
    runtime::ErrorManager errors;
    data::DataFiles files;
};

// Worker: reserves and saves `n` contacts; prints "added A failed F".
int addWorker(const std::string& dir, int n) {
    Station s(dir);
    auto& c = s.files.contacts();
    c.rm.open();
    int added = 0, failed = 0;
    for (int i = 0; i < n; ++i) {
        c.buffer.clear();
        const int asked = s.sink.autoIncrement;
        if (c.fm.reserveNumber() != data::Outcome::Ok || s.sink.autoIncrement != asked) {
            ++failed;
            if (c.fm.reservationPending()) c.fm.cancelReservation();
            continue;
        }
        c.buffer.setText(data::con::COMPANY, "soak");
        (c.fm.insert() == data::Outcome::Ok ? added : failed)++;
    }
    c.rm.close();
    std::printf("added %d failed %d\n", added, failed);
    return 0;
}

// Worker: saves contact `pid` every `ms` until `stop` exists; prints a line
// "save START END ok|failed" for each (monotonic nanoseconds, read and write included).
int saveWorker(const std::string& dir, std::int64_t pid, int ms, const std::string& stop) {
    Station s(dir);
    auto& c = s.files.contacts();
    c.rm.open();
    for (int i = 0; !QFile::exists(QString::fromStdString(stop)); ++i) {
        const long long start = monotonicNs();
        c.buffer.clear();
        c.buffer.setNumber(data::con::PID, pid);
        bool ok = c.fm.fetch(data::con::KeyPID) == data::Outcome::Ok;
        if (ok) {
            c.rm.beginChange();
            c.buffer.setText(data::con::COMPANY, "save " + std::to_string(i));
            ok = c.rm.update(data::ChangedText::FromRecallForm) == data::Outcome::Ok;
        }
        std::printf("save %lld %lld %s\n", start, monotonicNs(), ok ? "ok" : "failed");
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    c.rm.close();
    return 0;
}

std::unique_ptr<QProcess> startWorker(const QStringList& args) {
    auto p = std::make_unique<QProcess>();
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);  // the workers' messages
    p->start(QCoreApplication::applicationFilePath(), args);
    p->waitForStarted();
    return p;
}

int soakAdds(const QString& dir) {
    const int stations = envInt("VX_SOAK_STATIONS", 8), adds = envInt("VX_SOAK_ADDS", 1000);
    std::vector<std::unique_ptr<QProcess>> workers;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < stations; ++i)
        workers.push_back(startWorker({"add-worker", dir, QString::number(adds)}));
    int added = 0, failed = 0;
    for (auto& w : workers) {
        w->waitForFinished(-1);
        int a = 0, f = 0;
        std::sscanf(w->readAllStandardOutput().constData(), "added %d failed %d", &a, &f);
        added += a;
        failed += f;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    Station s(dir.toStdString());
    auto& c = s.files.contacts();
    c.rm.open();
    std::int64_t records = 0, duplicates = 0, last = -1;
    c.fm.setOrder(data::con::KeyPID);
    while (c.fm.next() == data::Outcome::Ok) {
        ++records;
        const std::int64_t pid = c.buffer.number(data::con::PID);
        duplicates += pid == last;
        last = pid;
    }
    c.rm.close();
    std::printf(
        "adds: %d stations x %d adds in %.1f s: %d added, %d failed, %lld records, "
        "%lld duplicate numbers\n",
        stations, adds, seconds, added, failed, static_cast<long long>(records),
        static_cast<long long>(duplicates));
    return failed == 0 && duplicates == 0 ? 0 : 1;
}

// The saves at the other station that began after a job's run began and ended before
// it ended, over every run of the job.
struct Saves {
    int runs = 0, inside = 0, failed = 0, outside = 0, failedOutside = 0;
    double longest = 0, seconds = 0;
};

// Runs `job` while another station saves contact 1 every `everyMs`; prints the figures of
// the saves that lay wholly inside the job's run and adds them to `total`.
template <class Job>
void duringJob(const char* name, const QString& dir, Job job, Saves& total, int everyMs = 100) {
    const QString stop = dir + "/stop";
    QFile::remove(stop);
    auto saver = startWorker({"save-worker", dir, "1", QString::number(everyMs), stop});
    // The saver has opened its files and saved once before the job begins.
    for (int i = 0; i < 100 && !saver->canReadLine(); ++i) saver->waitForReadyRead(100);
    const long long t0 = monotonicNs();
    const std::string done = job();
    const long long t1 = monotonicNs();
    QFile(stop).open(QIODevice::WriteOnly);
    saver->waitForFinished(-1);
    Saves run;
    for (const QByteArray& line : saver->readAllStandardOutput().split('\n')) {
        long long start = 0, end = 0;
        char result[16] = {};
        if (std::sscanf(line.constData(), "save %lld %lld %15s", &start, &end, result) != 3)
            continue;
        const bool ok = std::string(result) == "ok";
        if (start >= t0 && end <= t1) {
            ++run.inside;
            run.failed += !ok;
            run.longest = std::max(run.longest, double(end - start) / 1e9);
        } else {
            ++run.outside;
            run.failedOutside += !ok;
        }
    }
    run.seconds = double(t1 - t0) / 1e9;
    std::printf(
        "%s run %d: %s in %.1f s; saves at another station begun and ended within it: %d "
        "saved, %d failed, the longest %.2f s (%d more outside it, %d of them failed, not "
        "counted)\n",
        name, total.runs + 1, done.c_str(), run.seconds, run.inside - run.failed, run.failed,
        run.longest, run.outside, run.failedOutside);
    std::fflush(stdout);
    ++total.runs;
    total.inside += run.inside;
    total.failed += run.failed;
    total.outside += run.outside;
    total.failedOutside += run.failedOutside;
    total.longest = std::max(total.longest, run.longest);
    total.seconds += run.seconds;
}

// Runs `once` (which makes a fresh data directory and runs the job in it through
// duringJob) until the runs held enough saves to tell, or kMostRuns of them.
template <class Once>
int repeated(const char* name, Once once) {
    const int wanted = envInt("VX_SOAK_SAVES", kWantedSaves);
    Saves total;
    while (total.inside < wanted && total.runs < kMostRuns) {
        QTemporaryDir dir;
        if (!dir.isValid() || !once(dir.path(), total)) return 1;
    }
    std::printf(
        "%s: %d runs, %.1f s in all; saves at another station begun and ended within a run: "
        "%d saved, %d failed, the longest %.2f s (%d outside the runs, %d of them failed, not "
        "counted)%s\n",
        name, total.runs, total.seconds, total.inside - total.failed, total.failed, total.longest,
        total.outside, total.failedOutside, total.inside < wanted ? "; too few to tell" : "");
    return total.failed == 0 && total.inside >= wanted ? 0 : 1;
}

int soakPurge(int rows) {
    // The generated file, as an office's looks after years, kept between runs; each run
    // purges a copy of it.
    const std::string master = bench::benchRoot() + "/contacts-" + std::to_string(rows);
    bench::GeneratedFile generated;
    if (storage::Error e = bench::ensureContacts(master, rows, generated); !e.ok()) {
        std::fprintf(stderr, "%s: %s\n", generated.path.c_str(), e.describe().c_str());
        return 1;
    }
    const runtime::DayNumber today = bench::ContactGenerator::referenceDay();
    return repeated("purge", [&](const QString& dir, Saves& total) {
        std::string why;
        if (!bench::makeWorkCopy(generated.path, dir.toStdString(), why)) {
            std::fprintf(stderr, "%s\n", why.c_str());
            return false;
        }
        Station s(dir.toStdString());
        auto& c = s.files.contacts();
        c.rm.open();
        // Contact 1, the one the other station saves, is not due for the purge: were it
        // cleared between that station's read and its save, "Record Was Not Updated" would
        // be the right answer, and not a save the purge kept from the file.
        c.buffer.clear();
        c.buffer.setNumber(data::con::PID, 1);
        if (c.fm.fetch(data::con::KeyPID) != data::Outcome::Ok) return false;
        c.buffer.setDate(data::con::RCDATE, today + 365);
        if (c.fm.update(data::ChangedText::Plain) != data::Outcome::Ok) return false;
        duringJob(
            "purge", dir,
            [&] {
                contacts::RecallPurge purge(s.files, today, 30);
                purge.run();
                return std::to_string(purge.cleared()) + " recall dates cleared" +
                       (purge.failed() ? " (stopped)" : "");
            },
            total);
        c.rm.close();
        return true;
    });
}

int soakImport(int rows) {
    // The leads, made once; each run imports a copy of them into a file of one contact.
    QTemporaryDir leads;
    if (!leads.isValid()) return 1;
    {
        Station s(leads.path().toStdString());
        auto& l = s.files.leads();
        l.rm.open();
        storage::Transaction tx(s.files.database(), {l.fm.file()}, std::chrono::seconds(60));
        for (int pid = 2; pid <= rows + 1; ++pid) {
            l.buffer.clear();
            l.buffer.setNumber(data::lea::PID, pid);
            l.buffer.setText(data::lea::COMPANY, "Lead " + std::to_string(pid));
            l.fm.file()->add(l.buffer.record());
        }
        if (!tx.commit().ok()) return 1;
        l.rm.close();
    }
    return repeated("import", [&](const QString& dir, Saves& total) {
        if (!QFile::copy(leads.path() + "/LEADS.TPS", dir + "/LEADS.TPS")) return false;
        Station s(dir.toStdString());
        auto& c = s.files.contacts();
        auto& l = s.files.leads();
        c.rm.open();
        l.rm.open();
        c.buffer.clear();
        c.buffer.setNumber(data::con::PID, 1);
        if (c.fm.insert() != data::Outcome::Ok) return false;
        duringJob(
            "import", dir,
            [&] {
                transfer::LeadImport import(s.files);
                import.run();
                return std::to_string(import.added()) + " leads imported";
            },
            total);
        l.rm.close();
        c.rm.close();
        return true;
    });
}

int soakBackup(int rows) {
    const std::string master = bench::benchRoot() + "/contacts-" + std::to_string(rows);
    bench::GeneratedFile generated;
    if (storage::Error e = bench::ensureContacts(master, rows, generated); !e.ok()) {
        std::fprintf(stderr, "%s: %s\n", generated.path.c_str(), e.describe().c_str());
        return 1;
    }
    // One copy for every run: a backup only reads it, and opening it the first time
    // builds its search index, which a backup copies as well.
    QTemporaryDir work;
    std::string why;
    if (!work.isValid() || !bench::makeWorkCopy(generated.path, work.path().toStdString(), why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
    }
    Station s(work.path().toStdString());
    auto& c = s.files.contacts();
    c.rm.open();
    int runs = 0;
    const int rc = repeated("backup", [&](const QString& into, Saves& total) {
        bool ok = true;
        duringJob(
            "backup", work.path(),
            [&] {
                std::vector<storage::BackupFile> out;
                const storage::Error e =
                    s.files.database().backup({c.fm.file()}, into.toStdString(), out);
                ok = e.ok() && out.size() == 1;
                if (!ok) return "failed: " + e.describe();
                return "backup " + std::to_string(++runs) + " of " +
                       std::to_string(out[0].records) + " contacts";
            },
            total, 200);
        return ok;
    });
    c.rm.close();
    return rc;
}

int soakRebuild(int rows) {
    const std::string master = bench::benchRoot() + "/contacts-" + std::to_string(rows);
    bench::GeneratedFile generated;
    if (storage::Error e = bench::ensureContacts(master, rows, generated); !e.ok()) {
        std::fprintf(stderr, "%s: %s\n", generated.path.c_str(), e.describe().c_str());
        return 1;
    }
    QTemporaryDir work;
    std::string why;
    if (!work.isValid() || !bench::makeWorkCopy(generated.path, work.path().toStdString(), why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
    }
    {
        Station first(work.path().toStdString());
        auto& c = first.files.contacts();
        c.rm.open();
        if (c.fm.ensureOpen() != data::Outcome::Ok) return 1;  // builds the index the first time
        c.rm.close();
    }
    bool ready = false;
    int runs = 0;
    const int rc = repeated("rebuild", [&](const QString&, Saves& total) {
        duringJob(
            "rebuild", work.path(),
            [&] {
                // Another tool's change: the next opening finds the index stale.
                const std::string word = "outside" + std::to_string(++runs);
                sqlite3* db = nullptr;
                const std::string path = work.path().toStdString() + "/CONTACTS.TPS";
                if (sqlite3_open(path.c_str(), &db) == SQLITE_OK)
                    sqlite3_exec(
                        db, ("UPDATE Contacts SET COMPANY = '" + word + "' WHERE PID = 2").c_str(),
                        nullptr, nullptr, nullptr);
                sqlite3_close(db);
                // A station starting now: it opens the file and builds its index.
                Station s(work.path().toStdString());
                auto& c = s.files.contacts();
                c.rm.open();
                const bool opened = c.fm.ensureOpen() == data::Outcome::Ok;
                storage::SearchQuery q;
                q.words = {word};
                std::vector<storage::Position> found;
                ready = opened && c.fm.file()->search(q, found).ok() && found.size() == 1;
                c.rm.close();
                return std::string(ready ? "the index built again" : "the index NOT built");
            },
            total, 200);
        return ready;
    });
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == "add-worker")
        return addWorker(args.value(1).toStdString(), args.value(2).toInt());
    if (args.value(0) == "save-worker")
        return saveWorker(args.value(1).toStdString(), args.value(2).toLongLong(),
                          args.value(3).toInt(), args.value(4).toStdString());
    const int rows = envInt("VX_SOAK_ROWS", 1000000);
    int rc = 0;
    for (const char* soak : {"adds", "purge", "import", "backup", "rebuild"}) {
        if (!args.isEmpty() && !args.contains(soak)) continue;
        const std::string s = soak;
        if (s == "adds") {
            QTemporaryDir dir;
            if (!dir.isValid()) return 1;
            rc |= soakAdds(dir.path());
        } else {
            rc |= s == "purge"    ? soakPurge(rows)
                  : s == "import" ? soakImport(rows)
                  : s == "backup" ? soakBackup(rows)
                                  : soakRebuild(rows);
        }
        std::fflush(stdout);
    }
    return rc;
}
