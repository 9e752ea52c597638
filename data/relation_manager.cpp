#include "relation_manager.h"

#include "platform/runtime/picture.h"
#include "platform/runtime/text.h"

namespace vx::data {

using storage::Error;

// The file manager is held by reference and must outlive this object.
RelationManager::RelationManager(FileManager& fm) : m_fm(fm) {}

void RelationManager::addChild(RelationManager& child, int childKey,
                               std::vector<std::pair<int, int>> links, Rule onUpdate,
                               Rule onDelete) {
    // The links are copied here because the next call moves them away, so the two may not change
    // places. The child is kept by address and must stay where it is.
    m_children.push_back({&child, childKey, links, onUpdate, onDelete});
    // A number given back takes the records added under it along.
    m_fm.addReservationChild(child.m_fm, childKey, std::move(links));
    // Being in m_related as well is what lets open(), close() and ensureOpenAll() reach the child;
    // m_children serves the rules.
    m_related.push_back(&child);
}

void RelationManager::addRelated(RelationManager& other) { m_related.push_back(&other); }

void RelationManager::open() {
    std::set<RelationManager*> seen;
    open(seen);
}

void RelationManager::open(std::set<RelationManager*>& seen) {
    // Relations may run in a circle, parent to child and back; a manager already in the set ends
    // the recursion.
    if (!seen.insert(this).second) return;
    m_fm.open();
    for (auto* r : m_related) r->open(seen);
}

void RelationManager::close() {
    std::set<RelationManager*> seen;
    close(seen);
}

void RelationManager::close(std::set<RelationManager*>& seen) {
    if (!seen.insert(this).second) return;
    m_fm.close();
    for (auto* r : m_related) r->close(seen);
}

bool RelationManager::frameTransaction(const std::vector<storage::DataFile*>& files,
                                       std::optional<storage::Transaction>& tx) {
    // True with an empty tx means go on without a transaction, so callers test tx before they
    // commit.
    if (!m_useTransactions) return true;
    tx.emplace(m_fm.database(), files);
    if (tx->beginError().code == storage::FunctionNotSupported) {
        // The storage cannot frame this file: work without transactions from now on.
        tx.reset();
        m_useTransactions = false;
        return true;
    }
    if (tx->beginError().ok()) return true;
    // The message takes its details from the begin error, so it comes before tx is reset.
    show(m_fm.errors(), Msg::TransactionCancelled, m_fm.fields(tx->beginError()));
    tx.reset();
    return false;
}

// Call this before the buffer is edited: taken later, the snapshot would hold the new links and
// update() would see no change to carry over.
void RelationManager::beginChange() { m_remembered = m_fm.buffer().snapshot(); }

Outcome RelationManager::ensureOpenAll(std::set<RelationManager*>& seen) {
    if (!seen.insert(this).second) return Outcome::Ok;
    if (auto o = m_fm.ensureOpen(); o != Outcome::Ok) return o;
    for (auto* r : m_related)
        if (auto o = r->ensureOpenAll(seen); o != Outcome::Ok) return o;
    return Outcome::Ok;
}

void RelationManager::collectUpdateFiles(std::vector<storage::DataFile*>& files,
                                         std::set<RelationManager*>& seen) {
    if (!seen.insert(this).second) return;
    if (auto* f = m_fm.file()) files.push_back(f);
    // In a chain A to B to C of Cascade rules the list becomes A, B, C, so one transaction covers
    // all three.
    for (auto& c : m_children)
        if (c.onUpdate == Rule::Cascade || c.onUpdate == Rule::Clear)
            c.rm->collectUpdateFiles(files, seen);
}

bool RelationManager::linksChanged(const Child& c) const {
    // Without a snapshot the links count as unchanged.
    if (!m_remembered) return false;
    const auto& now = m_fm.buffer().record().values;
    const auto& then = m_remembered->record.values;
    for (auto [parentField, childField] : c.links)
        if (now[size_t(parentField)] != then[size_t(parentField)]) return true;
    return false;
}

// Finds the children one get at a time and recurses where a child's own links changed with it. The
// child's buffer is left altered, so update() saves and restores it around the call.
Outcome RelationManager::cascade(const Child& c) {
    FileManager& cfm = c.rm->m_fm;
    RecordBuffer& child = cfm.buffer();
    storage::DataFile* file = cfm.file();
    if (!file) return Outcome::Failed;
    // The parent's old values in a buffer of their own, so that assign() can convert them to the
    // child's field types for the search key.
    RecordBuffer old(m_fm.def());
    old.restore(*m_remembered);
    for (;;) {
        // Every child holding the old value, in the child key's order: once rewritten
        // it no longer matches, so the first match is always the next one to do.
        child.clear();
        for (auto [parentField, childField] : c.links) assign(child, childField, old, parentField);
        storage::Record found;
        Error e = file->get(c.key, child.record(), found);
        if (e.code == storage::RecordNotAvailable) return Outcome::Ok;
        if (!e.ok()) {
            show(m_fm.errors(), Msg::RecordRetrieval, cfm.fields(e));
            return Outcome::Failed;
        }
        child.record() = std::move(found);
        c.rm->m_remembered = child.snapshot();  // its links before the change
        for (auto [parentField, childField] : c.links) {
            // Cascade gives the child the parent's new link, converted: a number 12345 becomes the
            // text "12345".
            if (c.onUpdate == Rule::Cascade)
                assign(child, childField, m_fm.buffer(), parentField);
            else
                child.setText(childField, "");
        }
        Outcome o = cfm.update(ChangedText::Plain);
        if (o != Outcome::Ok) return Outcome::Failed;
        // The child's own children follow its changed link in turn.
        for (const auto& grandchild : c.rm->m_children)
            if (grandchild.onUpdate != Rule::None && c.rm->linksChanged(grandchild))
                if (c.rm->cascade(grandchild) != Outcome::Ok) return Outcome::Failed;
        // Dropped so that a later update() of this child's manager does not compare with the links
        // of this record.
        c.rm->m_remembered.reset();
    }
}

Outcome RelationManager::update(ChangedText text) {
    open();
    struct Closer {
        RelationManager* rm;
        ~Closer() { rm->close(); }
    } closer{this};

    std::set<RelationManager*> seen;
    if (auto o = ensureOpenAll(seen); o != Outcome::Ok) return Outcome::Failed;
    if (!m_remembered) {
        // Not begun by a form: the stored record holds the links as they were.
        storage::Record stored;
        if (m_fm.file()->reget(m_fm.position(), stored).ok()) {
            // The snapshot supplies the file definition, which restore() checks; its record is
            // then replaced by the stored one.
            m_remembered = m_fm.buffer().snapshot();
            m_remembered->record = std::move(stored);
        }
    }

    std::vector<storage::DataFile*> files;
    // The set still holds the managers from the open check; left filled, collectUpdateFiles()
    // would return at once with no files.
    seen.clear();
    collectUpdateFiles(files, seen);
    // Every message of the change waits until its transaction has ended (declared first,
    // so it ends last).
    runtime::ErrorManager::Deferral deferral(m_fm.errors());
    std::optional<storage::Transaction> tx;
    if (!frameTransaction(files, tx)) return Outcome::Failed;

    // The rewrite raises the buffer's version at once; when the transaction is rolled
    // back the file keeps the old one, and so must the buffer, or its next save would
    // either be refused as changed elsewhere or pass over another station's change.
    const std::int64_t storedVersion = m_fm.buffer().record().version;
    struct VersionGuard {
        RecordBuffer& buffer;
        std::int64_t version;
        bool committed = false;
        ~VersionGuard() {
            if (!committed) buffer.record().version = version;
        }
    };
    Outcome o = m_fm.update(text);
    if (o != Outcome::Ok) return o == Outcome::Changed ? Outcome::Changed : Outcome::Failed;
    // Set up only after a successful write: on Changed the buffer holds the other station's
    // version, which the old one must not replace.
    VersionGuard guard{m_fm.buffer(), storedVersion};

    for (const auto& c : m_children) {
        if (c.onUpdate == Rule::None || !linksChanged(c)) continue;
        if (c.onUpdate == Rule::Restrict) {
            show(m_fm.errors(), Msg::ReferentialUpdate, m_fm.fields({}, {}));
            // Only the link fields go back to their old values; other edits stay in the buffer.
            for (auto [parentField, childField] : c.links) {
                RecordBuffer old(m_fm.def());
                old.restore(*m_remembered);
                assign(m_fm.buffer(), parentField, old, parentField);
            }
            return Outcome::Failed;
        }
        // The child's buffer is shared; what it held is put back afterwards.
        auto kept = c.rm->m_fm.buffer().snapshot();
        Outcome co = cascade(c);
        c.rm->m_fm.buffer().restore(kept);
        if (co != Outcome::Ok) return Outcome::Failed;
    }

    if (tx) {
        Error e = tx->commit();
        if (!e.ok()) {
            show(m_fm.errors(), Msg::RecordNotUpdated, m_fm.fields(e));
            return Outcome::Failed;
        }
    }
    // Only from here does the buffer keep its raised version; after a failed commit the flag is
    // still false and the old version returns.
    guard.committed = true;
    // Cleared on success alone, so that a second try after a failure still compares with the links
    // first remembered.
    m_remembered.reset();
    return Outcome::Ok;
}

// One attempt at the delete. Its locals end in reverse order: the transaction, then the deferral
// with its messages, then the files are closed. Refused ends remove(), while DeleteFailed lets the
// user try again.
RelationManager::DeleteStep RelationManager::removeOnce() {
    const storage::Position position = m_fm.position();
    open();
    struct Closer {
        RelationManager* rm;
        ~Closer() { rm->close(); }
    } closer{this};
    std::set<RelationManager*> seen;
    if (ensureOpenAll(seen) != Outcome::Ok) return DeleteStep::Refused;

    std::vector<storage::DataFile*> files{m_fm.file()};
    for (auto& c : m_children)
        if (c.onDelete == Rule::Cascade || c.onDelete == Rule::Clear)
            files.push_back(c.rm->m_fm.file());
    runtime::ErrorManager::Deferral deferral(m_fm.errors());  // as in update()
    std::optional<storage::Transaction> tx;
    if (!frameTransaction(files, tx)) return DeleteStep::Refused;
    // Read again inside the transaction, so that the child checks use the links as stored now.
    if (m_fm.reget(position) != Outcome::Ok) return DeleteStep::Refused;

    for (const auto& c : m_children) {
        if (c.onDelete == Rule::None) continue;
        FileManager& cfm = c.rm->m_fm;
        auto kept = cfm.buffer().snapshot();
        // The child's buffer serves briefly as the search key, built from the parent's link, and
        // is put back once the get is done.
        cfm.buffer().clear();
        for (auto [parentField, childField] : c.links)
            assign(cfm.buffer(), childField, m_fm.buffer(), parentField);
        storage::Record found;
        Error e = cfm.file()->get(c.key, cfm.buffer().record(), found);
        cfm.buffer().restore(kept);
        // One hit is enough for Restrict; RecordNotAvailable means no child and goes on to the
        // next rule.
        if (e.ok() && c.onDelete == Rule::Restrict) {
            show(m_fm.errors(), Msg::ReferentialDelete, {cfm.displayName(), {}, {}});
            return DeleteStep::Refused;
        }
        if (!e.ok() && e.code != storage::RecordNotAvailable) {
            show(m_fm.errors(), Msg::RecordRetrieval, cfm.fields(e));
            return DeleteStep::Refused;
        }
        // Cascade and clear on delete are not used by this system's relations.
    }

    if (m_fm.remove() != Outcome::Ok)
        return DeleteStep::DeleteFailed;  // "Record was not deleted" was shown
    if (tx) {
        Error e = tx->commit();
        if (!e.ok()) {
            show(m_fm.errors(), Msg::RecordNotDeleted, m_fm.fields(e));
            return DeleteStep::DeleteFailed;
        }
    }
    return DeleteStep::Deleted;
}

namespace {

// The record the delete question names: its number (the file's first field) and its
// names, " (12: Ann Lee, Lee Co)"; empty when the buffer holds none of them.
std::string namedRecord(const RecordBuffer& b) {
    auto shown = [&b](int field) {
        return field < 0 ? std::string()
                         : runtime::trimBlanks(runtime::displayText(b.value(field), nullptr));
    };
    const std::string first = shown(0);
    std::string names;
    for (const char* name : {"CONTACT", "CUSTNAME", "COMPANY", "DESC"}) {
        const int field = b.indexOf(b.def().prefix + ":" + name);
        const std::string text = field > 0 ? shown(field) : std::string();
        if (text.empty() || text == first) continue;
        names += (names.empty() ? "" : ", ") + text;
    }
    if (first.empty() || first == "0") return names.empty() ? std::string() : " (" + names + ")";
    return " (" + first + (names.empty() ? "" : ": " + names) + ")";
}

}  // namespace

Outcome RelationManager::remove(bool ask) {
    if (ask &&
        show(m_fm.errors(), Msg::ConfirmDelete,
             {m_fm.def().displayName, namedRecord(m_fm.buffer()), {}}) != runtime::Answer::Yes)
        return Outcome::Failed;
    for (;;) {
        DeleteStep step;
        {
            // Its messages wait until the cursor is back: a box is not read under a busy one.
            runtime::ErrorManager::Deferral deferral(m_fm.errors());
            if (m_busy) m_busy(true);
            step = removeOnce();
            if (m_busy) m_busy(false);
        }
        m_remembered.reset();
        if (step == DeleteStep::Deleted) return Outcome::Ok;
        if (step == DeleteStep::Refused) return Outcome::Failed;
        if (show(m_fm.errors(), Msg::RecordDeleteError) != runtime::Answer::Yes)
            return Outcome::Failed;
    }
}

}  // namespace vx::data
