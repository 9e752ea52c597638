/*
 * Folds several contacts into one and can put that back later. The free functions work on records
 * in memory: proposeMerge fills a choice for each column, and mergedValues turns it into the
 * record that ContactMerge::merge takes as `kept`. The class holds four files open for its
 * lifetime, and its operations call openAll before they touch one. merge and undo each work inside
 * one transaction and commit as their last step, so an early return anywhere before that leaves
 * the files as they were. What merge stores through encodeMergeRecord is what undo later checks
 * the files against and writes back.
 */
#include "data/merge_contacts.h"

#include <QSysInfo>
#include <algorithm>
#include <set>

#include "data/merge_log.h"
#include "platform/runtime/text.h"

namespace vx::data {

using storage::Error;
using storage::Record;
using storage::Value;

// Numbers and texts are the two kinds a value is read as here. Because 0 counts as empty,
// proposeMerge lets another contact's non-zero number replace a 0 of the kept one.
bool emptyValue(const Value& v) {
    if (const auto* i = std::get_if<std::int64_t>(&v)) return *i == 0;
    return runtime::trimBlanks(std::get<std::string>(v)).empty();
}

// Parts are compared whole, after trimming, and the first occurrence sets the place. For example
// "Call Ann\n", " ", "Call Ann" and "Pays late" give "Call Ann\nPays late". With nothing but blank
// parts the result is empty.
std::string joinParts(const std::vector<std::string>& parts) {
    std::vector<std::string> seen;
    std::string out;
    for (const auto& p : parts) {
        std::string part = runtime::trimBlanks(p);
        // Trailing line ends count as blanks too: a memo typed with a last Enter is the same.
        while (!part.empty() && (part.back() == '\n' || part.back() == '\r'))
            part = runtime::trimBlanks(part.substr(0, part.size() - 1));
        if (part.empty() || std::find(seen.begin(), seen.end(), part) != seen.end()) continue;
        out += (out.empty() ? "" : "\n") + part;
        // Moved only after it was appended to `out`, which still needed the text.
        seen.push_back(std::move(part));
    }
    return out;
}

// `kept` must be a valid index, and each contact must have a value for every column. The result
// has one pick per column. With kept = 1, a column that is blank in contacts 0 and 1 and filled in
// 2 and 3 gets pick 2; one that is blank in all of them stays at 1.
MergeChoice proposeMerge(const std::vector<Record>& contacts, int kept) {
    MergeChoice c;
    c.kept = kept;
    const FileDef& def = contactsDef();
    for (int col = 0; col < def.columnCount(); ++col) {
        if (def.field(col).isMemo()) {
            c.pick.push_back(kJoined);
            continue;
        }
        int from = kept;
        // The number is left out of the search: it identifies the contact that stays, so it is not
        // borrowed even when it reads as empty.
        if (col != con::PID && emptyValue(contacts[size_t(kept)].values[size_t(col)]))
            for (size_t i = 0; i < contacts.size(); ++i)
                if (int(i) != kept && !emptyValue(contacts[i].values[size_t(col)])) {
                    from = int(i);
                    break;
                }
        c.pick.push_back(from);
    }
    return c;
}

// On false, `out` may already hold some of the picked values, so the caller must not write it.
bool mergedValues(const std::vector<Record>& contacts, const MergeChoice& choice, Record& out,
                  std::string& refused) {
    const FileDef& def = contactsDef();
    // Starting from a copy carries position and version along; merge finds the kept contact among
    // those read by that position.
    out = contacts[size_t(choice.kept)];
    for (int col = 0; col < def.columnCount(); ++col) {
        // A pick list shorter than the columns is allowed: the columns beyond its end keep the
        // kept contact's value.
        const int from = col < int(choice.pick.size()) ? choice.pick[size_t(col)] : choice.kept;
        if (col == con::PID) continue;  // the kept contact keeps its number
        if (from != kJoined) {
            // An index outside the contacts changes nothing, so the value copied at the start
            // stands.
            if (from >= 0 && from < int(contacts.size()))
                out.values[size_t(col)] = contacts[size_t(from)].values[size_t(col)];
            continue;
        }
        const FieldDef& f = def.field(col);
        // Joining is for memos; kJoined on another kind of field leaves the kept contact's value.
        if (!f.isMemo()) continue;
        // The kept contact's part first, then the others' in their order.
        std::vector<std::string> parts{contacts[size_t(choice.kept)].text(col)};
        for (size_t i = 0; i < contacts.size(); ++i)
            if (int(i) != choice.kept) parts.push_back(contacts[i].text(col));
        std::string joined = joinParts(parts);
        if (int(joined.size()) > f.maxSize) {
            refused = "The " + f.column + " of these contacts joined is " +
                      std::to_string(joined.size()) + " characters long; it holds " +
                      std::to_string(f.maxSize) + ". Pick one of them, or shorten them first.";
            return false;
        }
        out.values[size_t(col)] = std::move(joined);
    }
    return true;
}

MergeAuthor thisStation() {
    MergeAuthor a;
    a.station = QSysInfo::machineHostName().toStdString();
    // USERNAME is asked for when USER is not set at all; a USER that is set but empty is taken as
    // it is. With neither set the name is empty.
    a.user = qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME")).toStdString();
    return a;
}

ContactMerge::ContactMerge(DataFiles& files, const runtime::Clock& clock, MergeAuthor author)
    : m_files(files), m_clock(clock), m_author(std::move(author)) {
    // Paired with the closes in the destructor. Whether the files really are open is checked by
    // openAll at the start of each operation, which can report a failure to its caller.
    for (FileId id : {FileId::Contacts, FileId::Issue, FileId::Work, FileId::MergeLog})
        m_files.rm(id).open();
}

ContactMerge::~ContactMerge() {
    for (FileId id : {FileId::Contacts, FileId::Issue, FileId::Work, FileId::MergeLog})
        m_files.rm(id).close();
}

Outcome ContactMerge::openAll() {
    // Stops at the first file that does not open and hands back its outcome.
    for (FileId id : {FileId::Contacts, FileId::Issue, FileId::Work, FileId::MergeLog})
        if (Outcome o = m_files.fm(id).ensureOpen(); o != Outcome::Ok) return o;
    return Outcome::Ok;
}

// Returns Failed so that a caller can show the reason and leave in one statement. Inside merge
// that also leaves the transaction without a commit.
Outcome ContactMerge::refuse(const std::string& why) {
    m_files.errors().show("Merge Not Possible", why, runtime::MessageKind::Notice);
    return Outcome::Failed;
}

namespace {

// The contact with number `pid`: Ok, RecordNotAvailable, or another error.
Error contactByNumber(storage::DataFile& contacts, std::int64_t pid, Record& out) {
    // The probe carries just the number to look for; the stored record goes to `out`, and `probe`
    // is gone afterwards.
    RecordBuffer probe(contactsDef());
    probe.setNumber(con::PID, pid);
    return contacts.get(con::KeyPID, probe.record(), out);
}

// A stored number as a number, also one another tool stored as text.
std::int64_t numberOf(const Value& v) {
    if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
    try {
        // stoll reads leading digits and stops at the first other character, so "12 " gives 12. It
        // throws on text without a number and on one too large, and both become 0.
        return std::stoll(std::get<std::string>(v));
    } catch (...) {
        return 0;
    }
}

// Every record of `file` whose link field holds `from`, given `to` there instead (read
// by `key` one at a time: once rewritten it no longer matches). `moved` gets their
// numbers.
Error moveChildren(storage::DataFile& file, const FileDef& def, int key, int link, int number,
                   std::int64_t from, std::int64_t to, std::vector<MergeRecord::Moved>& moved) {
    RecordBuffer probe(def);
    probe.setNumber(link, from);
    RecordBuffer target(def);
    // Each round takes one record still under `from`, and finding none is the successful end. With
    // issues 7 and 9 under 12 and `to` 5, two rounds rewrite them and the third ends the loop,
    // leaving {7, 12} and {9, 12} in `moved`. `to` must differ from `from`, or the same record
    // would be found again without end.
    for (;;) {
        Record found;
        Error e = file.get(key, probe.record(), found);
        if (e.code == storage::RecordNotAvailable) return {};
        if (!e.ok()) return e;
        // The whole stored record is taken over, so the link is the one field that changes when it
        // is written back.
        target.record() = std::move(found);
        // A number the link field cannot take ends the move with an error instead of a wrong link.
        if (!target.setNumber(link, to)) return Error{storage::FieldTooLong, def.field(link).name};
        if (e = file.put(target.record()); !e.ok()) return e;
        // Noted after the write succeeded. The old number is kept with each record because several
        // contacts may be merged at once, and undo must send each record to its own.
        moved.push_back({target.number(number), from});
    }
}

// The text of a contact in a message: "12 (Ann Lee, Lee Co)".
std::string named(const Record& r) {
    std::string names;
    for (int f : {int(con::CONTACT), int(con::COMPANY)}) {
        const std::string t = runtime::trimBlanks(r.text(f));
        if (!t.empty()) names += (names.empty() ? "" : ", ") + t;
    }
    const std::string pid = std::to_string(numberOf(r.values[con::PID]));
    // With both names blank the number stands alone, without empty brackets.
    return names.empty() ? pid : pid + " (" + names + ")";
}

}  // namespace

// `out` follows the order of `pids`, so the indexes in a MergeChoice fit both lists. After a
// failure it may hold the contacts read up to then.
Outcome ContactMerge::read(const std::vector<std::int64_t>& pids, std::vector<Record>& out) {
    out.clear();
    if (openAll() != Outcome::Ok) return Outcome::Failed;
    std::set<std::int64_t> seen;
    for (std::int64_t pid : pids) {
        // Checked before the number is looked up, so 12 given twice is reported as a repeat and
        // not as too few contacts.
        if (!seen.insert(pid).second)
            return refuse("Contact " + std::to_string(pid) +
                          " is named twice: a contact merges with "
                          "others, not with itself.");
        Record r;
        Error e = contactByNumber(*file(FileId::Contacts), pid, r);
        if (e.code == storage::RecordNotAvailable)
            return refuse("There is no contact " + std::to_string(pid) + " (any more).");
        if (!e.ok()) {
            show(m_files.errors(), Msg::RecordRetrieval, m_files.fm(FileId::Contacts).fields(e));
            return Outcome::Failed;
        }
        out.push_back(std::move(r));
    }
    if (out.size() < 2) return refuse("A merge takes two contacts or more.");
    return Outcome::Ok;
}

// The order is: check every contact, move the issues and work records, delete the others, rewrite
// the kept contact, add the log record, commit.
Outcome ContactMerge::merge(const std::vector<Record>& asRead, const Record& kept,
                            std::int64_t* logNumber) {
    if (asRead.size() < 2) return refuse("A merge takes two contacts or more.");
    if (openAll() != Outcome::Ok) return Outcome::Failed;
    const std::int64_t keptPid = numberOf(kept.values[con::PID]);
    FileManager& cfm = m_files.fm(FileId::Contacts);
    storage::DataFile& contacts = *file(FileId::Contacts);
    storage::DataFile& issues = *file(FileId::Issue);
    storage::DataFile& work = *file(FileId::Work);
    storage::DataFile& log = *file(FileId::MergeLog);

    // Declared before the transaction and so destroyed after it: on every return the transaction
    // is over before the deferral ends.
    runtime::ErrorManager::Deferral deferral(m_files.errors());
    storage::Transaction tx(m_files.database(), {&contacts, &issues, &work, &log});
    if (!tx.beginError().ok()) {
        show(m_files.errors(), Msg::TransactionCancelled, cfm.fields(tx.beginError()));
        return Outcome::Failed;
    }
    // Each contact as the window read it, or none is touched.
    MergeRecord entry;
    bool keptFound = false;
    for (const Record& r : asRead) {
        Record now;
        // Read again by position inside the transaction. A version other than the one the window
        // read means that somebody wrote the contact since, even if its values look the same.
        Error e = contacts.reget(r.position, now);
        if (e.code == storage::RecordNotAvailable || (e.ok() && now.version != r.version)) {
            show(m_files.errors(), Msg::RecordChanged);
            return Outcome::Changed;
        }
        if (!e.ok()) {
            show(m_files.errors(), Msg::RecordRetrieval, cfm.fields(e));
            return Outcome::Failed;
        }
        // The kept contact is recognised by position. Its earlier values come from the record just
        // read, because `kept` already holds the merged ones.
        if (r.position == kept.position) {
            keptFound = true;
            entry.keptBefore = now.values;
        } else {
            entry.merged.push_back(now.values);
        }
    }
    // Without this check every contact in the list would count as merged away and be deleted
    // below.
    if (!keptFound) return refuse("The contact to keep is not one of those merged.");

    // Runs until no issue or work record names the merged contact, and before that contact is
    // deleted, so none is left pointing to a number that is gone.
    for (const auto& values : entry.merged) {
        const std::int64_t pid = numberOf(values[con::PID]);
        Error e = moveChildren(issues, issueDef(), iss::KeyConPID, iss::CONPID, iss::NUM, pid,
                               keptPid, entry.issues);
        if (e.ok())
            e = moveChildren(work, workDef(), wrk::KeyCustNum, wrk::PID, wrk::NUM, pid, keptPid,
                             entry.work);
        if (!e.ok()) {
            show(m_files.errors(), Msg::RecordNotUpdated, cfm.fields(e));
            return Outcome::Failed;
        }
    }
    // The versions in `asRead` were compared with the stored ones above, so these are the records
    // that the log entry describes.
    for (const Record& r : asRead) {
        if (r.position == kept.position) continue;
        if (Error e = contacts.remove(r); !e.ok()) {
            show(m_files.errors(), Msg::RecordNotDeleted, cfm.fields(e));
            return Outcome::Failed;
        }
    }
    Record written = kept;
    if (Error e = contacts.put(written); !e.ok()) {
        if (e.code == storage::RecordChanged) {
            show(m_files.errors(), Msg::RecordChanged);
            return Outcome::Changed;
        }
        show(m_files.errors(), Msg::RecordNotUpdated, cfm.fields(e));
        return Outcome::Failed;
    }
    // Undo compares these values with the stored contact column by column, so they must be what
    // was written, not what the contact held before.
    entry.keptAfter = written.values;

    RecordBuffer rec(mergeLogDef());
    Record last;
    Error e = log.lastInKey(mrg::KeyNum, last);
    if (!e.ok() && e.code != storage::RecordNotAvailable) {
        show(m_files.errors(), Msg::AutoIncrement, m_files.fm(FileId::MergeLog).fields(e));
        return Outcome::Failed;
    }
    // One more than the highest number in the log: after 41 comes 42, and an empty log starts at
    // 1.
    const std::int64_t number = e.ok() ? numberOf(last.values[mrg::NUM]) + 1 : 1;
    rec.setNumber(mrg::NUM, number);
    rec.setDate(mrg::DATE, m_clock.today());
    rec.setTime(mrg::TIME, m_clock.now());
    rec.setText(mrg::STATION, m_author.station);
    rec.setText(mrg::USER, m_author.user);
    rec.setNumber(mrg::KEPT, keptPid);
    // A list such as "12, 15" for people to read; undo takes the numbers from the encoded entry
    // instead.
    std::string numbers;
    for (const auto& values : entry.merged)
        numbers += (numbers.empty() ? "" : ", ") + std::to_string(numberOf(values[con::PID]));
    rec.setText(mrg::MERGED, numbers);
    const std::string text = encodeMergeRecord(entry);
    // The length depends on how many records were moved, so it is known only now, after the other
    // writes. Refusing here still undoes them, since nothing is committed.
    if (int(text.size()) > mergeLogDef().field(mrg::RECORDS).maxSize)
        return refuse("These contacts are too large together to be kept in the merge log (" +
                      std::to_string(text.size()) + " characters): merge fewer at a time.");
    rec.record().values[mrg::RECORDS] = text;
    if (e = log.add(rec.record()); !e.ok()) {
        show(m_files.errors(), Msg::RecordInsert, m_files.fm(FileId::MergeLog).fields(e));
        return Outcome::Failed;
    }
    if (e = tx.commit(); !e.ok()) {
        show(m_files.errors(), Msg::RecordNotUpdated, cfm.fields(e));
        return Outcome::Failed;
    }
    // Set after the commit, so the caller does not receive the number of a merge that failed.
    if (logNumber) *logNumber = number;
    return Outcome::Ok;
}

// All checks come first and fill `rewrites`. Then the moved records, the kept contact, the
// contacts merged away and the log mark are written, in that order.
Outcome ContactMerge::undo(std::int64_t number) {
    if (openAll() != Outcome::Ok) return Outcome::Failed;
    FileManager& cfm = m_files.fm(FileId::Contacts);
    storage::DataFile& contacts = *file(FileId::Contacts);
    storage::DataFile& issues = *file(FileId::Issue);
    storage::DataFile& work = *file(FileId::Work);
    storage::DataFile& log = *file(FileId::MergeLog);
    auto undoRefused = [this](const std::string& why) {
        m_files.errors().show("Merge Not Undone", why, runtime::MessageKind::Notice);
        return Outcome::Failed;
    };

    runtime::ErrorManager::Deferral deferral(m_files.errors());
    storage::Transaction tx(m_files.database(), {&contacts, &issues, &work, &log});
    if (!tx.beginError().ok()) {
        show(m_files.errors(), Msg::TransactionCancelled, cfm.fields(tx.beginError()));
        return Outcome::Failed;
    }
    RecordBuffer rec(mergeLogDef());
    rec.setNumber(mrg::NUM, number);
    Record found;
    Error e = log.get(mrg::KeyNum, rec.record(), found);
    if (e.code == storage::RecordNotAvailable)
        return undoRefused("There is no merge " + std::to_string(number) + " in the merge log.");
    if (!e.ok()) {
        show(m_files.errors(), Msg::RecordRetrieval, m_files.fm(FileId::MergeLog).fields(e));
        return Outcome::Failed;
    }
    // The complete log record stays in `rec`, because the same record is written back at the end
    // with its UNDONE date.
    rec.record() = std::move(found);
    // A date of 0 means not set, so a merge can be put back once.
    if (rec.date(mrg::UNDONE) != 0)
        return undoRefused("Merge " + std::to_string(number) + " was undone already.");
    MergeRecord entry;
    std::string bad;
    if (!decodeMergeRecord(rec.memo(mrg::RECORDS), entry, bad))
        return undoRefused("Merge " + std::to_string(number) +
                           " cannot be put back: its record in the merge log is damaged (" + bad +
                           ").");
    const std::int64_t keptPid = rec.number(mrg::KEPT);

    // What blocks it, all of it found before anything is written.
    Record keptNow;
    e = contactByNumber(contacts, keptPid, keptNow);
    if (e.code == storage::RecordNotAvailable)
        return undoRefused("Contact " + std::to_string(keptPid) +
                           ", the one kept, was deleted or renumbered since the merge.");
    if (!e.ok()) {
        show(m_files.errors(), Msg::RecordRetrieval, cfm.fields(e));
        return Outcome::Failed;
    }
    std::string changed;
    // Compared by value, not by version: a contact that was saved again with the same values does
    // not block the undo.
    for (int col = 0; col < contactsDef().columnCount(); ++col)
        if (keptNow.values[size_t(col)] != entry.keptAfter[size_t(col)])
            changed += (changed.empty() ? "" : ", ") + contactsDef().field(col).column;
    if (!changed.empty())
        return undoRefused("Contact " + named(keptNow) +
                           ", the one kept, was changed since the merge (" + changed +
                           "): undoing the merge would lose that change.");
    for (const auto& values : entry.merged) {
        const std::int64_t pid = numberOf(values[con::PID]);
        Record holder;
        e = contactByNumber(contacts, pid, holder);
        // Here finding a contact is the obstacle; RecordNotAvailable is the wanted answer, as it
        // means the number is free.
        if (e.ok())
            return undoRefused("Number " + std::to_string(pid) + " is no longer free: contact " +
                               named(holder) + " has it now.");
        if (e.code != storage::RecordNotAvailable) {
            show(m_files.errors(), Msg::RecordRetrieval, cfm.fields(e));
            return Outcome::Failed;
        }
    }

    // The moved records back, each to the number it came from; one deleted or moved on
    // since blocks it.
    struct Back {
        storage::DataFile* file;
        const FileDef* def;
        // `key` with `number` finds the issue or work record itself, and `link` is its field that
        // names the contact.
        int key, number, link;
        const std::vector<MergeRecord::Moved>* moved;
        const char* what;
    };
    const Back backs[] = {
        {&issues, &issueDef(), iss::KeyNum, iss::NUM, iss::CONPID, &entry.issues, "Issue"},
        {&work, &workDef(), wrk::KeyNum, wrk::NUM, wrk::PID, &entry.work, "Work record"},
    };
    // Holds finished records, ready to write. For an entry {7, 12} with 5 kept, issue 7 is read,
    // must still be under 5, gets 12 and waits here.
    std::vector<std::pair<storage::DataFile*, Record>> rewrites;
    for (const Back& b : backs) {
        for (const MergeRecord::Moved& m : *b.moved) {
            RecordBuffer child(*b.def);
            child.setNumber(b.number, m.number);
            Record now;
            e = b.file->get(b.key, child.record(), now);
            const std::string name = std::string(b.what) + " " + std::to_string(m.number);
            if (e.code == storage::RecordNotAvailable)
                return undoRefused(name + ", moved by the merge, was deleted since.");
            if (!e.ok()) {
                show(m_files.errors(), Msg::RecordRetrieval, cfm.fields(e));
                return Outcome::Failed;
            }
            child.record() = std::move(now);
            // A record that was given to another contact after the merge stays there; sending it
            // back would discard that later move.
            if (child.number(b.link) != keptPid)
                return undoRefused(name + ", moved by the merge, is no longer under contact " +
                                   std::to_string(keptPid) + ".");
            if (!child.setNumber(b.link, m.from))
                return undoRefused(name + " cannot take number " + std::to_string(m.from) +
                                   " back.");
            rewrites.emplace_back(b.file, child.record());
        }
    }
    for (auto& [f, r] : rewrites)
        if (e = f->put(r); !e.ok()) {
            show(m_files.errors(), Msg::RecordNotUpdated, cfm.fields(e));
            return Outcome::Failed;
        }
    // The record as it stands now supplies position and version, and the log entry supplies the
    // old values.
    Record keptBack = keptNow;
    keptBack.values = entry.keptBefore;
    if (e = contacts.put(keptBack); !e.ok()) {
        show(m_files.errors(), Msg::RecordNotUpdated, cfm.fields(e));
        return Outcome::Failed;
    }
    for (const auto& values : entry.merged) {
        // A fresh record with nothing but the old values: the contact is added anew and gets its
        // former number through them.
        Record again;
        again.values = values;
        if (e = contacts.add(again); !e.ok()) {
            show(m_files.errors(), Msg::RecordInsert, cfm.fields(e));
            return Outcome::Failed;
        }
    }
    // Written in the same transaction as the contacts, so the mark and the restored records stand
    // or fall together.
    rec.setDate(mrg::UNDONE, m_clock.today());
    if (e = log.put(rec.record()); !e.ok()) {
        show(m_files.errors(), Msg::RecordNotUpdated, m_files.fm(FileId::MergeLog).fields(e));
        return Outcome::Failed;
    }
    if (e = tx.commit(); !e.ok()) {
        show(m_files.errors(), Msg::RecordNotUpdated, cfm.fields(e));
        return Outcome::Failed;
    }
    return Outcome::Ok;
}

Error ContactMerge::page(const Record* after, int n, std::vector<Record>& out) {
    out.clear();
    if (openAll() != Outcome::Ok) return m_files.fm(FileId::MergeLog).lastError();
    storage::ViewSpec viewSpec;
    viewSpec.key = mrg::KeyNum;
    // The memo holds whole contacts and a list does not need it; undo reads the complete record
    // again by its number.
    viewSpec.withMemos = false;
    Error e;
    auto view = file(FileId::MergeLog)->view(viewSpec, e);
    if (!view) return e;
    // Newest first: the key's last records, read backwards, each page turned round.
    e = after ? view->before(*after, n, out) : view->last(n, out);
    std::reverse(out.begin(), out.end());
    return e;
}

}  // namespace vx::data
