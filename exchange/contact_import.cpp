/*
 * Runs an import in batches of one transaction each. begin() checks the options and opens the
 * lookups, and step() does nothing until it has succeeded. Each step() passes table rows to
 * importRow(), which builds a record in m_row, looks for its match and either updates that match
 * through the shared m_set.buffer or lets addRecord() number the row and queue it. addGroup()
 * writes the queue and then enters the new positions in the match maps. Counts and notes are put
 * back when a batch fails, and a stop or cancel keeps the line from which the next begin() goes
 * on.
 */
#include "exchange/contact_import.h"

#include <map>
#include <thread>

#include "data/data_messages.h"
#include "data/numbering.h"
#include "exchange/contact_import_parts.h"
#include "exchange/csv_writer.h"
#include "platform/runtime/text.h"
#include "platform/runtime/text_fold.h"
#include "platform/runtime/whole_file.h"

namespace vx::exchange {

using detail::keyOn;
using detail::lowerTrimmed;

namespace {

constexpr const char* kTitle = "Import";

}  // namespace

// The initializers depend on the order in which the class declares its members: m_set is chosen by
// the target in m_options, and m_row and m_fields are built from the definition m_set holds.
ContactImport::ContactImport(data::DataFiles& files, ImportTable& table, ImportOptions options)
    : m_files(files),
      m_table(table),
      m_options(std::move(options)),
      m_set(files.of(m_options.target)),
      m_row(m_set.fm.def()),
      m_fields(fieldsOf(m_set.fm.def())) {
    // Fixed once here, so an import that runs past midnight stamps all its records with the same
    // day.
    if (m_options.importDay == 0) m_options.importDay = runtime::SystemClock().today();
}

ContactImport::~ContactImport() { restoreCache(); }

void ContactImport::restoreCache() {
    // Only while the file is still the one given the cache (and open).
    if (m_cached && m_cached == m_set.fm.file() && m_cached->isOpen())
        m_cached->driverString("CACHE=OFF");
    // Cleared whether or not the setting was sent, so a later call, such as the destructor's after
    // a stop, does nothing.
    m_cached = nullptr;
}

// The results fill Fields by position, so this list and the members of Fields must keep the same
// order. Names are built as prefix, colon, column, for example CON:PID.
ContactImport::Fields ContactImport::fieldsOf(const data::FileDef& def) {
    auto field = [&](const char* column) { return def.indexOf(def.prefix + ":" + column); };
    return {field("PID"),     field("TP1"),     field("EMAIL"),
            field("COMPANY"), field("CONTACT"), field("IMPDATE")};
}

// Starts a fresh import from Idle or Complete, and resumes one that is Stopped or Cancelled. The
// state becomes Running only after every check and lookup has succeeded.
bool ContactImport::begin() {
    if (m_state == State::Running) return true;
    auto refuse = [&](const std::string& text) {
        m_files.errors().show(kTitle, text, runtime::MessageKind::Notice);
        return false;
    };
    if (m_options.target != data::FileId::Contacts && m_options.target != data::FileId::Leads)
        return refuse("Only contacts and leads can be imported.");
    if (!m_table.error().empty())
        return refuse("The file cannot be imported: " + m_table.error() +
                      (m_table.errorLine() > 0
                           ? " (line " + std::to_string(m_table.errorLine()) + ")"
                           : std::string()) +
                      " Nothing was imported.");
    if (m_table.header().empty()) return refuse("The file is empty. Nothing was imported.");
    // The codes for name parts form a range with kFirstNameColumn at its top and kLastNameColumn
    // at its bottom. A new part must lie between them to count as mapped here.
    auto namePart = [](int f) { return f <= kFirstNameColumn && f >= kLastNameColumn; };
    const bool anyMapped = std::any_of(m_options.mapping.begin(), m_options.mapping.end(),
                                       [&](int f) { return f >= 0 || namePart(f); });
    if (!anyMapped) return refuse("No column is mapped to a field. Nothing was imported.");
    auto mapped = [&](int f) {
        return std::find(m_options.mapping.begin(), m_options.mapping.end(), f) !=
               m_options.mapping.end();
    };
    // Stays null when the rule has the column it needs; otherwise it is the wording put into the
    // refusal below.
    const char* needs = nullptr;
    switch (m_options.match) {
        case MatchRule::ByNumber:
            if (!mapped(m_fields.pid)) needs = "the number";
            break;
        case MatchRule::ByPhone:
            if (!mapped(m_fields.tp1)) needs = "Ph1";
            break;
        case MatchRule::ByEmail:
            if (!mapped(m_fields.email)) needs = "Email";
            break;
        case MatchRule::ByCompanyAndName:
            // One of the two is enough, and a column with a part of the name counts as the
            // contact, since the parts are joined into it.
            if (!mapped(m_fields.company) && !mapped(m_fields.contact) &&
                std::none_of(m_options.mapping.begin(), m_options.mapping.end(), namePart))
                needs = "the company or the contact";
            break;
    }
    if (needs)
        return refuse(std::string("Rows are matched by ") + needs +
                      ", but no column is mapped to it. Nothing was imported.");
    storage::DataFile* file = m_set.fm.file();
    if (!file) return false;  // the file manager has told why
    // The numbers the children carry are read in the batches' transactions.
    if (!m_set.fm.openChildren()) return false;
    // A fresh start clears the counts and notes; a resumed one keeps them, so that the totals
    // cover the whole import.
    if (m_state != State::Stopped && m_state != State::Cancelled) {
        m_added = m_updated = m_skipped = m_refused = m_cut = 0;
        m_kept.clear();
        m_notes.clear();
        for (const auto& [line, why] : m_table.passedOver())
            m_notes.push_back({line, ImportNote::Kind::PassedOver, why});
        m_resumeLine = 0;
        m_lastLine = 0;
        m_hasPending = false;
    } else {
        // Both a stop and a cancel leave their note last in the list. It goes when the import
        // resumes, so the report does not show a halt that was overcome.
        if (!m_notes.empty() && m_notes.back().kind == ImportNote::Kind::Stopped)
            m_notes.pop_back();
        // A resumed import goes on at the line it stopped at; what came before is done.
        m_resumeLine = m_stoppedAt;
    }
    m_stoppedAt = 0;
    if (!m_hasPending && !m_table.rewind())
        return refuse("The file cannot be read again: " + m_table.error());
    if (m_options.match == MatchRule::ByEmail ? !loadEmails(*file) : !openLookups(*file))
        return false;
    m_state = State::Running;
    // The larger cache is a matter of speed alone, so a refusal does not fail the import. m_cached
    // is set only when the setting was accepted, which tells restoreCache() that there is
    // something to undo.
    if (!m_cached && file->driverString("CACHE=" + std::to_string(kExchangeCacheKb)).ok())
        m_cached = file;
    return true;
}

// Readies the row in m_row as a new record in the shared buffer and queues it in the group. A
// taken number sets `refused` and returns no error, so it costs one row; a returned error fails
// the whole batch.
storage::Error ContactImport::addRecord(storage::DataFile& file, bool& refused,
                                        std::string& reason) {
    refused = false;
    data::RecordBuffer& buffer = m_set.buffer;
    buffer.record() = m_row.record();
    // Position and version are zeroed so that nothing of a record handled earlier marks this one
    // as already stored.
    buffer.record().position = 0;
    buffer.record().version = 0;
    if (m_fields.importDate >= 0) buffer.setDate(m_fields.importDate, m_options.importDay);
    const int pid = m_fields.pid;
    const int numberKey = m_set.fm.def().autoNumberKey();
    if (buffer.number(pid) > 0) {
        // Another row of the group may bring the same number.
        if (m_groupNumbers.count(buffer.number(pid)) != 0) {
            if (storage::Error e = addGroup(file); !e.ok()) return e;
        }
        bool taken = false;
        // Asked before the row is queued, because a duplicate found while the group is written
        // fails the batch when the row brought its own number.
        if (storage::Error e = file.wouldDuplicate(numberKey, buffer.record(), taken); !e.ok())
            return e;
        if (taken) {
            refused = true;
            reason = "the number " + buffer.text(pid) + " belongs to another record";
            return {};
        }
        pushToGroup(false);
        // With the last number at 500, a row that brings 700 moves it to 700 and the next one
        // given lies past that; a row that brings 300 leaves it at 500. Before the numbering
        // exists nothing needs moving, since the highest number is read after the group is
        // written.
        if (m_numbering) m_lastNumber = std::max(m_lastNumber, buffer.number(pid));
        return {};
    }
    if (!m_numbering) {
        // The highest number read below must see the numbers the group brings.
        if (storage::Error e = addGroup(file); !e.ok()) return e;
        // Once a batch, under its write transaction: each row after gets the number past
        // the one before (addRecord above moves it past a number a row brought).
        m_numbering.emplace(m_set.fm.def(), file);
        // Nor one a contact's issues or work records carry: a new contact would take
        // over the history of a contact that is gone.
        if (!m_set.fm.avoidChildNumbers(*m_numbering)) {
            m_numbering.reset();
            return {storage::FileNotOpen, "a file of the contacts' issues or work is not open"};
        }
        // Past the other file's numbers: a lead keeps its number when it becomes a contact.
        data::DataFiles::Set& other =
            m_files.of(m_options.target == data::FileId::Contacts ? data::FileId::Leads
                                                                  : data::FileId::Contacts);
        storage::DataFile* otherFile = m_files.database().file(other.fm.def().table);
        if (m_options.target == data::FileId::Leads) otherFile = other.fm.file();
        if (otherFile && otherFile->isOpen()) {
            const data::FileDef& od = other.fm.def();
            const int of = od.indexOf(od.prefix + ":PID");
            m_numbering->alsoAvoid({otherFile, &od, of, keyOn(od, of)});
        }
        if (storage::Error e = m_numbering->highest(m_lastNumber); !e.ok()) {
            // Dropped again, so that a numbering object is not kept without a valid m_lastNumber
            // beside it.
            m_numbering.reset();
            return e;
        }
    }
    if (storage::Error e = m_numbering->numberAfter(buffer, m_lastNumber); !e.ok()) return e;
    pushToGroup(true);
    return {};
}

// Queues the record in the shared buffer. m_group and m_groupRows must grow together, since
// addGroup() pairs them by index. The match values come from m_row, but the number comes from the
// buffer, because a number given here exists only there.
void ContactImport::pushToGroup(bool numbered) {
    const storage::Record& rec = m_set.buffer.record();
    GroupRow row;
    row.numbered = numbered;
    if (m_options.match == MatchRule::ByEmail) row.email = lowerTrimmed(m_row.text(m_fields.email));
    if (m_options.match == MatchRule::ByCompanyAndName && !m_throughKeys) {
        row.company = m_row.text(m_fields.company);
        row.contact = m_row.text(m_fields.contact);
    }
    m_group.push_back(rec);
    m_groupRows.push_back(std::move(row));
    m_groupMatches.insert(matchHash());
    m_groupNumbers.insert(m_set.buffer.number(m_fields.pid));
}

void ContactImport::clearGroup() {
    m_group.clear();
    m_groupRows.clear();
    m_groupMatches.clear();
    m_groupNumbers.clear();
}

// Reads m_row, not the shared buffer, so the hash taken when a row is queued and the one taken
// when a later row is tested are made alike. Two different values that share a hash merely cause
// the group to be written early.
std::uint64_t ContactImport::matchHash() const {
    switch (m_options.match) {
        case MatchRule::ByNumber:
            return std::hash<std::int64_t>()(m_row.number(m_fields.pid));
        case MatchRule::ByPhone:
            // The key's own fold: the lookup takes every phone the key holds as the same.
            return std::hash<std::string>()(runtime::foldedKey(m_row.text(m_fields.tp1)));
        case MatchRule::ByEmail:
            return std::hash<std::string>()(lowerTrimmed(m_row.text(m_fields.email)));
        case MatchRule::ByCompanyAndName:
            return pairHash(m_row.text(m_fields.company), m_row.text(m_fields.contact));
    }
    return 0;
}

// Writes the queued rows and puts their new positions into the map of the rule in use. The group
// is emptied on failure too, since the rows of a failed batch are read from the table again.
storage::Error ContactImport::addGroup(storage::DataFile& file) {
    if (m_group.empty()) return {};
    storage::Error e = file.addAll(m_group, m_groupEach);
    for (size_t i = 0; i < m_group.size() && e.ok(); ++i) {
        storage::Record& rec = m_group[i];
        if (!m_groupEach[i].ok()) {
            // Only a duplicate number that was given here can be replaced by another. A number the
            // row brought, or an error of another kind, ends the batch.
            if (m_groupEach[i].code != storage::CreatesDuplicateKey || !m_groupRows[i].numbered ||
                !m_numbering) {
                e = m_groupEach[i];
                break;
            }
            // Its number taken meanwhile by a tool that numbers without the lock: the next
            // free one, as a row added on its own steps over it.
            m_set.buffer.record() = std::move(rec);
            // The number is set back to 0 so that the record counts as unnumbered when addAfter()
            // looks for the next free one.
            m_set.buffer.setNumber(m_fields.pid, 0);
            if (e = m_numbering->addAfter(m_set.buffer, m_lastNumber); !e.ok()) break;
            // Copied back because the maps below take the position from this record.
            rec = m_set.buffer.record();
        }
        const GroupRow& row = m_groupRows[i];
        if (m_options.match == MatchRule::ByEmail) {
            // emplace leaves an existing entry alone, so when two records share an e-mail the one
            // entered first stays the match.
            m_emails.emplace(row.email, rec.position);
            m_emailsUpTo = std::max(m_emailsUpTo, rec.position);
        }
        if (m_options.match == MatchRule::ByCompanyAndName && !m_throughKeys)
            m_pairs.add(row.company, row.contact, rec.position);
    }
    clearGroup();
    return e;
}

// Takes one row through preparing, matching and writing. A Refused result has two meanings: with
// `error` clear the row was refused and noted, and with `error` set the batch has failed and the
// row is not counted.
ContactImport::Outcome ContactImport::importRow(storage::DataFile& file, const CsvRow& row,
                                                storage::Error& error) {
    RowNotes prepared;
    std::string refusal;
    auto refuse = [&](std::string reason) {
        m_notes.push_back({row.line, ImportNote::Kind::Refused, std::move(reason)});
        ++m_refused;
        return Outcome::Refused;
    };
    if (!prepareRow(row, m_table.header(), m_options, m_row, prepared))
        return refuse(std::move(prepared.refusal));
    // A row its rule cannot find again would be added again by a second run.
    switch (m_options.match) {
        case MatchRule::ByNumber:
            if (m_row.number(m_fields.pid) <= 0) return refuse("no number to match by");
            break;
        case MatchRule::ByPhone:
            if (m_row.text(m_fields.tp1).empty()) return refuse("no phone to match by");
            break;
        case MatchRule::ByEmail:
            if (m_row.text(m_fields.email).empty()) return refuse("no e-mail to match by");
            break;
        case MatchRule::ByCompanyAndName:
            if (m_row.text(m_fields.company).empty() && m_row.text(m_fields.contact).empty())
                return refuse("neither company nor contact to match by");
            break;
    }
    // A row of the group not yet added may be the match: the lookup must see it.
    if (!m_group.empty() && m_groupMatches.count(matchHash()) != 0) {
        // Writing the group empties it and gives its rows positions, so findMatch() can return one
        // of them. This is how a row repeated within the file meets its first copy.
        if (error = addGroup(file); !error.ok()) return Outcome::Refused;
    }
    storage::Position match = 0;
    if (error = findMatch(file, match); !error.ok()) return Outcome::Refused;
    Outcome outcome = Outcome::Skipped;
    if (match != 0) {
        if (m_options.onMatch == OnMatch::Update) {
            data::RecordBuffer& buffer = m_set.buffer;
            // The stored record is read whole first, so fields without a mapped column keep their
            // values when it is put back.
            if (error = file.reget(match, buffer.record()); !error.ok()) return Outcome::Refused;
            const data::RecordBuffer::Snapshot before = buffer.snapshot();
            for (int f : m_options.mapping)
                if (f >= 0) buffer.record().values[size_t(f)] = m_row.record().values[size_t(f)];
            // An update that changes nothing is not written, and the outcome stays Skipped.
            if (!buffer.sameValues(before)) {
                if (error = file.put(buffer.record()); !error.ok()) return Outcome::Refused;
                outcome = Outcome::Updated;
            }
        }
    } else {
        bool refused = false;
        if (error = addRecord(file, refused, refusal); !error.ok()) return Outcome::Refused;
        if (refused) return refuse(std::move(refusal));
        // In the maps once the group is added (addGroup).
        outcome = Outcome::Added;
    }
    if (outcome != Outcome::Skipped) {
        // Each cut counts by itself: a row with two values cut adds two notes and 2 to m_cut. A
        // skipped row reports none, since nothing of it was written.
        for (std::string& cut : prepared.cuts) {
            m_notes.push_back({row.line, ImportNote::Kind::Cut, std::move(cut)});
            ++m_cut;
        }
        for (const std::string& label : prepared.kept) ++m_kept[label];
    }
    return outcome;
}

// Ends a running import. begin() relies on the note added here being the last one when it resumes.
void ContactImport::stopAt(int line, State state, std::string why) {
    m_state = state;
    restoreCache();
    m_stoppedAt = line;
    m_notes.push_back({line, ImportNote::Kind::Stopped, std::move(why)});
}

bool ContactImport::step(std::chrono::milliseconds budget) {
    if (m_state != State::Running) return false;
    storage::DataFile* file = m_set.fm.file();
    if (!file) {
        // The first line not yet written: that of the row a cancel held back, or else the one
        // after the last committed, for example 58 after 57.
        stopAt(m_hasPending ? m_pending.line : m_lastLine + 1, State::Stopped,
               "stopped: the file cannot be opened");
        return false;
    }
    // The batch's messages wait until its transaction has ended.
    runtime::ErrorManager::Deferral deferral(m_files.errors());
    // Declared after the deferral and therefore destroyed before it, so messages come out once the
    // transaction is over, also when it is undone on an early return.
    storage::Transaction tx(m_files.database(), {file});
    if (!tx.active()) {
        data::show(m_files.errors(), data::Msg::TransactionCancelled,
                   m_set.fm.fields(tx.beginError()));
        stopAt(m_hasPending ? m_pending.line : m_lastLine + 1, State::Stopped,
               "stopped: " + tx.beginError().describe());
        return false;
    }
    m_numbering.reset();  // the numbers are read again under this batch's lock
    clearGroup();
    // The map was read before this lock: what other stations added since goes in first
    // (and while the map is still being read, as much of it as the batch's time allows).
    const auto until = std::chrono::steady_clock::now() + budget;
    storage::Error failure = catchUp(until);
    if (failure.ok() && m_pairs.loading()) {
        // Nothing written: the map is read on in the next batch.
        failure = tx.commit();
        if (failure.ok()) return true;
    }
    // Taken before the first row, to put the notes and counts back if the batch fails.
    const size_t notesBefore = m_notes.size();
    const auto countsBefore = std::array{m_added, m_updated, m_skipped, m_refused, m_cut};
    const auto keptBefore = m_kept;
    // A firstLine of 0 means the batch has read no row; lastLine starts at the old value so that a
    // batch which finds only the end leaves it unchanged.
    int firstLine = 0, lastLine = m_lastLine;
    bool atEnd = false;
    std::string readError;
    CsvRow row;
    while (failure.ok()) {
        if (m_hasPending) {
            row = std::move(m_pending);
            m_hasPending = false;
        } else {
            const ImportTable::Status s = m_table.next(row);
            if (s == ImportTable::Status::End) {
                atEnd = true;
                break;
            }
            if (s == ImportTable::Status::Error) {
                // A read error is kept apart from `failure`: the rows read before it are still
                // committed, and the import then stops at the line in error.
                readError = m_table.error();
                row.line = m_table.errorLine();
                break;
            }
            if (row.line < m_resumeLine) continue;
        }
        if (firstLine == 0) firstLine = row.line;
        lastLine = row.line;
        switch (importRow(*file, row, failure)) {
            case Outcome::Added:
                ++m_added;
                break;
            case Outcome::Updated:
                ++m_updated;
                break;
            case Outcome::Skipped:
                ++m_skipped;
                break;
            // importRow() has already counted and noted the refusal.
            case Outcome::Refused:
                break;
        }
        // Tested after a row, so a batch handles at least one however small the budget is.
        if (!failure.ok() || std::chrono::steady_clock::now() >= until) break;
        if (m_group.size() >= kAddGroup) failure = addGroup(*file);
    }

    // The loop usually ends with a part-filled group, which must be written before the commit or
    // its rows would be counted as added but missing from the file.
    if (failure.ok()) failure = addGroup(*file);
    if (failure.ok()) {
        failure = tx.commit();
        if (failure.ok()) {
            // Moved on only after the commit, because the line to resume at is worked out from it.
            m_lastLine = lastLine;
            if (!readError.empty()) {
                stopAt(row.line, State::Stopped, "stopped: " + readError);
                return false;
            }
            if (atEnd) {
                m_state = State::Complete;
                restoreCache();
                return false;
            }
            return true;
        }
    }
    // Undone whole: the batch's rows come again when the import resumes.
    clearGroup();
    m_notes.resize(notesBefore);
    std::tie(m_added, m_updated, m_skipped, m_refused, m_cut) = std::tuple{
        countsBefore[0], countsBefore[1], countsBefore[2], countsBefore[3], countsBefore[4]};
    m_kept = keptBefore;
    // The maps may name undone records: begin() reads them again.
    if (m_options.match == MatchRule::ByEmail) m_emails.clear();
    if (m_options.match == MatchRule::ByCompanyAndName) m_pairs.clear();
    data::show(m_files.errors(), data::Msg::RecordInsert, m_set.fm.fields(failure));
    // All rows of the undone batch must come again, so the stop is at its first: if rows 101 to
    // 130 were read and 130 failed, the import stops at 101.
    stopAt(firstLine      ? firstLine
           : m_hasPending ? m_pending.line
                          : m_lastLine + 1,
           State::Stopped, "stopped: " + failure.describe());
    return false;
}

bool ContactImport::run(std::chrono::milliseconds slice) {
    if (!begin()) return false;
    while (step(slice)) std::this_thread::sleep_for(data::kBatchPause);
    return m_state == State::Complete;
}

void ContactImport::cancel() {
    if (m_state != State::Running) return;
    // The next row is read before it is written, so the line stopped at is known.
    CsvRow row;
    // A row still held from an earlier cancel is kept; reading another would drop it.
    if (!m_hasPending) {
        if (m_table.next(row) == ImportTable::Status::Row) {
            m_pending = std::move(row);
            m_hasPending = true;
        }
    }
    // When no further row was obtained, the import ends as Complete and gets no stop note.
    if (!m_hasPending) {
        m_state = State::Complete;
        restoreCache();
        return;
    }
    // The row stays in m_pending, so a resumed import begins with it without reading the table
    // again from the top.
    stopAt(m_pending.line, State::Cancelled, "stopped: cancelled before this line");
}

bool ContactImport::saveReport(const std::string& path, std::string& error) const {
    runtime::WholeFile file(path);
    bool ok = file.open();
    if (ok) {
        writeReport(file.stream());
        ok = file.commit();
    }
    // On success the text is emptied, so a message from an earlier attempt does not remain in the
    // caller's string.
    error = ok ? std::string() : file.errorText();
    return ok;
}

void ContactImport::writeReport(std::ostream& out) const {
    writeCsvRow(out, {"Line", "Outcome", "Reason"});
    for (const ImportNote& n : m_notes)
        writeCsvRow(out, {std::to_string(n.line),
                          n.kind == ImportNote::Kind::Refused      ? "refused"
                          : n.kind == ImportNote::Kind::Cut        ? "cut"
                          : n.kind == ImportNote::Kind::PassedOver ? "passed over"
                                                                   : "stopped",
                          n.reason});
    // These rows are totals over the whole import, so their line column is blank. They come in the
    // sorted order of the map's labels.
    for (const auto& [label, count] : m_kept)
        writeCsvRow(out, {"", "in Remarks", label + ": " + std::to_string(count)});
}

}  // namespace vx::exchange
