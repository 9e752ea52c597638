#include "contacts/call_queue.h"

#include <utility>

#include "contacts/call_list_count.h"
#include "platform/runtime/picture.h"

namespace vx::contacts {

using data::con::KeyLeadCat;
using data::con::KeyRCDate;
using data::con::LCL;
using data::con::RCDATE;
using data::con::REMARKS;

CallQueue::CallQueue(data::DataFiles& files, std::function<runtime::DayNumber()> today)
    : m_files(files), m_today(std::move(today)) {}

CallQueue::~CallQueue() = default;

// Works from m_list, which has to be set first. The due filter has its day built in, so m_viewDay
// is kept for step() to notice that the view is stale.
bool CallQueue::openView() {
    storage::DataFile* file = m_files.contacts().fm.file();
    if (!file) return false;
    storage::ViewSpec viewSpec;
    if (m_list == CallList::Due) {
        m_viewDay = m_today();
        viewSpec.key = KeyRCDate;
        viewSpec.filter = dueFilter(m_viewDay);
    } else {
        viewSpec.key = KeyLeadCat;
        viewSpec.filter = kHotFilter;
    }
    storage::Error e;
    m_view = file->view(viewSpec, e);
    return m_view && e.ok();
}

bool CallQueue::start(CallList list, storage::Position position) {
    m_list = list;
    m_skipped.clear();
    m_passedOver.clear();
    // What other stations wrote before the list is read is in what it reads.
    m_elsewhere = false;
    m_calledBefore.clear();
    m_watch = m_files.contacts().watch.watch([this] { writtenElsewhere(); });
    m_anchor = m_current = storage::Record{};
    m_counted = false;
    m_counting.reset();
    if (!openView()) return false;
    std::vector<storage::Record> page;
    storage::Record at;
    if (position != 0 && m_view->contains(position) &&
        m_files.contacts().fm.file()->reget(position, at).ok()) {
        m_anchor = m_current = std::move(at);
        noteShown();
        return true;
    }
    if (!m_view->first(1, page).ok() || page.empty()) return false;
    m_anchor = m_current = std::move(page.front());
    noteShown();
    return true;
}

bool CallQueue::step(bool forward) {
    if (!m_view || !hasCurrent()) return false;
    // A list kept open past midnight takes in the contacts that fell due.
    if (m_list == CallList::Due && m_today() != m_viewDay) {
        if (!openView()) return false;
        if (m_counted || counting()) recount();  // the list is another one now
    }
    // Stepped from the anchor itself, copied only to pass over a skipped contact: a step
    // is mostly its one read.
    storage::Record skippedOne;
    const storage::Record* from = &m_anchor;
    m_passedOver.clear();
    std::int64_t reads = 0;  // the list's contacts the step went through
    for (;;) {
        storage::Error e =
            forward ? m_view->after(*from, 1, m_page) : m_view->before(*from, 1, m_page);
        if (!e.ok() || m_page.empty()) return false;
        ++reads;
        if (!m_skipped.count(m_page.front().position)) {
            if (!calledElsewhere(m_page.front())) break;
            // Called today by someone else: calling again would be the double call.
            m_passedOver.push_back(m_page.front());
        }
        skippedOne = std::move(m_page.front());
        from = &skippedOne;
    }
    std::swap(m_current, m_page.front());  // the next read reuses the old one's storage
    m_anchor = m_current;
    m_before = forward ? m_before + (m_anchorIn ? 1 : 0) + reads - 1 : m_before - reads;
    m_anchorIn = true;
    noteShown();
    return true;
}

bool CallQueue::next() { return step(true); }
bool CallQueue::previous() { return step(false); }

// When neither direction has a contact left, the result is false and the skipped one stays
// current.
bool CallQueue::skip() {
    if (!hasCurrent()) return false;
    m_skipped.insert(m_current.position);
    return step(true) || step(false);
}

void CallQueue::reread() {
    if (!hasCurrent()) return;
    storage::Record fresh;
    storage::DataFile* file = m_files.contacts().fm.file();
    if (file && file->reget(m_current.position, fresh).ok()) m_current = std::move(fresh);
    if ((m_counted && m_anchorIn && !atAnchor()) || counting()) recount();  // the form moved it
}

data::Outcome CallQueue::write(const std::function<void(data::RecordBuffer&)>& change) {
    if (!hasCurrent()) return data::Outcome::Failed;
    auto& c = m_files.contacts();
    // The version shown is the one written over: a change made elsewhere since then
    // is refused, and the buffer comes back with it.
    c.buffer.record() = m_current;
    change(c.buffer);
    data::Outcome o;
    {
        runtime::ErrorManager::Deferral held(m_files.errors());
        o = c.fm.update(data::ChangedText::Plain);
    }
    if (o == data::Outcome::Ok || o == data::Outcome::Changed) m_current = c.buffer.record();
    // A contact given another recall date has left its place: after today, the list too.
    // A count under way may have read the contact before or after: it begins again.
    if (counting()) {
        recount();
    } else if (m_counted && m_anchorIn && !atAnchor()) {
        m_anchorIn = false;
        if (!m_view || !m_view->contains(m_anchor.position)) --m_count;
    }
    return o;
}

data::Outcome CallQueue::called() {
    const auto today = m_today();
    const data::Outcome o = write([today](data::RecordBuffer& b) { b.setDate(LCL, today); });
    if (o == data::Outcome::Ok) m_calledHere.insert(m_current.position);
    return o;
}

bool CallQueue::calledToday(const storage::Record& r) const {
    return r.position != 0 && size_t(LCL) < r.values.size() &&
           std::holds_alternative<std::int64_t>(r.values[LCL]) && r.integer(LCL) == m_today();
}

bool CallQueue::calledElsewhere(const storage::Record& r) const {
    // A contact shown called already was called before this queue came to it; one never
    // shown can have been called since only if another station wrote since the start.
    return m_elsewhere && calledToday(r) && !m_calledHere.count(r.position) &&
           !m_calledBefore.count(r.position);
}

void CallQueue::noteShown() {
    if (calledToday(m_current) && !calledElsewhere(m_current))
        m_calledBefore.insert(m_current.position);
}

void CallQueue::writtenElsewhere() {
    m_elsewhere = true;
    const bool counted = m_counted || counting();
    m_counted = false;  // counted once below, not also by the read
    m_counting.reset();
    reread();
    if (counted) recount();
    if (m_told) m_told();
}

void CallQueue::recount() {
    storage::DataFile* file = m_files.contacts().fm.file();
    m_counting.reset();
    if (!file) return;
    // The count is of the anchor as it stands now; the steps taken meanwhile are kept
    // from there, and the count adds what lies before it once it is done.
    m_counted = false;
    m_anchorIn = atAnchor();
    m_before = 0;
    m_counting = std::make_unique<CallListCount>(*file, m_list, m_viewDay ? m_viewDay : m_today(),
                                                 hasCurrent() ? m_anchor : storage::Record{});
}

bool CallQueue::countStep() {
    if (!m_counting) return false;
    if (!m_counting->step()) return true;
    m_counted = m_counting->error().ok();
    if (m_counted) {
        m_count = m_counting->result().count;
        m_before += m_counting->result().before;
    }
    m_counting.reset();
    return false;
}

void CallQueue::countPlace() {
    recount();
    while (countStep()) {
    }
}

bool CallQueue::atAnchor() const {
    if (!hasCurrent() || !m_view || m_current.position != m_anchor.position) return false;
    const int key = m_list == CallList::Due ? RCDATE : data::con::LEADCAT;
    return m_current.values[size_t(key)] == m_anchor.values[size_t(key)] &&
           m_view->contains(m_anchor.position);
}

std::optional<std::int64_t> CallQueue::place() const {
    if (!m_counted || !m_anchorIn) return std::nullopt;
    return m_before + 1;
}

std::optional<std::int64_t> CallQueue::count() const {
    if (!m_counted) return std::nullopt;
    return m_count;
}

data::Outcome CallQueue::recallIn(int days) {
    m_recallDays = days;
    const auto day = m_today() + days;
    return write([day](data::RecordBuffer& b) { b.setDate(RCDATE, day); });
}

// The leading line break is added only when the remarks hold text not already ending in one;
// otherwise the result begins with the date.
std::string CallQueue::noteText(const std::string& line) const {
    static const auto picture = runtime::Picture::fromText("@d2");
    const std::string date = runtime::displayText(runtime::Value(std::int64_t(m_today())),
                                                  picture ? &*picture : nullptr);
    std::string remarks;
    if (hasCurrent()) remarks = std::get<std::string>(m_current.values[REMARKS]);
    return (remarks.empty() || remarks.back() == '\n' ? "" : "\n") + date + " " + line;
}

NoteOutcome CallQueue::appendNote(const std::string& line) {
    if (!hasCurrent()) return NoteOutcome::NotWritten;
    if (line.find_first_not_of(" \t") == std::string::npos) return NoteOutcome::Empty;
    const std::string remarks = std::get<std::string>(m_current.values[REMARKS]);
    const std::string added = noteText(line);
    const auto& field = m_files.contacts().buffer.def().field(REMARKS);
    // The line break and date count too: with a limit of 1000, remarks of 985 and an addition of
    // 16 make 1001 and are refused before any write.
    if (remarks.size() + added.size() > std::size_t(field.maxSize)) {
        m_files.errors().show("Note Not Added",
                              "The note does not fit in the remarks (" +
                                  std::to_string(field.maxSize) +
                                  " characters). Shorten the note or the remarks.",
                              runtime::MessageKind::Notice);
        return NoteOutcome::TooLong;
    }
    // The memo is set whole, so the old text goes in again ahead of the note. If the contact was
    // changed elsewhere, the note is not merged into that version and the caller gets NotWritten.
    const data::Outcome o =
        write([&](data::RecordBuffer& b) { b.setMemo(REMARKS, remarks + added); });
    return o == data::Outcome::Ok ? NoteOutcome::Appended : NoteOutcome::NotWritten;
}

}  // namespace vx::contacts
