#include "transfer/lead_import.h"

#include <algorithm>
#include <thread>
#include <utility>

#include "data/data_messages.h"
#include "data/numbering.h"
#include "platform/storage/error_codes.h"

namespace vx::transfer {

namespace {

using data::Outcome;

// Why the contacts file would not take a lead, as a sentence for the list of leads not
// added (the user has no use for an error number there).
std::string refusalText(const storage::Error& e) {
    switch (e.code) {
        case storage::FieldTooLong:
            return e.detail.empty() ? std::string("a value is longer than its field holds")
                                    : "its " + e.detail + " is longer than the field holds";
        case storage::CreatesDuplicateKey:
            return "a contact has the same value in a field that must be unique";
        default: {
            std::string text = "the contacts file refused it: " + storage::errorText(e.code);
            if (!e.detail.empty()) text += " (" + e.detail + ")";
            return text;
        }
    }
}

// Leads read from the file at a time; each carries up to 6,000 bytes of memos.
constexpr int kReadAhead = 64;

struct FieldPair {
    int contact;
    int lead;
};

// The fields the two files share, in the order they are copied.
constexpr FieldPair kMapped[] = {
    {data::con::RCDATE, data::lea::RCDATE},   {data::con::LEADCAT, data::lea::LEADCAT},
    {data::con::SID, data::lea::SID},         {data::con::CONTACT, data::lea::CONTACT},
    {data::con::COMPANY, data::lea::COMPANY}, {data::con::AD1, data::lea::AD1},
    {data::con::AD2, data::lea::AD2},         {data::con::CITY, data::lea::CITY},
    {data::con::STATE, data::lea::STATE},     {data::con::ZIP, data::lea::ZIP},
    {data::con::TP1, data::lea::TP1},         {data::con::TP1E, data::lea::TP1E},
    {data::con::TP2, data::lea::TP2},         {data::con::TP2E, data::lea::TP2E},
    {data::con::FAX, data::lea::FAX},         {data::con::EMAIL, data::lea::EMAIL},
    {data::con::USER1, data::lea::USER1},     {data::con::USER2, data::lea::USER2},
    {data::con::USER3, data::lea::USER3},     {data::con::USER4, data::lea::USER4},
    {data::con::USER5, data::lea::USER5},     {data::con::USER6, data::lea::USER6},
    {data::con::REMARKS, data::lea::REMARKS},
};

// What tells an unnumbered lead imported before: who and where it is. Not the recall
// date, category, remarks or user fields, which the office changes once it is a contact.
constexpr int kIdentity[] = {
    data::con::CONTACT, data::con::COMPANY, data::con::AD1, data::con::AD2, data::con::CITY,
    data::con::STATE,   data::con::ZIP,     data::con::TP1, data::con::TP2, data::con::EMAIL,
};

// Contacts read at a time when looking for one with a lead's content.
constexpr int kSamePage = 50;
}  // namespace

void mapLeadToContact(const data::RecordBuffer& lead, data::RecordBuffer& contact) {
    contact.clear();
    // Equal types and widths on both sides: every assignment fits.
    for (const FieldPair& p : kMapped) data::assign(contact, p.contact, lead, p.lead);
}

LeadImport::LeadImport(data::DataFiles& files, runtime::DayNumber today)
    : m_files(files), m_today(today ? today : runtime::SystemClock().today()) {}

LeadImport::~LeadImport() { restoreCache(); }

void LeadImport::restoreCache() {
    // Only while the file is still the one given the cache (and open).
    if (m_cached && m_cached == m_files.contacts().fm.file() && m_cached->isOpen())
        m_cached->driverString("CACHE=OFF");
    m_cached = nullptr;
}

bool LeadImport::openLeads() {
    auto& l = m_files.leads();
    storage::DataFile* file = m_files.database().file(l.fm.def().table);
    if (!file->isOpen()) {
        // Opened here rather than by the file manager, which would create a missing
        // file: an empty lead file made now would hide that the delivered one is not
        // there. Read only, since it is only read (a delivered file may be read-only).
        const storage::Error e = file->open(storage::OpenMode::ReadOnlyShared);
        // Damaged keys leave the file open, and a read in physical order needs none.
        if (!e.ok() && e.code != storage::KeysMustBeRebuilt && e.code != storage::FileAlreadyOpen) {
            m_files.errors().show(
                "File Access Error",
                "File (%File) could not be opened.  Error: %ErrorText.  No lead was imported.",
                runtime::MessageKind::Notice, {file->path(), {}, e.describe()});
            return false;
        }
    }
    // The file manager takes the open file over, and closes it with its last user.
    if (!l.fm.file()) return false;
    if (!m_leads) {
        storage::Error e;
        m_leads = file->view(storage::ViewSpec{}, e);  // physical order, memos included
        if (!m_leads) {
            data::show(m_files.errors(), data::Msg::RecordRetrieval, l.fm.fields(e));
            return false;
        }
    }
    return true;
}

bool LeadImport::begin() {
    if (m_state == State::Running) return true;
    if (!openLeads()) return false;
    if (!m_files.contacts().fm.file()) return false;  // the file manager has told why
    // The numbers the contacts' children carry are read in the batches' transactions.
    if (!m_files.contacts().fm.openChildren()) return false;
    if (m_state != State::Stopped) {
        m_committed.reset();
        m_added = 0;
        m_skipped = 0;
        m_notAdded.clear();
    }
    m_read = m_committed;
    m_ahead.clear();
    m_aheadAt = 0;
    m_total = m_files.leads().fm.file()->recordCount();
    m_state = State::Running;
    storage::DataFile* contacts = m_files.contacts().fm.file();
    if (!m_cached && contacts->driverString("CACHE=" + std::to_string(kImportCacheKb)).ok())
        m_cached = contacts;
    return true;
}

bool LeadImport::nextLead(storage::Record& out, storage::Error& error) {
    if (m_aheadAt >= m_ahead.size()) {
        // The page is read after the last lead handed out, kept apart from the page read
        // into: a copy a page, not a lead (each carries up to 6,000 bytes of memos).
        if (m_aheadAt > 0) m_read = m_ahead[m_aheadAt - 1];
        m_ahead.clear();
        m_aheadAt = 0;
        error = m_read ? m_leads->after(*m_read, kReadAhead, m_ahead)
                       : m_leads->first(kReadAhead, m_ahead);
        if (error.code == storage::RecordNotAvailable) error = {};
        if (!error.ok() || m_ahead.empty()) return false;
    }
    out = m_ahead[m_aheadAt++];
    return true;
}

void LeadImport::stop() {
    m_state = State::Stopped;
    restoreCache();
    // The next pass reads on from the last lead that is safely in Contacts.
    m_read = m_committed;
    m_ahead.clear();
    m_aheadAt = 0;
}

storage::Error LeadImport::alreadyImported(storage::DataFile& file, bool& found) {
    found = false;
    const data::RecordBuffer& c = m_files.contacts().buffer;
    // Looked up by name, or by company when the lead has no name.
    const int field = c.text(data::con::CONTACT).empty() ? data::con::COMPANY : data::con::CONTACT;
    storage::ViewSpec viewSpec;
    viewSpec.key = field == data::con::CONTACT ? data::con::KeyCONTACT : data::con::KeyCOMPANY;
    viewSpec.rangeEqual = {c.record().values[size_t(field)]};
    viewSpec.withMemos = false;
    storage::Error e;
    std::unique_ptr<storage::View> same = file.view(viewSpec, e);
    if (!same) return e;
    std::vector<storage::Record> page;
    for (e = same->first(kSamePage, page); e.ok() && !page.empty();
         e = same->after(page.back(), kSamePage, page)) {
        for (const storage::Record& r : page) {
            // The key compares without case; the content must be the same as typed.
            bool equal = true;
            for (int f : kIdentity)
                equal = equal && r.values[size_t(f)] == c.record().values[size_t(f)];
            if (equal) {
                found = true;
                return {};
            }
        }
        if (int(page.size()) < kSamePage) break;
    }
    return e.code == storage::RecordNotAvailable ? storage::Error{} : e;
}

storage::Error LeadImport::addLead(storage::DataFile& file, bool& already) {
    already = false;
    auto& c = m_files.contacts();
    const std::int64_t pid = m_files.leads().buffer.number(data::lea::PID);
    c.buffer.record().position = 0;
    if (pid > 0) {
        // The lead keeps its number; one that a contact has already is left out.
        if (!c.buffer.setNumber(data::con::PID, pid))
            return {storage::FieldTooLong, "the lead's number does not fit CON:PID"};
        storage::Error e = file.add(c.buffer.record());
        if (e.code == storage::CreatesDuplicateKey) {
            already = true;
            return {};
        }
        return e;
    }
    if (storage::Error e = alreadyImported(file, already); !e.ok() || already) return e;
    // Contacts numbered 0 would all share one number, and with it each other's issues and
    // work records; past every lead's number, so that a later lead keeps its own, and
    // none that issues or work records of a contact that is gone carry.
    data::Numbering numbering(c.fm.def(), file);
    numbering.alsoAvoid(
        {m_files.leads().fm.file(), &m_files.leads().fm.def(), data::lea::PID, data::lea::KeyPID});
    if (!c.fm.avoidChildNumbers(numbering))
        return {storage::FileNotOpen, "a file of the contacts' issues or work is not open"};
    return numbering.addNumbered(c.buffer);
}

bool LeadImport::addGroup(storage::DataFile& file, std::int64_t& added, std::int64_t& skipped) {
    if (m_group.empty()) return true;
    const storage::Error e = file.addAll(m_group, m_groupEach);
    if (e.ok()) {
        for (size_t i = 0; i < m_group.size(); ++i) {
            const storage::Error& each = m_groupEach[i];
            if (each.ok()) {
                ++added;
                continue;
            }
            // The number is a contact's already (or an earlier lead's of the group), or
            // a value the contacts file refuses: nothing of it was written.
            NotAdded& lead = m_groupLeads[i];
            lead.alreadyThere = each.code == storage::CreatesDuplicateKey;
            if (lead.alreadyThere)
                ++skipped;
            else
                lead.reason = refusalText(each);
            m_notAdded.push_back(std::move(lead));
        }
    }
    m_group.clear();
    m_groupLeads.clear();
    return e.ok();
}

bool LeadImport::step(std::chrono::milliseconds budget) {
    if (m_state != State::Running) return false;
    auto& c = m_files.contacts();
    auto& l = m_files.leads();
    storage::DataFile* file = c.fm.file();
    if (!file) {
        stop();
        return false;
    }
    // The batch's messages wait until its transaction has ended.
    runtime::ErrorManager::Deferral deferral(m_files.errors());
    using Clock = std::chrono::steady_clock;
    // Whether a lead was added or left out; the last of them, like a lead that could not
    // be added, is the last one read (lastRead()).
    bool done = false, refused = false;
    const size_t listedBefore = m_notAdded.size();
    std::int64_t added = 0, skipped = 0;
    bool failed = false, atEnd = false;
    std::optional<storage::Transaction> tx;
    // Numbered leads go in groups; when a group fails on an error that is not its own
    // lead's refusal, the batch is undone and done again one lead at a time.
    for (bool oneByOne = false;; oneByOne = true) {
        tx.emplace(m_files.database(), std::vector<storage::DataFile*>{file});
        if (!tx->active()) {
            data::show(m_files.errors(), data::Msg::TransactionCancelled,
                       c.fm.fields(tx->beginError()));
            stop();
            return false;
        }
        // The adds get the budget and the commit comes after: each commit writes every key
        // page its batch touched and flushes, and a batch that also left room for its
        // commit made several times as many commits and the pass twice as slow.
        const Clock::time_point until = Clock::now() + budget;
        bool groupFailed = false;
        m_group.clear();
        m_groupLeads.clear();
        do {
            storage::Error e;
            if (!nextLead(l.buffer.record(), e)) {
                if (e.ok()) {
                    atEnd = true;
                } else {
                    data::show(m_files.errors(), data::Msg::RecordRetrieval, l.fm.fields(e));
                    failed = true;
                }
                break;
            }
            mapLeadToContact(l.buffer, c.buffer);
            c.buffer.setDate(data::con::IMPDATE, m_today);
            NotAdded lead{l.buffer.number(data::lea::PID),
                          l.buffer.text(data::lea::CONTACT),
                          l.buffer.text(data::lea::COMPANY),
                          false,
                          {}};
            if (!oneByOne && lead.pid > 0 && c.buffer.setNumber(data::con::PID, lead.pid)) {
                c.buffer.record().position = 0;
                m_group.push_back(c.buffer.record());
                m_groupLeads.push_back(std::move(lead));
                done = true;  // added or listed once its group is
                if (m_group.size() >= kAddGroup && !addGroup(*file, added, skipped)) {
                    groupFailed = true;
                    break;
                }
                continue;
            }
            // One lead at a time, after the group gathered before it: its lookup must see
            // the contacts that group adds.
            if (!addGroup(*file, added, skipped)) {
                groupFailed = true;
                break;
            }
            bool already = false;
            const storage::Error refusal = addLead(*file, already);
            if (!refusal.ok() || already) {
                lead.alreadyThere = already;
                if (!already) lead.reason = refusalText(refusal);
                m_notAdded.push_back(std::move(lead));
                if (already) {
                    done = true;
                    ++skipped;
                    continue;
                }
                // The batch ends here: a failed statement may have ended the transaction.
                refused = true;
                break;
            }
            done = true;
            ++added;
        } while (Clock::now() < until);
        if (!groupFailed && !addGroup(*file, added, skipped)) groupFailed = true;
        if (!groupFailed) break;
        // The server may have ended the transaction with the failed statement: undone
        // whole, and the batch's leads read again from the last one committed.
        tx->rollback();
        m_notAdded.resize(listedBefore);
        done = refused = failed = atEnd = false;
        added = skipped = 0;
        m_read = m_committed;
        m_ahead.clear();
        m_aheadAt = 0;
    }

    const Clock::time_point committing = Clock::now();
    const storage::Error committed = tx->commit();
    m_lastCommit = Clock::now() - committing;
    if (!committed.ok() && (done || !refused)) {
        // Rolled back: none of this batch's contacts exist, so its leads come again.
        m_notAdded.resize(listedBefore);
        data::show(m_files.errors(), data::Msg::RecordInsert, c.fm.fields(committed));
        stop();
        return false;
    }
    // A refused lead alone in its batch is passed whatever its commit answered: nothing
    // else was in it.
    if (done || refused) m_committed = *lastRead();
    m_added += added;
    m_skipped += skipped;
    if (failed) {
        stop();
        return false;
    }
    if (atEnd) {
        m_state = State::Complete;
        restoreCache();
        return false;
    }
    return true;
}

bool LeadImport::run(std::chrono::milliseconds slice) {
    if (!begin()) return false;
    while (step(slice)) std::this_thread::sleep_for(kImportPause);
    return m_state == State::Complete;
}

}  // namespace vx::transfer
