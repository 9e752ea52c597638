#pragma once
// The call list behind its window: one list of contacts stepped through one at a time
// (those due for a call, earliest first, or the HOT list in its key order), read a record
// at a time by key from a view, so that it starts at once on any size of file and keeps
// no read open. What its actions write goes through the Contacts file manager with
// change detection: a contact another station changed meanwhile is shown in that
// station's version ("Record Was Not Updated") and nothing of it is overwritten.
//
// Other stations working the same list: once another station has written to Contacts
// since the queue was started (the file's watch), a contact whose last call is today, that
// this queue did not mark called and that it did not show already called, is passed over
// by the steps, which tell which they passed over; the current contact is read again, and
// tells whether it was marked called elsewhere meanwhile.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "data/data_files.h"
#include "data/recall_filter.h"
#include "platform/runtime/day_number.h"
#include "platform/storage/view.h"

namespace vx::contacts {

enum class CallList {
    Due,  // recall date today or earlier (and set), category not "Hide", earliest first
    Hot,  // category "HOT", in con:KeyLeadCat order
};

using data::dueFilter;
inline constexpr const char* kHotFilter = "(con:LeadCat='HOT')";

// "Recall in N days" as delivered: a week.
inline constexpr int kDefaultRecallDays = 7;

// What a note did to the remarks.
enum class NoteOutcome { Appended, Empty, TooLong, NotWritten };

class CallQueue {
public:
    // `today` is asked at each write, so a list left open past midnight stamps the new day.
    CallQueue(data::DataFiles& files, std::function<runtime::DayNumber()> today);
    ~CallQueue();

    // Starts `list` at the contact at `position` when it is in the list, else at the
    // list's first contact. False when the list is empty (or the file cannot be read).
    bool start(CallList list, storage::Position position = 0);
    CallList list() const { return m_list; }

    bool hasCurrent() const { return m_current.position != 0; }
    // The current contact as last read or written (the other station's version after a
    // refused write).
    const storage::Record& current() const { return m_current; }

    // Steps to the following (preceding) contact of the list, passing over skipped ones;
    // false (staying put) at the end of the list.
    bool next();
    bool previous();
    // Leaves the current contact out of this round and steps on (back when it was last).
    bool skip();

    // "Called": last call becomes today.
    data::Outcome called();
    // "Recall in N days": recall date becomes today + days; `days` is remembered.
    data::Outcome recallIn(int days);
    int recallDays() const { return m_recallDays; }
    void setRecallDays(int days) { m_recallDays = days; }
    // Appends "<today> <line>" as a line of its own to the remarks. A note that would
    // not fit in the remarks is refused with a message; nothing is cut.
    NoteOutcome appendNote(const std::string& line);
    // The text appendNote puts after the remarks for `line`.
    std::string noteText(const std::string& line) const;

    // Reads the current contact again (after the customer form changed it); when it
    // has left the list it stays current until the next step.
    void reread();

    // Called after the current contact was read again for another station's write.
    void setChangedElsewhere(std::function<void()> told) { m_told = std::move(told); }
    // Whether the current contact was marked called today by someone else (see above).
    bool currentCalledElsewhere() const { return calledElsewhere(m_current); }
    // The contacts the last step passed over for being marked called elsewhere.
    const std::vector<storage::Record>& passedOver() const { return m_passedOver; }

    // Where the current contact stands in the list (1-based) and how many the list holds,
    // once counted. recount() begins a count (on the keys, call_list_count.h) that
    // countStep() takes a step at a time (the window runs it from a timer once the list
    // has started); the steps through the list keep the place by what they read, also
    // while a count runs; another station's write, and one of this queue's during a
    // count, begin it again. Unset until counted, or when the current contact has left
    // the list (then only count() is known).
    void recount();
    bool counting() const { return m_counting != nullptr; }
    // One step of the count under way; true while it goes on.
    bool countStep();
    // The whole count at once.
    void countPlace();
    std::optional<std::int64_t> place() const;
    std::optional<std::int64_t> count() const;

private:
    bool openView();
    bool step(bool forward);
    data::Outcome write(const std::function<void(data::RecordBuffer&)>& change);
    bool calledToday(const storage::Record& r) const;
    bool calledElsewhere(const storage::Record& r) const;
    // Notes a contact shown that was called today already: not one called elsewhere.
    void noteShown();
    void writtenElsewhere();
    // The current contact is the anchor, with its key as it was, still in the list.
    bool atAnchor() const;

    data::DataFiles& m_files;
    std::function<runtime::DayNumber()> m_today;
    CallList m_list = CallList::Due;
    std::unique_ptr<storage::View> m_view;
    runtime::DayNumber m_viewDay = 0;  // the day the due view was made for
    // The current contact's key as it stood in the list: stepping goes on from there even
    // after a write moved the contact elsewhere (or out of the list).
    storage::Record m_anchor;
    storage::Record m_current;
    std::set<storage::Position> m_skipped;
    std::vector<storage::Record> m_page;  // a step's read, kept for its storage
    int m_recallDays = kDefaultRecallDays;
    data::FileWatch::Subscription m_watch;
    bool m_elsewhere = false;                    // another station wrote since the start
    std::set<storage::Position> m_calledHere;    // marked called by this queue
    std::set<storage::Position> m_calledBefore;  // shown already called today
    std::vector<storage::Record> m_passedOver;
    std::function<void()> m_told;
    std::unique_ptr<class CallListCount> m_counting;
    bool m_counted = false;
    std::int64_t m_before = 0;  // the list's contacts before the anchor
    std::int64_t m_count = 0;
    bool m_anchorIn = false;  // the anchor is still one of the list's contacts
};

}  // namespace vx::contacts
