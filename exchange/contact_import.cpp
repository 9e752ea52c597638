#include "exchange/contact_import.h"

#include <map>
#include <thread>

#include "data/data_messages.h"
#include "data/numbering.h"
#include "exchange/csv_writer.h"
#include "platform/runtime/text.h"
#include "platform/runtime/whole_file.h"

namespace vx::exchange {

namespace {

constexpr const char* kTitle = "Import";
// Records read at a time when reading the e-mails of the file, and when looking at
// the records of one company.
constexpr int kPage = 200;
// Records read at a time while the company-and-name map is read: the view hands the same
// records back to be read into again, so a larger page costs nothing per record.
constexpr int kLoadPage = 1000;

std::string lowerTrimmed(std::string_view s) {
    return runtime::lowerAscii(runtime::trimBlanks(std::string(s)));
}

// The key whose only component is `field`, or -1.
int keyOn(const data::FileDef& def, int field) {
    for (size_t k = 0; k < def.keys.size(); ++k)
        if (def.keys[k].components.size() == 1 && def.keys[k].components[0].field == field)
            return int(k);
    return -1;
}

}  // namespace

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

ContactImport::ContactImport(data::DataFiles& files, ImportTable& table, ImportOptions options)
    : m_files(files),
      m_table(table),
      m_options(std::move(options)),
      m_set(files.of(m_options.target)),
      m_row(m_set.fm.def()),
      m_fields(fieldsOf(m_set.fm.def())) {
    if (m_options.importDay == 0) m_options.importDay = runtime::SystemClock().today();
}

ContactImport::~ContactImport() { restoreCache(); }

void ContactImport::restoreCache() {
    // Only while the file is still the one given the cache (and open).
    if (m_cached && m_cached == m_set.fm.file() && m_cached->isOpen())
        m_cached->driverString("CACHE=OFF");
    m_cached = nullptr;
}

ContactImport::Fields ContactImport::fieldsOf(const data::FileDef& def) {
    auto field = [&](const char* column) { return def.indexOf(def.prefix + ":" + column); };
    return {field("PID"),     field("TP1"),     field("EMAIL"),
            field("COMPANY"), field("CONTACT"), field("IMPDATE")};
}

bool ContactImport::begin() {
    if (m_state == State::Running) return true;
    auto refuse = [&](const std::string& text) {
        m_files.errors().show(kTitle, text, runtime::MessageKind::Notice);
        return false;
    };
    if (m_options.target != data::FileId::Contacts && m_options.target != data::FileId::Leads)
        return refuse("Only contacts and leads can be imported.");
    if (!m_table.error().empty())
        return refuse("The file cannot be imported: " + m_table.error() +
                      (m_table.errorLine() > 0
                           ? " (line " + std::to_string(m_table.errorLine()) + ")"
                           : std::string()) +
                      " Nothing was imported.");
    if (m_table.header().empty()) return refuse("The file is empty. Nothing was imported.");
    auto namePart = [](int f) { return f <= kFirstNameColumn && f >= kLastNameColumn; };
    const bool anyMapped = std::any_of(m_options.mapping.begin(), m_options.mapping.end(),
                                       [&](int f) { return f >= 0 || namePart(f); });
    if (!anyMapped) return refuse("No column is mapped to a field. Nothing was imported.");
    auto mapped = [&](int f) {
        return std::find(m_options.mapping.begin(), m_options.mapping.end(), f) !=
               m_options.mapping.end();
    };
    const char* needs = nullptr;
    switch (m_options.match) {
        case MatchRule::ByNumber:
            if (!mapped(m_fields.pid)) needs = "the number";
            break;
        case MatchRule::ByPhone:
            if (!mapped(m_fields.tp1)) needs = "Ph1";
            break;
        case MatchRule::ByEmail:
            if (!mapped(m_fields.email)) needs = "Email";
            break;
        case MatchRule::ByCompanyAndName:
            if (!mapped(m_fields.company) && !mapped(m_fields.contact) &&
                std::none_of(m_options.mapping.begin(), m_options.mapping.end(), namePart))
                needs = "the company or the contact";
            break;
    }
    if (needs)
        return refuse(std::string("Rows are matched by ") + needs +
                      ", but no column is mapped to it. Nothing was imported.");
    storage::DataFile* file = m_set.fm.file();
    if (!file) return false;  // the file manager has told why
    // The numbers the children carry are read in the batches' transactions.
    if (!m_set.fm.openChildren()) return false;
    if (m_state != State::Stopped && m_state != State::Cancelled) {
        m_added = m_updated = m_skipped = m_refused = m_cut = 0;
        m_kept.clear();
        m_notes.clear();
        for (const auto& [line, why] : m_table.passedOver())
            m_notes.push_back({line, ImportNote::Kind::PassedOver, why});
        m_resumeLine = 0;
        m_lastLine = 0;
        m_hasPending = false;
    } else {
        if (!m_notes.empty() && m_notes.back().kind == ImportNote::Kind::Stopped)
            m_notes.pop_back();
        // A resumed import goes on at the line it stopped at; what came before is done.
        m_resumeLine = m_stoppedAt;
    }
    m_stoppedAt = 0;
    if (!m_hasPending && !m_table.rewind())
        return refuse("The file cannot be read again: " + m_table.error());
    if (m_options.match == MatchRule::ByEmail ? !loadEmails(*file) : !openLookups(*file))
        return false;
    m_state = State::Running;
    if (!m_cached && file->driverString("CACHE=" + std::to_string(kExchangeCacheKb)).ok())
        m_cached = file;
    return true;
}

bool ContactImport::openLookups(storage::DataFile& file) {
    const data::FileDef& def = m_set.fm.def();
    auto over = [&](int f, std::unique_ptr<storage::View>& view) {
        storage::ViewSpec viewSpec;
        viewSpec.key = keyOn(def, f);
        viewSpec.rangeEqual = {m_row.record().values[size_t(f)]};  // each row sets its own
        viewSpec.withMemos = false;
        // Only what a row is compared by: a company's records are read whole otherwise.
        viewSpec.columns = {m_fields.company, m_fields.contact, f};
        storage::Error e;
        view = file.view(viewSpec, e);
        if (!view) data::show(m_files.errors(), data::Msg::RecordRetrieval, m_set.fm.fields(e));
        return bool(view);
    };
    m_byName.reset();
    m_since.reset();
    switch (m_options.match) {
        case MatchRule::ByNumber:
            return over(m_fields.pid, m_byKey);
        case MatchRule::ByPhone:
            return over(m_fields.tp1, m_byKey);
        case MatchRule::ByEmail:
            return true;
        case MatchRule::ByCompanyAndName: {
            if (!over(m_fields.company, m_byKey) || !over(m_fields.contact, m_byName)) return false;
            // Read by the batches, a slice at a time, so that a large file keeps the window
            // painted and Cancel answered while it is read.
            if (!openSince(file, {m_fields.company, m_fields.contact})) return false;
            m_keyRead.reset();
            m_keyReadFrom.reset();
            m_readingNames = false;
            // From the two keys when each holds every record: their indexes are a sixth of
            // the records' pages, read without a record, and are pages the rows added go
            // into, where the records' would only push other keys' pages out of the cache.
            auto whole = [&](int f) {
                const int k = keyOn(def, f);
                return k >= 0 && !def.keys[size_t(k)].excludesEmpty;
            };
            if (!whole(m_fields.company) || !whole(m_fields.contact)) {
                m_pairs.start(file);
                return true;
            }
            storage::Error e = m_since->last(1, m_page);
            if (!e.ok() && e.code != storage::RecordNotAvailable) {
                data::show(m_files.errors(), data::Msg::RecordRetrieval, m_set.fm.fields(e));
                return false;
            }
            m_pairs.startByKeys(file, e.ok() && !m_page.empty() ? m_page.back().position : 0);
            if (storage::Error e = openKeyRead(file, m_fields.company); !e.ok()) {
                data::show(m_files.errors(), data::Msg::RecordRetrieval, m_set.fm.fields(e));
                return false;
            }
            return true;
        }
    }
    return true;
}

storage::Error ContactImport::openKeyRead(storage::DataFile& file, int field) {
    storage::ViewSpec viewSpec;
    viewSpec.key = keyOn(m_set.fm.def(), field);
    viewSpec.withMemos = false;
    viewSpec.withVersion = false;  // the key alone then answers
    viewSpec.columns = {field};
    storage::Error e;
    m_keyRead = file.view(viewSpec, e);
    m_keyReadFrom.reset();
    return m_keyRead ? storage::Error{} : e;
}

storage::Error ContactImport::readKeys(std::chrono::steady_clock::time_point until) {
    storage::DataFile* file = m_set.fm.file();
    while (m_keyRead) {
        storage::Error e = m_keyReadFrom ? m_keyRead->after(*m_keyReadFrom, kLoadPage, m_page)
                                         : m_keyRead->first(kLoadPage, m_page);
        if (!e.ok() && e.code != storage::RecordNotAvailable) return e;
        if (e.ok()) {
            for (const storage::Record& r : m_page) {
                if (m_readingNames)
                    m_pairs.addName(r.text(m_fields.contact), r.position);
                else
                    m_pairs.addFirm(r.text(m_fields.company), r.position);
            }
        }
        if (e.ok() && int(m_page.size()) == kLoadPage) {
            m_keyReadFrom = m_page.back();
            // More to read: the rest waits for the next batch when the time is up.
            if (std::chrono::steady_clock::now() >= until) return {};
        } else if (!m_readingNames) {
            m_readingNames = true;
            if (!file) return storage::Error{storage::FileNotOpen, {}};
            // Told by the batch, once its transaction has ended.
            if (storage::Error e = openKeyRead(*file, m_fields.contact); !e.ok()) return e;
        } else {
            m_keyRead.reset();
            m_pairs.finish();
            return {};
        }
    }
    return {};
}

bool ContactImport::openSince(storage::DataFile& file, std::vector<int> columns) {
    storage::ViewSpec since;
    since.withMemos = false;
    since.columns = std::move(columns);
    storage::Error e;
    m_since = file.view(since, e);
    if (!m_since) data::show(m_files.errors(), data::Msg::RecordRetrieval, m_set.fm.fields(e));
    return bool(m_since);
}

bool ContactImport::loadEmails(storage::DataFile& file) {
    m_emails.clear();
    m_emailsUpTo = 0;
    storage::ViewSpec viewSpec;
    viewSpec.withMemos = false;
    viewSpec.columns = {m_fields.email};
    storage::Error e;
    std::unique_ptr<storage::View> all = file.view(viewSpec, e);
    if (!all) {
        data::show(m_files.errors(), data::Msg::RecordRetrieval, m_set.fm.fields(e));
        return false;
    }
    const int email = m_fields.email;
    std::vector<storage::Record> page;
    for (e = all->first(kPage, page); e.ok() && !page.empty();
         e = all->after(page.back(), kPage, page)) {
        for (const storage::Record& r : page) {
            const std::string key = lowerTrimmed(std::get<std::string>(r.values[size_t(email)]));
            if (!key.empty()) m_emails.emplace(key, r.position);
            m_emailsUpTo = std::max(m_emailsUpTo, r.position);
        }
        if (int(page.size()) < kPage) break;
    }
    if (!e.ok() && e.code != storage::RecordNotAvailable) {
        data::show(m_files.errors(), data::Msg::RecordRetrieval, m_set.fm.fields(e));
        return false;
    }
    return openSince(file, {email});
}

storage::Error ContactImport::catchUp(std::chrono::steady_clock::time_point until) {
    if (!m_since) return {};
    if (m_keyRead) {
        // What other stations add meanwhile lies past the map's last position: read below
        // once the keys are.
        if (storage::Error e = readKeys(until); !e.ok() || m_pairs.loading()) return e;
    }
    const bool byEmail = m_options.match == MatchRule::ByEmail;
    storage::Record from;
    from.position = byEmail ? m_emailsUpTo : m_pairs.highest();
    storage::Error e;
    const int pageSize = m_pairs.loading() ? kLoadPage : kPage;
    for (e = m_since->after(from, pageSize, m_page); e.ok() && !m_page.empty();
         e = m_since->after(from, pageSize, m_page)) {
        for (const storage::Record& r : m_page) {
            if (!byEmail) {
                m_pairs.add(r.text(m_fields.company), r.text(m_fields.contact), r.position);
            } else if (std::string key = lowerTrimmed(r.text(m_fields.email)); !key.empty()) {
                m_emails.emplace(std::move(key), r.position);
            }
        }
        from.position = m_page.back().position;
        if (byEmail) m_emailsUpTo = from.position;
        if (int(m_page.size()) < pageSize) break;
        // While the map is first read, the rest waits for the next batch; what other
        // stations added since is always read whole, before any row is matched.
        if (m_pairs.loading() && std::chrono::steady_clock::now() >= until) return {};
    }
    if (e.ok() || e.code == storage::RecordNotAvailable) {
        m_pairs.finish();  // read up to the end: ready to be asked
        return {};
    }
    return e;
}

storage::Error ContactImport::findMatch(storage::DataFile& file, storage::Position& found) {
    found = 0;
    const storage::Record& row = m_row.record();
    auto firstOf = [&](storage::View& same, const storage::Value& value,
                       auto accept) -> storage::Error {
        storage::Error e = same.setRange({value});
        if (!e.ok()) return e;
        std::vector<storage::Record>& page = m_page;
        for (e = same.first(kPage, page); e.ok() && !page.empty();
             e = same.after(storage::Record(page.back()), kPage, page)) {
            for (const storage::Record& r : page) {
                if (accept(r)) {
                    found = r.position;
                    return {};
                }
            }
            if (int(page.size()) < kPage) break;
        }
        return e.code == storage::RecordNotAvailable ? storage::Error{} : e;
    };
    switch (m_options.match) {
        case MatchRule::ByNumber: {
            const int pid = m_fields.pid;
            return firstOf(*m_byKey, row.values[size_t(pid)],
                           [](const storage::Record&) { return true; });
        }
        case MatchRule::ByPhone: {
            const int tp1 = m_fields.tp1;
            return firstOf(*m_byKey, row.values[size_t(tp1)],
                           [](const storage::Record&) { return true; });
        }
        case MatchRule::ByEmail: {
            const auto it = m_emails.find(lowerTrimmed(m_row.text(m_fields.email)));
            if (it != m_emails.end()) found = it->second;
            return {};
        }
        case MatchRule::ByCompanyAndName: {
            const int company = m_fields.company, contact = m_fields.contact;
            const std::string& rowFirm = std::get<std::string>(row.values[size_t(company)]);
            const std::string& rowName = std::get<std::string>(row.values[size_t(contact)]);
            // What the lookup below finds: the key's value without case (the company's,
            // or the name's for a row without one), then both without case and blanks.
            const bool byName = std::all_of(rowFirm.begin(), rowFirm.end(),
                                            [](char c) { return c == ' ' || c == '\t'; });
            auto same = [&](const storage::Record& r) {
                const std::string& firm = std::get<std::string>(r.values[size_t(company)]);
                const std::string& name = std::get<std::string>(r.values[size_t(contact)]);
                return (byName ? runtime::equalsIgnoringCase(name, rowName)
                               : runtime::equalsIgnoringCase(firm, rowFirm)) &&
                       sameWithoutBlanks(firm, rowFirm) && sameWithoutBlanks(name, rowName);
            };
            m_pairs.candidates(rowFirm, rowName, m_candidates);
            // No record has the pair's hash: none can match.
            if (m_candidates.empty()) return {};
            for (const storage::Position at : m_candidates) {
                // Only the two fields, through the view in physical order: the record
                // at `at`, or past it when it was removed since.
                m_candidate.position = at - 1;
                storage::Error e = m_since->after(m_candidate, 1, m_page);
                if (e.code == storage::RecordNotAvailable) continue;
                if (!e.ok()) return e;
                if (m_page.empty() || m_page[0].position != at) continue;  // removed since
                if (same(m_page[0])) {
                    found = at;
                    return {};
                }
            }
            // Another pair with the same hash, or a record changed since it was read:
            // the lookup through the key says.
            // Looked up by the company, or by the name for a row without one: a file's
            // contacts without a company are often the most of any company.
            const int by = byName ? contact : company;
            storage::View& view = byName ? *m_byName : *m_byKey;
            return firstOf(view, row.values[size_t(by)], [&](const storage::Record& r) {
                return sameWithoutBlanks(r.text(company), rowFirm) &&
                       sameWithoutBlanks(r.text(contact), rowName);
            });
        }
    }
    return {};
}

storage::Error ContactImport::addRecord(storage::DataFile& file, bool& refused,
                                        std::string& reason) {
    refused = false;
    data::RecordBuffer& buffer = m_set.buffer;
    buffer.record() = m_row.record();
    buffer.record().position = 0;
    buffer.record().version = 0;
    if (m_fields.importDate >= 0) buffer.setDate(m_fields.importDate, m_options.importDay);
    const int pid = m_fields.pid;
    const int numberKey = m_set.fm.def().autoNumberKey();
    if (buffer.number(pid) > 0) {
        bool taken = false;
        if (storage::Error e = file.wouldDuplicate(numberKey, buffer.record(), taken); !e.ok())
            return e;
        if (taken) {
            refused = true;
            reason = "the number " + buffer.text(pid) + " belongs to another record";
            return {};
        }
        storage::Error e = file.add(buffer.record());
        if (e.ok() && m_numbering) m_lastNumber = std::max(m_lastNumber, buffer.number(pid));
        return e;
    }
    if (!m_numbering) {
        // Once a batch, under its write transaction: each row after gets the number past
        // the one before (addRecord above moves it past a number a row brought).
        m_numbering.emplace(m_set.fm.def(), file);
        // Nor one a contact's issues or work records carry: a new contact would take
        // over the history of a contact that is gone.
        if (!m_set.fm.avoidChildNumbers(*m_numbering)) {
            m_numbering.reset();
            return {storage::FileNotOpen, "a file of the contacts' issues or work is not open"};
        }
        // Past the other file's numbers: a lead keeps its number when it becomes a contact.
        data::DataFiles::Set& other =
            m_files.of(m_options.target == data::FileId::Contacts ? data::FileId::Leads
                                                                  : data::FileId::Contacts);
        storage::DataFile* otherFile = m_files.database().file(other.fm.def().table);
        if (m_options.target == data::FileId::Leads) otherFile = other.fm.file();
        if (otherFile && otherFile->isOpen()) {
            const data::FileDef& od = other.fm.def();
            const int of = od.indexOf(od.prefix + ":PID");
            m_numbering->alsoAvoid({otherFile, &od, of, keyOn(od, of)});
        }
        if (storage::Error e = m_numbering->highest(m_lastNumber); !e.ok()) {
            m_numbering.reset();
            return e;
        }
    }
    return m_numbering->addAfter(buffer, m_lastNumber);
}

ContactImport::Outcome ContactImport::importRow(storage::DataFile& file, const CsvRow& row,
                                                storage::Error& error) {
    RowNotes prepared;
    std::string refusal;
    auto refuse = [&](std::string reason) {
        m_notes.push_back({row.line, ImportNote::Kind::Refused, std::move(reason)});
        ++m_refused;
        return Outcome::Refused;
    };
    if (!prepareRow(row, m_table.header(), m_options, m_row, prepared))
        return refuse(std::move(prepared.refusal));
    // A row its rule cannot find again would be added again by a second run.
    switch (m_options.match) {
        case MatchRule::ByNumber:
            if (m_row.number(m_fields.pid) <= 0) return refuse("no number to match by");
            break;
        case MatchRule::ByPhone:
            if (m_row.text(m_fields.tp1).empty()) return refuse("no phone to match by");
            break;
        case MatchRule::ByEmail:
            if (m_row.text(m_fields.email).empty()) return refuse("no e-mail to match by");
            break;
        case MatchRule::ByCompanyAndName:
            if (m_row.text(m_fields.company).empty() && m_row.text(m_fields.contact).empty())
                return refuse("neither company nor contact to match by");
            break;
    }
    storage::Position match = 0;
    if (error = findMatch(file, match); !error.ok()) return Outcome::Refused;
    Outcome outcome = Outcome::Skipped;
    if (match != 0) {
        if (m_options.onMatch == OnMatch::Update) {
            data::RecordBuffer& buffer = m_set.buffer;
            if (error = file.reget(match, buffer.record()); !error.ok()) return Outcome::Refused;
            const data::RecordBuffer::Snapshot before = buffer.snapshot();
            for (int f : m_options.mapping)
                if (f >= 0) buffer.record().values[size_t(f)] = m_row.record().values[size_t(f)];
            if (!buffer.sameValues(before)) {
                if (error = file.put(buffer.record()); !error.ok()) return Outcome::Refused;
                outcome = Outcome::Updated;
            }
        }
    } else {
        bool refused = false;
        if (error = addRecord(file, refused, refusal); !error.ok()) return Outcome::Refused;
        if (refused) return refuse(std::move(refusal));
        if (m_options.match == MatchRule::ByEmail) {
            m_emails.emplace(lowerTrimmed(m_row.text(m_fields.email)),
                             m_set.buffer.record().position);
            m_emailsUpTo = std::max(m_emailsUpTo, m_set.buffer.record().position);
        }
        if (m_options.match == MatchRule::ByCompanyAndName)
            m_pairs.add(std::get<std::string>(m_row.record().values[size_t(m_fields.company)]),
                        std::get<std::string>(m_row.record().values[size_t(m_fields.contact)]),
                        m_set.buffer.record().position);
        outcome = Outcome::Added;
    }
    if (outcome != Outcome::Skipped) {
        for (std::string& cut : prepared.cuts) {
            m_notes.push_back({row.line, ImportNote::Kind::Cut, std::move(cut)});
            ++m_cut;
        }
        for (const std::string& label : prepared.kept) ++m_kept[label];
    }
    return outcome;
}

void ContactImport::stopAt(int line, State state, std::string why) {
    m_state = state;
    restoreCache();
    m_stoppedAt = line;
    m_notes.push_back({line, ImportNote::Kind::Stopped, std::move(why)});
}

bool ContactImport::step(std::chrono::milliseconds budget) {
    if (m_state != State::Running) return false;
    storage::DataFile* file = m_set.fm.file();
    if (!file) {
        stopAt(m_hasPending ? m_pending.line : m_lastLine + 1, State::Stopped,
               "stopped: the file cannot be opened");
        return false;
    }
    // The batch's messages wait until its transaction has ended.
    runtime::ErrorManager::Deferral deferral(m_files.errors());
    storage::Transaction tx(m_files.database(), {file});
    if (!tx.active()) {
        data::show(m_files.errors(), data::Msg::TransactionCancelled,
                   m_set.fm.fields(tx.beginError()));
        stopAt(m_hasPending ? m_pending.line : m_lastLine + 1, State::Stopped,
               "stopped: " + tx.beginError().describe());
        return false;
    }
    m_numbering.reset();  // the numbers are read again under this batch's lock
    // The map was read before this lock: what other stations added since goes in first
    // (and while the map is still being read, as much of it as the batch's time allows).
    const auto until = std::chrono::steady_clock::now() + budget;
    storage::Error failure = catchUp(until);
    if (failure.ok() && m_pairs.loading()) {
        // Nothing written: the map is read on in the next batch.
        failure = tx.commit();
        if (failure.ok()) return true;
    }
    const size_t notesBefore = m_notes.size();
    const auto countsBefore = std::array{m_added, m_updated, m_skipped, m_refused, m_cut};
    const auto keptBefore = m_kept;
    int firstLine = 0, lastLine = m_lastLine;
    bool atEnd = false;
    std::string readError;
    CsvRow row;
    while (failure.ok()) {
        if (m_hasPending) {
            row = std::move(m_pending);
            m_hasPending = false;
        } else {
            const ImportTable::Status s = m_table.next(row);
            if (s == ImportTable::Status::End) {
                atEnd = true;
                break;
            }
            if (s == ImportTable::Status::Error) {
                readError = m_table.error();
                row.line = m_table.errorLine();
                break;
            }
            if (row.line < m_resumeLine) continue;
        }
        if (firstLine == 0) firstLine = row.line;
        lastLine = row.line;
        switch (importRow(*file, row, failure)) {
            case Outcome::Added:
                ++m_added;
                break;
            case Outcome::Updated:
                ++m_updated;
                break;
            case Outcome::Skipped:
                ++m_skipped;
                break;
            case Outcome::Refused:
                break;
        }
        if (!failure.ok() || std::chrono::steady_clock::now() >= until) break;
    }

    if (failure.ok()) {
        failure = tx.commit();
        if (failure.ok()) {
            m_lastLine = lastLine;
            if (!readError.empty()) {
                stopAt(row.line, State::Stopped, "stopped: " + readError);
                return false;
            }
            if (atEnd) {
                m_state = State::Complete;
                restoreCache();
                return false;
            }
            return true;
        }
    }
    // Undone whole: the batch's rows come again when the import resumes.
    m_notes.resize(notesBefore);
    std::tie(m_added, m_updated, m_skipped, m_refused, m_cut) = std::tuple{
        countsBefore[0], countsBefore[1], countsBefore[2], countsBefore[3], countsBefore[4]};
    m_kept = keptBefore;
    // The maps may name undone records: begin() reads them again.
    if (m_options.match == MatchRule::ByEmail) m_emails.clear();
    if (m_options.match == MatchRule::ByCompanyAndName) m_pairs.clear();
    data::show(m_files.errors(), data::Msg::RecordInsert, m_set.fm.fields(failure));
    stopAt(firstLine      ? firstLine
           : m_hasPending ? m_pending.line
                          : m_lastLine + 1,
           State::Stopped, "stopped: " + failure.describe());
    return false;
}

bool ContactImport::run(std::chrono::milliseconds slice) {
    if (!begin()) return false;
    while (step(slice)) std::this_thread::sleep_for(data::kBatchPause);
    return m_state == State::Complete;
}

void ContactImport::cancel() {
    if (m_state != State::Running) return;
    // The next row is read before it is written, so the line stopped at is known.
    CsvRow row;
    if (!m_hasPending) {
        if (m_table.next(row) == ImportTable::Status::Row) {
            m_pending = std::move(row);
            m_hasPending = true;
        }
    }
    if (!m_hasPending) {
        m_state = State::Complete;
        restoreCache();
        return;
    }
    stopAt(m_pending.line, State::Cancelled, "stopped: cancelled before this line");
}

bool ContactImport::saveReport(const std::string& path, std::string& error) const {
    runtime::WholeFile file(path);
    bool ok = file.open();
    if (ok) {
        writeReport(file.stream());
        ok = file.commit();
    }
    error = ok ? std::string() : file.errorText();
    return ok;
}

void ContactImport::writeReport(std::ostream& out) const {
    writeCsvRow(out, {"Line", "Outcome", "Reason"});
    for (const ImportNote& n : m_notes)
        writeCsvRow(out, {std::to_string(n.line),
                          n.kind == ImportNote::Kind::Refused      ? "refused"
                          : n.kind == ImportNote::Kind::Cut        ? "cut"
                          : n.kind == ImportNote::Kind::PassedOver ? "passed over"
                                                                   : "stopped",
                          n.reason});
    for (const auto& [label, count] : m_kept)
        writeCsvRow(out, {"", "in Remarks", label + ": " + std::to_string(count)});
}

}  // namespace vx::exchange
