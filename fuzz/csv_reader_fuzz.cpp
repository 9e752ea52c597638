// The CSV reader on any bytes: it ends, holds no record past its bounds, numbers its
// lines forward, stays stopped after an error, and what it reads the writer writes back
// to the same records.

#include <sstream>

#include "exchange/csv_reader.h"
#include "exchange/csv_writer.h"
#include "fuzz/check.h"

using namespace vx::exchange;

namespace {

// The records of `text` in `format`, or (`detect`) in the one found from its bytes.
std::vector<std::vector<std::string>> readAll(const std::string& text, CsvFormat& format,
                                              bool detect, bool& failed) {
    std::istringstream in(text);
    if (detect) {
        format = detectCsvFormat(in);
        VX_FUZZ_CHECK(in.tellg() == 0);  // put back where it was
    }
    CsvReader reader(in, format);
    std::vector<std::vector<std::string>> rows;
    CsvRow row;
    int lastLine = 0;
    CsvReader::Status s;
    while ((s = reader.next(row)) == CsvReader::Status::Row) {
        VX_FUZZ_CHECK(row.line > lastLine);
        VX_FUZZ_CHECK(!row.fields.empty() && row.fields.size() <= kCsvMaxFields);
        size_t bytes = 0;
        for (size_t i = 0; i < row.fields.size(); ++i) {
            const std::string& field = row.fields[i];
            VX_FUZZ_CHECK(field.size() <= kCsvMaxFieldBytes);
            // A line break is data only in quotes.
            if (!row.quoted[i]) {
                VX_FUZZ_CHECK(field.find_first_of("\r\n") == std::string::npos);
            }
            VX_FUZZ_CHECK(field.find('\0') == std::string::npos);
            bytes += field.size();
        }
        VX_FUZZ_CHECK(bytes <= kCsvMaxRecordBytes);
        lastLine = row.line;
        rows.push_back(row.fields);
    }
    failed = s == CsvReader::Status::Error;
    if (failed) {
        VX_FUZZ_CHECK(!reader.error().empty());
        VX_FUZZ_CHECK(reader.errorLine() >= 1);
        VX_FUZZ_CHECK(reader.next(row) == CsvReader::Status::Error);
    } else {
        VX_FUZZ_CHECK(reader.next(row) == CsvReader::Status::End);
    }
    return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CsvFormat format;
    bool failed = false;
    const auto rows = readAll(text, format, true, failed);
    if (failed || rows.empty()) return 0;
    // A first field that begins with a byte-order mark loses it on reading again, as
    // any file's first bytes would.
    if (rows.front().front().starts_with(kUtf8Bom)) return 0;
    std::ostringstream out;
    for (const auto& r : rows) writeCsvRow(out, r, format.delimiter);
    CsvFormat utf8{Encoding::Utf8, format.delimiter, false};
    bool again = false;
    const auto back = readAll(out.str(), utf8, false, again);
    VX_FUZZ_CHECK(!again);
    VX_FUZZ_CHECK(back == rows);
    return 0;
}
