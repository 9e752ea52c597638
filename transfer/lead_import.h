#pragma once
// ImportLeads: every record of the delivered lead file LEADS.TPS becomes a new contact.
// The window (lead_import_window.h) only binds a "Start" button and a status line to
// the LeadImport below.
//
// Each lead becomes the contact with its own number; a lead whose number a contact has
// already is left out (so a second pass adds none of them again). A lead without a
// number is recognised by its content: when a contact has the same name, company,
// address, phones and e-mail it is left out too; otherwise it gets the numbering
// service's next contact number, past every contact's and every lead's. A lead that
// cannot be added for another reason is left out with that reason and the pass goes on.
// Every lead left out is listed with its reason at the end. The lead file is only read:
// nothing in it is deleted or marked.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/data_files.h"
#include "patterns/procedure_env.h"
#include "platform/storage/view.h"
#include "platform/ui/logical_thread.h"

namespace vx::transfer {

// The procedure "ImportLeads", started on a logical thread of its own. `env` must
// outlive its window.
ui::Procedure importLeads(patterns::ProcedureEnv& env);

// How long one timer tick's batch adds leads before its commit; the batch is one
// transaction (data::kBulkSlice says how long it and its commit keep the window and the
// lock).
inline constexpr std::chrono::milliseconds kImportSlice = data::kBulkSlice;
// How long the pass leaves the files to others between two batches. The driver itself
// leaves the lock free for a few milliseconds before a transaction that follows its last
// write back to back, which is when a waiting station (looking every few milliseconds)
// gets its turn; this pause adds to it and lets the window paint and take its input.
// The longer data::kBatchPause cost the pass a tenth of its time.
inline constexpr std::chrono::milliseconds kImportPause{5};
// The Contacts file's page cache while a pass runs, in KiB (the connection's default is
// 2 MB). Every contact added goes into each of the file's keys at its own place, spread
// over the whole file; with the default cache each batch reads those pages from disk
// again and writes them through the journal. SQLite takes the memory only as pages
// are read.
inline constexpr int kImportCacheKb = 256 * 1024;

// Fills `contact` with the lead in `lead`: the buffer is cleared first, so that nothing
// another contact left in the shared buffer reaches the new one, then every field the
// two files have in common is copied (recall date, lead category, SID, contact,
// company, address, phones and their extensions, fax, e-mail, the six user fields and
// the remarks). The lead's SSNs, dates of birth, co-borrower, employer, work phones,
// status, fax extension and status memo are not carried over. CON:PID is left 0: the
// import sets it.
void mapLeadToContact(const data::RecordBuffer& lead, data::RecordBuffer& contact);

// One pass through the lead file in physical order, in batches. Between batches it
// holds no read and no lock, so a window can paint and other stations can write.
//
// Numbered leads are added a group at a time (DataFile::addAll, kAddGroup of them; one
// without a number is looked up and numbered on its own, after the group before it).
// A lead refused on its own in a group (a number a contact has, a value too long) is
// listed and the group goes on. Any other write error for a lead in a group undoes the
// batch, and the step does it again one lead at a time: then, as for a lead without a
// number, a batch ends early at a lead that cannot be added: what the batch added before
// it is committed, the lead is listed as not added, and the next batch reads on after it. A
// batch whose commit fails is undone whole, the pass is stopped (after the message) and
// the next begin() goes on with the batch's first lead. So every lead is added once, is
// listed as not added, or is still to come.
// Numbered leads added at a time: as many as the server driver sends in one go.
inline constexpr std::size_t kAddGroup = 256;

class LeadImport {
public:
    // A lead the pass left out, and why.
    struct NotAdded {
        std::int64_t pid = 0;
        std::string contact, company;
        bool alreadyThere = false;  // its number, or for one without, its content
        std::string reason;
    };

    enum class State {
        Idle,      // no pass begun
        Running,   // begun; step() goes on
        Stopped,   // a lead could not be added; begin() resumes with it
        Complete,  // every lead was read; begin() starts a new pass from the first
    };

