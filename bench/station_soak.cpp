// Stations as processes of their own on one data directory, for the figures a single
// process cannot show:
//   adds     8 stations each reserve and save 1,000 contacts at once: duplicate numbers
//            in the file and adds that failed (an "Auto Increment Error" asked, or a save
//            refused)
//   purge    100,000 contacts with old recall dates are purged while another station
//            saves a contact every 100 ms: its saves that failed
//   import   100,000 leads are imported while another station saves likewise
//
//   vx_station_soak [adds|purge|import ...] (all three by default)
//   VX_SOAK_STATIONS, VX_SOAK_ADDS, VX_SOAK_ROWS change the sizes.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "contacts/customer_actions.h"
#include "data/data_files.h"
#include "transfer/lead_import.h"

using namespace vx;

namespace {

int envInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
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

// Worker: saves contact `pid` every `ms` until `stop` exists; prints "saved S failed F".
int saveWorker(const std::string& dir, std::int64_t pid, int ms, const std::string& stop) {
    Station s(dir);
    auto& c = s.files.contacts();
    c.rm.open();
    int saved = 0, failed = 0;
    for (int i = 0; !QFile::exists(QString::fromStdString(stop)); ++i) {
        c.buffer.clear();
        c.buffer.setNumber(data::con::PID, pid);
        if (c.fm.fetch(data::con::KeyPID) != data::Outcome::Ok) {
            ++failed;
        } else {
            c.rm.beginChange();
            c.buffer.setText(data::con::COMPANY, "save " + std::to_string(i));
            (c.rm.update(data::ChangedText::FromRecallForm) == data::Outcome::Ok ? saved
                                                                                 : failed)++;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    c.rm.close();
    std::printf("saved %d failed %d\n", saved, failed);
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

// Runs `job` while another station saves contact 1 every 100 ms; prints the figures.
template <class Job>
int duringJob(const char* name, const QString& dir, Job job) {
    const QString stop = dir + "/stop";
    QFile::remove(stop);
    auto saver = startWorker({"save-worker", dir, "1", "100", stop});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto t0 = std::chrono::steady_clock::now();
    const std::string done = job();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    QFile(stop).open(QIODevice::WriteOnly);
    saver->waitForFinished(-1);
    int saved = 0, failed = 0;
    std::sscanf(saver->readAllStandardOutput().constData(), "saved %d failed %d", &saved, &failed);
    std::printf("%s: %s in %.1f s; saves at another station meanwhile: %d saved, %d failed\n", name,
                done.c_str(), seconds, saved, failed);
    return failed == 0 ? 0 : 1;
}

int soakPurge(const QString& dir, int rows) {
    Station s(dir.toStdString());
    auto& c = s.files.contacts();
    c.rm.open();
    {
        storage::Transaction tx(s.files.database(), {c.fm.file()}, std::chrono::seconds(60));
        for (int pid = 1; pid <= rows; ++pid) {
            c.buffer.clear();
            c.buffer.setNumber(data::con::PID, pid);
            c.buffer.setText(data::con::COMPANY, "Company " + std::to_string(pid));
            // Contact 1, the one the other station saves, is not due for the purge: were it
            // cleared between that station's read and its save, "Record Was Not Updated"
            // would be the right answer, and not a save the purge kept from the file.
            c.buffer.setDate(data::con::RCDATE, pid == 1 ? 739000 : 700000 + pid % 1000);
            c.fm.file()->add(c.buffer.record());
        }
        tx.commit();
    }
    const int rc = duringJob("purge", dir, [&] {
        contacts::RecallPurge purge(s.files, 739000, 30);
        purge.run();
        return std::to_string(purge.cleared()) + " recall dates cleared" +
               (purge.failed() ? " (stopped)" : "");
    });
    c.rm.close();
    return rc;
}

int soakImport(const QString& dir, int rows) {
    Station s(dir.toStdString());
    auto& c = s.files.contacts();
    auto& l = s.files.leads();
    c.rm.open();
    l.rm.open();
    c.buffer.clear();
    c.buffer.setNumber(data::con::PID, 1);
    c.fm.insert();
    {
        storage::Transaction tx(s.files.database(), {l.fm.file()}, std::chrono::seconds(60));
        for (int pid = 2; pid <= rows + 1; ++pid) {
            l.buffer.clear();
            l.buffer.setNumber(data::lea::PID, pid);
            l.buffer.setText(data::lea::COMPANY, "Lead " + std::to_string(pid));
            l.fm.file()->add(l.buffer.record());
        }
        tx.commit();
    }
    const int rc = duringJob("import", dir, [&] {
        transfer::LeadImport import(s.files);
        import.run();
        return std::to_string(import.added()) + " leads imported";
    });
    l.rm.close();
    c.rm.close();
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
    const int rows = envInt("VX_SOAK_ROWS", 100000);
    int rc = 0;
    for (const char* soak : {"adds", "purge", "import"}) {
        if (!args.isEmpty() && !args.contains(soak)) continue;
        QTemporaryDir dir;
        if (!dir.isValid()) return 1;
        const std::string s = soak;
        rc |= s == "adds"    ? soakAdds(dir.path())
              : s == "purge" ? soakPurge(dir.path(), rows)
                             : soakImport(dir.path(), rows);
        std::fflush(stdout);
    }
    return rc;
}
