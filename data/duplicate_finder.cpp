#include "data/duplicate_finder.h"

#include <QString>
#include <algorithm>
#include <numeric>
#include <optional>
#include <unordered_map>

#include "data/field_ids.h"
#include "platform/runtime/text_fold.h"

namespace vx::data {

using Clock = std::chrono::steady_clock;
using storage::Error;

namespace {

constexpr int kReadPage = 2000;
// The whole-file passes look at the clock every so many items, and a slice that is over
// ends between two of them: a pass over a million contacts takes hundreds of
// milliseconds, and a slice that long stalls the progress window.
constexpr std::size_t kClockEvery = 1024;

bool over(std::size_t done, Clock::time_point deadline) {
    return done % kClockEvery == 0 && Clock::now() >= deadline;
}
constexpr int kPhoneFields[] = {con::TP1, con::TP2, con::FAX, con::WRKPH, con::SPOUSEWRKPH};

// A value as text; a number another tool wrote into a text column reads as its digits.
std::string textOf(const storage::Value& v) {
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    return std::to_string(std::get<std::int64_t>(v));
}
std::int64_t numberOf(const storage::Value& v) {
    if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
    return 0;
}

// A value a contact has (a phone's digits, an e-mail) and the contact.
using KeyEntry = std::pair<std::string, std::uint32_t>;

// The values of one rule, spread over buckets by a hash of the value so that each step
// sorts one bucket: equal values share a bucket, and no step sorts the whole file.
struct KeyBuckets {
    static constexpr std::size_t kCount = 256;
    std::vector<KeyEntry> read;
    std::vector<std::vector<KeyEntry>> buckets;
    std::size_t next = 0;
    std::size_t spreadAt = 0;  // the entries of `read` spread so far

    // Spreads the entries read until the slice is over; true once all are.
    bool spread(Clock::time_point deadline) {
        if (buckets.empty()) buckets.assign(kCount, {});
        const std::hash<std::string> hash;
        while (spreadAt < read.size()) {
            KeyEntry& e = read[spreadAt++];
            buckets[hash(e.first) % kCount].push_back(std::move(e));
            if (over(spreadAt, deadline)) return false;
        }
        read = {};
        return true;
    }
    bool done() const { return next >= buckets.size(); }
    // The next bucket's pairs: each entry of a run of equal values with the run's first.
    template <typename Edge>
    void pairNext(Edge edge) {
        std::vector<KeyEntry>& b = buckets[next++];
        std::sort(b.begin(), b.end());
        std::size_t first = 0;
        for (std::size_t i = 1; i < b.size(); ++i) {
            if (b[i].first != b[first].first)
                first = i;
            else
                edge(b[first].second, b[i].second);
        }
        b = {};
    }
};

struct TextRef {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};

struct NameEntry {
    std::uint32_t block;  // a company's or a city's number
    TextRef name;
    std::uint32_t contact;
};

struct Edge {
    std::uint32_t a, b;  // a < b, contacts by their place in number order
    int reasons;
};

}  // namespace

struct DuplicateFinder::Work {
    enum class Phase { Read, Spread, Phones, Emails, Names, Group, Write, Done };
    Phase phase = Phase::Read;
    int part = 0;  // the parts of Spread (0 to 2) and of Group (0 and 1)
    // A whole-file pass broken off when a slice is over: its pass and how far it went.
    int pass = 0;
    std::size_t at = 0;
    std::vector<std::size_t> starts;  // a counting sort's places
    std::vector<NameEntry> namesOut;
    std::vector<Edge> edgesOut;
    std::vector<bool> member;  // by contact: in a pair
    std::size_t kept = 0;      // the pairs kept so far while merging

    storage::DataFile& contacts;
    std::string resultsParent;
    std::unique_ptr<storage::View> view;
    std::int64_t total = 0;
    bool readStarted = false;
    std::vector<storage::Record> page;

