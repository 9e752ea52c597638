#pragma once
// What the mapping step shows and keeps, for its window to bind to: a preview of the
// first rows as they would be stored, and a mapping (with the import's choices) saved
// to a file and reused for the next file of the same kind.

#include <string>
#include <vector>

#include "exchange/contact_import.h"

namespace vx::exchange {

// One row of the preview: the line, then for each column its value as it would be
// stored (as the CSV export writes a stored value: phones as their digits, dates as
// yyyy-mm-dd, texts cut when cutting was chosen), empty for a column left out; or
// why the row would be refused.
struct PreviewRow {
    int line = 0;
    std::vector<std::string> values;
    std::string refusal;  // empty when the row would be taken
    std::vector<std::string> cuts;
    std::vector<std::string> kept;  // the labels of the values kept in Remarks
};

// The mapping guessed for `table`'s header and first rows (guessMapping; for a CSV file
// without a header, from what its columns hold: guessFromValues), and the date order its
// first rows propose for the date fields mapped, when they tell one (proposeDateOrder).
// The table is rewound first and after.
void guessOptions(ImportTable& table, ImportOptions& options);

// For a file without a header: a column that holds mostly e-mail addresses is the
// e-mail, phone numbers Ph1, Ph2 and the fax in turn, dates the date of birth, zip codes
// the zip, state codes or names the state, people's names the contact; any other goes
// to Remarks.
std::vector<int> guessFromValues(size_t columns, const data::FileDef& def,
                                 const std::vector<std::vector<std::string>>& sample);

// The first `rows` rows of `table` through `options` (the table is rewound first and
// after). Nothing is written.
std::vector<PreviewRow> previewRows(ImportTable& table, const ImportOptions& options, int rows);

// Saves `options` for `header` into the INI file `path` (section [Mapping]: each
// column's header and the field it goes to; [Options]: the choices). False with the
// reason in `error`.
bool saveImportSetup(const std::string& path, const std::vector<std::string>& header,
                     const ImportOptions& options, std::string& error);

// The options saved in `path` applied to a file with `header`: a column takes the field
// saved for the column of the same header (without case), else Remarks; a column saved
// as Remarks or left out stays so; a field saved for another file than the target is
// dropped. False when the file cannot be read.
bool loadImportSetup(const std::string& path, const std::vector<std::string>& header,
                     ImportOptions& options);

}  // namespace vx::exchange
