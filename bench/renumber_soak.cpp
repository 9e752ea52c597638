// Soak: a contact with many issues and work records is given a new number through the
// relation manager while the station is killed at random moments, a part of them
// between the journal deletions of the commit (strace). After each kill the files are
// opened again: the contact and all its children must be on one number.
//
// Only a kill that landed while the renumbering was in flight counts: the station writes
// "began" to a pipe just before the relation manager's update and "ended" just after it
// returned, each with one write(2), so a killed station that wrote the first and not
// the second was killed inside it. A random kill falls within the update's unkilled
// duration counted from "began"; rounds go on until KILLS kills have landed in flight
// (at most four times as many rounds).
//   vx_renumber_soak [KILLS] [CHILDREN]
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <thread>

#include "data/data_files.h"

using namespace vx;
namespace fs = std::filesystem;

namespace {

// Answers No to each message, so a run with nobody at the screen never waits for a person. What it
// was shown goes to stderr, apart from the figures on stdout.
class QuietSink : public runtime::MessageSink {
public:
    runtime::Answer show(const runtime::Message& m) override {
        std::cerr << "message: " << m.title << ": " << m.text << "\n";
        return runtime::Answer::No;
    }
};

// Tells the parent through standard output (a pipe) where the renumbering is; one
// write each, so that nothing waits in a buffer when the process is killed.
void mark(const char* text, bool markers) {
    if (markers && ::write(STDOUT_FILENO, text, std::strlen(text)) < 0) std::perror("write");
}

// Gives contact `from` the number `to`; `took` is how long the update itself took.
int renumber(const std::string& dir, std::int64_t from, std::int64_t to, bool markers,
             std::chrono::microseconds* took = nullptr) {
    QuietSink sink;
    runtime::ErrorManager errors(&sink);
    data::DataFiles files(storage::openSqliteDatabase(dir), errors);
    auto& c = files.contacts();
    c.rm.open();
    c.buffer.setNumber(data::con::PID, from);
    if (c.fm.fetch(data::con::KeyPID) != data::Outcome::Ok) return 1;
    c.rm.beginChange();
    c.buffer.setNumber(data::con::PID, to);
    mark("began\n", markers);
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = c.rm.update(data::ChangedText::Plain) == data::Outcome::Ok;
    if (took)
        *took = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - t0);
    if (ok) mark("ended\n", markers);
    c.rm.close();
    return ok ? 0 : 1;
}

// Reads the file through plain SQLite, not through the data layer under test. -1 means the query
// gave no row, for instance because the file could not be opened; it equals no possible number of
// children, so the round then counts as partial.
std::int64_t count(const std::string& file, const char* sql, std::int64_t v) {
    sqlite3* db = nullptr;
    std::int64_t n = -1;
    // Writable although only a count is read: SQLite rolls back a journal left by a killed process
    // when the file is next read, and that needs write access. Without the create flag, a missing
    // file is an error and not a new empty database.
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(db, 10000);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_int64(st, 1, v);
        if (sqlite3_step(st) == SQLITE_ROW) n = sqlite3_column_int64(st, 0);
    }
    // Finalizing comes first, as sqlite3_close refuses a connection that still has open
    // statements. A null statement, left by a failed prepare, is allowed here.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}

void setUp(const std::string& dir, int children) {
    QuietSink sink;
    runtime::ErrorManager errors(&sink);
    data::DataFiles files(storage::openSqliteDatabase(dir), errors);
    auto& c = files.contacts();
    c.rm.open();
    c.buffer.clear();
    c.buffer.setNumber(data::con::PID, 1);
    c.buffer.setText(data::con::COMPANY, "Soak");
    c.fm.insert();
    auto& i = files.issue();
    auto& w = files.work();
    // One transaction spans the children's inserts, so 2000 children mean 4000 inserts but a
    // single commit.
    storage::Transaction tx(files.database(), {c.fm.file(), i.fm.file(), w.fm.file()},
                            std::chrono::seconds(60));
    for (int n = 1; n <= children; ++n) {
        i.buffer.clear();
        i.buffer.setNumber(data::iss::NUM, n);
        // The issue holds its contact's number as text, the work record as a number; this is why
        // main casts CONPID when counting issues.
        i.buffer.setText(data::iss::CONPID, "1");
        i.fm.insert();
        w.buffer.clear();
        w.buffer.setNumber(data::wrk::NUM, n);
        w.buffer.setNumber(data::wrk::PID, 1);
        w.fm.insert();
    }
    tx.commit();
    c.rm.close();
}

struct Round {
    bool killed = false;    // the station did not finish
    bool inFlight = false;  // killed after "began" and before "ended"
};

