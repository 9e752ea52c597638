#pragma once
// An export written to a file the user chose: the records of a view as CSV, or contacts
// as vCard 4.0, with a message that says how many records went where, or why none did.
// The Customers browse's button and the "Export ..." window bind to this.
//
// The export reads the whole view in one go (contact_export.h has no batches): it holds
// no lock and no read between its pages, so other stations work on meanwhile, but this
// window waits for it under a wait cursor.

#include <cstdint>
#include <string>

#include "data/data_files.h"
#include "platform/storage/view.h"

namespace vx::exchange {

enum class ExportFormat { Csv, VCard };

// vCard for a name ending in ".vcf" or ".vcard" (without case), else CSV.
ExportFormat exportFormatOf(const std::string& path);

// Writes the records `viewSpec` gives of `set`'s file to `path`, replacing it, in
// `format` (vCard only for Contacts; another file is written as CSV). Tells the result
// through `set`'s error manager; false when nothing complete was written, and then no
// half-written file is left at `path`. `written` counts the records.
bool exportToFile(data::DataFiles::Set& set, const storage::ViewSpec& viewSpec,
                  const std::string& path, ExportFormat format, std::int64_t& written);

}  // namespace vx::exchange
