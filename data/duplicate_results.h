#pragma once
// The duplicate finder's results: a file of the station's own in a temporary folder,
// never beside the shared files, that the finder writes once and the list then reads a
// page at a time through the storage interface. The folder and its file go with the
// object, so a finder that is cancelled or a window that closes leaves nothing behind.
//
// One row per pair of contacts, each group's pairs together: rows in (GRP, SEQ) order,
// GRP the group's number (1 and up, in order of the group's lowest contact number), SEQ
// the row within it. A group of three contacts or more starts with a heading row (SEQ 0,
// no contact numbers, MEMBERS its count); a group of two is its one pair.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/storage/database.h"

namespace vx::data {

namespace dup {
enum Column : int { GRP, SEQ, PIDA, CONTACTA, COMPANYA, PIDB, CONTACTB, COMPANYB, WHY, MEMBERS };
enum Key : int { KeyGroup };
}  // namespace dup

const storage::TableDef& duplicateResultsDef();

class DuplicateResults {
public:
    // A new empty results file in a new folder under `parent` (the system's temporary
    // folder when empty); nullptr and `error` set when it cannot be made.
    static std::unique_ptr<DuplicateResults> create(const std::string& parent,
                                                    storage::Error& error);
    ~DuplicateResults();
    DuplicateResults(const DuplicateResults&) = delete;
    DuplicateResults& operator=(const DuplicateResults&) = delete;

    std::string folder() const { return m_folder; }
    storage::DataFile& file() { return *m_file; }
    storage::Database& database() { return *m_db; }

    // The view the list reads: every row in group order.
    std::unique_ptr<storage::View> view(storage::Error& error);
    // The contact numbers of group `group`, ascending, each once.
    storage::Error members(std::int64_t group, std::vector<std::int64_t>& pids);

    std::int64_t pairs = 0;
    std::int64_t groups = 0;

private:
    DuplicateResults() = default;
    std::string m_folder;
    std::unique_ptr<storage::Database> m_db;
    storage::DataFile* m_file = nullptr;
};

}  // namespace vx::data