    // The files must be opened (their users counted) by the caller for as long as this
    // object lives. Each contact added is stamped as imported on `today` (0: the system's).
    explicit LeadImport(data::DataFiles& files, runtime::DayNumber today = 0);
    ~LeadImport();  // gives Contacts its page cache back if a pass is still running
    LeadImport(const LeadImport&) = delete;
    LeadImport& operator=(const LeadImport&) = delete;

    // Opens LEADS.TPS (read only, never creating it) and Contacts on disk and counts the
    // leads; Contacts has a page cache of kImportCacheKb until the pass ends. After Stopped the
    // pass resumes at the first lead not added; otherwise a new pass starts at the first lead.
    // False, after a message, when either file cannot be opened: then nothing is added and the
    // state is as it was.
    bool begin();

    // Reads and adds leads, at least one and then until `budget` has passed, in one
    // transaction. Each lead is read into the Leads record
    // buffer and added from the Contacts record buffer. True while there are leads left; false once
    // the pass is Complete or Stopped.
    bool step(std::chrono::milliseconds budget);

    // begin() and every step, batches of about `slice` with kImportPause between them
    // (other stations' turn); false when begin() failed or the pass stopped.
    bool run(std::chrono::milliseconds slice = kImportSlice);

    State state() const { return m_state; }
    bool running() const { return m_state == State::Running; }
    // Leads in the file when the pass began or resumed.
    std::int64_t total() const { return m_total; }
    // Contacts added (and committed) by this pass so far.
    std::int64_t added() const { return m_added; }
    // Leads left out by this pass so far because they are in Contacts already.
    std::int64_t skipped() const { return m_skipped; }
    // Every lead left out by this pass so far, in the order of the lead file.
    const std::vector<NotAdded>& notAdded() const { return m_notAdded; }
    // How long the last step's commit took.
    std::chrono::nanoseconds lastCommit() const { return m_lastCommit; }

private:
    // The next lead after the last one handed out, read a page at a time; false at the
    // end (`error` left ok) or on a read error.
    bool nextLead(storage::Record& out, storage::Error& error);
    bool openLeads();
    void stop();
    // Whether a contact holds what the lead in the Contacts buffer would bring (for a
    // lead without a number).
    storage::Error alreadyImported(storage::DataFile& file, bool& found);
    // Adds the contact in the Contacts buffer: under the lead's number, or for a lead
    // without one, under the numbering service's next. `already` tells a lead that is
    // in Contacts already (nothing added, no error).
    storage::Error addLead(storage::DataFile& file, bool& already);
    // Adds the group gathered (m_group), listing each lead refused on its own; false when
    // the group met any other error (the batch must then be undone and done again one
    // lead at a time).
    bool addGroup(storage::DataFile& file, std::int64_t& added, std::int64_t& skipped);
    std::vector<storage::Record> m_group;  // contacts of numbered leads, not yet added
    std::vector<NotAdded> m_groupLeads;    // the lead of each, as it would be listed
    std::vector<storage::Error> m_groupEach;

    data::DataFiles& m_files;
    runtime::DayNumber m_today;
    State m_state = State::Idle;
    std::unique_ptr<storage::View> m_leads;
    std::optional<storage::Record> m_committed;  // the last lead whose contact is committed
    // The last lead handed out while nothing is read ahead (otherwise m_ahead holds it).
    std::optional<storage::Record> m_read;
    std::vector<storage::Record> m_ahead;  // read ahead, in file order
    std::size_t m_aheadAt = 0;             // the next of m_ahead to hand out
    // The last lead handed out (none before the first).
    const storage::Record* lastRead() const {
        return m_aheadAt > 0 ? &m_ahead[m_aheadAt - 1] : m_read ? &*m_read : nullptr;
    }
    std::int64_t m_total = 0;
    std::int64_t m_added = 0;
    std::int64_t m_skipped = 0;
    std::vector<NotAdded> m_notAdded;
    std::chrono::nanoseconds m_lastCommit{0};
    // Contacts while it has kImportCacheKb: from begin() until the pass ends.
    storage::DataFile* m_cached = nullptr;
    void restoreCache();
};

}  // namespace vx::transfer
