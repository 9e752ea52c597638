#include "file_manager.h"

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
        if (m_reserved) cancelReservation();
        m_file->close();
    }
}

Outcome FileManager::ensureOpen() {
    if (m_users == 0) return showAndFail(Msg::FileUsage, Error{});
    if (!m_file) m_file = m_db.file(m_def.table);
    if (m_file->isOpen()) return Outcome::Ok;

    Error e;
    // The open waits this long for a lock another station holds (a key rebuild, a long
    // commit) before it gives up.
    m_file->driverString("Recover=" + std::to_string(kLockRecoverySeconds));
    for (int pass = 0; pass < 2; ++pass) {
        e = m_file->open(m_mode);
        if (e.code == storage::AccessDenied) {
            // Another station may hold a lock it left behind: let the driver take it
            // over, then try once more before falling back.
            m_file->driverString("Recover=" + std::to_string(kLockRecoverySeconds));
            e = m_file->open(m_mode);
        }
        if (e.ok() || e.code == storage::FileAlreadyOpen) return Outcome::Ok;
        switch (e.code) {
            case storage::FileNotFound: {
                Error c = m_file->create();
                // Another station creating it at the same moment is as good as creating it.
                if (!c.ok() && c.code != storage::FileExists)
                    return showAndFail(Msg::FileCreation, c);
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
    if (key < 0 || m_reserved) return Outcome::Failed;
    if (auto o = ensureOpen(); o != Outcome::Ok) return o;
    const int field = m_def.keys[size_t(key)].autoNumberField();

    // Waiting for another station's lock is a lottery, not a queue: within the recovery
    // time a try that lost it is not yet a failed add.
    const auto counting =
        std::chrono::steady_clock::now() + std::chrono::seconds(kLockRecoverySeconds);
    for (int failedAdds = 0;;) {
        auto copy = m_buffer.snapshot();
        Error e;
        {
            // Reading the highest number and adding the next one under one write lock:
            // two stations cannot both take it. A message waits until the lock is gone.
            runtime::ErrorManager::Deferral deferral(m_errors);
            storage::Transaction tx(m_db, {m_file});
            e = tx.beginError();
            if (e.ok()) {
                storage::Record last;
                Error r = m_file->lastInKey(key, last);
                std::int64_t next = 1;
                if (r.ok()) {
                    next = std::get<std::int64_t>(last.values[size_t(field)]) + 1;
                } else if (r.code != storage::RecordNotAvailable) {
                    return showAndFail(Msg::RecordRetrieval, r);
                }
                m_buffer.restore(copy);
                m_buffer.record().position = 0;
                if (!m_buffer.setNumber(field, next)) {
                    e = Error{storage::FieldTooLong, "no number left"};
                } else {
                    e = m_file->add(m_buffer.record());
                    if (e.ok()) e = tx.commit();
                }
            }
        }
        if (e.ok()) {
            m_reserved = m_buffer.position();
            return Outcome::Ok;
        }
        m_buffer.restore(copy);
        m_lastError = e;
        // Only a lock can pass: a read-only file or a full disk is told at once, not
        // offered again.
        if (e.code != storage::RecordHeld && e.code != storage::TransactionRunning)
            return showAndFail(Msg::RecordInsert, e);
        if (e.code == storage::RecordHeld && std::chrono::steady_clock::now() < counting) continue;
        if (++failedAdds % 3 == 0) {
            auto a = show(m_errors, Msg::AutoIncrement, fields(e));
            if (a != runtime::Answer::Yes) return Outcome::Failed;
        }
    }
}

void FileManager::cancelReservation() {
    if (!m_reserved) return;
    storage::Record r;
    r.position = m_reserved;
    m_reserved = 0;
    if (m_file && m_file->isOpen()) m_file->remove(r);
}

Outcome FileManager::insert() {
    if (auto o = ensureOpen(); o != Outcome::Ok) return o;
    auto& rec = m_buffer.record();
    Error e;
    if (m_reserved) {
        rec.position = m_reserved;
        e = m_file->put(rec);
    } else {
        rec.position = 0;
        e = m_file->add(rec);
    }
    if (e.ok()) {
        m_reserved = 0;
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
    if (e.ok()) return Outcome::Ok;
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
    storage::Record out;
    Error e = m_file->next(out);
    if (e.ok()) m_buffer.record() = std::move(out);
    return readResult(e);
}

Outcome FileManager::previous() {
    if (auto o = ensureOpen(); o != Outcome::Ok) return o;
    storage::Record out;
    Error e = m_file->previous(out);
    if (e.ok()) m_buffer.record() = std::move(out);
    return readResult(e);
}

}  // namespace vx::data
