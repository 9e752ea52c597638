#pragma once
// The data dictionary: the seven files of the system, each with its record fields, memos
// and keys exactly as the record layouts and key tables give them, and the storage
// description (TableDef) the driver builds the file from. The layouts are data
// (layouts.cpp); everything else here is derived from them once, at first use.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/field_def.h"
#include "data/field_ids.h"
#include "platform/storage/table_def.h"

namespace vx::data {

enum class FileId { Contacts, TLCont, Leads, Issue, Work, Cat, MergeLog };

struct FileDef {
    FileId id = FileId::Contacts;
    std::string label;             // "Contacts"; also the table name
    std::string prefix;            // "CON"
    std::string diskName;          // "CONTACTS" (the driver adds its default extension)
    std::string displayName;       // %File in messages: "Contacts", "TLCont.tps"
    std::vector<FieldDef> fields;  // the record fields, in record order
    std::vector<FieldDef> memos;   // the memos, after the fields in column order
    std::vector<KeyDef> keys;      // in registration order
    int recordSize = 0;            // bytes of the record image: the sum of the field bytes
    storage::TableDef table;       // columns: fields then memos; keys on column indexes

    // Number of columns (fields plus memos); field indexes run from 0 to this minus 1.
    int columnCount() const { return int(fields.size() + memos.size()); }
    // The field or memo at a column index; the index must be valid.
    const FieldDef& field(int index) const {
        return index < int(fields.size()) ? fields[index] : memos[index - fields.size()];
    }
    bool isValidField(int index) const { return index >= 0 && index < columnCount(); }
    // Column index of a field or memo by its full name or its name in expressions,
    // ignoring case ("con:LeadCat", "CON:LEADCAT", "con:Memo"); -1 when unknown.
    int indexOf(std::string_view name) const;
    // Index of a key by its registered name, ignoring case; -1 when unknown.
    int keyIndex(std::string_view registeredName) const;
    // Index of the auto-number key, or -1 when the file has none.
    int autoNumberKey() const;
};

const FileDef& contactsDef();
const FileDef& tlcontDef();
const FileDef& leadsDef();
const FileDef& issueDef();
const FileDef& workDef();
const FileDef& catDef();
// The contacts merged into one, each merge as it was, so that it can be undone.
const FileDef& mergeLogDef();

const FileDef& fileDef(FileId id);
// The seven files in the order Contacts, TLCont, Leads, Issue, Work, Cat, MergeLog.
std::span<const FileDef* const> allFiles();
// A file by its label, ignoring case; nullptr when unknown.
const FileDef* findFile(std::string_view label);

struct FieldLocation {
    const FileDef* file = nullptr;  // nullptr when the name is unknown
    int index = -1;
    explicit operator bool() const { return file != nullptr; }
};
// A field or memo of any file by its full name or name in expressions, ignoring case:
// the prefix picks the file ("Con:LeadCat" -> Contacts, LEADCAT).
FieldLocation findField(std::string_view name);

}  // namespace vx::data