// Runs the station renumbering; kills it `killAfter` after it said "began" (or, with
// `atUnlink`, strace kills it at that file deletion).
Round runStation(const std::string& self, const std::string& dir, std::int64_t from,
                 std::int64_t to, std::chrono::microseconds killAfter, int atUnlink) {
    const std::string f = std::to_string(from), t = std::to_string(to);
    int fds[2];
    if (pipe(fds) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], STDOUT_FILENO);
        close(fds[1]);
        if (atUnlink > 0) {
            const std::string inject =
                "inject=unlink:signal=SIGKILL:when=" + std::to_string(atUnlink);
            execlp("strace", "strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=unlink", "-e",
                   inject.c_str(), self.c_str(), "renumber", dir.c_str(), f.c_str(), t.c_str(),
                   static_cast<char*>(nullptr));
        } else {
            execl(self.c_str(), self.c_str(), "renumber", dir.c_str(), f.c_str(), t.c_str(),
                  static_cast<char*>(nullptr));
        }
        _exit(127);
    }
    close(fds[1]);
    std::string said;
    auto readMore = [&] {
        char buf[64];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n > 0) said.append(buf, size_t(n));
        return n > 0;
    };
    if (atUnlink == 0) {
        while (said.find("began\n") == std::string::npos && readMore()) {
        }
        std::this_thread::sleep_for(killAfter);
        kill(pid, SIGKILL);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    while (readMore()) {
    }
    close(fds[0]);
    Round r;
    r.killed =
        atUnlink > 0 ? !(WIFEXITED(status) && WEXITSTATUS(status) == 0) : WIFSIGNALED(status);
    r.inFlight = r.killed && said.find("began\n") != std::string::npos &&
                 said.find("ended\n") == std::string::npos;
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 5 && std::string(argv[1]) == "renumber")
        return renumber(argv[2], std::stoll(argv[3]), std::stoll(argv[4]), true);
    const int kills = argc > 1 ? std::stoi(argv[1]) : 20;
    const int children = argc > 2 ? std::stoi(argv[2]) : 2000;
    const std::string self = fs::canonical("/proc/self/exe").string();
    const std::string dir =
        (fs::temp_directory_path() / ("vx-soak-" + std::to_string(getpid()))).string();
    fs::create_directories(dir);
    setUp(dir, children);
    const bool haveStrace = std::system("strace -V >/dev/null 2>&1") == 0;

    // How long one update takes unkilled: the random moments fall within it.
    std::chrono::microseconds took{0};
    if (renumber(dir, 1, 2, false, &took) != 0) {
        std::cerr << "an unkilled renumbering failed\n";
        return 1;
    }
    std::int64_t number = 2;
    std::mt19937 rng(12345);
    int rounds = 0, killed = 0, inFlight = 0, partial = 0, onNew = 0, onOld = 0, atJournal = 0,
        atJournalInFlight = 0;
    for (int round = 0; inFlight < kills && round < 4 * kills; ++round, ++rounds) {
        const std::int64_t next = number + 1;
        // Every other kill between the journal deletions (the super-journal's, then each
        // file's), the rest at a random moment of the update.
        const int atUnlink = haveStrace && round % 2 == 0 ? 1 + int(rng() % 4) : 0;
        const auto after = std::chrono::microseconds(rng() % std::max<long long>(took.count(), 1));
        const Round r = runStation(self, dir, number, next, after, atUnlink);
        killed += r.killed;
        inFlight += r.inFlight;
        if (atUnlink) {
            ++atJournal;
            atJournalInFlight += r.inFlight;
        }
        const std::int64_t cNew =
            count(dir + "/CONTACTS.TPS", "SELECT count(*) FROM Contacts WHERE PID = ?", next);
        const std::int64_t cOld =
            count(dir + "/CONTACTS.TPS", "SELECT count(*) FROM Contacts WHERE PID = ?", number);
        const std::int64_t now = cNew == 1 ? next : number;
        const std::int64_t issues =
            count(dir + "/ISSUE.TPS",
                  "SELECT count(*) FROM Issue WHERE CAST(CONPID AS INTEGER) = ?", now);
        const std::int64_t work =
            count(dir + "/WORK.TPS", "SELECT count(*) FROM Work WHERE PID = ?", now);
        const bool whole = cNew + cOld == 1 && issues == children && work == children;
        if (!whole) ++partial;
        (now == next ? onNew : onOld)++;
        std::printf("round %2d: %s%-7s %-9s contact on %s, issues %lld, work %lld%s\n", round + 1,
                    atUnlink ? "unlink " : "random ",
                    atUnlink ? std::to_string(atUnlink).c_str()
                             : std::to_string(after.count() / 1000).append("ms").c_str(),
                    r.inFlight ? "in flight"
                    : r.killed ? "outside"
                               : "finished",
                    now == next ? "new" : "old", (long long)issues, (long long)work,
                    whole ? "" : "  PARTIAL");
        number = now;
    }
    std::printf(
        "children %d x2, unkilled update %lld ms; %d rounds (%d at a journal deletion), %d "
        "killed, %d of them in flight (%d at a journal deletion), %d finished first; %d on "
        "the new number, %d on the old, %d partial%s\n",
        children, (long long)(took.count() / 1000), rounds, atJournal, killed, inFlight,
        atJournalInFlight, rounds - killed, onNew, onOld, partial,
        inFlight < kills ? "; too few kills in flight to tell" : "");
    fs::remove_all(dir);
    return partial == 0 && inFlight >= kills ? 0 : 1;
}
