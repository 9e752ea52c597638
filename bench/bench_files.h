#pragma once
// Where the benchmarks keep their files, and what the read and write benchmarks share.
//
// The generated file lives in $VX_BENCH_DIR/contacts-<N> (default /tmp/vx-bench) and is
// kept between runs; it is only read. A benchmark that writes works on a copy of it
// (made and synced to disk before the timing starts, so that the first commit does not
// pay for flushing the copy) and removes the copy afterwards.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/contact_generator.h"
#include "bench/direct_sql.h"
#include "data/data_files.h"
#include "platform/runtime/error_manager.h"

namespace vx::bench {

inline constexpr int kPage = 50;  // records per page, as a list window reads them

std::string benchRoot();                                 // $VX_BENCH_DIR or /tmp/vx-bench
std::int64_t benchRows();                                // $VX_BENCH_N or 1,000,000
std::string contactsPath(const std::string& directory);  // DIR/CONTACTS.TPS
// Whether the command line only asks for the benchmarks' names (--benchmark_list_tests),
// so that no file need be generated. Read before benchmark::Initialize takes the flags.
bool listingOnly(int argc, char** argv);

// Copies the generated file into `directory` (replacing what is there) and syncs it.
// False with a reason on failure.
bool makeWorkCopy(const std::string& master, const std::string& directory, std::string& why);
void removeWorkCopy(const std::string& directory);

// Our layers and a direct connection over one directory.
struct Station {
    explicit Station(const std::string& directory);
    ~Station();

    std::string directory;
    runtime::ScriptedSink sink;  // a message means a benchmark went wrong; see lastMessage()
    runtime::ErrorManager errors{&sink};
    std::unique_ptr<data::DataFiles> files;
    std::unique_ptr<DirectDb> direct;

    data::DataFiles::Set& contacts() { return files->contacts(); }
    // The text of the last message our layers showed, or "".
    std::string lastMessage() const;
};

// The generated file with what the read benchmarks need of it.
struct ReadContext {
    GeneratedFile file;
    std::unique_ptr<Station> station;
    // For each key of Contacts, the record in the middle of the key's order.
    std::vector<storage::Record> middle;
};

// Registers the page reads of every key order and of the Customers tabs.
void registerReadBenchmarks(ReadContext& context);
// Registers reserving and inserting a contact, and the physical-order pass.
void registerWriteBenchmarks(const GeneratedFile& master);
// Closes and removes the copies the write benchmarks made.
void releaseWriteBenchmarks();

// Binds a record's values to ?first, ?first+1, ... in column order.
void bindValues(DirectStatement& st, const storage::Record& rec, int first = 1);

}  // namespace vx::bench
