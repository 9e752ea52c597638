/*
 * Wraps a real database and its files so that a test can make chosen calls fail at a known point.
 * Code under test asks FaultyDatabase for a file and gets a FaultyFile, which counts puts, removes
 * and lastInKey calls and hands on those not picked to fail. Calls that take a list of files go
 * the other way: the wrappers are taken off before the list reaches the real database. A test
 * reaches the counters through faulty(), which needs file() to have run for that label first.
 */
#pragma once
// A database that passes every call to the real one but fails the writes a test picks:
// the n-th rewrite or delete of a file. It shows what a failure in the middle of a
// multi-file change leaves behind.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/storage/database.h"

namespace vx::data::testing {

// Holds the real file by plain pointer and does not own it. An injected failure returns before the
// real file is called, so that call changes nothing in it.
class FaultyFile : public storage::DataFile {
public:
    explicit FaultyFile(storage::DataFile* real) : m_real(real) {}
    // The counts run from the making of the wrapper, so puts done while a test sets up count too.
    // With failPutAt = 2 the first put passes, the second fails and the third passes again. 0
    // never matches because the count is raised before it is compared.
    int failPutAt = 0;     // fail the n-th put (1-based); 0 = never
    int failRemoveAt = 0;  // likewise for remove
    int failLastAt = 0;    // likewise for lastInKey
    int puts = 0, removes = 0, lasts = 0;
    std::function<void()> whileRemoving;  // runs at each remove, before it is passed on
    storage::DataFile* real() const { return m_real; }

    const storage::TableDef& def() const override { return m_real->def(); }
    std::string path() const override { return m_real->path(); }
    storage::Error open(storage::OpenMode m) override { return m_real->open(m); }
    storage::Error create() override { return m_real->create(); }
    void close() override { m_real->close(); }
    bool isOpen() const override { return m_real->isOpen(); }
    storage::OpenMode mode() const override { return m_real->mode(); }
    storage::Error rebuildKeys() override { return m_real->rebuildKeys(); }
    storage::Error dropForeignObjects() override { return m_real->dropForeignObjects(); }
    storage::Error driverString(std::string_view s) override { return m_real->driverString(s); }
    storage::Error setOrder(int k) override { return m_real->setOrder(k); }
    storage::Error setOrderFrom(int k, const storage::Record& at) override {
        return m_real->setOrderFrom(k, at);
    }
    storage::Error next(storage::Record& r) override { return m_real->next(r); }
    storage::Error previous(storage::Record& r) override { return m_real->previous(r); }
    storage::Error get(int k, const storage::Record& at, storage::Record& out) override {
        return m_real->get(k, at, out);
    }
    storage::Error lastInKey(int k, storage::Record& out) override {
        // On an injected failure `out` stays as the caller passed it.
        if (++lasts == failLastAt) return {storage::DriverError, "disk I/O error (injected)"};
        return m_real->lastInKey(k, out);
    }
    storage::Error reget(storage::Position p, storage::Record& out) override {
        return m_real->reget(p, out);
    }
    // Adds are not counted, so the setting for puts does not touch inserts that go through add().
    storage::Error add(storage::Record& r) override { return m_real->add(r); }
    storage::Error put(storage::Record& r) override {
        if (++puts == failPutAt) return {storage::DriverError, "disk I/O error (injected)"};
        return m_real->put(r);
    }
    storage::Error remove(const storage::Record& r) override {
        // Runs before the count is compared, so it also runs for the remove that is about to fail.
        if (whileRemoving) whileRemoving();
        if (++removes == failRemoveAt) return {storage::DriverError, "disk I/O error (injected)"};
        return m_real->remove(r);
    }
    storage::Error wouldDuplicate(int k, const storage::Record& r, bool& d) override {
        return m_real->wouldDuplicate(k, r, d);
    }
    std::unique_ptr<storage::View> view(const storage::ViewSpec& s, storage::Error& e) override {
        return m_real->view(s, e);
    }
    std::int64_t recordCount() override { return m_real->recordCount(); }
    bool changedElsewhere() override { return m_real->changedElsewhere(); }
    // Goes to the real file as one call: the records it changes are not counted as puts here.
    storage::Error assignRange(const std::string& f, int c, const storage::Value& v,
                               storage::Position after, int limit, storage::Position& last,
                               std::int64_t& changed) override {
        return m_real->assignRange(f, c, v, after, limit, last, changed);
    }

private:
    storage::DataFile* m_real;
};

class FaultyDatabase : public storage::Database {
public:
    explicit FaultyDatabase(std::unique_ptr<storage::Database> real) : m_real(std::move(real)) {}

    storage::DataFile* file(const storage::TableDef& def) override {
        // One wrapper per label, made at the first request and given out again later, so the
        // counters and settings last as long as the database.
        auto& f = m_files[def.label];
        if (!f) f = std::make_unique<FaultyFile>(m_real->file(def));
        return f.get();
    }
    // Throws std::out_of_range for a label that file() has not been asked for yet.
    FaultyFile& faulty(const std::string& label) { return *m_files.at(label); }
    storage::Error begin(const std::vector<storage::DataFile*>& files,
                         std::chrono::milliseconds limit) override {
        // The real database frames its own files.
        std::vector<storage::DataFile*> real;
        for (auto* f : files) {
            // A file that is not a wrapper gives null here and is passed on as it is, so a list
            // may mix both kinds. The order of the list is kept.
            auto* faulty = dynamic_cast<FaultyFile*>(f);
            real.push_back(faulty ? faulty->real() : f);
        }
        return m_real->begin(real, limit);
    }
    // The next `failCommits` commits answer as a commit that met a lock (rolled back).
    int failCommits = 0;
    storage::Error commit() override {
        // With failCommits = 2 the next two commits are refused and the third reaches the real
        // database.
        if (failCommits == 0) return m_real->commit();
        --failCommits;
        // The real transaction is ended here, so that nothing of the refused commit stays and a
        // caller may begin again.
        m_real->rollback();
        return {storage::RecordHeld, "database is locked (injected)"};
    }
    storage::Error rollback() override { return m_real->rollback(); }
    bool inTransaction() const override { return m_real->inTransaction(); }
    void setLockWait(std::chrono::milliseconds w) override { m_real->setLockWait(w); }
    std::unique_ptr<storage::DraftStore> openDrafts(const std::string& folder,
                                                    storage::Error& e) override {
        return m_real->openDrafts(folder, e);
    }
    storage::Error backup(const std::vector<storage::DataFile*>& files, const std::string& folder,
                          std::vector<storage::BackupFile>& out) override {
        std::vector<storage::DataFile*> real;
        for (auto* f : files) {
            auto* faulty = dynamic_cast<FaultyFile*>(f);
            real.push_back(faulty ? faulty->real() : f);
        }
        return m_real->backup(real, folder, out);
    }
    storage::Error markInUse(const std::string& name) override { return m_real->markInUse(name); }
    std::vector<std::string> otherStations() override { return m_real->otherStations(); }
    storage::Error restore(const std::vector<storage::DataFile*>& files,
                           const std::string& folder) override {
        std::vector<storage::DataFile*> real;
        for (auto* f : files) {
            auto* faulty = dynamic_cast<FaultyFile*>(f);
            real.push_back(faulty ? faulty->real() : f);
        }
        return m_real->restore(real, folder);
    }

private:
    std::unique_ptr<storage::Database> m_real;
    // Declared after m_real, so the wrappers are destroyed before the database whose files they
    // point to.
    std::map<std::string, std::unique_ptr<FaultyFile>> m_files;
};

}  // namespace vx::data::testing
