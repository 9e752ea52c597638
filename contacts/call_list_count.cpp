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
storage::Error total(storage::DataFile& file, const storage::ViewSpec& spec, int column,
                     const std::optional<storage::Value>& after, std::int64_t& out) {
    out = 0;
    storage::Error e;
    std::unique_ptr<storage::View> view = file.view(spec, e);
    if (!view) return e;
    std::vector<storage::GroupCount> groups;
    if (e = view->countBy(column, after, 0, -1, groups); !e.ok()) return e;
    for (const storage::GroupCount& g : groups) out += g.count;
    return {};
}

// Every record of the view, a page at a time; `each` false stops.
template <typename Each>
storage::Error eachRecord(storage::DataFile& file, const storage::ViewSpec& spec, Each each) {
    storage::Error e;
    std::unique_ptr<storage::View> view = file.view(spec, e);
    if (!view) return e;
    std::vector<storage::Record> page;
    if (e = view->first(kPage, page); !e.ok()) return e;
    while (!page.empty()) {
        for (const storage::Record& r : page)
            if (!each(r)) return {};
        const storage::Record last = page.back();
        if (e = view->after(last, kPage, page); !e.ok()) return e;
    }
    return {};
}

std::int64_t dayOf(const storage::Record& r) {
    return std::holds_alternative<std::int64_t>(r.values[size_t(RCDATE)]) ? r.integer(RCDATE) : 0;
}

}  // namespace

storage::Error countCallList(storage::DataFile& file, CallList list, runtime::DayNumber today,
                             const storage::Record& at, ListPlace& out) {
    out = ListPlace{};
    const bool placed = at.position != 0;
    storage::Error e;
    if (list == CallList::Hot) {
        if (e = total(file, specOf(KeyLeadCat, kHotFilter), LEADCAT, std::nullopt, out.count);
            !e.ok())
            return e;
        if (!placed) return {};
        // Every HOT contact has the one key value: the list goes in the order they were added.
        return eachRecord(file, specOf(KeyLeadCat, kHotFilter, {}, {LEADCAT}),
                          [&](const storage::Record& r) {
                              if (r.position >= at.position) return false;
                              ++out.before;
                              return true;
                          });
    }
    const storage::Value notSet{std::int64_t(0)};
    const std::string upTo = "(con:rcdate<=" + std::to_string(today) + ")";
    if (e = total(file, specOf(KeyRCDate, upTo), RCDATE, notSet, out.count); !e.ok()) return e;
    const std::int64_t day = placed ? dayOf(at) : 0;
    if (placed) {
        const std::string earlier = "(con:rcdate<" + std::to_string(day) + ")";
        if (e = total(file, specOf(KeyRCDate, earlier), RCDATE, notSet, out.before); !e.ok())
            return e;
        // Those due on the same day and added before it, from the key's entries alone.
        e = eachRecord(file, specOf(KeyRCDate, "", {storage::Value{day}}, {RCDATE}),
                       [&](const storage::Record& r) {
                           if (r.position >= at.position) return false;
                           ++out.before;
                           return true;
                       });
        if (!e.ok()) return e;
    }
    // The hidden contacts were counted with the others: taken off again.
    return eachRecord(
        file, specOf(KeyLeadCat, "(Con:LeadCat='Hide')", {std::string("Hide")}, {LEADCAT, RCDATE}),
        [&](const storage::Record& r) {
            const std::int64_t rc = dayOf(r);
            if (rc <= 0 || rc > today) return true;
            --out.count;
            if (placed && (rc < day || (rc == day && r.position < at.position))) --out.before;
            return true;
        });
}

}  // namespace vx::contacts
