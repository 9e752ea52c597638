/*
 * Keeps form drafts in a store and tells those of a run still going from those left by a run that
 * ended. Each run makes up a session id, holds a lock file named after it for as long as the
 * object lives, and stamps the id on the drafts it saves. Looking for orphans tries the lock of
 * each other session found: one that can be taken means its run is over. Without a store, saving,
 * removing and listing do nothing.
 */
#include "patterns/form_drafts.h"

#include <QDateTime>
#include <QDir>
#include <QStandardPaths>
#include <QUuid>
#include <set>

namespace vx::patterns {

std::string FormDrafts::defaultFolder() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(config).filePath("vendrix/drafts").toStdString();
}

FormDrafts::FormDrafts(std::unique_ptr<storage::DraftStore> store, const std::string& folder,
                       std::string directory)
    : m_store(std::move(store)),
      m_folder(folder),
      m_directory(std::move(directory)),
      m_session(QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()) {
    if (!m_store) return;
    QDir().mkpath(QString::fromStdString(m_folder));
    m_lock = std::make_unique<QLockFile>(QString::fromStdString(lockPath(m_session)));
    m_lock->setStaleLockTime(0);               // only a dead process frees it, never its age
    if (!m_lock->tryLock(0)) m_store.reset();  // no way to tell this run's drafts: keep none
    // The locks of runs that ended: a run with no lock is known to have ended all the same.
    const QDir folderDir(QString::fromStdString(m_folder));
    for (const QString& name : folderDir.entryList({"*.lock"}, QDir::Files)) {
        if (name == QString::fromStdString(m_session + ".lock")) continue;
        QLockFile other(folderDir.filePath(name));
        other.setStaleLockTime(0);
        // Taking a dead run's lock and releasing it deletes its file, while a lock still held is
        // left alone.
        if (other.tryLock(0)) other.unlock();
    }
}

FormDrafts::~FormDrafts() {
    // The store goes before the lock, so no other run can count this session as ended while its
    // store is still open.
    m_store.reset();
    if (m_lock) m_lock->unlock();
}

std::string FormDrafts::lockPath(const std::string& session) const {
    return QDir(QString::fromStdString(m_folder))
        .filePath(QString::fromStdString(session + ".lock"))
        .toStdString();
}

bool FormDrafts::save(storage::Draft& draft) {
    if (!m_store) return false;
    // The stamps replace what the caller's draft carried, even when the save then fails.
    draft.session = m_session;
    draft.directory = m_directory;
    draft.savedAt = QDateTime::currentMSecsSinceEpoch();
    return m_store->save(draft).ok();
}

void FormDrafts::remove(std::int64_t id) {
    if (m_store && id != 0) m_store->remove(id);
}

std::vector<storage::Draft> FormDrafts::orphans() {
    std::vector<storage::Draft> all, out;
    // A failed listing looks the same to the caller as having no orphans.
    if (!m_store || !m_store->list(m_directory, all).ok()) return out;
    std::set<std::string> ended, running;
    for (storage::Draft& d : all) {
        // Each session's lock is tried once: three drafts of one ended run cost one try, then
        // `ended` answers for the other two.
        if (d.session == m_session || running.count(d.session)) continue;
        if (!ended.count(d.session)) {
            // A lock that can be taken belongs to no running process.
            QLockFile other(QString::fromStdString(lockPath(d.session)));
            other.setStaleLockTime(0);
            if (!other.tryLock(0)) {
                running.insert(d.session);
                continue;
            }
            other.unlock();
            ended.insert(d.session);
        }
        out.push_back(std::move(d));
    }
    return out;
}

std::optional<storage::Draft> FormDrafts::takePending(const std::string& procedure) {
    if (!m_pending || m_pending->procedure != procedure) return std::nullopt;
    // Moving from an optional leaves it engaged, so the reset is what makes a draft be handed out
    // only once.
    std::optional<storage::Draft> out = std::move(m_pending);
    m_pending.reset();
    return out;
}

}  // namespace vx::patterns
