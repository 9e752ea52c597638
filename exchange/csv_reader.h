#pragma once
// Reading a CSV file as RFC 4180 writes it: fields separated by a delimiter, records
// by CRLF (a lone LF or CR is taken too), a field in double quotes holding delimiters,
// doubled quotes and line breaks (kept as written: CRLF, LF or CR). The file is read in chunks,
// never held whole, so a reader's memory does not grow with the file.
//
// What spreadsheets write beyond the RFC is taken as they mean it: a quote inside an
// unquoted field is an ordinary character (5'10"), lines holding nothing are passed
// over, and a leading byte-order mark is not part of the first field. What no CSV
// writer produces stops the reading with the line it is on and a reason: a quoted
// field not closed by the end of the file, text after a closing quote, a NUL byte
// (a binary file), and a field or record past the bounds below, so that a reader's
// memory stays bounded whatever the file holds.
//
// Line breaks inside a quoted field are given as the file has them.

#include <array>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "exchange/text_encoding.h"

namespace vx::exchange {

// One record of the file and the line it begins on (the first line is 1).
struct CsvRow {
    int line = 0;
    std::vector<std::string> fields;
    // Per field, whether it was in quotes: its blanks are then meant (CSV only).
    std::vector<bool> quoted;
};

// No address book writes a field of a megabyte (a note runs to a few KiB) or a record
// past a full-width spreadsheet row: a file that does is not what it claims, or a
// quote in it is not closed.
inline constexpr size_t kCsvMaxFieldBytes = size_t(1) << 20;
inline constexpr size_t kCsvMaxRecordBytes = size_t(4) << 20;
inline constexpr size_t kCsvMaxFields = 16384;

// The delimiters a file may use, in the order a tie is decided in.
inline constexpr std::array<char, 3> kCsvDelimiters = {',', ';', '\t'};

// How a file is written, as found from its bytes.
struct CsvFormat {
    Encoding encoding = Encoding::Utf8;
    char delimiter = ',';
    bool binary = false;  // its beginning holds a NUL byte: no text file at all
    std::string charset;  // the converter's name of an Other encoding
};

// The delimiter of the records in `utf8`, the whole file or (`whole` false) its
// beginning, whose last record may be cut: the candidate that the first record holds
// and that the most of the following records hold as often (the first twenty), the
// more frequent one on a tie; ',' when no candidate occurs outside quotes.
char detectDelimiter(std::string_view utf8, bool whole = true);

// Reads `in` from its current position (its encoding through the whole stream, its
// delimiter and whether it is binary from the first 64 KiB) and puts it back there.
CsvFormat detectCsvFormat(std::istream& in);

class CsvReader {
public:
    enum class Status { Row, End, Error };

    // Reads `in` from its current position; the stream must outlive the reader.
    CsvReader(std::istream& in, CsvFormat format);

    // The next record into `row`; End after the last one; Error (for good) with
    // errorLine() and error() when the text is not CSV.
    Status next(CsvRow& row);

    int errorLine() const { return m_errorLine; }
    const std::string& error() const { return m_error; }
    // The line the reader has reached: where a stopped read stopped.
    int line() const { return m_line; }

private:
    int peek();
    int get();
    bool fill();
    Status fail(int line, std::string reason);

    std::istream& m_in;
    CsvFormat m_format;
    std::array<char, 65536> m_raw;
    std::unique_ptr<Utf8Decoder> m_decoder;
    std::string m_chunk;  // decoded to UTF-8
    size_t m_at = 0;
    bool m_eof = false;
    bool m_failed = false;
    int m_line = 1;
    int m_errorLine = 0;
    std::string m_error;
};

}  // namespace vx::exchange