    std::vector<std::int64_t> pids;
    std::string shown;               // each contact's name and company as stored
    std::vector<TextRef> shownName;  // by contact
    std::vector<TextRef> shownCompany;
    std::string folded;  // the folded names the blocks refer to
    KeyBuckets phones, emails;
    std::unordered_map<std::string, std::uint32_t> blockIds;
    std::vector<bool> cityBlock;  // by block number
    std::vector<NameEntry> names;
    std::size_t nameAt = 0;  // the next block's first entry while names are compared
    struct Distinct {
        std::string_view name;
        std::u32string wide;  // for a name that is not plain ASCII
        std::size_t length;
        std::uint32_t contact;
    };
    // The block being compared, and how far: the names forwards, then read backwards.
    struct Block {
        std::size_t from = 0, to = 0;
        bool city = false;
        std::vector<Distinct> distinct;
        std::vector<std::uint32_t> order;  // the distinct names in backwards order
        int pass = 0;
        std::size_t i = 0;  // the next name to compare with those after it
    };
    std::optional<Block> block;

    std::vector<Edge> edges;
    std::vector<std::uint32_t> parent;
    // The rows to write, in order: edges by group, each group's size and number.
    std::vector<std::uint32_t> groupOf;  // by contact: its group's number (1 and up)
    std::vector<std::uint32_t> groupSize;
    std::size_t written = 0;
    std::uint32_t lastGroup = 0;
    std::int64_t seq = 0;

    Work(storage::DataFile& file, std::string parentFolder)
        : contacts(file), resultsParent(std::move(parentFolder)) {}

    std::string_view text(const std::string& arena, TextRef r) const {
        return std::string_view(arena).substr(r.offset, r.length);
    }
    static TextRef append(std::string& arena, std::string_view s) {
        TextRef r{std::uint32_t(arena.size()), std::uint32_t(s.size())};
        arena.append(s);
        return r;
    }
    std::uint32_t blockId(char kind, const std::string& fold) {
        auto [it, added] =
            blockIds.try_emplace(std::string(1, kind) + fold, std::uint32_t(cityBlock.size()));
        if (added) cityBlock.push_back(kind == 't');
        return it->second;
    }

    void take(const storage::Record& r) {
        const auto idx = std::uint32_t(pids.size());
        pids.push_back(numberOf(r.values[con::PID]));
        const std::string contact = textOf(r.values[con::CONTACT]);
        const std::string company = textOf(r.values[con::COMPANY]);
        shownName.push_back(append(shown, contact));
        shownCompany.push_back(append(shown, company));
        for (int f : kPhoneFields) {
            std::string d = phoneDigits(textOf(r.values[std::size_t(f)]));
            if (int(d.size()) >= kMinPhoneDigits) phones.read.emplace_back(std::move(d), idx);
        }
        std::string mail = duplicateFold(textOf(r.values[con::EMAIL]));
        if (!mail.empty()) emails.read.emplace_back(std::move(mail), idx);
        const std::string name = duplicateFold(contact);
        if (name.empty()) return;
        const TextRef ref = append(folded, name);
        const std::string companyFold = duplicateFold(company);
        if (!companyFold.empty()) names.push_back({blockId('c', companyFold), ref, idx});
        const std::string city = duplicateFold(textOf(r.values[con::CITY]));
        if (!city.empty()) names.push_back({blockId('t', city), ref, idx});
    }

    void edge(std::uint32_t a, std::uint32_t b, int reason) {
        if (a == b) return;
        if (a > b) std::swap(a, b);
        edges.push_back({a, b, reason});
    }

    // The names by block, each block's in the order read: a counting sort, whose two
    // passes stop when the slice is over. True once the names are in place.
    bool namesByBlock(Clock::time_point deadline) {
        if (pass == 0) {
            blockIds = {};
            starts.assign(cityBlock.size() + 1, 0);
            at = 0;
            pass = 1;
        }
        if (pass == 1) {
            while (at < names.size()) {
                ++starts[names[at++].block + 1];
                if (over(at, deadline)) return false;
            }
            std::partial_sum(starts.begin(), starts.end(), starts.begin());
            namesOut.resize(names.size());
            at = 0;
            pass = 2;
        }
        while (at < names.size()) {
            const NameEntry& n = names[at++];
            namesOut[starts[n.block]++] = n;
            if (over(at, deadline)) return false;
        }
        names.swap(namesOut);
        namesOut = {};
        starts = {};
        pass = 0;
        at = 0;
        return true;
    }

