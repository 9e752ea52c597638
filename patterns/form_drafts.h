#pragma once
// The station's drafts of its open forms (storage::DraftStore), and which runs of the
// program they belong to. Each run holds a lock file of its own in the drafts folder for
// as long as it runs (QLockFile: a lock whose process has died is free), so that at the
// next start the drafts of runs that ended without closing their forms are known and
// offered back, and the drafts of another run still working are left alone. A run with
// no lock file has ended; each start removes the lock files runs that died left behind.
//
// A form writes its draft through save() at most kDraftDelay after the user's last change
// and on every focus change, and removes it when it ends normally (form_pattern.h). To
// open a form again on a draft, the caller sets it as pending and starts the form; the
// form takes it as it opens.

#include <QLockFile>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/storage/draft_store.h"

namespace vx::patterns {

// How long a change waits before its draft is written: well inside the second after
// which nothing typed may be lost, with room for a slow write.
inline constexpr std::chrono::milliseconds kDraftDelay{400};

class FormDrafts {
public:
    // The drafts folder of this user: `vendrix/drafts` under the configuration folder
    // (QStandardPaths' GenericConfigLocation: $XDG_CONFIG_HOME, else ~/.config).
    static std::string defaultFolder();

    // Drafts of the forms on the files of `directory`, kept by `store` (nullptr: drafts
    // are off, and nothing is written), with this run's lock in `folder`.
    FormDrafts(std::unique_ptr<storage::DraftStore> store, const std::string& folder,
               std::string directory);
    ~FormDrafts();
    FormDrafts(const FormDrafts&) = delete;
    FormDrafts& operator=(const FormDrafts&) = delete;

    bool on() const { return m_store != nullptr; }
    const std::string& session() const { return m_session; }

    // Writes `draft` as this run's, stamped now; false (nothing thrown away) on failure.
    bool save(storage::Draft& draft);
    void remove(std::int64_t id);

    // The drafts of this data folder left by runs that have ended, oldest first.
    std::vector<storage::Draft> orphans();

    // The next form of `draft.procedure` to open takes this draft.
    void setPending(storage::Draft draft) { m_pending = std::move(draft); }
    std::optional<storage::Draft> takePending(const std::string& procedure);

private:
    std::string lockPath(const std::string& session) const;

    std::unique_ptr<storage::DraftStore> m_store;
    std::string m_folder, m_directory, m_session;
    std::unique_ptr<QLockFile> m_lock;
    std::optional<storage::Draft> m_pending;
};

}  // namespace vx::patterns
