#pragma once
// The import of a CSV or vCard file into Contacts or into Leads (from where the lead
// import brings them in), safe to repeat and with an account of every row it did not
// take whole. The window (the mapping step, progress, the end counts) binds to this.
//
// Every row is first made into a record away from the file: each mapped column's text
// set into its field (import_fields.h), and what has no field or does not fit kept in
// the record's Remarks (prepareRow; or, as chosen, a text too long is cut). Only a row
// that names no contact is refused, listed with its line and reason; nothing of a
// refused row is written. The row is then matched with the records already there
// by the chosen rule: by number; by phone (Ph1's digits); by e-mail (case and
// surrounding blanks ignored); or by company and name (looked up through the company's
// key, or the name's for a row without a company, without case and surrounding blanks;
// then both compared without case and blanks). A row without the value its rule
// matches on is refused, since it could not be told apart on a second run. A matched
// row is skipped, or updates only its mapped fields (one that changes nothing counts as
// skipped). Any other row is added under its own number when the number is mapped and
// free, else under the numbering service's next one (past the numbers of both Contacts
// and Leads, so that a lead keeps its number into Contacts later). So importing the
// same file again adds nothing, and neither does a row repeated within the file.
//
// Rows are written in batches of one transaction each, the messages held until it ends
// (within a batch, the rows to add a group at a time).
// A crash or cancel leaves whole batches: stoppedAtLine() says where it stopped, and
// running the same file again skips what was written and goes on.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "data/data_files.h"
#include "data/numbering.h"
#include "exchange/company_name_index.h"
#include "exchange/import_fields.h"
#include "exchange/import_table.h"
#include "platform/runtime/clock.h"

namespace vx::exchange {

enum class MatchRule { ByNumber, ByPhone, ByEmail, ByCompanyAndName };
enum class OnMatch { Skip, Update };

struct ImportOptions {
    data::FileId target = data::FileId::Contacts;  // Contacts or Leads
    std::vector<int> mapping;                      // per column: a field of the target, or -1
    DateOrder dateOrder = DateOrder::MonthDayYear;
    TooLong tooLong = TooLong::Keep;
    MatchRule match = MatchRule::ByCompanyAndName;
    OnMatch onMatch = OnMatch::Skip;
    // The day each contact added is stamped with as imported (CON:IMPDATE); 0: today.
    runtime::DayNumber importDay = 0;
};

// A row refused, or cut and written; or where the import stopped.
struct ImportNote {
    enum class Kind { Refused, Cut, Stopped, PassedOver };
    int line = 0;
    Kind kind = Kind::Refused;
    std::string reason;
};

// What preparing one row found besides its values.
struct RowNotes {
    std::string refusal;            // why the row is refused; empty when it is taken
    std::vector<std::string> cuts;  // each cut made, and each value Remarks had no room for
    std::vector<std::string> kept;  // the label of each value kept in Remarks
};

// Makes `row` (under `header`) into a record in `buffer` (cleared first) through
// `options`' mapping. A value its field refuses, a column mapped to Remarks and a field
// past the header's are kept whole in the record's Remarks, a line each ("State: New
// York", labelled by the column's header), after the text of a column mapped to Remarks;
// a contact or company too long for its field is also cut into it, so that the lists
// show it. Columns of the name's parts are joined, first, middle, last, into the contact
// when no column gives it whole. A line Remarks has no room for is not written and is listed with
// the cuts. False, with the reason in `notes.refusal`, only for a row that names no contact: no
// contact, company, phone or e-mail.
bool prepareRow(const CsvRow& row, const std::vector<std::string>& header,
                const ImportOptions& options, data::RecordBuffer& buffer, RowNotes& notes);

// How long one batch may add and update before its commit (one transaction).
inline constexpr std::chrono::milliseconds kExchangeSlice = data::kBulkSlice;
// The slice the import window uses: kExchangeSlice, shortened by tests that need to act
// between two batches whatever the machine's speed.
inline std::chrono::milliseconds importSlice = kExchangeSlice;
// The target file's page cache while an import runs, in KiB (the connection's default
// is 2 MB): every row added goes into each of the file's keys at its own place, spread
// over the whole file, and without the pages in memory each batch reads them from disk
// again. SQLite takes the memory only as pages are read.
inline constexpr int kExchangeCacheKb = 256 * 1024;
// Rows added at a time: as many as the server driver sends in one go.
inline constexpr std::size_t kAddGroup = 256;

// Matching by company and name: fewer rows than the file's records over this are each
// looked up through the company's key (the name's for a row without a company), which
// reads that company's records; more go through the map of every record's pair read
// first. Measured at 100,000 and 1,000,000 contacts (docs/benchmarks.md): with either
// driver the two ways cost about the same at one row to ten records, and the keys 0.7
// to 0.8 of the map at one to a hundred.
inline constexpr std::int64_t kRowsPerLookup = 16;
// How the rows are matched by company and name: as the counts decide, or (for tests that
// need one way) always through the map or always through the keys.
enum class PairMatching { ByCounts, ThroughMap, ThroughKeys };
inline PairMatching pairMatching = PairMatching::ByCounts;

class ContactImport {
public:
    enum class State { Idle, Running, Stopped, Cancelled, Complete };