    // The values spread over their buckets, then the names put by block; true once done.
    bool spread(Clock::time_point deadline) {
        if (part == 0 && phones.spread(deadline)) part = 1;
        if (part == 1 && emails.spread(deadline)) part = 2;
        if (part == 2 && namesByBlock(deadline)) part = 3;
        if (part < 3) return false;
        part = 0;
        return true;
    }

    // Begins the next block: its names sorted, equal ones paired with the first of them,
    // the distinct ones kept to be compared.
    void beginBlock() {
        Block& b = block.emplace();
        b.from = nameAt;
        b.to = b.from;
        while (b.to < names.size() && names[b.to].block == names[b.from].block) ++b.to;
        std::sort(names.begin() + std::ptrdiff_t(b.from), names.begin() + std::ptrdiff_t(b.to),
                  [this](const NameEntry& x, const NameEntry& y) {
                      const auto nx = text(folded, x.name), ny = text(folded, y.name);
                      return nx != ny ? nx < ny : x.contact < y.contact;
                  });
        b.city = cityBlock[names[b.from].block];
        for (std::size_t i = b.from; i < b.to; ++i) {
            const auto name = text(folded, names[i].name);
            if (!b.distinct.empty() && b.distinct.back().name == name) {
                edge(b.distinct.back().contact, names[i].contact,
                     b.city ? CloseNameSameCity : SameCompanyAndName);
                continue;
            }
            Distinct d{name, {}, name.size(), names[i].contact};
            if (!isAscii(name)) {
                d.wide = QString::fromUtf8(name.data(), qsizetype(name.size())).toStdU32String();
                d.length = d.wide.size();
            }
            b.distinct.push_back(std::move(d));
        }
    }

    void compare(const Distinct& x, const Distinct& y, int reason) {
        const int limit = nameTolerance(std::min(x.length, y.length));
        if (limit == 0) return;
        const std::size_t gap = x.length > y.length ? x.length - y.length : y.length - x.length;
        if (gap > std::size_t(limit)) return;
        const int d = x.wide.empty() && y.wide.empty()
                          ? boundedDistance(x.name.data(), int(x.name.size()), y.name.data(),
                                            int(y.name.size()), limit)
                          : editDistance(x.name, y.name, limit);
        if (d <= limit) edge(x.contact, y.contact, reason);
    }

    // The names of the next block: equal ones pair with the first of them, the distinct
    // ones within reach of each other pair by their first contacts. A city's block of a
    // hundred thousand names is compared over several slices: true once the block is done.
    bool nameBlock(Clock::time_point deadline) {
        if (!block) beginBlock();
        Block& b = *block;
        const std::vector<Distinct>& distinct = b.distinct;
        const int reason = b.city ? CloseNameSameCity : CloseNameSameCompany;
        const std::size_t reach = std::size_t(kNameWindow);
        // A name's comparisons are a few hundred at most: the clock is looked at every
        // few names.
        auto due = [&b, deadline] { return b.i % 16 == 0 && Clock::now() >= deadline; };
        if (b.pass == 0) {
            while (b.i < distinct.size()) {
                const std::size_t i = b.i++;
                for (std::size_t j = i + 1; j < std::min(distinct.size(), i + 1 + reach); ++j)
                    compare(distinct[i], distinct[j], reason);
                if (due()) return false;
            }
            if (distinct.size() <= reach + 1) return endBlock();  // every two compared already
            // Again in the order of the names read backwards: a slip early in a name
            // leaves its end alike. Pairs the first pass compared are not compared again.
            std::vector<std::string> backwards(distinct.size());
            for (std::size_t i = 0; i < distinct.size(); ++i)
                backwards[i].assign(distinct[i].name.rbegin(), distinct[i].name.rend());
            b.order.resize(distinct.size());
            std::iota(b.order.begin(), b.order.end(), 0u);
            std::sort(b.order.begin(), b.order.end(),
                      [&backwards](std::uint32_t x, std::uint32_t y) {
                          return backwards[x] < backwards[y];
                      });
            b.pass = 1;
            b.i = 0;
            if (Clock::now() >= deadline) return false;
        }
        const std::vector<std::uint32_t>& order = b.order;
        while (b.i < order.size()) {
            const std::size_t i = b.i++;
            for (std::size_t j = i + 1; j < std::min(order.size(), i + 1 + reach); ++j) {
                const std::uint32_t x = order[i], y = order[j];
                if ((x > y ? x - y : y - x) > reach) compare(distinct[x], distinct[y], reason);
            }
            if (due()) return false;
        }
        return endBlock();
    }
    bool endBlock() {
        nameAt = block->to;
        block.reset();
        return true;
    }
    bool comparingNames() const { return block || nameAt < names.size(); }

