#pragma once
// The relation manager of one file: opens and closes the file together with its related
// files, and updates and deletes the record in the buffer under the rules between a
// parent and its children (cascade a changed link, restrict a delete), each multi-file
// change inside one transaction so that no file keeps part of it.

#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "data/file_manager.h"

namespace vx::data {

enum class Rule { None, Clear, Restrict, Cascade };

class RelationManager {
public:
    explicit RelationManager(FileManager& fm);

    FileManager& fileManager() { return m_fm; }

    // A child of this file: its key on the link, the link fields (parent field, child
    // field; the child's is assigned with conversion, e.g. a number into a text), and
    // what happens to it when the parent's link changes or the parent is deleted.
    void addChild(RelationManager& child, int childKey, std::vector<std::pair<int, int>> links,
                  Rule onUpdate, Rule onDelete);
    // A related file without rules (a child's parent).
    void addRelated(RelationManager& other);
    // Transactions are on unless the storage cannot do them for a file.
    void setTransactions(bool on) { m_useTransactions = on; }
    // Shown around a delete (the wait cursor); the GUI installs it.
    void setBusyHook(std::function<void(bool)> hook) { m_busy = std::move(hook); }

    // Opens this file and every related file, and theirs in turn, each once.
    void open();
    void close();

    // Remembers the link values of the record in the buffer: a form calls this when it
    // begins to change or delete a record; update and delete compare against them.
    void beginChange();

    // Writes the record in the buffer and carries a changed link into the children, in
    // one transaction. Changed: another station changed the record (the buffer holds
    // its version); Failed: any other failure, everything rolled back.
    Outcome update(ChangedText text);
    // Deletes the record in the buffer after its children have been examined.
    // Failed when the user said No, a child restricts it, or the delete failed.
    Outcome remove(bool ask);

private:
    struct Child {
        RelationManager* rm;
        int key;
        std::vector<std::pair<int, int>> links;
        Rule onUpdate, onDelete;
    };
    void open(std::set<RelationManager*>& seen);
    void close(std::set<RelationManager*>& seen);
    // Files that take part when the record changes (cascade or clear, recursively).
    void collectUpdateFiles(std::vector<storage::DataFile*>& files,
                            std::set<RelationManager*>& seen);
    Outcome ensureOpenAll(std::set<RelationManager*>& seen);
    // Begins the transaction over `files`; false after "Transaction cancelled".
    bool frameTransaction(const std::vector<storage::DataFile*>& files,
                          std::optional<storage::Transaction>& tx);
    bool linksChanged(const Child& c) const;
    // Rewrites every child holding the old link value; Failed after its message.
    Outcome cascade(const Child& c);
    enum class DeleteStep { Deleted, Refused, DeleteFailed };
    DeleteStep removeOnce();

    FileManager& m_fm;
    std::vector<Child> m_children;
    std::vector<RelationManager*> m_related;
    bool m_useTransactions = true;
    std::function<void(bool)> m_busy;
    std::optional<RecordBuffer::Snapshot> m_remembered;
};

}  // namespace vx::data