    // `table` must outlive this object; the files are the caller's, as for LeadImport.
    ContactImport(data::DataFiles& files, ImportTable& table, ImportOptions options);
    ContactImport(const ContactImport&) = delete;
    ContactImport& operator=(const ContactImport&) = delete;
    // Gives the target file its own page cache back if the import still holds it.
    ~ContactImport();

    // Checks the file and the options and opens the target file. False after a message
    // (a file that is not CSV or vCard, an empty file, no column mapped, matching by a
    // field no column is mapped to): then nothing is written. From here until the import
    // completes, stops or is cancelled the target file has a page cache of
    // kExchangeCacheKb. Matching by e-mail, or by company and name, first reads that of
    // every record of the file once (for company and name, from their two keys by the
    // first batches, half a second at 1,000,000 records; 20 bytes a record are kept, see
    // company_name_index.h); by company and name only when the file has at least
    // kRowsPerLookup records for each row to import (counted here, up to that many),
    // else each row is looked up through the keys.
    bool begin();
    // Reads and writes rows, at least one and then until `budget` has passed, in one
    // transaction. True while rows are left.
    bool step(std::chrono::milliseconds budget);
    // begin() and every step with data::kBatchPause between them; true when Complete.
    bool run(std::chrono::milliseconds slice = kExchangeSlice);
    // Ends a running import between batches.
    void cancel();

    State state() const { return m_state; }
    std::int64_t added() const { return m_added; }
    std::int64_t updated() const { return m_updated; }
    std::int64_t skipped() const { return m_skipped; }  // matched, nothing to change
    std::int64_t refused() const { return m_refused; }
    std::int64_t cut() const { return m_cut; }
    // The values kept in Remarks by the rows written, per column label.
    const std::map<std::string, std::int64_t>& keptInRemarks() const { return m_kept; }
    // The line of the first row not yet written when the import stopped or was
    // cancelled; 0 otherwise.
    int stoppedAtLine() const { return m_stoppedAt; }
    // Every refused and every cut row, in file order; after a stop, a last note says where.
    const std::vector<ImportNote>& notes() const { return m_notes; }

