/*
 * Runs procedure windows over a data directory without the program's frame, and prepares the
 * scratch files such runs read. A station ties files, messages, clock and logical threads
 * together; windows come from start() and should go through close(), and the destructor deletes
 * those still open. The file helpers keep what an earlier run made if it still fits.
 */
#include "bench/browse_station.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_files.h"
#include "data/field_ids.h"
#include "platform/storage/database.h"

namespace vx::bench {

namespace fs = std::filesystem;

// Members are built in the order the header declares them: errors has to stay ahead of files,
// which takes it here, and files ahead of env, which dereferences it.
BrowseStation::BrowseStation(const std::string& dir, runtime::DayNumber today)
    : directory(dir),
      files(std::make_unique<data::DataFiles>(storage::openSqliteDatabase(dir), errors)),
      clock(today, runtime::kMidnight) {
    sink.setDefault(runtime::Answer::No);
    errors.setFatalHandler([] {});
}

BrowseStation::~BrowseStation() {
    for (int id : threads.threadIds())
        if (ui::LogicalThread* t = threads.thread(id)) {
            // A copy of the list, so that deleting windows cannot disturb the loop. They go newest
            // end first, while the files and managers they use still exist.
            auto windows = t->windows();
            for (auto it = windows.rbegin(); it != windows.rend(); ++it) delete *it;
        }
    QApplication::processEvents();
}

ui::Window* BrowseStation::start(const ui::Procedure& procedure) {
    const int id = threads.start(procedure, 25000);
    ui::LogicalThread* t = threads.thread(id);
    return t ? qobject_cast<ui::Window*>(t->activeWindow()) : nullptr;
}

void BrowseStation::close(ui::Window* window) {
    if (!window) return;
    window->close();
    QApplication::processEvents();
    // processEvents() does not by itself deliver deferred deletions, so they are sent here; the
    // caller should treat the window pointer as dead afterwards.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::string BrowseStation::lastMessage() const {
    const auto& m = sink.messages();
    return m.empty() ? std::string() : m.back().title + ": " + m.back().text;
}

namespace {

// Scrambles the number so that neighbours get unrelated words, yet the same number gives the same
// word in every run.
std::uint64_t mix(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

// A description of at most 20 characters: a made-up word, then the number that keeps it
// unique whatever the case.
std::string categoryName(std::int64_t i) {
    std::uint64_t h = mix(std::uint64_t(i));
    std::string s;
    // Four to eight letters; a remainder of 3 gives seven. Dividing h after each use leaves fresh
    // digits for the next choice. Eight letters and a space leave 11 characters for the number.
    const int letters = 4 + int(h % 5);
    h /= 5;
    for (int k = 0; k < letters; ++k) {
        const char c = char('a' + h % 26);
        h /= 26;
        s += k == 0 ? char(c - 'a' + 'A') : c;
    }
    return s + " " + std::to_string(i);
}

}  // namespace

bool ensureCategories(const std::string& directory, std::int64_t count, std::string& why) {
    fs::create_directories(directory);
    runtime::ScriptedSink sink;
    runtime::ErrorManager errors(&sink);
    data::DataFiles files(storage::openSqliteDatabase(directory), errors);
    auto& cat = files.cat();
    cat.rm.open();
    bool ok = cat.fm.ensureOpen() == data::Outcome::Ok && cat.fm.file();
    if (ok && cat.fm.file()->recordCount() != count) {
        // The path is taken while the file is open; the file is then closed before it is removed.
        // A wrong count means starting over, not topping up.
        const std::string path = cat.fm.file()->path();
        if (cat.fm.file()->recordCount() != 0) {
            cat.rm.close();
            fs::remove(path);
            cat.rm.open();
            ok = cat.fm.ensureOpen() == data::Outcome::Ok && cat.fm.file();
        }
        if (ok) {
            // In transactions of 50,000: one of a million runs past the driver's time limit.
            storage::Error e;
            // For 120,000 categories the batches start at 1, 50,001 and 100,001, the last one
            // stopping at the count.
            for (std::int64_t from = 1; ok && from <= count; from += 50000) {
                storage::Transaction tx(files.database(), {cat.fm.file()});
                ok = tx.active();
                for (std::int64_t i = from; ok && i <= count && i < from + 50000; ++i) {
                    cat.buffer.clear();
                    cat.buffer.setText(data::cat::DESC, categoryName(i));
                    e = cat.fm.file()->add(cat.buffer.record());
                    ok = e.ok();
                }
                if (ok) e = tx.commit();
                ok = ok && e.ok();
            }
            if (!ok) why = e.describe() + "; ";
        }
    }
    if (!ok)
        why += "cannot make the Cat file in " + directory +
               (sink.messages().empty() ? "" : ": " + sink.messages().back().text);
    cat.rm.close();
    return ok;
}

bool copyContacts(const std::string& source, const std::string& directory, bool fresh,
                  std::string& why) {
    std::error_code ec;
    fs::create_directories(directory, ec);
    const std::string target = directory + "/CONTACTS.TPS";
    // Only sizes are compared, so a caller that changes its copy must ask for a fresh one. A
    // journal beside the copy points to an unfinished write, and the copy is made again.
    if (!fresh && fs::exists(target, ec) &&
        fs::file_size(target, ec) == fs::file_size(source, ec) &&
        !fs::exists(target + "-journal", ec))
        return true;
    return makeWorkCopy(source, directory, why);
}

namespace {
std::int64_t statusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0) return std::stoll(line.substr(prefix.size()));
    return -1;
}
}  // namespace

std::int64_t residentKb() { return statusKb("VmRSS"); }
std::int64_t peakResidentKb() { return statusKb("VmHWM"); }

}  // namespace vx::bench
