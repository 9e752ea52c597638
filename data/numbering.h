#pragma once
// The numbering service: the next free value of a file's auto-number key, for the file
// manager's reservations, the lead import and the accounting transfer alike.
//
// A number is read and taken under the caller's write transaction over the file, so that
// two stations cannot take the same one. It lies past every number the file holds and
// every number carried by the records that are waiting to become records of the file (a
// lead's number, an accounting contact's), so that none of those collides with it later.
// Only numeric values count: a text that another tool wrote into a number column is
// passed over, never read as 0. A number that the children of the file (a contact's issues
// and work records) carry for their link is never given, so that a new record does not
// inherit another's.

#include <cstdint>
#include <vector>

#include "data/record_buffer.h"
#include "platform/storage/data_file.h"

namespace vx::data {

// A file whose records carry numbers a new number must not take: `field` of `def`, read
// as a number the way an assignment into the numbered field reads it (a text "0042" is
// 42). With `key` (a key whose only component is `field`) its highest value is read
// through the key; without one (-1) the file is read through.
// `eachNumber`: the numbers are passed over one by one instead, each looked up through
// `key` as the numbered field's value assigned to `field` (a link in text: "3" is
// looked up, as the link's own reads look it up). A text key orders "10" before "9",
// so its last value is no highest number, and reading the file through for every new
// number would cost as much as the file is long.
struct NumberSource {
    storage::DataFile* file = nullptr;
    const FileDef* def = nullptr;
    int field = -1;
    int key = -1;
    bool eachNumber = false;
};

class Numbering {
public:
    // The auto-number key of `def` (which must have one) in `file`, open for writing.
    Numbering(const FileDef& def, storage::DataFile& file);

    // The numbers `source` carries are passed over too.
    void alsoAvoid(NumberSource source) { m_avoid.push_back(source); }

    // The highest number in use (0 when none).
    storage::Error highest(std::int64_t& out);

    // Numbers the record in `buffer` with the next free number and adds it (position 0
    // first); a number taken meanwhile by a station that numbers without the lock is
    // stepped over. FieldTooLong when no number is left. Call inside a write transaction
    // over the file; on failure the buffer keeps its values, unnumbered.
    // `readFailed` (when given) tells whether the error came from reading the highest
    // number rather than from the add.
    storage::Error addNumbered(RecordBuffer& buffer, bool* readFailed = nullptr);

    // As addNumbered, past `last` rather than past the highest number read again: a run
    // of adds in one write transaction reads highest() once and hands each add the
    // number the one before gave (or a higher one the caller added under meanwhile).
    // `last` becomes the number given; on failure it is kept and the buffer unnumbered.
    storage::Error addAfter(RecordBuffer& buffer, std::int64_t& last);
    // As addAfter without the add, for a caller that adds a group of records at once
    // (DataFile::addAll): the record in `buffer` gets the next number past `last` that no
    // source carries, and `last` becomes it. A number the add then finds taken (another
    // tool numbering behind the lock's back) is the caller's to give again by addAfter.
    storage::Error numberAfter(RecordBuffer& buffer, std::int64_t& last);

private:
    storage::Error highestIn(const NumberSource& source, std::int64_t& out);
    // Whether a source looked up number by number carries the number in `buffer`.
    storage::Error carried(const RecordBuffer& buffer, bool& out);

    const FileDef& m_def;
    storage::DataFile& m_file;
    int m_key = -1;
    int m_field = -1;
    std::vector<NumberSource> m_avoid;
};

}  // namespace vx::data
