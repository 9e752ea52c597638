/*
 * Counts a call list and one contact's place in it as a small state machine: each step() runs one
 * grouped count or reads one page, adjusts m_result and moves to the next stage. The due list goes
 * through Total, Earlier, Before and Hidden, the HOT list through Total and Before; with no
 * contact to place, Earlier and Before drop out. The due figures still include hidden contacts
 * until Hidden has run, so result() is final once step() has returned true with error() ok.
 */
#include "contacts/call_list_count.h"

#include "data/field_ids.h"

namespace vx::contacts {

namespace {

using data::con::KeyLeadCat;
using data::con::KeyRCDate;
using data::con::LEADCAT;
using data::con::RCDATE;

constexpr int kPage = 1000;

storage::ViewSpec specOf(int key, std::string filter, std::vector<storage::Value> range = {},
                         std::vector<int> columns = {}) {
    storage::ViewSpec s;
    s.key = key;
    s.filter = std::move(filter);
    s.rangeEqual = std::move(range);
    s.columns = std::move(columns);
    s.withVersion = false;
    return s;
}

// The view's records, all groups of `column` after `after` summed.
storage::Error total(storage::DataFile& file, const storage::ViewSpec& viewSpec, int column,
                     const std::optional<storage::Value>& after, std::int64_t& out) {
    storage::Error e;
    std::unique_ptr<storage::View> view = file.view(viewSpec, e);
    if (!view) return e;
    std::vector<storage::GroupCount> groups;
    if (e = view->countBy(column, after, 0, -1, groups); !e.ok()) return e;
    // Adds to out instead of setting it, so the figure passed in must start at 0, as the members
    // of ListPlace do.
    for (const storage::GroupCount& g : groups) out += g.count;
    return {};
}

// A value that is not an integer gives day 0, which the Hidden stage passes over.
std::int64_t dayOf(const storage::Record& r) {
    return std::holds_alternative<std::int64_t>(r.values[size_t(RCDATE)]) ? r.integer(RCDATE) : 0;
}

}  // namespace

// A view read a page a time, from where the last page ended; `each` false stops it.
struct CallListCount::Pager {
    std::unique_ptr<storage::View> view;
    std::vector<storage::Record> page;
    bool started = false;

    // One page; true once the view has no more (or `each` stopped it).
    template <typename Each>
    bool next(Each each, storage::Error& e) {
        if (!started) {
            started = true;
            e = view->first(kPage, page);
        } else {
            // A copy, because after() refills the page this record lies in.
            const storage::Record last = page.back();
            e = view->after(last, kPage, page);
        }
        // A short page does not end the view; the empty read after it does.
        if (!e.ok() || page.empty()) return true;
        for (const storage::Record& r : page)
            if (!each(r)) return true;
        return false;
    }
};

CallListCount::CallListCount(storage::DataFile& file, CallList list, runtime::DayNumber today,
                             storage::Record at)
    : m_file(file), m_list(list), m_today(today), m_at(std::move(at)) {
    // Tests m_at, since the parameter has been moved from by now.
    if (m_at.position != 0 && list == CallList::Due) m_day = dayOf(m_at);
}

// Defined here because unique_ptr needs the complete Pager to delete it.
CallListCount::~CallListCount() = default;

void CallListCount::fail(const storage::Error& e) {
    m_error = e;
    m_stage = Stage::Ended;
    m_pager.reset();
}

// Drops the last stage's view and opens the one for s; true means the count has ended, by
// completion or by a failed view.
bool CallListCount::nextStage(Stage s) {
    m_pager.reset();
    m_stage = s;
    storage::ViewSpec viewSpec;
    if (s == Stage::Before) {
        if (m_at.position == 0)
            return nextStage(m_list == CallList::Hot ? Stage::Ended : Stage::Hidden);
        // Every HOT contact has the one key value, and the contacts due on one day share
        // theirs: either way those before `at` are the ones added before it.
        viewSpec = m_list == CallList::Hot
                       ? specOf(KeyLeadCat, kHotFilter, {}, {LEADCAT})
                       : specOf(KeyRCDate, "", {storage::Value{m_day}}, {RCDATE});
    } else if (s == Stage::Hidden) {
        viewSpec =
            specOf(KeyLeadCat, "(Con:LeadCat='Hide')", {std::string("Hide")}, {LEADCAT, RCDATE});
    } else {
        return s == Stage::Ended;
    }
    storage::Error e;
    auto view = m_file.view(viewSpec, e);
    if (!view) {
        fail(e);
        return true;
    }
    m_pager = std::make_unique<Pager>();
    m_pager->view = std::move(view);
    return false;
}

bool CallListCount::step() {
    storage::Error e;
    // Counting the groups after 0 leaves out contacts with recall date 0, which the date filters
    // alone would let through.
    const storage::Value notSet{std::int64_t(0)};
    switch (m_stage) {
        case Stage::Total:
            e = m_list == CallList::Hot
                    ? total(m_file, specOf(KeyLeadCat, kHotFilter), LEADCAT, std::nullopt,
                            m_result.count)
                    : total(m_file,
                            specOf(KeyRCDate, "(con:rcdate<=" + std::to_string(m_today) + ")"),
                            RCDATE, notSet, m_result.count);
            if (!e.ok()) break;
            // Earlier needs no pager, so setting the stage is enough; the comma expression then
            // yields false, for more to do.
            return m_list == CallList::Due && m_at.position != 0 ? (m_stage = Stage::Earlier, false)
                                                                 : nextStage(Stage::Before);
        case Stage::Earlier:
            e = total(m_file, specOf(KeyRCDate, "(con:rcdate<" + std::to_string(m_day) + ")"),
                      RCDATE, notSet, m_result.before);
            if (!e.ok()) break;
            return nextStage(Stage::Before);
        case Stage::Before: {
            const bool done = m_pager->next(
                [this](const storage::Record& r) {
                    // Equal keys come in position order, so the first position not below m_at's
                    // ends the stage: with 4, 9 and 15 and the contact at 9, before grows by 1.
                    if (r.position >= m_at.position) return false;
                    ++m_result.before;
                    return true;
                },
                e);
            if (!e.ok()) break;
            return done ? nextStage(m_list == CallList::Hot ? Stage::Ended : Stage::Hidden) : false;
        }
        case Stage::Hidden: {
            // The hidden contacts were counted with the others: taken off again.
            const bool placed = m_at.position != 0;
            const bool done = m_pager->next(
                [this, placed](const storage::Record& r) {
                    const std::int64_t rc = dayOf(r);
                    // Skips what Total never counted, so that nothing is taken off twice.
                    if (rc <= 0 || rc > m_today) return true;
                    --m_result.count;
                    // With today 100 and the contact on day 90 at position 50, a hidden one on day
                    // 80, or on day 90 at position 40, lowers both figures; one on day 95 lowers
                    // count alone.
                    if (placed && (rc < m_day || (rc == m_day && r.position < m_at.position)))
                        --m_result.before;
                    return true;
                },
                e);
            if (!e.ok()) break;
            return done ? nextStage(Stage::Ended) : false;
        }
        case Stage::Ended:
            return true;
    }
    // Reached by the breaks above, each with an error in e.
    fail(e);
    return true;
}

storage::Error countCallList(storage::DataFile& file, CallList list, runtime::DayNumber today,
                             const storage::Record& at, ListPlace& out) {
    CallListCount count(file, list, today, at);
    while (!count.step()) {
    }
    // After a failure this holds partial figures, so check the returned error first.
    out = count.result();
    return count.error();
}

}  // namespace vx::contacts
