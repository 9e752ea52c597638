#include "exchange/csv_reader.h"

#include <algorithm>

namespace vx::exchange {

namespace {

// Lies outside 0 to 255, the values peek() gives for bytes, so no byte is taken for the end.
constexpr int kEnd = -1;
constexpr const char* kBinaryFile = "The file holds binary data: it is not a CSV file.";
constexpr size_t kSniffBytes = 65536;
constexpr int kSniffRecords = 20;

// Delimiter counts outside quotes, record by record; only records that end inside
// `text` are counted unless `complete` (the text is the whole file).
std::vector<std::array<int, 3>> countDelimiters(std::string_view text, bool complete) {
    std::vector<std::array<int, 3>> records;
    std::array<int, 3> counts{};
    // `any` tells a blank line, which is skipped, from a record without delimiters, which counts
    // as zeros. The LF of a CRLF finds it false and so adds no second record.
    bool quoted = false, any = false;
    for (size_t i = 0; i < text.size() && int(records.size()) < kSniffRecords; ++i) {
        const char c = text[i];
        if (c == '"') {
            quoted = !quoted;  // a doubled quote toggles twice
            any = true;
        } else if (!quoted && (c == '\n' || c == '\r')) {
            if (any) records.push_back(counts);
            counts = {};
            any = false;
        } else if (!quoted) {
            any = true;
            for (size_t d = 0; d < kCsvDelimiters.size(); ++d)
                if (c == kCsvDelimiters[d]) ++counts[d];
        }
    }
    if (complete && any && !quoted) records.push_back(counts);
    return records;
}

}  // namespace

char detectDelimiter(std::string_view utf8, bool whole) {
    std::vector<std::array<int, 3>> records = countDelimiters(utf8, whole);
    // A beginning cut inside its first record still shows that record's delimiters.
    if (records.empty()) records = countDelimiters(utf8, true);
    if (records.empty()) return ',';
    int best = -1, bestAgree = -1, bestCount = 0;
    for (size_t d = 0; d < kCsvDelimiters.size(); ++d) {
        const int count = records.front()[d];
        if (count == 0) continue;
        // First record `a;b,c`, then `d;e` and `f;g`: the comma's count of 1 agrees in one record,
        // the semicolon's in three, so ';' wins.
        const int agree = int(std::count_if(records.begin(), records.end(),
                                            [&](const auto& r) { return r[d] == count; }));
        if (agree > bestAgree || (agree == bestAgree && count > bestCount)) {
            best = int(d);
            bestAgree = agree;
            bestCount = count;
        }
    }
    return best < 0 ? ',' : kCsvDelimiters[size_t(best)];
}

CsvFormat detectCsvFormat(std::istream& in) {
    CsvFormat format;
    format.encoding = detectEncoding(in);
    const std::istream::pos_type start = in.tellg();
    std::string head(kSniffBytes, '\0');
    in.read(head.data(), std::streamsize(head.size()));
    head.resize(size_t(std::max<std::streamsize>(in.gcount(), 0)));
    const bool whole = in.eof();
    in.clear();
    in.seekg(start);
    head = Utf8Decoder(format.encoding).decode(head, whole);
    format.binary = head.find('\0') != std::string::npos;
    format.delimiter = detectDelimiter(head, whole);
    return format;
}

CsvReader::CsvReader(std::istream& in, CsvFormat format)
    : m_in(in),
      m_format(format),
      m_decoder(std::make_unique<Utf8Decoder>(format.encoding, format.charset)) {
    if (format.binary) fail(1, kBinaryFile);
}

bool CsvReader::fill() {
    while (!m_eof) {
        m_in.read(m_raw.data(), std::streamsize(m_raw.size()));
        const std::streamsize got = m_in.gcount();
        // Whatever the encoding, the text comes out as UTF-8 (a character cut by the
        // chunk's end waits for the next).
        if (got <= 0) {
            m_eof = true;
            m_chunk = m_decoder->decode({}, true);
        } else {
            m_chunk = m_decoder->decode(std::string_view(m_raw.data(), size_t(got)));
        }
        m_at = 0;
        if (!m_chunk.empty()) return true;
    }
    return false;
}

int CsvReader::peek() {
    // A loop, since a chunk that held only the byte-order mark comes out empty and the next must
    // be tried.
    while (m_at >= m_chunk.size())
        if (!fill()) return kEnd;
    // Without the cast a byte 0xFF could turn into -1, which is kEnd.
    return static_cast<unsigned char>(m_chunk[m_at]);
}

int CsvReader::get() {
    const int c = peek();
    if (c != kEnd) ++m_at;
    return c;
}

CsvReader::Status CsvReader::fail(int line, std::string reason) {
    // Nothing resets this, so later calls of next() keep returning Error with the first line and
    // reason.
    m_failed = true;
    m_errorLine = line;
    m_error = std::move(reason);
    return Status::Error;
}

CsvReader::Status CsvReader::next(CsvRow& row) {
    if (m_failed) return Status::Error;
    row.fields.clear();
    row.quoted.clear();
    // Lines holding nothing are no records.
    for (int c = peek(); c == '\n' || c == '\r'; c = peek()) {
        get();
        if (c == '\r' && peek() == '\n') get();
        ++m_line;
    }
    if (peek() == kEnd) return Status::End;
    row.line = m_line;

    const char delimiter = m_format.delimiter;
    std::string field;
    size_t recordBytes = 0;  // of the fields before `field`
    bool quoted = false;     // inside quotes
    bool wasQuoted = false;  // the field's closing quote has been read
    bool atStart = true;     // nothing of the field read yet
    int quoteLine = 0;
    // Checked before each byte is taken: nothing past a bound is held, and the record is
    // refused whole. `room` is what the field may still grow to, one comparison a byte.
    size_t room = kCsvMaxFieldBytes;
    auto refuse = [&]() {
        row.fields.clear();
        if (field.size() > kCsvMaxFieldBytes)
            return quoted ? fail(quoteLine,
                                 "A quoted field runs past 1 MiB: its closing quote is likely "
                                 "missing.")
                          : fail(m_line, "A field is longer than 1 MiB.");
        return fail(row.line, "A record is longer than 4 MiB.");
    };
    for (;;) {
        const int c = get();
        if (c == 0) return fail(m_line, kBinaryFile);
        if (field.size() > room) [[unlikely]]
            return refuse();
        if (quoted) {
            if (c == kEnd)
                return fail(quoteLine, "A quoted field is not closed by the end of the file.");
            if (c == '"') {
                if (peek() == '"') {
                    get();
                    field += '"';
                } else {
                    quoted = false;
                    wasQuoted = true;
                }
            } else if (c == '\r' || c == '\n') {
                // Line breaks in quotes are data: kept as written, each a line of the file.
                field += char(c);
                if (c == '\r' && peek() == '\n') field += char(get());
                ++m_line;
            } else {
                field += char(c);
            }
            continue;
        }
        if (c == kEnd || c == '\r' || c == '\n') {
            if (c == '\r' && peek() == '\n') get();
            if (c != kEnd) ++m_line;
            row.fields.push_back(std::move(field));
            row.quoted.push_back(wasQuoted);
            return Status::Row;
        }
        if (c == delimiter) {
            if (row.fields.size() + 1 >= kCsvMaxFields) {
                row.fields.clear();
                return fail(row.line, "A record holds more than 16384 fields.");
            }
            recordBytes += field.size();
            room = std::min(kCsvMaxFieldBytes, kCsvMaxRecordBytes - recordBytes);
            row.fields.push_back(std::move(field));
            row.quoted.push_back(wasQuoted);
            field.clear();
            wasQuoted = false;
            atStart = true;
            continue;
        }
        if (wasQuoted)
            return fail(m_line,
                        "Text follows a closing quote: a quote inside a quoted field "
                        "must be doubled.");
        if (c == '"' && atStart) {
            quoted = true;
            quoteLine = m_line;
            atStart = false;
            continue;
        }
        atStart = false;
        field += char(c);
    }
}

}  // namespace vx::exchange