    std::uint32_t find(std::uint32_t x) {
        while (parent[x] != x) x = parent[x] = parent[parent[x]];
        return x;
    }

    // Pairs made by several rules become one, in the order of their contacts: a counting
    // sort by the first contact, then each contact's pairs sorted by the second. Its
    // passes stop when the slice is over; true once done.
    bool mergeEdges(Clock::time_point deadline) {
        if (pass == 0) {
            names = {};
            folded = {};
            starts.assign(pids.size() + 1, 0);
            at = 0;
            pass = 1;
        }
        if (pass == 1) {
            while (at < edges.size()) {
                ++starts[edges[at++].a + 1];
                if (over(at, deadline)) return false;
            }
            std::partial_sum(starts.begin(), starts.end(), starts.begin());
            edgesOut.resize(edges.size());
            at = 0;
            pass = 2;
        }
        if (pass == 2) {
            while (at < edges.size()) {
                const Edge& e = edges[at++];
                edgesOut[starts[e.a]++] = e;
                if (over(at, deadline)) return false;
            }
            // starts[a] is now where the pairs of contact a end.
            edges.swap(edgesOut);
            edgesOut = {};
            at = 0;
            kept = 0;
            pass = 3;
        }
        while (at < pids.size()) {
            const std::size_t from = at == 0 ? 0 : starts[at - 1], to = starts[at];
            ++at;
            std::sort(edges.begin() + std::ptrdiff_t(from), edges.begin() + std::ptrdiff_t(to),
                      [](const Edge& x, const Edge& y) { return x.b < y.b; });
            for (std::size_t i = from; i < to; ++i) {
                if (kept > 0 && edges[kept - 1].a == edges[i].a && edges[kept - 1].b == edges[i].b)
                    edges[kept - 1].reasons |= edges[i].reasons;
                else
                    edges[kept++] = edges[i];
            }
            if (over(at, deadline)) return false;
        }
        edges.resize(kept);
        edges.shrink_to_fit();
        starts = {};
        pass = 0;
        at = 0;
        return true;
    }

