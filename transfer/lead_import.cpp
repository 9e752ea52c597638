#include "transfer/lead_import.h"

#include <algorithm>
#include <thread>

#include "data/data_messages.h"

namespace vx::transfer {

namespace {

using data::Outcome;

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

// The highest number in a file's unique number key, 0 for none.
std::int64_t highestNumber(storage::DataFile& file, int key, int field) {
    storage::Record last;
    if (!file.lastInKey(key, last).ok()) return 0;
    return last.integer(field);
}
}  // namespace

void mapLeadToContact(const data::RecordBuffer& lead, data::RecordBuffer& contact) {
    contact.clear();
    // Equal types and widths on both sides: every assignment fits.
    for (const FieldPair& p : kMapped) data::assign(contact, p.contact, lead, p.lead);
}

LeadImport::LeadImport(data::DataFiles& files) : m_files(files) {}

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
    if (m_state != State::Stopped) {
        m_committed.reset();
        m_added = 0;
        m_skipped = 0;
    }
    m_read = m_committed;
    m_ahead.clear();
    m_aheadAt = 0;
    m_total = m_files.leads().fm.file()->recordCount();
    m_nextNumber =
        std::max(highestNumber(*m_files.contacts().fm.file(), data::con::KeyPID, data::con::PID),
                 highestNumber(*m_files.leads().fm.file(), data::lea::KeyPID, data::lea::PID)) +
        1;
    m_state = State::Running;
    return true;
}

bool LeadImport::nextLead(storage::Record& out, storage::Error& error) {
    if (m_aheadAt >= m_ahead.size()) {
        m_ahead.clear();
        m_aheadAt = 0;
        error = m_read ? m_leads->after(*m_read, kReadAhead, m_ahead)
                       : m_leads->first(kReadAhead, m_ahead);
        if (error.code == storage::RecordNotAvailable) error = {};
        if (!error.ok() || m_ahead.empty()) return false;
    }
    out = m_ahead[m_aheadAt++];
    m_read = out;
    return true;
}

void LeadImport::stop() {
    m_state = State::Stopped;
    // The next pass reads on from the last lead that is safely in Contacts.
    m_read = m_committed;
    m_ahead.clear();
    m_aheadAt = 0;
}

// A lead without a number gets one past every contact's and every lead's: contacts
// numbered 0 would all share one number, and with it each other's issues and work
// records, and a number taken from the contacts alone could be one a later lead brings.
bool LeadImport::addNumbered(storage::DataFile& file) {
    auto& c = m_files.contacts();
    for (int attempt = 0; attempt < 1000; ++attempt) {
        c.buffer.setNumber(data::con::PID, m_nextNumber++);
        c.buffer.record().position = 0;
        const storage::Error e = file.add(c.buffer.record());
        if (e.ok()) return true;
        // Another station took it meanwhile: the next one.
        if (e.code != storage::CreatesDuplicateKey) {
            data::show(m_files.errors(), data::Msg::RecordInsert, c.fm.fields(e));
            return false;
        }
    }
    data::show(m_files.errors(), data::Msg::AutoIncrement, c.fm.fields({}));
    return false;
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
    storage::Transaction tx(m_files.database(), {file});
    if (!tx.active()) {
        data::show(m_files.errors(), data::Msg::TransactionCancelled, c.fm.fields(tx.beginError()));
        stop();
        return false;
    }

    const auto until = std::chrono::steady_clock::now() + budget;
    std::optional<storage::Record> lastDone;  // the last lead added or left out
    std::int64_t added = 0, skipped = 0;
    bool failed = false, atEnd = false;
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
        const std::int64_t pid = l.buffer.number(data::lea::PID);
        if (pid > 0) {
            // The lead keeps its number; one that a contact has already is left out (a
            // second pass adds nothing again), and counted.
            c.buffer.setNumber(data::con::PID, pid);
            c.buffer.record().position = 0;
            const storage::Error e = file->add(c.buffer.record());
            if (e.code == storage::CreatesDuplicateKey) {
                lastDone = *m_read;
                ++skipped;
                continue;
            }
            if (!e.ok()) {
                data::show(m_files.errors(), data::Msg::RecordInsert, c.fm.fields(e));
                failed = true;
                break;
            }
        } else if (!addNumbered(*file)) {
            failed = true;
            break;
        }
        lastDone = *m_read;
        ++added;
    } while (std::chrono::steady_clock::now() < until);

    if (const storage::Error e = tx.commit(); !e.ok()) {
        // Rolled back: none of this batch's contacts exist, so its leads come again.
        data::show(m_files.errors(), data::Msg::RecordInsert, c.fm.fields(e));
        stop();
        return false;
    }
    if (lastDone) m_committed = std::move(lastDone);
    m_added += added;
    m_skipped += skipped;
    if (failed) {
        stop();
        return false;
    }
    if (atEnd) {
        m_state = State::Complete;
        return false;
    }
    return true;
}

bool LeadImport::run(std::chrono::milliseconds slice) {
    if (!begin()) return false;
    while (step(slice)) std::this_thread::sleep_for(data::kBatchPause);
    return m_state == State::Complete;
}

}  // namespace vx::transfer
