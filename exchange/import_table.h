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
};

// A CSV file read through CsvReader in `format` (see detectCsvFormat).
class CsvTable : public ImportTable {
public:
    // Opens `path`; when it cannot be opened or its header cannot be read, error() says
    // why (and header() is empty).
    CsvTable(const std::string& path, CsvFormat format);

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
};

// "Name", "Company", "Phone", "Phone 2", "Fax", "Email", "Address", "Address 2", "City",
// "State", "Zip", "Country", "Note": a card's name as displayName() gives it, its first
// two phones that are not faxes (a work phone first), its first fax, first e-mail and
// first address, its note.
const std::vector<std::string>& vCardColumns();
std::vector<std::string> vCardRow(const VCard& card);

class VCardTable : public ImportTable {
public:
    explicit VCardTable(VCardFile file);
    // Reads a whole file, one line at a time (the cards are held: address books are small).
    static VCardTable fromFile(const std::string& path);

    const std::vector<std::string>& header() const override;
    Status next(CsvRow& row) override;
    bool rewind() override {
        m_at = 0;
        return true;
    }
    int errorLine() const override { return m_file.errorLine; }
    const std::string& error() const override { return m_error; }

private:
    VCardFile m_file;
    std::string m_error;
    size_t m_at = 0;
};

}  // namespace vx::exchange