    // Contacts linked by pairs are one group, numbered in the order of its lowest
    // contact; the pairs are put in the order they are written (by group, then as they
    // are), by counting. Its passes stop when the slice is over; true once done.
    bool group(Clock::time_point deadline) {
        if (pass == 0) {
            parent.resize(pids.size());
            std::iota(parent.begin(), parent.end(), 0u);
            at = 0;
            pass = 1;
        }
        if (pass == 1) {
            while (at < edges.size()) {
                const Edge& e = edges[at++];
                const auto ra = find(e.a), rb = find(e.b);
                if (ra != rb) parent[std::max(ra, rb)] = std::min(ra, rb);  // the lowest leads
                if (over(at, deadline)) return false;
            }
            member.assign(pids.size(), false);
            at = 0;
            pass = 2;
        }
        if (pass == 2) {
            while (at < edges.size()) {
                const Edge& e = edges[at++];
                member[e.a] = member[e.b] = true;
                if (over(at, deadline)) return false;
            }
            groupOf.assign(pids.size(), 0);
            groupSize.assign(1, 0);
            at = 0;
            pass = 3;
        }
        if (pass == 3) {
            while (at < pids.size()) {
                const auto i = std::uint32_t(at++);
                if (member[i]) {
                    const auto root = find(i);
                    if (root == i) {
                        groupOf[i] = std::uint32_t(groupSize.size());
                        groupSize.push_back(0);
                    }
                    ++groupSize[groupOf[root]];
                }
                if (over(at, deadline)) return false;
            }
            member = {};
            starts.assign(groupSize.size() + 1, 0);
            at = 0;
            pass = 4;
        }
        if (pass == 4) {
            while (at < edges.size()) {
                ++starts[groupOf[find(edges[at++].a)] + 1];
                if (over(at, deadline)) return false;
            }
            std::partial_sum(starts.begin(), starts.end(), starts.begin());
            edgesOut.resize(edges.size());
            at = 0;
            pass = 5;
        }
        while (at < edges.size()) {
            const Edge& e = edges[at++];
            edgesOut[starts[groupOf[find(e.a)]]++] = e;
            if (over(at, deadline)) return false;
        }
        edges.swap(edgesOut);
        edgesOut = {};
        starts = {};
        pass = 0;
        at = 0;
        return true;
    }
};

DuplicateFinder::DuplicateFinder(storage::DataFile& contacts, std::string resultsParent)
    : m_work(std::make_unique<Work>(contacts, std::move(resultsParent))) {}

DuplicateFinder::~DuplicateFinder() = default;

bool DuplicateFinder::fail(Error e) {
    m_error = std::move(e);
    m_state = State::Failed;
    m_work.reset();
    m_results.reset();
    return false;
}

void DuplicateFinder::cancel() {
    if (m_state != State::Running) return;
    m_state = State::Cancelled;
    m_work.reset();
    m_results.reset();
}

bool DuplicateFinder::run() {
    while (step(std::chrono::hours(1))) {
    }
    return m_state == State::Complete;
}

std::int64_t DuplicateFinder::contactsRead() const {
    return m_work ? std::int64_t(m_work->pids.size()) : 0;
}

std::unique_ptr<DuplicateResults> DuplicateFinder::takeResults() {
    return m_state == State::Complete ? std::move(m_results) : nullptr;
}

int DuplicateFinder::percent() const {
    if (m_state == State::Complete) return 100;
    if (!m_work) return 0;
    using P = Work::Phase;
    const Work& w = *m_work;
    switch (w.phase) {
        case P::Read:
            return int(std::min<std::int64_t>(
                60, std::int64_t(w.pids.size()) * 60 / std::max<std::int64_t>(w.total, 1)));
        case P::Spread:
            return 60;
        case P::Phones:
            return 61 + int(w.phones.next * 4 / KeyBuckets::kCount);
        case P::Emails:
            return 65 + int(w.emails.next * 4 / KeyBuckets::kCount);
        case P::Names:
            return 70 + int(w.nameAt * 12 / std::max<std::size_t>(w.names.size(), 1));
        case P::Group:
            return 82;
        case P::Write:
            return 85 + int(w.written * 15 / std::max<std::size_t>(w.edges.size(), 1));
        case P::Done:
            return 100;
    }
    return 0;
}

std::string DuplicateFinder::doing() const {
    if (!m_work) return {};
    using P = Work::Phase;
    switch (m_work->phase) {
        case P::Read:
            return "Reading contacts";
        case P::Spread:
        case P::Phones:
        case P::Emails:
            return "Comparing phones and e-mail";
        case P::Names:
            return "Comparing names";
        case P::Group:
        case P::Write:
            return "Listing the pairs";
        case P::Done:
            return {};
    }
    return {};
}

bool DuplicateFinder::step(std::chrono::milliseconds slice) {
    if (m_state != State::Running) return false;
    const auto deadline = Clock::now() + slice;
    Work& w = *m_work;
    using P = Work::Phase;
    Error e;
    if (!m_results) {
        m_results = DuplicateResults::create(w.resultsParent, e);
        if (!m_results) return fail(e);
        w.total = w.contacts.recordCount();
        storage::ViewSpec viewSpec;
        viewSpec.key = con::KeyPID;
        viewSpec.withMemos = false;
        viewSpec.withVersion = false;
        viewSpec.columns = {con::PID, con::CONTACT, con::COMPANY, con::CITY, con::EMAIL};
        for (int f : kPhoneFields) viewSpec.columns.push_back(f);
        w.view = w.contacts.view(viewSpec, e);
        if (!w.view) return fail(e);
    }
    do {
        switch (w.phase) {
            case P::Read: {
                if (w.readStarted) {
                    const storage::Record last = w.page.back();  // the page is read into
                    e = w.view->after(last, kReadPage, w.page);
                } else {
                    e = w.view->first(kReadPage, w.page);
                }
                w.readStarted = true;
                if (!e.ok()) return fail(e);
                for (const auto& r : w.page) w.take(r);
                if (w.shown.size() > 0xF0000000u || w.folded.size() > 0xF0000000u)
                    return fail(Error{storage::FunctionNotSupported, "too many contacts"});
                if (int(w.page.size()) < kReadPage) {
                    w.view.reset();
                    w.page = {};
                    w.phase = P::Spread;
                }
                break;
            }
            case P::Spread:
                if (w.spread(deadline)) w.phase = P::Phones;
                break;
            case P::Phones:
                if (w.phones.done())
                    w.phase = P::Emails;
                else
                    w.phones.pairNext([&w](auto a, auto b) { w.edge(a, b, SamePhone); });
                break;
            case P::Emails:
                if (w.emails.done())
                    w.phase = P::Names;
                else
                    w.emails.pairNext([&w](auto a, auto b) { w.edge(a, b, SameEmail); });
                break;
            case P::Names:
                if (w.comparingNames())
                    w.nameBlock(deadline);
                else
                    w.phase = P::Group;
                break;
            case P::Group:
                if (w.part == 0 && w.mergeEdges(deadline)) w.part = 1;
                if (w.part == 1 && w.group(deadline)) w.phase = P::Write;
                break;
            case P::Write: {
                storage::DataFile& out = m_results->file();
                storage::Transaction tx(m_results->database(), {&out});
                if (!tx.beginError().ok()) return fail(tx.beginError());
                storage::Record row;
                row.values.resize(duplicateResultsDef().columns.size());
                auto set = [&row](int c, storage::Value v) { row.values[std::size_t(c)] = v; };
                for (int batch = 1; w.written < w.edges.size(); ++batch) {
                    if (batch % 256 == 0 && Clock::now() >= deadline) break;
                    const Edge& edge = w.edges[w.written];
                    const std::uint32_t g = w.groupOf[w.find(edge.a)];
                    const std::int64_t size = w.groupSize[g];
                    if (g != w.lastGroup) {
                        w.lastGroup = g;
                        w.seq = 0;
                        ++m_results->groups;
                        if (size >= 3) {
                            for (int c = 0; c < int(row.values.size()); ++c)
                                set(c, duplicateResultsDef().columns[std::size_t(c)].type ==
                                               storage::ColumnType::Integer
                                           ? storage::Value(std::int64_t(0))
                                           : storage::Value(std::string()));
                            set(dup::GRP, std::int64_t(g));
                            set(dup::WHY, std::to_string(size) + " contacts");
                            set(dup::MEMBERS, size);
                            row.position = 0;
                            if (e = out.add(row); !e.ok()) return fail(e);
                        }
                    }
                    set(dup::GRP, std::int64_t(g));
                    set(dup::SEQ, ++w.seq);
                    set(dup::PIDA, w.pids[edge.a]);
                    set(dup::CONTACTA, std::string(w.text(w.shown, w.shownName[edge.a])));
                    set(dup::COMPANYA, std::string(w.text(w.shown, w.shownCompany[edge.a])));
                    set(dup::PIDB, w.pids[edge.b]);
                    set(dup::CONTACTB, std::string(w.text(w.shown, w.shownName[edge.b])));
                    set(dup::COMPANYB, std::string(w.text(w.shown, w.shownCompany[edge.b])));
                    set(dup::WHY, reasonText(edge.reasons));
                    set(dup::MEMBERS, size);
                    row.position = 0;
                    if (e = out.add(row); !e.ok()) return fail(e);
                    ++w.written;
                    ++m_results->pairs;
                }
                if (e = tx.commit(); !e.ok()) return fail(e);
                if (w.written >= w.edges.size()) w.phase = P::Done;
                break;
            }
            case P::Done:
                m_work.reset();
                m_state = State::Complete;
                return false;
        }
    } while (Clock::now() < deadline);
    return true;
}

}  // namespace vx::data
