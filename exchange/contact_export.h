#pragma once
// The export: the records of a view (a Customers tab's order and filter, or the whole
// of any data file) as CSV, and contacts as vCard 4.0. Read a page at a time, so memory
// does not grow with the file, and no read stays open between pages.
//
// CSV: UTF-8 with a byte-order mark (so that a spreadsheet reads it as UTF-8), a header
// of the field captions, every field and memo in record order; dates as ISO 8601
// (yyyy-mm-dd), times as hh:mm:ss (with .hh when they have hundredths), decimals at
// their places, texts as stored. The import reads every one of these back as it was.
//
// vCard: FN and N from CON:CONTACT (FN from CON:COMPANY for a contact without a name),
// ORG from CON:COMPANY, Ph1 as a work phone, Ph2 as a voice phone, the fax (each with its
// extension, "ext. 12"), the e-mail, the address (Ad1, Ad2, city, state, zip), the
// date of birth as BDAY and the remarks as NOTE.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "data/record_buffer.h"
#include "exchange/vcard.h"
#include "platform/storage/data_file.h"

namespace vx::exchange {

// A field's value as the CSV export writes it.
std::string exportText(const data::FileDef& def, const storage::Record& record, int field);

// The fields the CSV export writes, in record order: all but those the program stamps
// (the import date), which no file brings in.
std::vector<int> exportedFields(const data::FileDef& def);
// Their captions: the CSV header.
std::vector<std::string> exportHeader(const data::FileDef& def);

// Writes the records `viewSpec` gives of `file` (of `def`) to `out`; `written` counts them.
storage::Error exportCsv(storage::DataFile& file, const data::FileDef& def,
                         const storage::ViewSpec& viewSpec, std::ostream& out,
                         std::int64_t& written);

// Why writing the export file failed, from the system's error number of the failed
// write: a full disk is told as such, anything else as the disk's failure, never as the
// database's.
storage::Error exportWriteError(int err);

// A contact (a record of Contacts) as a card.
VCard contactCard(const storage::Record& contact);

// Writes the contacts `viewSpec` gives to `out`, one card each.
storage::Error exportVCards(storage::DataFile& contacts, const storage::ViewSpec& viewSpec,
                            std::ostream& out, std::int64_t& written);

// The same exports a page at a time, for a window that paints and takes a Cancel between
// steps: the CSV header is written when it is made, then each step() writes pages. No
// read stays open between pages. exportCsv and exportVCards are one run to its end.
class ExportRun {
public:
    enum class Kind { Csv, VCards };
    // `file`, `def` and `out` must outlive the run.
    ExportRun(storage::DataFile& file, const data::FileDef& def, const storage::ViewSpec& viewSpec,
              std::ostream& out, Kind kind);
    ExportRun(const ExportRun&) = delete;
    ExportRun& operator=(const ExportRun&) = delete;

    // A page at least, then pages until `budget` has passed; true while records are left
    // and nothing failed.
    bool step(std::chrono::milliseconds budget);
    const storage::Error& error() const { return m_error; }
    std::int64_t written() const { return m_written; }

private:
    bool page();

    storage::DataFile& m_file;
    const data::FileDef& m_def;
    std::ostream& m_out;
    Kind m_kind;
    std::unique_ptr<storage::View> m_view;
    std::optional<storage::Record> m_last;  // the last record written
    std::vector<int> m_fields;              // exportedFields()
    std::vector<std::string> m_row;
    std::int64_t m_written = 0;
    storage::Error m_error;
    bool m_done = false;
};

}  // namespace vx::exchange