    // The notes as CSV: "Line", "Outcome" ("refused", "cut", "stopped", "passed over"),
    // "Reason"; then a row for each label of keptInRemarks(): "", "in Remarks", "Label: n".
    void writeReport(std::ostream& out) const;
    // The same written whole into `path` (runtime::WholeFile): the file there stays as it
    // was unless the whole report reached the disk. False with the reason in `error`.
    bool saveReport(const std::string& path, std::string& error) const;

private:
    enum class Outcome { Added, Updated, Skipped, Refused };
    Outcome importRow(storage::DataFile& file, const CsvRow& row, storage::Error& error);
    storage::Error findMatch(storage::DataFile& file, storage::Position& found);
    storage::Error addRecord(storage::DataFile& file, bool& refused, std::string& reason);
    // Rows to add are gathered in m_group and added kAddGroup at a time (DataFile::addAll:
    // the server driver sends them without waiting for each). A row whose match, or whose
    // number, may be one of the group's is looked up after the group is added. Any error
    // adding one of them fails the batch, as an add on its own would.
    struct GroupRow {
        std::string email, company, contact;  // what the maps take once it has a position
        bool numbered = false;                // numbered here (not its own number)
    };
    storage::Error addGroup(storage::DataFile& file);
    void pushToGroup(bool numbered);
    void clearGroup();
    // The row's value its rule matches by, as a hash (equal for every value the lookup
    // would take as the same; two others may share one).
    std::uint64_t matchHash() const;
    std::vector<storage::Record> m_group;
    std::vector<GroupRow> m_groupRows;
    std::vector<storage::Error> m_groupEach;
    std::unordered_set<std::uint64_t> m_groupMatches;
    std::unordered_set<std::int64_t> m_groupNumbers;
    bool loadEmails(storage::DataFile& file);
    bool openLookups(storage::DataFile& file);
    bool openSince(storage::DataFile& file, std::vector<int> columns);
    // Puts what other stations added since the map was read into it (each batch); while
    // the company-and-name map is first read, reads on until `until` or its end.
    storage::Error catchUp(std::chrono::steady_clock::time_point until);
    void stopAt(int line, State state, std::string why);
    void restoreCache();
    // The fields the rules match by, found by name once rather than for every row.
    struct Fields {
        int pid, tp1, email, company, contact, importDate;
    };
    static Fields fieldsOf(const data::FileDef& def);

    data::DataFiles& m_files;
    ImportTable& m_table;
    ImportOptions m_options;
    data::DataFiles::Set& m_set;
    data::RecordBuffer m_row;  // the row made into a record, away from the shared buffer
    const Fields m_fields;
    State m_state = State::Idle;
    std::unordered_map<std::string, storage::Position> m_emails;  // ByEmail only
    storage::Position m_emailsUpTo = 0;  // the highest position m_emails has seen
    // The views a row is looked up through, made once by begin(): over the key of the
    // rule's field (the company's for ByCompanyAndName), and the name's key.
    std::unique_ptr<storage::View> m_byKey, m_byName;
    std::vector<storage::Record> m_page;  // a lookup's records, read into again
    // ByCompanyAndName: every record's company and name, read once by the first batches
    // and kept up to date as rows are added; a candidate found there is read (its two
    // fields) and compared again.
    CompanyNameIndex m_pairs;
    // ByCompanyAndName with few rows against the file's records: no map, each row looked
    // up through the keys. Decided when an import starts, kept when it resumes.
    bool m_throughKeys = false;
    // Whether the file to import has at most one row per kRowsPerLookup of `records`, into
    // `few`; false when the file cannot be read again from its first row.
    bool fewRowsFor(std::int64_t records, bool& few);
    // ByEmail and ByCompanyAndName: physical order, the rule's fields only, for what
    // other stations added since (set by begin(), else none).
    std::unique_ptr<storage::View> m_since;
    // While m_pairs is read from the keys: the key read (the company's, then the name's),
    // answered from its index alone, and the last record of it read.
    std::unique_ptr<storage::View> m_keyRead;
    bool m_readingNames = false;
    std::optional<storage::Record> m_keyReadFrom;
    storage::Error readKeys(std::chrono::steady_clock::time_point until);
    // The key read of `field` into m_keyRead; its error when the view cannot be made.
    storage::Error openKeyRead(storage::DataFile& file, int field);
    std::vector<storage::Position> m_candidates;
    storage::Record m_candidate;
    // This batch's numbering: the highest number read once, then each given one.
    std::optional<data::Numbering> m_numbering;
    std::int64_t m_lastNumber = 0;
    storage::DataFile* m_cached = nullptr;  // the file given kExchangeCacheKb
    CsvRow m_pending;                       // the row a cancel read but did not write
    bool m_hasPending = false;
    int m_resumeLine = 0;  // rows before this line were dealt with before a stop
    int m_lastLine = 0;    // the line of the last row of the last batch committed
    std::int64_t m_added = 0, m_updated = 0, m_skipped = 0, m_refused = 0, m_cut = 0;
    std::map<std::string, std::int64_t> m_kept;
    int m_stoppedAt = 0;
    std::vector<ImportNote> m_notes;
};

}  // namespace vx::exchange
