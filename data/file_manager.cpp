#include "file_manager.h"

#include <algorithm>
#include <chrono>

namespace vx::data {

using storage::Error;
using storage::OpenMode;

FileManager::FileManager(const FileDef& def, RecordBuffer& buffer, storage::Database& db,
                         runtime::ErrorManager& errors)
    : m_def(def), m_buffer(buffer), m_db(db), m_errors(errors) {}

runtime::ErrorManager::Fields FileManager::fields(const Error& e,
                                                  const std::string& message) const {
    return {m_def.displayName, message, e.describe()};
}

Outcome FileManager::showAndFail(Msg m, const Error& e, const std::string& message) {
    m_lastError = e;
    show(m_errors, m, fields(e, message));
    return messageDef(m).kind == runtime::MessageKind::Fatal ? Outcome::Fatal : Outcome::Failed;
}

void FileManager::open() { ++m_users; }

void FileManager::close() {
    if (m_users == 0) return;
    if (--m_users == 0 && m_file) {
        if (!m_reservations.empty()) cancelReservation();
        m_file->close();
    }
    if (m_users == 0) {
        std::vector<FileManager*> held;
        held.swap(m_heldChildren);
        for (FileManager* fm : held) fm->close();
    }
}

Outcome FileManager::ensureOpen() {
    if (m_users == 0) return showAndFail(Msg::FileUsage, Error{});
    if (!m_file) m_file = m_db.file(m_def.table);
    if (m_file->isOpen()) return Outcome::Ok;

    Error e;
    bool created = false;
    // The open waits this long for a lock another station holds (a key rebuild, a long
    // commit) before it gives up.
    m_file->driverString("Recover=" + std::to_string(kLockRecoverySeconds));
    // Room for one of each repair: objects dropped, then keys or the search index rebuilt.
    for (int pass = 0; pass < 3; ++pass) {
        e = m_file->open(m_mode);
        if (e.code == storage::AccessDenied) {
            // Another station may hold a lock it left behind: let the driver take it
            // over, then try once more before falling back.
            m_file->driverString("Recover=" + std::to_string(kLockRecoverySeconds));
            e = m_file->open(m_mode);
        }
        if (e.ok() && created) seedNewFile();
        if (e.ok() || e.code == storage::FileAlreadyOpen) return Outcome::Ok;
        switch (e.code) {
            case storage::FileNotFound: {
                Error c = m_file->create();
                // Another station creating it at the same moment is as good as creating it.
                if (c.code == storage::DiskFull) return showAndFail(Msg::DiskFull, c);
                if (!c.ok() && c.code != storage::FileExists)
                    return showAndFail(Msg::FileCreation, c);
                created = c.ok();  // the station that made it fills it
                continue;
            }
            case storage::DiskFull:
                // Nothing is wrong with the file: the next operation tries again.
                return showAndFail(Msg::DiskFull, e);
            case storage::ObjectsNotOurs: {
                // Asked with no transaction open (a file is never opened inside one), so
                // that no other station waits while the user reads it.
                if (m_db.inTransaction() || show(m_errors, Msg::ForeignObjects,
                                                 fields(e, e.detail)) != runtime::Answer::Yes)
                    return showAndFail(Msg::FileAccess, e);
                Error d = m_file->dropForeignObjects();
                if (!d.ok()) return showAndFail(Msg::FileAccess, d);
                continue;
            }
            case storage::AccessDenied:
                if (m_mode == OpenMode::ReadOnlyShared) return showAndFail(Msg::FileAccess, e);
                m_mode = OpenMode::ReadOnlyShared;
                show(m_errors, Msg::AccessDenied, fields(e));
                continue;
            case storage::RecordHeld:
                // Still held after the recovery time: this operation fails, the program
                // goes on, and the next one tries the open again.
                return showAndFail(Msg::RecordNotRead, e);
            case storage::KeysMustBeRebuilt: {
                show(m_errors, Msg::InvalidKey, fields(e));
                Error r = m_file->rebuildKeys();
                // Keys lost mean another tool rewrote the file: its search index with them.
                if (r.ok() && m_def.table.searched() && m_mode != OpenMode::ReadOnlyShared)
                    r = rebuildSearch();
                if (r.code == storage::SearchMustBeRebuilt) return Outcome::Ok;
                if (!r.ok()) {
                    m_file->close();
                    return showAndFail(Msg::KeyNotBuilt, r);
                }
                continue;
            }
            case storage::SearchMustBeRebuilt: {
                // Brought up to date before anything reads or writes it: a write now would
                // keep an index in step that does not hold the other tool's changes.
                Error r = rebuildSearch();
                // Stopped by the user, or overtaken by another station's build: the file
                // is used as it is, and its search says the index is not ready.
                if (r.code == storage::SearchMustBeRebuilt) return Outcome::Ok;
                if (!r.ok()) {
                    m_file->close();
                    return showAndFail(Msg::KeyNotBuilt, r);
                }
                continue;
            }
            default:
                return showAndFail(Msg::FileAccess, e);
        }
    }
    return showAndFail(Msg::FileAccess, e);
}

Error FileManager::rebuildSearch() {
    Error e = m_file->rebuildSearch(m_rebuildProgress);
    if (m_rebuildProgress) m_rebuildProgress(0, 0);
    return e;
}

void FileManager::seedNewFile() {
    // A file that cannot be filled stays empty and usable: nothing to tell.
    if (m_newFileRecords.empty() || m_mode == OpenMode::ReadOnlyShared) return;
    storage::Transaction tx(m_db, {m_file});
    for (storage::Record r : m_newFileRecords)
        if (!m_file->add(r).ok()) return;
    (void)tx.commit();
}

storage::DataFile* FileManager::file() { return ensureOpen() == Outcome::Ok ? m_file : nullptr; }

Outcome FileManager::readResult(const Error& e) {
    if (e.ok()) return Outcome::Ok;
    if (e.code == storage::RecordNotAvailable) return Outcome::EndOfFile;
    if (e.code == storage::RecordHeld) return showAndFail(Msg::RecordNotRead, e);
    return showAndFail(Msg::RecordRetrieval, e);
}

Outcome FileManager::fetch(int key) {
    if (auto o = ensureOpen(); o != Outcome::Ok) return o;
    storage::Record out;
    Error e = m_file->get(key, m_buffer.record(), out);
    if (e.ok()) {
        m_buffer.record() = std::move(out);
        return Outcome::Ok;
    }
    m_buffer.clear();
    if (e.code == storage::RecordNotAvailable) return Outcome::Failed;
    return showAndFail(Msg::RecordRetrieval, e);
}

Outcome FileManager::reserveNumber() {
    const int key = m_def.autoNumberKey();
    if (key < 0) return Outcome::Failed;
    if (auto o = ensureOpen(); o != Outcome::Ok) return o;

    // Waiting for another station's lock is a lottery, not a queue: within the recovery
    // time a try that lost it is not yet a failed add.
    const auto counting =
        std::chrono::steady_clock::now() + std::chrono::seconds(kLockRecoverySeconds);
    // The child told why it cannot be opened; without it the numbers it carries are unknown.
    if (!openChildren()) return Outcome::Failed;
    for (int failedAdds = 0;;) {
        auto copy = m_buffer.snapshot();
        Error e;
        bool readFailed = false;
        {
            // Reading the highest number and adding the next one under one write lock:
            // two stations cannot both take it. A message waits until the lock is gone.
            runtime::ErrorManager::Deferral deferral(m_errors);
            storage::Transaction tx(m_db, {m_file});
            e = tx.beginError();
            if (e.ok()) {
                m_buffer.restore(copy);
                Numbering numbering(m_def, *m_file);
                e = avoidChildNumbers(numbering)
                        ? numbering.addNumbered(m_buffer, &readFailed)
                        : Error{storage::FileNotOpen, "a child file is not open"};
                if (e.ok()) e = tx.commit();
            }
        }
        if (e.ok()) {
            m_reservations.push_back({m_buffer.record(), {m_buffer.record().version}});
            watchChildren(1);
            noteAdded(m_buffer.record());
            return Outcome::Ok;
        }
        m_buffer.restore(copy);
        m_lastError = e;
        // Only a lock can pass: a read-only file or a full disk is told at once, not
        // offered again.
        if (e.code != storage::RecordHeld && e.code != storage::TransactionRunning)
            return showAndFail(readFailed ? Msg::RecordRetrieval : Msg::RecordInsert, e);
        if (e.code == storage::RecordHeld && std::chrono::steady_clock::now() < counting) continue;
        if (++failedAdds % 3 == 0) {
            auto a = show(m_errors, Msg::AutoIncrement, fields(e));
            if (a != runtime::Answer::Yes) return Outcome::Failed;
        }
    }
}

bool FileManager::reserved(storage::Position position) const {
    for (const Reservation& r : m_reservations)
        if (position != 0 && r.record.position == position) return true;
    return false;
}

void FileManager::rewritten(const storage::Record& rec) {
    for (Reservation& r : m_reservations)
        if (r.record.position == rec.position) r.versions.push_back(rec.version);
    noteRewritten(rec);
}

bool FileManager::openChildren() {
    // A child nobody had open stays open until this file's last close: opening a file
    // for every reservation would cost more than the reservation.
    std::vector<storage::DataFile*> children;
    Error e = childFiles(children, m_heldChildren);
    if (!e.ok()) m_lastError = e;
    return e.ok();
}

bool FileManager::avoidChildNumbers(Numbering& numbering) {
    const int key = m_def.autoNumberKey();
    if (key < 0) return true;
    const int numbered = m_def.keys[size_t(key)].autoNumberField();
    for (const ReservationChild& c : m_reservationChildren) {
        const FileDef& cd = c.fm->def();
        if (c.links.size() != 1 || c.links[0].first != numbered ||
            cd.keys[size_t(c.key)].components.size() != 1)
            continue;
        storage::DataFile* f = c.fm->m_file;
        if (!f || !f->isOpen()) return false;
        const int field = c.links[0].second;
        numbering.alsoAvoid({f, &cd, field, c.key, cd.field(field).isTextual()});
    }
    return true;
}

void FileManager::watchChildren(int delta) {
    for (const ReservationChild& c : m_reservationChildren) {
        c.fm->m_watchers += delta;
        if (c.fm->m_watchers <= 0) {
            c.fm->m_watchers = 0;
            c.fm->m_added.clear();
        }
    }
}

void FileManager::eraseReservation(std::vector<Reservation>::iterator it) {
    m_reservations.erase(it);
    watchChildren(-1);
}

void FileManager::noteAdded(const storage::Record& rec) {
    if (m_watchers > 0) m_added.push_back({rec.position, {rec.version}});
}

void FileManager::noteRewritten(const storage::Record& rec) {
    for (Added& a : m_added)
        if (a.position == rec.position) a.versions.push_back(rec.version);
}

Error FileManager::childFiles(std::vector<storage::DataFile*>& files,
                              std::vector<FileManager*>& opened) {
    for (const ReservationChild& c : m_reservationChildren) {
        if (c.fm->users() == 0) {
            c.fm->open();
            opened.push_back(c.fm);
        }
        storage::DataFile* f = c.fm->file();
        if (!f) return c.fm->lastError().ok() ? Error{storage::FileNotOpen, {}} : c.fm->lastError();
        files.push_back(f);
    }
    return {};
}

void FileManager::addReservationChild(FileManager& child, int childKey,
                                      std::vector<std::pair<int, int>> links) {
    m_reservationChildren.push_back({&child, childKey, std::move(links)});
}

Error FileManager::giveBack(const Reservation& r) {
    if (!m_file || !m_file->isOpen()) {
        if (ensureOpen() != Outcome::Ok) return m_lastError;
    }
    // The children's files take part; one nobody has open is opened for the while.
    std::vector<storage::DataFile*> files{m_file};
    std::vector<FileManager*> opened;
    struct Closer {
        std::vector<FileManager*>& fms;
        ~Closer() {
            for (auto* fm : fms) fm->close();
        }
    } closer{opened};
    if (Error ce = childFiles(files, opened); !ce.ok()) return ce;

    storage::Transaction tx(m_db, files);
    if (!tx.beginError().ok()) return tx.beginError();
    storage::Record stored;
    Error e = m_file->reget(r.record.position, stored);
    // Gone, or another record now at its position: nothing of this reservation is left.
    if (e.code == storage::RecordNotAvailable) return {};
    if (!e.ok()) return e;
    if (std::find(r.versions.begin(), r.versions.end(), stored.version) == r.versions.end())
        return {};

    RecordBuffer parent(m_def);
    parent.record() = stored;
    for (const ReservationChild& c : m_reservationChildren) {
        storage::DataFile* f = c.fm->m_file;
        RecordBuffer at(c.fm->def());
        for (auto [parentField, childField] : c.links) assign(at, childField, parent, parentField);
        // Only what this station added while the number was pending, and only while it is
        // still that record (the version) and still under the number (the link).
        for (const Added& a : c.fm->m_added) {
            storage::Record found;
            e = f->reget(a.position, found);
            if (e.code == storage::RecordNotAvailable) continue;
            if (!e.ok()) return e;
            if (std::find(a.versions.begin(), a.versions.end(), found.version) == a.versions.end())
                continue;
            bool under = true;
            for (auto [parentField, childField] : c.links)
                under = under &&
                        found.values[size_t(childField)] == at.record().values[size_t(childField)];
            if (!under) continue;
            if (e = f->remove(found); !e.ok()) return e;
        }
    }
    if (e = m_file->remove(stored); !e.ok()) return e;
    return tx.commit();
}

Outcome FileManager::cancelReservation(const storage::Record& held) {
    const storage::Position position = held.position;
    auto it =
        std::find_if(m_reservations.begin(), m_reservations.end(),
                     [position](const Reservation& r) { return r.record.position == position; });
    if (position == 0 || it == m_reservations.end()) return Outcome::Ok;
    if (std::find(it->versions.begin(), it->versions.end(), held.version) == it->versions.end())
        it->versions.push_back(held.version);
    // A purge or a save at another station may hold the lock for a while: each try
    // waits up to the transaction's limit.
    Error e;
    for (int attempt = 0; attempt < kGiveBackAttempts; ++attempt) {
        e = giveBack(*it);
        if (e.ok()) {
            eraseReservation(it);
            return Outcome::Ok;
        }
    }
    // No transaction is open here any more: the user is told that the blank record stays.
    return showAndFail(Msg::RecordNotDeleted, e);
}

Outcome FileManager::cancelReservation() {
    Outcome result = Outcome::Ok;
    std::vector<storage::Record> pending;
    for (const Reservation& r : m_reservations) pending.push_back(r.record);
    for (const storage::Record& r : pending)
        if (cancelReservation(r) != Outcome::Ok) result = Outcome::Failed;
    return result;
}

Outcome FileManager::insert() {
    if (auto o = ensureOpen(); o != Outcome::Ok) return o;
    auto& rec = m_buffer.record();
    Error e;
    const bool overReservation = reserved(rec.position);
    if (overReservation) {
        e = m_file->put(rec);
    } else {
        rec.position = 0;
        e = m_file->add(rec);
    }
    if (e.ok()) {
        if (overReservation) {
            noteRewritten(rec);
            auto it = std::find_if(
                m_reservations.begin(), m_reservations.end(),
                [&rec](const Reservation& r) { return r.record.position == rec.position; });
            if (it != m_reservations.end()) eraseReservation(it);
        } else {
            noteAdded(rec);
        }
        return Outcome::Ok;
    }
    if (e.code == storage::CreatesDuplicateKey) {
        for (size_t k = 0; k < m_def.keys.size(); ++k) {
            bool dup = false;
            if (m_file->wouldDuplicate(int(k), rec, dup).ok() && dup)
                return showAndFail(Msg::DuplicateKey, e, m_def.keys[k].name);
        }
    }
    return showAndFail(Msg::RecordInsert, e);
}

Outcome FileManager::update(ChangedText text) {
    if (auto o = ensureOpen(); o != Outcome::Ok) return o;
    auto& rec = m_buffer.record();
    Error e = m_file->put(rec);
    if (e.ok()) {
        rewritten(rec);
        return Outcome::Ok;
    }
    if (e.code == storage::RecordChanged) {
        m_lastError = e;
        show(m_errors,
             text == ChangedText::FromRecallForm ? Msg::RecordChangedRecall : Msg::RecordChanged,
             fields(e));
        storage::Record theirs;
        if (m_file->reget(rec.position, theirs).ok()) rec = std::move(theirs);
        return Outcome::Changed;
    }
    return showAndFail(Msg::RecordNotUpdated, e);
}

Outcome FileManager::remove() {
    if (auto o = ensureOpen(); o != Outcome::Ok) return o;
    Error e = m_file->remove(m_buffer.record());
    if (e.ok()) return Outcome::Ok;
    return showAndFail(Msg::RecordNotDeleted, e);
}

Outcome FileManager::reget(storage::Position position) {
    if (auto o = ensureOpen(); o != Outcome::Ok) return o;
    storage::Record out;
    Error e = m_file->reget(position, out);
    if (e.ok()) {
        m_buffer.record() = std::move(out);
        return Outcome::Ok;
    }
    return showAndFail(e.code == storage::RecordHeld ? Msg::RecordNotRead : Msg::RecordRetrieval,
                       e);
}

Outcome FileManager::setOrder(int key) {
    if (auto o = ensureOpen(); o != Outcome::Ok) return o;
    Error e = m_file->setOrder(key);
    return e.ok() ? Outcome::Ok : showAndFail(Msg::RecordRetrieval, e);
}

Outcome FileManager::setOrderFrom(int key) {
    if (auto o = ensureOpen(); o != Outcome::Ok) return o;
    Error e = m_file->setOrderFrom(key, m_buffer.record());
    return e.ok() ? Outcome::Ok : showAndFail(Msg::RecordRetrieval, e);
}

Outcome FileManager::next() {
    if (auto o = ensureOpen(); o != Outcome::Ok) return o;
    // Into the buffer itself: its texts keep their buffers (the driver leaves it as it
    // was when there is no record).
    return readResult(m_file->next(m_buffer.record()));
}

Outcome FileManager::previous() {
    if (auto o = ensureOpen(); o != Outcome::Ok) return o;
    // Into the buffer itself: its texts keep their buffers (the driver leaves it as it
    // was when there is no record).
    return readResult(m_file->previous(m_buffer.record()));
}

}  // namespace vx::data
