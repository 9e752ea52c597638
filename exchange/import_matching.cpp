// The matching of the contact import: the lookups opened at begin() (the e-mails of the
// file, or the company-and-name map read from their keys), what other stations add
// meanwhile, and the record a row matches.
#include <algorithm>

#include "exchange/contact_import.h"
#include "exchange/contact_import_parts.h"

namespace vx::exchange {

using detail::keyOn;
using detail::kLoadPage;
using detail::kPage;
using detail::lowerTrimmed;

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
            // Decided once an import, before its first row: a resumed one keeps the way.
            if (m_resumeLine == 0 && !m_hasPending) {
                bool few = false;
                if (pairMatching == PairMatching::ByCounts &&
                    !fewRowsFor(file.recordCount(), few)) {
                    m_files.errors().show("Import",
                                          "The file cannot be read again: " + m_table.error(),
                                          runtime::MessageKind::Notice);
                    return false;
                }
                m_throughKeys = pairMatching == PairMatching::ThroughKeys || few;
            }
            if (m_throughKeys) {
                // The keys see every record committed and this batch's own: nothing to
                // read first and nothing to catch up with.
                m_pairs.clear();
                m_keyRead.reset();
                return true;
            }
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

bool ContactImport::fewRowsFor(std::int64_t records, bool& few) {
    few = false;
    if (records <= 0) return true;
    // Counted up to the limit only: a large file goes through the map without a second
    // read of the whole of it.
    const std::int64_t limit = records / kRowsPerLookup;
    std::int64_t rows = 0;
    CsvRow row;
    while (rows <= limit && m_table.next(row) == ImportTable::Status::Row) ++rows;
    few = rows <= limit;
    // Back to the first row for the batches (begin() has rewound it once already).
    return m_table.rewind();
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
            if (m_throughKeys) {
                m_candidates.clear();  // no map: the key's lookup below alone
            } else {
                m_pairs.candidates(rowFirm, rowName, m_candidates);
                // No record has the pair's hash: none can match.
                if (m_candidates.empty()) return {};
            }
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

}  // namespace vx::exchange
