#pragma once
// What a station keeps of its open forms while the user types: one draft per form with
// changes, written as the user goes and removed when the form ends normally, so that a
// station that dies (a power cut, a killed process, a frozen share) loses none of it.
// Drafts are the station's own: they never go into the shared files, where every station
// would see them. The SQLite driver keeps them in a database of the user's own folder; a
// server driver may answer the same interface its own way.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "error_codes.h"
#include "record.h"

namespace vx::storage {

struct Draft {
    std::int64_t id = 0;    // given by save(); 0 before
    std::string session;    // the run of the station that wrote it
    std::string directory;  // the data folder the record lives in
    std::string procedure;  // the form ("UpdCustomer")
    std::string file;       // the primary file's label ("Contacts")
    int request = 0;        // the form's request (insert or change)
    Record record;          // the record as the form read or primed it: values, position, version
    // What the user typed, by control label, in window order; only the edited controls.
    std::vector<std::pair<std::string, std::string>> entries;
    std::int64_t savedAt = 0;  // milliseconds since 1970 (UTC)
};

class DraftStore {
public:
    virtual ~DraftStore() = default;
    // Writes the draft durably before answering; an id of 0 adds it and sets the id.
    virtual Error save(Draft& draft) = 0;
    // Removes a draft; an unknown id is no error.
    virtual Error remove(std::int64_t id) = 0;
    // The drafts of `directory`, oldest first.
    virtual Error list(const std::string& directory, std::vector<Draft>& out) = 0;
};

// The SQLite draft store in the file `path` (made, with its folder, when missing).
std::unique_ptr<DraftStore> openSqliteDraftStore(const std::string& path, Error& error);

}  // namespace vx::storage
