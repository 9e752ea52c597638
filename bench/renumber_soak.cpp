// Soak: a contact with many issues and work records is given a new number through the
// relation manager while the station is killed at random moments, a part of them
// between the journal deletions of the commit (strace). After each kill the files are
// opened again: the contact and all its children must be on one number.
//   vx_renumber_soak [KILLS] [CHILDREN]
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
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

// Runs in two places: in this process for the timed, unkilled change, and in the child process
// that gets killed. The result doubles as the child's exit code, 0 only when the update came back
// Ok.
int renumber(const std::string& dir, std::int64_t from, std::int64_t to) {
    QuietSink sink;
    runtime::ErrorManager errors(&sink);
    data::DataFiles files(storage::openSqliteDatabase(dir), errors);
    auto& c = files.contacts();
    c.rm.open();
    c.buffer.setNumber(data::con::PID, from);
    if (c.fm.fetch(data::con::KeyPID) != data::Outcome::Ok) return 1;
    // Called while the buffer still holds the record as fetched under `from`; the new number is
    // put in only afterwards, and the update then saves the change.
    c.rm.beginChange();
    c.buffer.setNumber(data::con::PID, to);
    const bool ok = c.rm.update(data::ChangedText::Plain) == data::Outcome::Ok;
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

// Runs the station renumbering; kills it after `killAfter` (or, with `atUnlink`, strace
// kills it at that file deletion). Answers whether it was killed.
bool runStation(const std::string& self, const std::string& dir, std::int64_t from, std::int64_t to,
                std::chrono::microseconds killAfter, int atUnlink) {
    const std::string f = std::to_string(from), t = std::to_string(to);
    pid_t pid = fork();
    if (pid == 0) {
        if (atUnlink > 0) {
            // With atUnlink 3 this reads "inject=unlink:signal=SIGKILL:when=3": two deletions go
            // through and the signal arrives at the third.
            const std::string inject =
                "inject=unlink:signal=SIGKILL:when=" + std::to_string(atUnlink);
            execlp("strace", "strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=unlink", "-e",
                   inject.c_str(), self.c_str(), "renumber", dir.c_str(), f.c_str(), t.c_str(),
                   static_cast<char*>(nullptr));
        } else {
            // The path is given twice, as the file to run and as argv[0], so that "renumber" lands
            // in argv[1], where main looks for it.
            execl(self.c_str(), self.c_str(), "renumber", dir.c_str(), f.c_str(), t.c_str(),
                  static_cast<char*>(nullptr));
        }
        // Reached only if exec failed. _exit skips the stdio flush, which would otherwise print
        // output buffered by the parent a second time.
        _exit(127);
    }
    if (atUnlink == 0) {
        std::this_thread::sleep_for(killAfter);
        // If the child has already finished, the signal does nothing: its pid stays reserved until
        // waitpid collects it.
        kill(pid, SIGKILL);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // strace is the direct child here, so its exit code is judged. A run with fewer deletions than
    // atUnlink ends normally with 0 and counts as not killed.
    if (atUnlink > 0) return !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return WIFSIGNALED(status);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 5 && std::string(argv[1]) == "renumber")
        return renumber(argv[2], std::stoll(argv[3]), std::stoll(argv[4]));
    const int kills = argc > 1 ? std::stoi(argv[1]) : 20;
    const int children = argc > 2 ? std::stoi(argv[2]) : 2000;
    // The resolved path of the running binary lets exec find it whatever argv[0] or the current
    // directory is.
    const std::string self = fs::canonical("/proc/self/exe").string();
    const std::string dir =
        (fs::temp_directory_path() / ("vx-soak-" + std::to_string(getpid()))).string();
    fs::create_directories(dir);
    setUp(dir, children);
    const bool haveStrace = std::system("strace -V >/dev/null 2>&1") == 0;

    // How long one renumbering takes unkilled: the random moments fall within it.
    auto t0 = std::chrono::steady_clock::now();
    if (renumber(dir, 1, 2) != 0) {
        std::cerr << "an unkilled renumbering failed\n";
        return 1;
    }
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - t0);
    // The unkilled run has just moved the contact from 1 to 2.
    std::int64_t number = 2;
    // The fixed seed gives the same sequence of draws in each run; the delays still vary with the
    // measured time.
    std::mt19937 rng(12345);
    int killed = 0, partial = 0, onNew = 0, onOld = 0, atJournal = 0;
    for (int round = 0; round < kills; ++round) {
        const std::int64_t next = number + 1;
        // Every other kill between the journal deletions (the super-journal's, then each
        // file's), the rest at a random moment of the whole run.
        const int atUnlink = haveStrace && round % 2 == 0 ? 1 + int(rng() % 4) : 0;
        // With a measured 1,000,000 µs the delay falls between 0 and 1,199,999 µs, so some kills
        // may come after the child has finished. It is drawn in strace rounds too, where
        // runStation ignores it.
        const auto after = std::chrono::microseconds(rng() % (took.count() + 200000));
        if (runStation(self, dir, number, next, after, atUnlink)) ++killed;
        if (atUnlink) ++atJournal;
        const std::int64_t cNew =
            count(dir + "/CONTACTS.TPS", "SELECT count(*) FROM Contacts WHERE PID = ?", next);
        const std::int64_t cOld =
            count(dir + "/CONTACTS.TPS", "SELECT count(*) FROM Contacts WHERE PID = ?", number);
        // If the contact is on neither number this falls back to the old one, and the sum test
        // below marks the round as partial.
        const std::int64_t now = cNew == 1 ? next : number;
        const std::int64_t issues =
            count(dir + "/ISSUE.TPS",
                  "SELECT count(*) FROM Issue WHERE CAST(CONPID AS INTEGER) = ?", now);
        const std::int64_t work =
            count(dir + "/WORK.TPS", "SELECT count(*) FROM Work WHERE PID = ?", now);
        // The sum of 1 rules out a lost contact and one present under both numbers. With 2000
        // children, 1 + 0, 2000 and 2000 is whole; 1999 issues would be partial.
        const bool whole = cNew + cOld == 1 && issues == children && work == children;
        if (!whole) ++partial;
        (now == next ? onNew : onOld)++;
        std::printf("kill %2d: %s%-7s contact on %s, issues %lld, work %lld%s\n", round + 1,
                    atUnlink ? "unlink " : "random ",
                    atUnlink ? std::to_string(atUnlink).c_str()
                             : std::to_string(after.count() / 1000).append("ms").c_str(),
                    now == next ? "new" : "old", (long long)issues, (long long)work,
                    whole ? "" : "  PARTIAL");
        // The next round starts from where the contact really is: rolled back from 3 to 2, it
        // tries 3 again; committed on 3, it goes on to 4.
        number = now;
    }
    std::printf(
        "children %d x2, unkilled renumbering %lld ms; %d kills (%d between journal "
        "deletions), %d killed before finishing, %d on the new number, %d on the old, "
        "%d partial\n",
        children, (long long)(took.count() / 1000), kills, atJournal, killed, onNew, onOld,
        partial);
    fs::remove_all(dir);
    return partial == 0 ? 0 : 1;
}
