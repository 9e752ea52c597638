#pragma once
// The figures of the office at a glance: each chart a list of bars, each bar the number
// of records of one view (and, for the work log, the hours and amounts over them). A
// bar carries the view it counts, so that the list a click opens holds exactly the
// records the bar counted.
//
// The counting runs through the storage views' countBy, one statement a step, each on a
// key's index where the file has one; the caller runs steps in timed slices (the window
// from a timer) so that no count holds the event loop for long. Nothing here is a widget.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/data_files.h"
#include "platform/runtime/day_number.h"
#include "platform/storage/view.h"

namespace vx::glance {

enum class ChartId {
    RecallsDue,      // the next 30 days, the overdue ones as one bar first
    LastCalls,       // the past 30 days by last-call date
    LeadCategories,  // HOT first, then the others in key order
    Salesmen,        // by CON:USER1, hidden contacts left out as the browse does
    OpenIssues,      // issues without a resolution date, by type
    Imported,        // contacts by the week of CON:IMPDATE (the imports, leads and transfers)
    HoursBilled,     // the work log by week of WRK:DATEIN: hours and amounts
};

struct Bar {
    std::string label;
    std::int64_t count = 0;
    std::int64_t hours = 0;   // WRK:ET in hundredths
    std::int64_t amount = 0;  // WRK:AMT in cents
    data::FileId file = data::FileId::Contacts;
    storage::ViewSpec viewSpec;  // the records this bar counts, in a list's order
};

struct Chart {
    ChartId id;
    std::string title;
    std::vector<Bar> bars;
    bool summed = false;  // the bars have hours and amounts (the work log)
};

// The days and weeks the charts cover, from today.
inline constexpr int kDaysAhead = 30;
inline constexpr int kDaysBack = 30;
inline constexpr int kWeeksBack = 8;

class GlanceCounts {
public:
    // `billing`: the office has the work log switched on (its chart is left out when not).
    GlanceCounts(data::DataFiles& files, runtime::DayNumber today, bool billing);
    ~GlanceCounts();

    // Begins a count again from the start (a refresh); the charts keep their bars' views
    // and go back to zero.
    void restart();
    // One statement of the count; false once every chart is counted (or a read failed).
    bool step();
    bool done() const;
    // The first read error met, empty when none.
    const std::string& error() const { return m_error; }
    // Runs every step at once (tests, the benchmark's baseline).
    void runAll();

    const std::vector<Chart>& charts() const { return m_charts; }
    // The counts a count runs, each a view and the column it counts by: for the
    // query-plan guard and the benchmark (the hidden contacts' pass reads pages of a
    // view, which the views' own guard covers).
    struct Planned {
        data::FileId file;
        storage::ViewSpec viewSpec;
        int column;
        int sumColumn;
    };
    std::vector<Planned> planned() const;
    // The index of the step the next step() goes on with (passes counted too).
    size_t current() const { return m_next; }
    const Chart* chart(ChartId id) const;
    runtime::DayNumber today() const { return m_today; }

private:
    struct Step;
    void plan();
    void takeOffHidden();

    data::DataFiles& m_files;
    runtime::DayNumber m_today;
    bool m_billing;
    std::vector<Chart> m_charts;
    std::vector<Step> m_steps;
    size_t m_next = 0;
    std::string m_error;
    // The hidden contacts among those counted: by recall bar, and by salesman (folded
    // as the key compares).
    std::vector<std::int64_t> m_hiddenRecalls;
    std::map<std::string, std::int64_t> m_hiddenSalesmen;
};

// The Monday that starts the week of `day` (day 1 was a Monday).
inline runtime::DayNumber weekStart(runtime::DayNumber day) { return day - (day - 1) % 7; }

}  // namespace vx::glance
