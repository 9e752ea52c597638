/*
 * Proposes how a table's columns map to the target file's fields, shows rows as they would be
 * stored, and keeps the choices in an INI file. A mapping holds one number per column: a field's
 * index from 0 up, or a negative value for Remarks, a column left out or a part of the name. The
 * guess fills the options, the preview runs rows through prepareRow with them, and saving and
 * loading carry them to another file. Indexes belong to the target's definition, so the target
 * must be set before a mapping is guessed or read. Guessing and previewing share the table's read
 * position and rewind it.
 */
#include "exchange/import_setup.h"

#include <map>

#include "exchange/contact_export.h"
#include "platform/runtime/ini_file.h"
#include "platform/runtime/text.h"

namespace vx::exchange {

namespace {

constexpr const char* kMapping = "Mapping";
constexpr const char* kOptions = "Options";
// The field a column kept in Remarks is saved under; "" is a column left out.
constexpr const char* kSavedRemarks = "(Remarks)";
// The names of the parts of the contact's name, first, middle, last.
constexpr const char* kSavedParts[] = {"(First name)", "(Middle name)", "(Last name)"};

// The special columns are sorted out first, since a negative value is no index into the
// definition. The name parts count downwards, so kFirstNameColumn - f gives 0, 1 or 2. A field is
// saved by name, and its index is looked up again on loading.
std::string savedName(const data::FileDef& def, int f) {
    if (f == kRemarksColumn) return kSavedRemarks;
    if (f <= kFirstNameColumn && f >= kLastNameColumn) return kSavedParts[kFirstNameColumn - f];
    return f < 0 ? std::string() : def.field(f).name;
}

// The column value saved as `name`; -3... for a field, which the caller looks up.
int savedColumn(const std::string& name) {
    // A Field entry absent from the INI file is read as "" too, so its column is left out.
    if (name.empty()) return kLeftOutColumn;
    if (name == kSavedRemarks) return kRemarksColumn;
    for (int i = 0; i < 3; ++i)
        if (name == kSavedParts[i]) return kFirstNameColumn - i;
    // No special column: the caller tests for exactly this value and then looks the name up as a
    // field.
    return -100;
}

// A header as one INI line holds it: line breaks as blanks, no surrounding blanks.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return runtime::trimBlanks(text);
}

// Keeps the number inside the enum it is cast to: with a count of 4, 0 to 3 pass and 4 or -1 gives
// the fallback. std::stoi throws on text without a number or one too large, which gives the
// fallback as well.
int readChoice(const runtime::IniFile& ini, const char* key, int count, int fallback) {
    const std::string v = ini.value(kOptions, key, std::to_string(fallback));
    try {
        const int n = std::stoi(v);
        return n >= 0 && n < count ? n : fallback;
    } catch (...) {
        return fallback;
    }
}

}  // namespace

std::vector<int> guessFromValues(size_t columns, const data::FileDef& def,
                                 const std::vector<std::vector<std::string>>& sample) {
    // A column nothing is recognised in keeps this value, so its cells end up in Remarks.
    std::vector<int> mapping(columns, kRemarksColumn);
    auto field = [&](const char* column) { return def.indexOf(def.prefix + ":" + column); };
    // Each kind's fields, taken in turn by the columns that hold it.
    std::map<ValueKind, std::vector<int>> free = {
        {ValueKind::Email, {field("EMAIL")}},
        {ValueKind::Phone, {field("TP1"), field("TP2"), field("FAX")}},
        {ValueKind::Date, {field("DOB")}},
        {ValueKind::Zip, {field("ZIP")}},
        {ValueKind::State, {field("STATE")}},
        {ValueKind::Name, {field("CONTACT")}},
    };
    for (size_t c = 0; c < columns; ++c) {
        std::map<ValueKind, int> counts;
        int filled = 0;
        for (const auto& row : sample) {
            // Short rows and empty cells don't count, so a sparsely filled column is judged by its
            // filled cells alone.
            const ValueKind k = c < row.size() ? valueKind(row[c]) : ValueKind::Empty;
            if (k == ValueKind::Empty) continue;
            ++filled;
            ++counts[k];
        }
        // More than half is needed: of 10 filled cells, 5 are too few and 6 enough. Two kinds
        // can't both pass, so the order of the map doesn't matter.
        for (auto& [kind, fields] : free) {
            // Most of what the column holds, and a field of that kind still free.
            if (filled == 0 || counts[kind] * 2 <= filled || fields.empty()) continue;
            if (fields.front() >= 0) mapping[c] = fields.front();
            fields.erase(fields.begin());
            break;
        }
    }
    return mapping;
}

