// A row made into a record: each mapped value checked against its field, and what has
// no field or does not fit kept in the contact's Remarks, a line each under its column's
// header (prepareRow).
#include <map>

#include "exchange/contact_import.h"
#include "platform/runtime/text.h"

namespace vx::exchange {

namespace {

// The label a kept value goes under: its column's header, else the column's place.
std::string columnLabel(const std::vector<std::string>& header, size_t column) {
    std::string label =
        column < header.size() ? runtime::trimBlanks(header[column]) : std::string();
    for (char& c : label)
        if (c == '\n' || c == '\r') c = ' ';
    return label.empty() ? "Column " + std::to_string(column + 1) : label;
}

// The fields a row is prepared with, found by name once a layout rather than every row.
struct RowFields {
    int remarks, contact, company;
    std::vector<int> naming;     // the fields that name a contact
    std::vector<int> extension;  // per field: the extension field beside a phone, or -1
};

const RowFields& rowFields(const data::FileDef& def) {
    static std::map<const data::FileDef*, RowFields> known;
    const auto it = known.find(&def);
    if (it != known.end()) return it->second;
    auto field = [&](const std::string& column) { return def.indexOf(def.prefix + ":" + column); };
    RowFields r{field("REMARKS"), field("CONTACT"), field("COMPANY"), {}, {}};
    for (const char* c : {"CONTACT", "COMPANY", "TP1", "TP2", "FAX", "EMAIL"})
        if (const int f = field(c); f >= 0) r.naming.push_back(f);
    for (int f = 0; f < def.columnCount(); ++f) {
        const std::string& column = def.field(f).column;
        r.extension.push_back(
            column == "TP1" || column == "TP2" || column == "FAX" ? field(column + "E") : -1);
    }
    return known.emplace(&def, std::move(r)).first->second;
}

}  // namespace

bool prepareRow(const CsvRow& row, const std::vector<std::string>& header,
                const ImportOptions& options, data::RecordBuffer& buffer, RowNotes& notes) {
    buffer.clear();
    notes = {};
    const data::FileDef& def = buffer.def();
    const RowFields& fields = rowFields(def);
    const int remarks = fields.remarks, contact = fields.contact, company = fields.company;
    std::vector<std::pair<std::string, std::string>> keep;  // label, value
    std::string nameParts[3];                               // first, middle, last
    for (size_t c = 0; c < row.fields.size(); ++c) {
        // Spreadsheets drop empty cells at a row's end; one past the header is kept.
        const int f = c < header.size()
                          ? (c < options.mapping.size() ? options.mapping[c] : kLeftOutColumn)
                          : kRemarksColumn;
        if (f == kLeftOutColumn) continue;
        const std::string_view value = runtime::blanksTrimmed(row.fields[c]);
        if (f == kRemarksColumn) {
            if (!value.empty()) keep.emplace_back(columnLabel(header, c), std::string(value));
            continue;
        }
        if (f <= kFirstNameColumn && f >= kLastNameColumn) {
            std::string& part = nameParts[size_t(kFirstNameColumn - f)];
            if (!value.empty()) part += (part.empty() ? "" : " ") + std::string(value);
            continue;
        }
        // An empty cell leaves the field as it is: empty, or what another column gave it
        // (a phone's extension split off before its own column).
        if (f < 0 || f >= def.columnCount() || value.empty()) continue;
        std::string_view text = row.fields[c];
        std::string number, extension;
        // A phone's extension goes to the extension field beside it, unless that has one.
        const int extField = fields.extension[size_t(f)];
        if (extField >= 0 && splitExtension(text, number, extension) &&
            buffer.text(extField).empty() &&
            setFieldFromText(buffer, extField, extension, options.dateOrder, TooLong::Keep).ok)
            text = number;
        const bool quoted = c < row.quoted.size() && row.quoted[c];
        const FieldResult r =
            setFieldFromText(buffer, f, text, options.dateOrder, options.tooLong, quoted);
        if (r.ok) {
            if (r.cut) notes.cuts.push_back("column " + std::to_string(c + 1) + ": " + r.reason);
            continue;
        }
        if (r.tooLong && def.field(f).isMemo()) {
            // Nowhere else holds a memo: cut, and said so.
            const FieldResult cut =
                setFieldFromText(buffer, f, row.fields[c], options.dateOrder, TooLong::Cut);
            notes.cuts.push_back("column " + std::to_string(c + 1) + ": " + cut.reason);
            continue;
        }
        if (r.tooLong && (f == contact || f == company))
            setFieldFromText(buffer, f, row.fields[c], options.dateOrder, TooLong::Cut);
        keep.emplace_back(columnLabel(header, c), std::string(value));
    }
    // The name from its parts, when no column gives it whole.
    std::string joined;
    for (const std::string& part : nameParts)
        if (!part.empty()) joined += (joined.empty() ? "" : " ") + part;
    if (!joined.empty() && contact >= 0 && buffer.text(contact).empty()) {
        const FieldResult r =
            setFieldFromText(buffer, contact, joined, options.dateOrder, options.tooLong);
        if (r.cut) notes.cuts.push_back(r.reason);
        if (!r.ok) {
            setFieldFromText(buffer, contact, joined, options.dateOrder, TooLong::Cut);
            keep.emplace_back("Name", joined);
        }
    }
    if (!keep.empty() && remarks >= 0) {
        std::string text = buffer.text(remarks);
        const size_t room = size_t(def.field(remarks).maxSize);
        for (const auto& [label, value] : keep) {
            std::string line = label + ": " + value;
            const size_t needed = text.size() + (text.empty() ? 0 : 1) + line.size();
            if (needed > room) {
                notes.cuts.push_back("Remarks is full: \"" + line + "\" is not kept");
                continue;
            }
            if (!text.empty()) text += '\n';
            text += line;
            notes.kept.push_back(label);
        }
        buffer.setText(remarks, text);
    }
    const bool named = std::any_of(fields.naming.begin(), fields.naming.end(),
                                   [&](int f) { return !buffer.text(f).empty(); });
    if (!named) {
        notes.refusal = "nothing names a contact: no contact, company, phone or e-mail";
        return false;
    }
    return true;
}

}  // namespace vx::exchange
