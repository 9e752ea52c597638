#include "customer_actions.h"

#include <thread>

#include "platform/storage/database.h"

namespace vx::contacts {

using data::con::LCL;
using data::con::LEADCAT;
using data::con::PID;
using data::con::RCDATE;
using data::con::TP1;

bool setHotCategory(data::DataFiles& files, const std::string& phone, bool hot) {
    auto& c = files.contacts();
    storage::DataFile* file = c.fm.file();
    if (!file) return false;
    auto kept = c.buffer.snapshot();
    c.buffer.setText(TP1, phone);  // cut to the field's width
    storage::Record found;
    if (!file->get(data::con::KeyPh1, c.buffer.record(), found).ok()) {
        c.buffer.restore(kept);
        return false;
    }
    c.buffer.record() = std::move(found);
    c.buffer.setText(LEADCAT, hot ? "HOT" : "");
    return file->put(c.buffer.record()).ok();
}

RecallPurge::RecallPurge(data::DataFiles& files, runtime::DayNumber today, int days)
    : m_files(files), m_cutoff(today - days) {}

RecallPurge::~RecallPurge() { restoreCache(); }

void RecallPurge::restoreCache() {
    // Only while the file is still the one given the cache (and open).
    if (m_cached && m_cached == m_files.contacts().fm.file() && m_cached->isOpen())
        m_cached->driverString("CACHE=OFF");
    m_cached = nullptr;
}

bool RecallPurge::step(int records, std::chrono::milliseconds budget) {
    if (m_done) return false;
    auto& c = m_files.contacts();
    storage::DataFile* file = c.fm.file();
    if (!file) {
        m_done = true;
        return false;
    }
    if (!m_cached && file->driverString("CACHE=" + std::to_string(kPurgeCacheKb)).ok())
        m_cached = file;
    // Physical order, only the records with something to clear: a contact without a
    // recall date would be written back unchanged, which is no change at all. Each
    // statement clears the next `records` of them at once.
    const std::string filter = "(con:rcdate<>0) and (con:rcdate<" + std::to_string(m_cutoff) + ")";
    const auto until = std::chrono::steady_clock::now() + budget;
    const storage::Position batchStart = m_lastPosition;
    const std::int64_t clearedBefore = m_cleared;
    bool seenAll = false;
    storage::Error e;
    {
        storage::Transaction tx(m_files.database(), {file});
        e = tx.beginError();
        while (e.ok()) {
            std::int64_t changed = 0;
            e = file->assignRange(filter, RCDATE, std::int64_t(0), m_lastPosition, records,
                                  m_lastPosition, changed);
            if (!e.ok()) break;
            if (changed == 0) {
                seenAll = true;
                break;
            }
            m_cleared += changed;
            if (std::chrono::steady_clock::now() >= until) break;
        }
        if (e.ok()) e = tx.commit();
    }
    if (e.ok()) {
        m_failures = 0;
        m_done = seenAll;
        if (m_done) restoreCache();
        return !m_done;
    }
    // Undone whole (or never begun): the batch comes again from where it began.
    m_lastPosition = batchStart;
    m_cleared = clearedBefore;
    if (++m_failures < data::kBatchAttempts) return true;
    m_done = true;
    m_failed = true;
    restoreCache();
    data::show(m_files.errors(), data::Msg::RecordNotUpdated, c.fm.fields(e));
    return false;
}

void RecallPurge::run() {
    while (step(5000, kPurgeBudget)) std::this_thread::sleep_for(kPurgePause);
}

void setRecallDate(data::DataFiles& files, runtime::DayNumber today, int days) {
    auto& c = files.contacts();
    c.buffer.setDate(RCDATE, today + days);
    storage::DataFile* file = c.fm.file();
    if (!file || c.buffer.position() == 0) return;
    storage::Record out = c.buffer.record();
    storage::Record stored;
    if (file->reget(out.position, stored).ok()) out.values[PID] = stored.values[PID];
    // The result is not checked: a failure shows at the form's save.
    if (file->put(out).ok()) {
        c.buffer.record().version = out.version;
        c.fm.rewritten(out);  // a new contact's reserved record stays its to give back
    }
}

void setLastCall(data::DataFiles& files, runtime::DayNumber today) {
    files.contacts().buffer.setDate(LCL, today);
}

}  // namespace vx::contacts