void guessOptions(ImportTable& table, ImportOptions& options) {
    constexpr int kSampleRows = 100;
    const data::FileDef& def = data::fileDef(options.target);
    std::vector<std::vector<std::string>> sample;
    if (table.rewind()) {
        CsvRow row;
        while (int(sample.size()) < kSampleRows && table.next(row) == ImportTable::Status::Row)
            sample.push_back(std::move(row.fields));
    }
    table.rewind();
    options.mapping = guessMapping(table.header(), def, sample);
    if (const auto* csv = dynamic_cast<const CsvTable*>(&table); csv && csv->headerless())
        options.mapping = guessFromValues(table.header().size(), def, sample);
    // The views point into the sample's strings, so the sample must stay unchanged until the order
    // has been proposed.
    std::vector<std::string_view> dates;
    for (size_t c = 0; c < options.mapping.size(); ++c) {
        const int f = options.mapping[c];
        if (f < 0 || def.field(f).type != data::FieldType::Date) continue;
        for (const auto& r : sample)
            if (c < r.size()) dates.push_back(r[c]);
    }
    if (const auto order = proposeDateOrder(dates)) options.dateOrder = *order;
}

std::vector<PreviewRow> previewRows(ImportTable& table, const ImportOptions& options, int rows) {
    std::vector<PreviewRow> out;
    if (!table.rewind()) return out;
    data::RecordBuffer buffer(data::fileDef(options.target));
    CsvRow row;
    // Refused rows count towards the number asked for too.
    while (int(out.size()) < rows && table.next(row) == ImportTable::Status::Row) {
        PreviewRow p;
        p.line = row.line;
        RowNotes notes;
        if (prepareRow(row, table.header(), options, buffer, notes)) {
            for (size_t c = 0; c < table.header().size(); ++c) {
                const int f = c < options.mapping.size() ? options.mapping[c] : kLeftOutColumn;
                p.values.push_back(f < 0 ? std::string()
                                         : exportText(buffer.def(), buffer.record(), f));
            }
        }
        p.refusal = std::move(notes.refusal);
        p.cuts = std::move(notes.cuts);
        p.kept = std::move(notes.kept);
        out.push_back(std::move(p));
    }
    table.rewind();
    return out;
}

bool saveImportSetup(const std::string& path, const std::vector<std::string>& header,
                     const ImportOptions& options, std::string& error) {
    runtime::IniFile ini(path);
    // Loading reads Header1, Header2 and so on up to the first number absent, so entries left from
    // a wider file would be taken for columns of this one.
    ini.removeSection(kMapping);
    const data::FileDef& def = data::fileDef(options.target);
    for (size_t c = 0; c < header.size(); ++c) {
        const int f = c < options.mapping.size() ? options.mapping[c] : -1;
        const std::string n = std::to_string(c + 1);
        ini.setValue(kMapping, "Header" + n, oneLine(header[c]));
        ini.setValue(kMapping, "Field" + n, savedName(def, f));
    }
    ini.setValue(kOptions, "Target", def.label);
    ini.setValue(kOptions, "Match", std::to_string(int(options.match)));
    ini.setValue(kOptions, "OnMatch", std::to_string(int(options.onMatch)));
    ini.setValue(kOptions, "TooLong", std::to_string(int(options.tooLong)));
    ini.setValue(kOptions, "DateOrder", std::to_string(int(options.dateOrder)));
    if (!ini.save()) {
        error = ini.errorText();
        return false;
    }
    return true;
}

bool loadImportSetup(const std::string& path, const std::vector<std::string>& header,
                     ImportOptions& options) {
    runtime::IniFile ini(path);
    if (!ini.load()) return false;
    // Settled before the definition is fetched below, because the saved field names are looked up
    // in it. Another file's name leaves the target as it was.
    if (const data::FileDef* target = data::findFile(ini.value(kOptions, "Target", "Contacts"));
        target && (target->id == data::FileId::Contacts || target->id == data::FileId::Leads))
        options.target = target->id;
    const data::FileDef& def = data::fileDef(options.target);
    // The counts must follow the enums: a value added to one reads back as the fallback until its
    // count is raised.
    options.match = MatchRule(readChoice(ini, "Match", 4, int(options.match)));
    options.onMatch = OnMatch(readChoice(ini, "OnMatch", 2, int(options.onMatch)));
    options.tooLong = TooLong(readChoice(ini, "TooLong", 2, int(options.tooLong)));
    options.dateOrder = DateOrder(readChoice(ini, "DateOrder", 3, int(options.dateOrder)));
    options.mapping.assign(header.size(), kRemarksColumn);
    // Lets repeated headers pair up in order: with two columns headed "Phone", the first saved
    // entry takes the first and the second the next.
    std::vector<bool> set(header.size(), false);
    for (int n = 1;; ++n) {
        const auto saved = ini.value(kMapping, "Header" + std::to_string(n));
        if (!saved) break;
        const std::string field = ini.value(kMapping, "Field" + std::to_string(n), "");
        int f = savedColumn(field);
        if (f == -100) {
            f = def.indexOf(field);
            if (f < 0 ||
                !runtime::equalsIgnoringCase(field.substr(0, def.prefix.size()), def.prefix))
                continue;
        }
        // The header goes through oneLine as it did when saved, or one with a line break would
        // never match.
        for (size_t c = 0; c < header.size(); ++c)
            if (!set[c] && runtime::equalsIgnoringCase(oneLine(header[c]), *saved)) {
                options.mapping[c] = f;
                set[c] = true;
                break;
            }
    }
    return true;
}

}  // namespace vx::exchange
