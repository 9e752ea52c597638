/*
 * Prepares the data that benchmarks run on. Environment variables choose the root folder and the
 * row count, a master file is copied into a work folder and flushed to disk, and a Station opens a
 * folder's contacts file both through the data layer and directly. A work copy is made before its
 * Station and removed after that Station is gone.
 */
#include "bench/bench_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/storage/database.h"

namespace fs = std::filesystem;

namespace vx::bench {

std::string benchRoot() {
    const char* dir = std::getenv("VX_BENCH_DIR");
    return dir && *dir ? dir : "/tmp/vx-bench";
}

std::int64_t benchRows() {
    const char* n = std::getenv("VX_BENCH_N");
    if (!n || !*n) return 1000000;
    // atoll gives 0 for text that does not start with a number, so "abc", "0" and "-5" all fall
    // back to 1000000, while "250k" counts as 250.
    const long long v = std::atoll(n);
    return v > 0 ? v : 1000000;
}

std::string contactsPath(const std::string& directory) {
    return (fs::path(directory) / "CONTACTS.TPS").string();
}

bool listingOnly(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--benchmark_list_tests" || a == "--benchmark_list_tests=true" ||
            a == "--benchmark_list_tests=1")
            return true;
    }
    return false;
}

namespace {
bool syncPath(const std::string& path) {
    // Read-only is enough for fsync, and it is the only way to open a directory, which this is
    // also called with.
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}
}  // namespace

bool makeWorkCopy(const std::string& master, const std::string& directory, std::string& why) {
    std::error_code ec;
    // Everything in the directory goes, so it must hold nothing but the work copy. A failure here
    // is not checked, but a target left behind still shows up below, because copy_file refuses to
    // overwrite an existing file.
    fs::remove_all(directory, ec);
    fs::create_directories(directory, ec);
    const std::string target = contactsPath(directory);
    if (!fs::copy_file(master, target, ec)) {
        why = "copying " + master + ": " + ec.message();
        return false;
    }
    // The file's sync covers its contents and the directory's sync covers the new entry.
    if (!syncPath(target) || !syncPath(directory)) {
        why = "syncing " + target;
        return false;
    }
    return true;
}

void removeWorkCopy(const std::string& directory) {
    std::error_code ec;
    fs::remove_all(directory, ec);
}

Station::Station(const std::string& dir) : directory(dir) {
    // Set before the data files are made, since they are handed this error manager.
    errors.setFatalHandler([] {});
    files = std::make_unique<data::DataFiles>(storage::openSqliteDatabase(dir), errors);
    contacts().fm.open();
    direct = std::make_unique<DirectDb>(contactsPath(dir));
}

Station::~Station() {
    // Undoes the constructor in reverse: the direct connection goes first, then the file manager
    // closes.
    direct.reset();
    contacts().fm.close();
}

std::string Station::lastMessage() const {
    if (sink.messages().empty()) return {};
    const auto& m = sink.messages().back();
    return m.title + ": " + m.text;
}

void bindValues(DirectStatement& st, const storage::Record& rec, int first) {
    // Value i goes to parameter first + i, so three values with first = 1 fill parameters 1, 2 and
    // 3. Whatever is not an integer is bound as text.
    for (size_t i = 0; i < rec.values.size(); ++i) {
        if (const auto* n = std::get_if<std::int64_t>(&rec.values[i]))
            st.bind(first + int(i), *n);
        else
            st.bind(first + int(i), std::string_view(std::get<std::string>(rec.values[i])));
    }
}

}  // namespace vx::bench
