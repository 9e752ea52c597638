// The CSV reader and writer over small fixture files with the faults users meet:
// quotes, delimiters and line breaks inside fields, a byte-order mark, Windows-1252
// text, semicolon and tab files, an empty file, a binary file, an unclosed quote; and
// the writer's output read back.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "exchange/csv_reader.h"
#include "exchange/csv_writer.h"

using namespace vx::exchange;

namespace {

using Rows = std::vector<std::vector<std::string>>;

struct Read {
    CsvFormat format;
    Rows rows;
    std::vector<int> lines;
    CsvReader::Status end = CsvReader::Status::End;
    int errorLine = 0;
    std::string error;
};

Read readStream(std::istream& in) {
    Read r;
    r.format = detectCsvFormat(in);
    CsvReader reader(in, r.format);
    CsvRow row;
    while ((r.end = reader.next(row)) == CsvReader::Status::Row) {
        r.rows.push_back(row.fields);
        r.lines.push_back(row.line);
    }
    r.errorLine = reader.errorLine();
    r.error = reader.error();
    return r;
}

Read readFixture(const std::string& name) {
    std::ifstream in(std::string(VX_EXCHANGE_FIXTURES) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in.is_open()) << name;
    return readStream(in);
}

Read readText(const std::string& text) {
    std::istringstream in(text);
    return readStream(in);
}

}  // namespace

