#pragma once
// A file to import seen as a table: a header naming its columns, then rows, each with
// the line of the file it begins on. A CSV file's header is its first record; a vCard
// file becomes one row per card under fixed column names that the mapping guesses
// (vCardColumns()).

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "exchange/csv_reader.h"
#include "exchange/vcard.h"

namespace vx::exchange {

class ImportTable {
public:
    enum class Status { Row, End, Error };

    virtual ~ImportTable() = default;
    // The columns' names; empty for an empty file.
    virtual const std::vector<std::string>& header() const = 0;
    // The next row after the header; Error for good, with errorLine() and error().
    virtual Status next(CsvRow& row) = 0;
    // Back to the first row after the header; false when the file can no longer be read.
    virtual bool rewind() = 0;
    virtual int errorLine() const = 0;
    virtual const std::string& error() const = 0;
    // The lines of the file passed over as not making sense, each with why.
    virtual const std::vector<std::pair<int, std::string>>& passedOver() const {
        static const std::vector<std::pair<int, std::string>> none;
        return none;
    }
};

// A CSV file read through CsvReader in `format` (see detectCsvFormat).
class CsvTable : public ImportTable {
public:
    // Opens `path`; when it cannot be opened or its header cannot be read, error() says
    // why (and header() is empty). A first record that looks like data (an e-mail
    // address, a phone number or a date in it: no header names one) is taken as a row,
    // under the header "Column 1", "Column 2", ...
    CsvTable(const std::string& path, CsvFormat format);
    // Whether the file has no header row; set to take the first record as a header or not.
    bool headerless() const { return m_headerless; }
    void setHeaderless(bool on);

    const std::vector<std::string>& header() const override { return m_header; }
    Status next(CsvRow& row) override;
    bool rewind() override;
    int errorLine() const override;
    const std::string& error() const override;
    // The error from opening or reading the header, if any.
    const std::optional<std::string>& openError() const { return m_openError; }

private:
    std::string m_path;
    CsvFormat m_format;
    std::ifstream m_in;
    std::unique_ptr<CsvReader> m_reader;
    std::vector<std::string> m_header;
    std::optional<std::string> m_openError;
    int m_openErrorLine = 0;
    bool m_headerless = false;
    std::optional<CsvRow> m_first;  // a headerless file's first row, not yet given
};

// What a value looks like, for a file without a header: its column is guessed from it.
enum class ValueKind { Empty, Email, Phone, Date, Zip, State, Name, Other };
ValueKind valueKind(std::string_view value);

// How many of each kind the cards of a file hold at most: each has its columns.
struct VCardLayout {
    size_t phones = 2, faxes = 1, emails = 1, addresses = 1, urls = 1;
    // The names of the cards' other properties (VCard::others), in the order first met.
    std::vector<std::string> others;
    static VCardLayout of(const std::vector<VCard>& cards);
};

// "Name", "Company", "Phone", "Ext", "Phone 2", "Ext 2", "Fax", "Email", "Address",
// "Address 2", "City", "State", "Zip", "Country", "Note", "Birthday", "Title",
// "Department", "Web page"; then, as `layout` has them, "Phone 3"..., "Fax 2"...,
// "Email 2"..., "Other address"..., "Web page 2"...; then a column for each other
// property the cards hold ("Nickname", "Categories", "X-SPOUSE" ...), so that it is kept
// in Remarks unless the user leaves it out.
// A card's phones that are not faxes go to Phone, Phone 2, ...: its work phone first
// (else its first that is not a mobile), its mobile second, the rest in the card's
// order, each further one with its types ("555 0100 (home)"); its e-mails as the card
// orders them (a preferred one first); its work address first, a further one on one
// line with its types.
std::vector<std::string> vCardColumns(const VCardLayout& layout = {});
std::vector<std::string> vCardRow(const VCard& card, const VCardLayout& layout = {});

class VCardTable : public ImportTable {
public:
    explicit VCardTable(VCardFile file);
    // Reads a file's cards one line at a time (the cards are held: address books are
    // small; their pictures are passed over); `charset` as readVCards takes it.
    static VCardTable fromFile(const std::string& path, const std::string& charset = {});

    const std::vector<std::string>& header() const override;
    Status next(CsvRow& row) override;
    bool rewind() override {
        m_at = 0;
        return true;
    }
    int errorLine() const override { return m_file.errorLine; }
    const std::string& error() const override { return m_error; }
    const std::vector<std::pair<int, std::string>>& passedOver() const override {
        return m_file.passedOver;
    }

private:
    VCardFile m_file;
    VCardLayout m_layout;
    std::vector<std::string> m_header;
    std::string m_error;
    size_t m_at = 0;
};

}  // namespace vx::exchange
