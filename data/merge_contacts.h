#pragma once
// Merging contacts that stand for the same person into one, and putting a merge back.
//
// The contacts are read by number; for each field the caller picks whose value the kept
// contact gets (`proposeMerge` picks the kept contact's own where it has one, else the
// first other contact's that is not empty), or, for a memo, the parts of all of them
// joined. `merge` then writes, in one transaction over Contacts, Issue, Work and
// MergeLog: the kept contact rewritten, every issue and work record of the others moved
// to its number, the others deleted, and one MergeLog record holding everything as it
// was before (the contacts merged away, the kept contact before and after, which issues
// and work records moved). Any contact another station changed or deleted since it was
// read stops it with "Record Was Not Updated", and nothing is written.
//
// `undo` puts a merge back from its MergeLog record, in one transaction over the same
// files, and marks the record undone; it is refused, with what blocks it, when a number
// merged away is no longer free, the kept contact changed or went since the merge, or a
// moved issue or work record is no longer under the kept number.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/data_files.h"
#include "platform/runtime/clock.h"

namespace vx::data {

// Picked for a memo: the non-empty parts of every contact, each once, in order.
inline constexpr int kJoined = -1;

struct MergeChoice {
    int kept = 0;           // index into the contacts of the one that stays
    std::vector<int> pick;  // per column of Contacts: whose value it takes, or kJoined
};

// The kept contact's value where it is not empty, else the first not empty among the
// others in their order; the memos joined.
MergeChoice proposeMerge(const std::vector<storage::Record>& contacts, int kept);

// Whether a stored value counts as empty: a blank text, or 0 (a date or time not set).
bool emptyValue(const storage::Value& v);

// The non-empty texts of `parts`, each once (blanks at either end do not count), in
// order, a line between each two.
std::string joinParts(const std::vector<std::string>& parts);

// The kept contact's values as `choice` makes them, on `contacts[choice.kept]` (its
// number, position and version). False, with `refused` saying which field and by how
// much, when a joined memo does not fit its field: nothing is cut.
bool mergedValues(const std::vector<storage::Record>& contacts, const MergeChoice& choice,
                  storage::Record& out, std::string& refused);

// Who merged: stored with each merge.
struct MergeAuthor {
    std::string station;
    std::string user;
};
// This machine and the user running the program.
MergeAuthor thisStation();

class ContactMerge {
public:
    ContactMerge(DataFiles& files, const runtime::Clock& clock, MergeAuthor author = thisStation());
    ~ContactMerge();
    ContactMerge(const ContactMerge&) = delete;
    ContactMerge& operator=(const ContactMerge&) = delete;

    // The contacts with these numbers, in this order. Failed (after a message naming the
    // number) when one is missing or a number is given twice.
    Outcome read(const std::vector<std::int64_t>& pids, std::vector<storage::Record>& out);

    // Writes the merge of `asRead` (as read()) into `kept`, one of them with the values
    // the kept contact is to have. Ok; Changed after "Record Was Not Updated" when any of
    // them changed or went meanwhile; Failed after its message. `logNumber` receives the
    // MergeLog record's number.
    Outcome merge(const std::vector<storage::Record>& asRead, const storage::Record& kept,
                  std::int64_t* logNumber = nullptr);

    // Puts back the merge of MergeLog record `number`. Ok; Failed after a message saying
    // what blocks it (or what failed): then nothing is changed.
    Outcome undo(std::int64_t number);

    // Up to `n` MergeLog records without their memo, newest first: the first page, or
    // the page after `after` (the last record of the page before).
    storage::Error page(const storage::Record* after, int n, std::vector<storage::Record>& out);

private:
    Outcome openAll();
    storage::DataFile* file(FileId id) { return m_files.fm(id).file(); }
    Outcome refuse(const std::string& why);

    DataFiles& m_files;
    const runtime::Clock& m_clock;
    MergeAuthor m_author;
    bool m_open = false;
};

}  // namespace vx::data
