#include "glance/glance_counts.h"

#include <QString>
#include <algorithm>
#include <cstdio>

#include "data/field_ids.h"
#include "platform/runtime/text_fold.h"

namespace vx::glance {

namespace {

constexpr const char* kNotHidden = "(Con:LeadCat<>'Hide')";
// Groups one statement counts at most: a slice ends there and the next goes on after
// the last group's value, so that a salesman of 100,000 contacts is a step of its own.
constexpr int kGroupsPerStep = 8;
// Positions a count in physical order takes a step (a column without a key).
constexpr storage::Position kPositionsPerStep = 100000;

std::string dayLabel(runtime::DayNumber day) {
    const runtime::CivilDate d = runtime::dateFromDay(day);
    char text[16];
    std::snprintf(text, sizeof text, "%02d/%02d", d.month, d.day);
    return text;
}

std::string textOf(const storage::Value& v) {
    if (const auto* s = std::get_if<std::string>(&v)) return s->empty() ? "(none)" : *s;
    return std::to_string(std::get<std::int64_t>(v));
}

std::int64_t dayOf(const storage::Value& v) {
    const auto* i = std::get_if<std::int64_t>(&v);
    return i ? *i : 0;
}

storage::ViewSpec viewSpecOf(int key, std::string filter, std::vector<storage::Value> range = {}) {
    storage::ViewSpec s;
    s.key = key;
    s.filter = std::move(filter);
    s.rangeEqual = std::move(range);
    s.withMemos = false;
    return s;
}

std::string num(std::int64_t v) { return std::to_string(v); }

// The bar a group falls in; nullptr for a value outside the chart (a text another tool
// stored in a date column sorts after every number).
Bar* barAt(Chart& c, std::int64_t index) {
    return index >= 0 && index < std::int64_t(c.bars.size()) ? &c.bars[size_t(index)] : nullptr;
}
void addTo(Chart& c, std::int64_t index, std::int64_t count) {
    if (Bar* b = barAt(c, index)) b->count += count;
}

// Records a pass reads a step.
constexpr int kPassPage = 1000;

}  // namespace

// One count: a view's records grouped by a column, folded into a chart's bars.
struct GlanceCounts::Step {
    data::FileId file;
    storage::ViewSpec viewSpec;
    int column = 0;
    int sumColumn = -1;
    std::function<void(Chart&, const storage::GroupCount&)> fold;
    size_t chart = 0;
    // The count starts after this value, and goes on after each slice's last group.
    // The lower bound of a count is given here, not in its filter: with two lower bounds
    // on the key SQLite may seek by the filter's, and each slice would read from there.
    std::optional<storage::Value> after;
    // A pass instead of a count: the view is read a page a step, each record handed to
    // `each` (`fold` unused), going on after the last record of the page before.
    std::function<void(const storage::Record&)> each;
    std::optional<storage::Record> last;
    // A count in physical order: the positions counted so far, and the file's last.
    storage::Position done = 0, end = -1;
};

GlanceCounts::GlanceCounts(data::DataFiles& files, runtime::DayNumber today, bool billing)
    : m_files(files), m_today(today), m_billing(billing) {
    m_files.contacts().rm.open();
    m_files.issue().rm.open();
    if (m_billing) m_files.work().rm.open();
    plan();
}

GlanceCounts::~GlanceCounts() {
    m_files.contacts().rm.close();
    m_files.issue().rm.close();
    if (m_billing) m_files.work().rm.close();
}

const Chart* GlanceCounts::chart(ChartId id) const {
    for (const Chart& c : m_charts)
        if (c.id == id) return &c;
    return nullptr;
}

void GlanceCounts::plan() {
    using namespace data;
    m_charts.clear();
    m_steps.clear();
    const runtime::DayNumber t = m_today;

    // Recalls due: what the call list will hold on each of the next days, and what it
    // holds already from before today.
    {
        Chart c{ChartId::RecallsDue, "Recalls due", {}, false};
        Bar overdue{"Overdue",
                    0,
                    0,
                    0,
                    FileId::Contacts,
                    viewSpecOf(con::KeyRCDate, "((con:rcdate>0)and" + std::string(kNotHidden) +
                                                   "and(con:rcdate<" + num(t) + "))")};
        c.bars.push_back(overdue);
        for (int i = 0; i < kDaysAhead; ++i)
            c.bars.push_back({dayLabel(t + i), 0, 0, 0, FileId::Contacts,
                              viewSpecOf(con::KeyRCDate, "((con:rcdate=" + num(t + i) + ")and" +
                                                             kNotHidden + ")")});
        m_charts.push_back(c);
        // Every contact with a recall date, hidden or not: the key holds all it needs,
        // so the count never looks into the records; the hidden pass takes those off.
        m_steps.push_back(
            {FileId::Contacts,
             viewSpecOf(con::KeyRCDate, "(con:rcdate<=" + num(t + kDaysAhead - 1) + ")"),
             con::RCDATE, -1,
             [t](Chart& c, const storage::GroupCount& g) {
                 const std::int64_t d = dayOf(g.value);
                 if (d > 0) addTo(c, d < t ? 0 : 1 + (d - t), g.count);
             },
             m_charts.size() - 1, storage::Value(std::int64_t(0))});
    }
    // Last calls: Contacts has no key on the last-call date, so this one count reads
    // the file in physical order.
    {
        Chart c{ChartId::LastCalls, "Last calls logged", {}, false};
        const runtime::DayNumber from = t - (kDaysBack - 1);
        for (int i = 0; i < kDaysBack; ++i)
            c.bars.push_back(
                {dayLabel(from + i), 0, 0, 0, FileId::Contacts,
                 viewSpecOf(-1, "((con:lcl=" + num(from + i) + ")and" + kNotHidden + ")")});
        m_charts.push_back(c);
        m_steps.push_back({FileId::Contacts,
                           viewSpecOf(-1, "((con:lcl>=" + num(from) + ")and(con:lcl<=" + num(t) +
                                              ")and" + kNotHidden + ")"),
                           con::LCL, -1,
                           [from](Chart& c, const storage::GroupCount& g) {
                               addTo(c, dayOf(g.value) - from, g.count);
                           },
                           m_charts.size() - 1});
    }
    // Lead categories as the key groups them (without case, as it orders); HOT first.
    {
        m_charts.push_back({ChartId::LeadCategories, "Contacts by lead category", {}, false});
        m_steps.push_back({FileId::Contacts, viewSpecOf(con::KeyLeadCat, ""), con::LEADCAT, -1,
                           [](Chart& c, const storage::GroupCount& g) {
                               Bar b{textOf(g.value),
                                     g.count,
                                     0,
                                     0,
                                     FileId::Contacts,
                                     viewSpecOf(con::KeyLeadCat, "", {g.value})};
                               const bool hot =
                                   QString::fromStdString(b.label).compare(
                                       QStringLiteral("HOT"), Qt::CaseInsensitive) == 0;
                               c.bars.insert(hot ? c.bars.begin() : c.bars.end(), std::move(b));
                           },
                           m_charts.size() - 1});
    }
    {
        m_charts.push_back({ChartId::Salesmen, "Contacts by salesman", {}, false});
        m_steps.push_back({FileId::Contacts, viewSpecOf(con::KeyUSER1, ""), con::USER1, -1,
                           [](Chart& c, const storage::GroupCount& g) {
                               c.bars.push_back({textOf(g.value), g.count, 0, 0, FileId::Contacts,
                                                 viewSpecOf(con::KeyUSER1, kNotHidden, {g.value})});
                           },
                           m_charts.size() - 1});
    }
    // The hidden contacts, few beside the others, read once a page at a time through
    // their category's key: what they added to the recalls and the salesmen above is
    // taken off when the count ends. Looking into every record for its category instead
    // would cost a seek a contact.
    {
        m_hiddenRecalls.assign(size_t(1 + kDaysAhead), 0);
        m_hiddenSalesmen.clear();
        storage::ViewSpec hidden =
            viewSpecOf(con::KeyLeadCat, "(Con:LeadCat='Hide')", {std::string("Hide")});
        hidden.columns = {con::LEADCAT, con::RCDATE, con::USER1};
        hidden.withVersion = false;
        Step pass{FileId::Contacts, hidden, con::LEADCAT, -1, {}, 0, {}, {}, {}};
        const runtime::DayNumber last = t + kDaysAhead - 1;
        pass.each = [this, t, last](const storage::Record& r) {
            const std::int64_t rc = r.integer(con::RCDATE);
            if (rc > 0 && rc <= last) ++m_hiddenRecalls[size_t(rc < t ? 0 : 1 + (rc - t))];
            // The salesman key holds a contact with either field set; it groups
            // salesmen by their folded text, as it orders them.
            const std::string& user = r.text(con::USER1);
            if (!user.empty() || rc != 0) ++m_hiddenSalesmen[runtime::foldedKey(user)];
        };
        m_steps.push_back(std::move(pass));
    }
    {
        constexpr const char* kOpen = "(iss:dateres=0)";
        m_charts.push_back({ChartId::OpenIssues, "Open issues by type", {}, false});
        m_steps.push_back({FileId::Issue, viewSpecOf(iss::KeyType, kOpen), iss::TYPE, -1,
                           [kOpen](Chart& c, const storage::GroupCount& g) {
                               c.bars.push_back({textOf(g.value), g.count, 0, 0, FileId::Issue,
                                                 viewSpecOf(iss::KeyType, kOpen, {g.value})});
                           },
                           m_charts.size() - 1});
    }
    // Contacts come in by an import, the lead import or the transfer, per week of the day
    // each was stamped with: counted on the import date's key, which holds no contact
    // entered by hand.
    {
        Chart c{ChartId::Imported, "Contacts imported per week", {}, false};
        const runtime::DayNumber first = weekStart(t) - 7 * (kWeeksBack - 1);
        for (int w = 0; w < kWeeksBack; ++w) {
            const runtime::DayNumber a = first + 7 * w;
            c.bars.push_back(
                {dayLabel(a), 0, 0, 0, FileId::Contacts,
                 viewSpecOf(con::KeyImpDate, "((con:impdate>=" + num(a) +
                                                 ")and(con:impdate<=" + num(a + 6) + "))")});
        }
        m_charts.push_back(c);
        m_steps.push_back(
            {FileId::Contacts,
             viewSpecOf(con::KeyImpDate, "(con:impdate<=" + num(first + 7 * kWeeksBack - 1) + ")"),
             con::IMPDATE, -1,
             [first](Chart& c, const storage::GroupCount& g) {
                 const std::int64_t d = dayOf(g.value);
                 if (d >= first) addTo(c, (d - first) / 7, g.count);
             },
             m_charts.size() - 1, storage::Value(std::int64_t(first - 1))});
    }
    if (m_billing) {
        Chart c{ChartId::HoursBilled, "Hours and amounts billed per week", {}, true};
        const runtime::DayNumber first = weekStart(t) - 7 * (kWeeksBack - 1);
        for (int w = 0; w < kWeeksBack; ++w) {
            const runtime::DayNumber a = first + 7 * w;
            c.bars.push_back(
                {dayLabel(a), 0, 0, 0, FileId::Work,
                 viewSpecOf(wrk::KeyDateIn,
                            "((wrk:datein>=" + num(a) + ")and(wrk:datein<=" + num(a + 6) + "))")});
        }
        m_charts.push_back(c);
        const auto viewSpec =
            viewSpecOf(wrk::KeyDateIn, "(wrk:datein<=" + num(first + 7 * kWeeksBack - 1) + ")");
        auto week = [first](const storage::GroupCount& g) {
            const std::int64_t d = dayOf(g.value);
            return d >= first ? (d - first) / 7 : -1;
        };
        const storage::Value before(std::int64_t(first - 1));
        m_steps.push_back({FileId::Work, viewSpec, wrk::DATEIN, wrk::ET,
                           [week](Chart& c, const storage::GroupCount& g) {
                               addTo(c, week(g), g.count);
                               if (Bar* b = barAt(c, week(g))) b->hours += g.sum;
                           },
                           m_charts.size() - 1, before});
        m_steps.push_back({FileId::Work, viewSpec, wrk::DATEIN, wrk::AMT,
                           [week](Chart& c, const storage::GroupCount& g) {
                               if (Bar* b = barAt(c, week(g))) b->amount += g.sum;
                           },
                           m_charts.size() - 1, before});
    }
}

std::vector<GlanceCounts::Planned> GlanceCounts::planned() const {
    std::vector<Planned> out;
    for (const Step& s : m_steps)
        if (!s.each) out.push_back({s.file, s.viewSpec, s.column, s.sumColumn});
    return out;
}

bool GlanceCounts::done() const { return m_next >= m_steps.size(); }

void GlanceCounts::restart() {
    m_error.clear();
    m_next = 0;
    plan();
}

bool GlanceCounts::step() {
    if (done()) return false;
    Step& s = m_steps[m_next];
    auto& set = m_files.of(s.file);
    storage::Error e;
    std::vector<storage::GroupCount> groups;
    if (set.fm.ensureOpen() != data::Outcome::Ok || !set.fm.file()) {
        e = storage::Error{storage::FileNotOpen, set.fm.def().label};
    } else if (auto view = set.fm.file()->view(s.viewSpec, e); view && s.each) {
        std::vector<storage::Record> page;
        e = s.last ? view->after(*s.last, kPassPage, page) : view->first(kPassPage, page);
        if (e.ok()) {
            for (const auto& r : page) s.each(r);
            if (int(page.size()) < kPassPage)
                ++m_next;
            else
                s.last = page.back();
            if (done()) takeOffHidden();
            return !done();
        }
    } else if (view && s.viewSpec.key < 0) {
        if (s.end < 0) {
            // Where the file ends now: what another station adds meanwhile is for the
            // next count.
            storage::ViewSpec all;
            all.columns = {s.column};
            all.withVersion = false;
            std::vector<storage::Record> lastOne;
            auto tail = set.fm.file()->view(all, e);
            if (tail) e = tail->last(1, lastOne);
            s.end = lastOne.empty() ? 0 : lastOne.back().position;
        }
        const storage::Position upTo = std::min(s.end, s.done + kPositionsPerStep);
        if (e.ok() && s.done < s.end)
            e = view->countByPositions(s.column, s.done, upTo, s.sumColumn, groups);
        if (e.ok()) {
            for (const auto& g : groups) s.fold(m_charts[s.chart], g);
            s.done = upTo;
            if (s.done >= s.end) ++m_next;
            if (done()) takeOffHidden();
            return !done();
        }
    } else if (view) {
        e = view->countBy(s.column, s.after, kGroupsPerStep, s.sumColumn, groups);
    }
    if (!e.ok()) {
        if (m_error.empty()) m_error = set.fm.def().label + ": " + e.detail;
        m_next = m_steps.size();
        return false;
    }
    for (const auto& g : groups) s.fold(m_charts[s.chart], g);
    if (int(groups.size()) < kGroupsPerStep)
        ++m_next;
    else
        s.after = groups.back().value;
    if (done()) takeOffHidden();
    return !done();
}

void GlanceCounts::takeOffHidden() {
    for (Chart& c : m_charts) {
        if (c.id == ChartId::RecallsDue)
            for (size_t i = 0; i < c.bars.size() && i < m_hiddenRecalls.size(); ++i)
                c.bars[i].count -= m_hiddenRecalls[i];
        if (c.id == ChartId::Salesmen) {
            for (Bar& b : c.bars) {
                const auto* v = std::get_if<std::string>(&b.viewSpec.rangeEqual.at(0));
                if (auto it = m_hiddenSalesmen.find(runtime::foldedKey(v ? *v : std::string()));
                    it != m_hiddenSalesmen.end())
                    b.count -= it->second;
            }
            // A salesman of hidden contacts only has none to show.
            std::erase_if(c.bars, [](const Bar& b) { return b.count <= 0; });
        }
    }
}

void GlanceCounts::runAll() {
    while (step()) {
    }
}

}  // namespace vx::glance