TEST(CsvReader, FixtureFilesReadAsASpreadsheetMeantThem) {
    struct Case {
        const char* file;
        Encoding encoding;
        char delimiter;
        Rows rows;
        std::vector<int> lines;
    };
    const Case cases[] = {
        {"quoted.csv",
         Encoding::Utf8,
         ',',
         {{"Company", "Contact", "Phone", "Notes"},
          {"Smith, Jones & Co", "Ann \"Nan\" Smith", "555-0101", "first line\r\nsecond line"},
          {"Acme", "Bob", "555-0102", ""},
          {"Plain Co", "Cy", "555-0103", "5'10\" tall"}},
         // The blank line 5 is no record; a record's line is where it begins.
         {1, 2, 4, 6}},
        {"bom.csv",
         Encoding::Utf8Bom,
         ',',
         {{"Company", "Contact"}, {"M\u00fcller GmbH", "J\u00fcrgen"}},
         {1, 2}},
        {"cp1252.csv",
         Encoding::Windows1252,
         ';',
         {{"Company", "Contact", "City"},
          {"M\u00fcller GmbH", "J\u00fcrgen", "K\u00f6ln"},
          {"Caf\u00e9 \u20acuro", "Ren\u00e9e", "Paris"}},
         {1, 2, 3}},
        {"semicolon.csv",
         Encoding::Utf8,
         ';',
         {{"Company", "Contact", "Zip"},
          {"Acme", " Bob ", "12345"},
          {"Beta", "Smith; Ann", "54321"}},
         {1, 2, 3}},
        {"tab.csv",
         Encoding::Utf8,
         '\t',
         {{"Company", "Contact", "Phone"}, {"Acme, Inc.", "Bob", "555-0102"}},
         {1, 2}},
        {"empty.csv", Encoding::Utf8, ',', {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Read r = readFixture(c.file);
        EXPECT_EQ(r.format.encoding, c.encoding);
        EXPECT_EQ(r.format.delimiter, c.delimiter);
        EXPECT_EQ(r.end, CsvReader::Status::End) << r.error;
        EXPECT_EQ(r.rows, c.rows);
        EXPECT_EQ(r.lines, c.lines);
    }
}

TEST(CsvReader, TextNoCsvWriterProducesStopsWithItsLine) {
    const Read binary = readFixture("not_csv.csv");
    EXPECT_TRUE(binary.format.binary);
    EXPECT_TRUE(binary.rows.empty());  // not even a header of it
    EXPECT_EQ(binary.end, CsvReader::Status::Error);
    EXPECT_NE(binary.error.find("not a CSV file"), std::string::npos) << binary.error;

    const Read open = readFixture("open_quote.csv");
    EXPECT_EQ(open.end, CsvReader::Status::Error);
    EXPECT_EQ(open.errorLine, 2);
    EXPECT_NE(open.error.find("not closed"), std::string::npos) << open.error;
    EXPECT_EQ(open.rows, (Rows{{"Company", "Contact"}}));

    const Read after = readText("a,b\n\"x\"y,z\n");
    EXPECT_EQ(after.end, CsvReader::Status::Error);
    EXPECT_EQ(after.errorLine, 2);
}

TEST(CsvReader, FieldsAndRecordsPastTheirBoundsStopTheReadingThere) {
    const std::string mib(kCsvMaxFieldBytes, 'x');
    std::string wide = "a";
    for (size_t i = 1; i < kCsvMaxFields; ++i) wide += ",a";
    std::string big;  // five fields of under 1 MiB each: over 4 MiB
    for (int i = 0; i < 5; ++i) big += (i ? "," : "") + std::string(kCsvMaxFieldBytes - 1, 'y');
    struct Case {
        std::string text;
        size_t rows;  // read before the stop, or all of them
        int errorLine;
        const char* says;
    };
    const Case cases[] = {
        {"Name\n" + mib + "\nAnn\n", 3, 0, ""},
        {"Name\n" + mib + "x\nAnn\n", 1, 2, "longer than 1 MiB"},
        {"Name\nAnn\n\"\n\n" + mib + "\n", 2, 3, "closing quote"},
        {"Name\n" + wide + "\n", 2, 0, ""},
        {"Name\n" + wide + ",\n", 1, 2, "more than 16384 fields"},
        {"Name\n" + wide + ",a", 1, 2, "more than 16384 fields"},
        {"Name\nAnn\n" + big + "\n", 2, 3, "longer than 4 MiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        // A long rest after a refusal, which the reader must not go on into.
        const std::string text =
            c.errorLine ? c.text + std::string(2 * kCsvMaxFieldBytes, '\n') : c.text;
        std::istringstream in(text);
        CsvReader reader(in, detectCsvFormat(in));
        CsvRow row;
        size_t rows = 0;
        CsvReader::Status s;
        while ((s = reader.next(row)) == CsvReader::Status::Row) ++rows;
        EXPECT_EQ(rows, c.rows);
        if (c.errorLine == 0) {
            EXPECT_EQ(s, CsvReader::Status::End) << reader.error();
            continue;
        }
        EXPECT_EQ(s, CsvReader::Status::Error);
        EXPECT_EQ(reader.errorLine(), c.errorLine);
        EXPECT_NE(reader.error().find(c.says), std::string::npos) << reader.error();
        EXPECT_TRUE(row.fields.empty());  // nothing of the refused record
        // Stopped at the bound, not at the end of the text.
        EXPECT_LT(size_t(in.tellg()), text.size() - kCsvMaxFieldBytes);
    }
}

TEST(CsvReader, DelimiterIsTheOneTheRecordsAgreeOn) {
    // Commas in the names, but every record has two semicolons.
    EXPECT_EQ(detectDelimiter("Name;City;Zip\nSmith, Ann;Paris;1\nJones, Bob;Rome;2\n"), ';');
    // Delimiters inside quotes do not count.
    EXPECT_EQ(detectDelimiter("\"a;b;c\",d\n\"e;f;g\",h\n"), ',');
    // One column: no candidate at all.
    EXPECT_EQ(detectDelimiter("Name\nAnn\n"), ',');
    // A beginning cut inside a record counts only the records before the cut.
    EXPECT_EQ(detectDelimiter("a\tb\tc\nd\te\tf\ng;h;i;j;k", false), '\t');
}

TEST(CsvReader, Utf8SplitAcrossChunksIsStillUtf8) {
    // A 'ü' across the reader's 64 KiB chunk boundary, and near the end of the file.
    std::string text = "Name\n" + std::string(65536 - 6, 'x') + "\u00fc\n\u00fc";
    const Read r = readText(text);
    EXPECT_EQ(r.format.encoding, Encoding::Utf8);
    ASSERT_EQ(r.rows.size(), 3u);
    EXPECT_EQ(r.rows[1][0], std::string(65536 - 6, 'x') + "\u00fc");
    EXPECT_EQ(r.rows[2][0], "\u00fc");
    // A sequence cut at the very end is not UTF-8.
    EXPECT_EQ(readText("Name\nM\xC3").format.encoding, Encoding::Windows1252);
}

namespace {

// `text` as UTF-16 of either order after its byte-order mark.
std::string utf16(const std::u16string& text, bool littleEndian) {
    std::string out = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    for (const char16_t u : text) {
        const char lo = char(u & 0xFF), hi = char(u >> 8);
        out += littleEndian ? lo : hi;
        out += littleEndian ? hi : lo;
    }
    return out;
}

Rows readAs(const std::string& bytes, const char* encoding) {
    std::istringstream in(bytes);
    CsvFormat format = detectCsvFormat(in);
    format.encoding = encodingFromName(encoding, format.charset);
    CsvReader reader(in, format);
    Rows rows;
    CsvRow row;
    while (reader.next(row) == CsvReader::Status::Row) rows.push_back(row.fields);
    return rows;
}

}  // namespace

TEST(CsvReader, EveryEncodingComesOutAsUtf8) {
    // UTF-16 by its byte-order mark, whatever its order; its NULs are no binary file; a
    // character of two code units across the reader's 64 KiB chunk boundary.
    const std::u16string padding(32766 - 25, u'x');  // the pair at bytes 65534..65537
    const std::u16string text =
        u"Name;Stadt\r\nM\u00fcller;K\u00f6ln\r\n" + padding + u"\U0001F600;\u00e9\r\n";
    for (const bool le : {true, false}) {
        const Read r = readText(utf16(text, le));
        EXPECT_EQ(r.format.encoding, le ? Encoding::Utf16Le : Encoding::Utf16Be);
        EXPECT_FALSE(r.format.binary);
        EXPECT_EQ(r.format.delimiter, ';');
        ASSERT_EQ(r.rows.size(), 3u) << r.error;
        EXPECT_EQ(r.rows[1], (std::vector<std::string>{"M\u00fcller", "K\u00f6ln"}));
        EXPECT_EQ(r.rows[2][0], std::string(padding.size(), 'x') + "\U0001F600");
        EXPECT_EQ(r.rows[2][1], "\u00e9");
    }
    // Not UTF-8: Windows-1252 is proposed; the user's choice reads what the file means.
    const std::string shiftJis = "Name\r\n\x8E\x52\x93\x63\r\n";  // Yamada
    EXPECT_EQ(readText(shiftJis).format.encoding, Encoding::Windows1252);
    EXPECT_EQ(readAs(shiftJis, "SHIFT_JIS")[1][0], "\u5c71\u7530");
    EXPECT_EQ(readAs("Price\n10 \xA4\n", "ISO-8859-15")[1][0], "10 \u20ac");
    EXPECT_EQ(readAs("Price\n10 \xA4\n", "ISO-8859-1")[1][0], "10 \u00a4");
    // What the chosen encoding cannot read becomes U+FFFD, never bytes that are not UTF-8.
    EXPECT_EQ(readAs("Name\nM\xFCller\n", "UTF-8")[1][0], "M\uFFFDller");
    // An encoding the converter does not know reads as Windows-1252.
    EXPECT_FALSE(converterKnows("NO-SUCH-ENCODING"));
    EXPECT_EQ(readAs("Name\nM\xFCller\n", "NO-SUCH-ENCODING")[1][0], "M\u00fcller");
}

TEST(TextEncoding, Windows1252ThroughTheConverterWithItsFiveUnassignedBytesKept) {
    struct Case {
        std::string bytes, utf8;
    } cases[] = {
        {"\x80 \x8A \x9F", "\u20ac \u0160 \u0178"},
        {"Ren\xE9"
         "e C\xF4t\xE9",
         "Ren\u00e9e C\u00f4t\u00e9"},
        {"\x93quoted\x94 \x96 dash", "\u201cquoted\u201d \u2013 dash"},
        // The converter has no character for these: each stays the C1 control of its
        // value, and what follows is read on.
        {"a\x81"
         "b\x8D\x8F\x90\x9D"
         "c",
         "a\u0081b\u008d\u008f\u0090\u009dc"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(windows1252ToUtf8(c.bytes), c.utf8);
        // A chunk at a time, as a file is read, the same.
        Utf8Decoder decoder(Encoding::Windows1252);
        std::string out;
        for (const char b : c.bytes) out += decoder.decode(std::string_view(&b, 1));
        out += decoder.decode({}, true);
        EXPECT_EQ(out, c.utf8);
    }
}

TEST(CsvWriter, WhatItWritesReadsBackTheSame) {
    const Rows rows = {
        {"Company", "Contact", "Notes"},
        {"Smith, Jones & Co", "Ann \"Nan\" Smith", "first\nsecond"},
        {" lead blank", "", "M\u00fcller"},
        {"semi;colon", "tab\there", "\r\n"},
        {"lone\rreturn", "\nline first", "a\r\n\nb\r"},
    };
    for (const char delimiter : kCsvDelimiters) {
        SCOPED_TRACE(int(delimiter));
        std::ostringstream out;
        for (const auto& row : rows) writeCsvRow(out, row, delimiter);
        const Read r = readText(out.str());
        EXPECT_EQ(r.format.delimiter, delimiter);
        // Line breaks in quotes are data: each reads back as written.
        EXPECT_EQ(r.rows, rows);
    }
    EXPECT_EQ(csvField("plain"), "plain");
    EXPECT_EQ(csvField("a\"b"), "\"a\"\"b\"");
    std::ostringstream lone;
    writeCsvRow(lone, {""});
    EXPECT_EQ(lone.str(), "\"\"\r\n");
}
