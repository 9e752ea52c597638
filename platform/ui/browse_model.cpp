#include "browse_model.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace vx::ui {

namespace {

// Bytes of a text key that the estimate looks at: enough to tell "Ca" from "Co" and
// "Cat" from "Cow", few enough to stay exact in a double.
constexpr int kEstimateBytes = 8;
constexpr int kDigits = 96;  // printable ASCII, 0x20 .. 0x7f

}  // namespace

BrowseModel::BrowseModel(QObject* parent) : QAbstractTableModel(parent) {}
BrowseModel::~BrowseModel() = default;

void BrowseModel::setColumns(std::vector<BrowseColumn> columns) {
    beginResetModel();
    m_columns = std::move(columns);
    m_pictures.clear();
    for (const auto& c : m_columns)
        m_pictures.push_back(runtime::Picture::fromText(c.def.picture.toStdString()));
    endResetModel();
}

std::unique_ptr<storage::View> BrowseModel::setView(std::unique_ptr<storage::View> view,
                                                    BrowseOrder order, BrowseOrder* previous) {
    // The rows stay until the first read of the new view replaces them (a read that
    // fails empties the list): a page of the same size is then redrawn in place rather
    // than reset twice. Without a view there is nothing to show.
    if (!view) replaceRows({});
    std::unique_ptr<storage::View> old = std::exchange(m_view, std::move(view));
    if (previous)
        *previous = std::exchange(m_order, std::move(order));
    else
        m_order = std::move(order);
    m_firstKey.reset();
    m_lastKey.reset();
    return old;
}

void BrowseModel::setPageSize(int rows) {
    rows = std::max(1, rows);
    if (rows == m_pageSize) return;
    const bool grew = rows > m_pageSize;
    m_pageSize = rows;
    if (!m_view) return;
    if (int(m_rows.size()) > m_pageSize) {
        auto kept = m_rows;
        kept.resize(size_t(m_pageSize));
        replaceRows(std::move(kept));
    } else if (grew && !m_rows.empty()) {
        // Top up below, then above when the order ends first.
        std::vector<storage::Record> page = m_rows, more;
        if (m_view->after(page.back(), m_pageSize - int(page.size()), more).ok())
            page.insert(page.end(), more.begin(), more.end());
        if (int(page.size()) < m_pageSize &&
            m_view->before(page.front(), m_pageSize - int(page.size()), more).ok())
            page.insert(page.begin(), more.begin(), more.end());
        replaceRows(std::move(page));
    }
}

void BrowseModel::replaceRows(std::vector<storage::Record> rows) {
    // A new page is told as changed cells, with rows added or taken at its end: never
    // as a reset, which makes the view measure every header text again.
    const int had = int(m_rows.size()), has = int(rows.size());
    if (has < had) {
        beginRemoveRows({}, has, had - 1);
        m_rows.resize(size_t(has));
        endRemoveRows();
    }
    const int kept = std::min(had, has);
    for (int r = 0; r < kept; ++r) std::swap(m_rows[size_t(r)], rows[size_t(r)]);
    if (kept > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(kept - 1, columnCount() - 1));
    if (has > had) {
        beginInsertRows({}, had, has - 1);
        std::move(rows.begin() + had, rows.end(), std::back_inserter(m_rows));
        endInsertRows();
    }
    // The records of the old page are read into at the next read: their texts keep
    // their buffers.
    m_spare = std::move(rows);
}

void BrowseModel::noteBounds(const storage::Record* first, const storage::Record* last) {
    if (m_order.estimate == Estimate::None) return;
    // Only what the estimate reads of a bound: its position and its estimate column.
    const size_t col = size_t(m_order.estimateColumn);
    auto keep = [col](std::optional<storage::Record>& bound, const storage::Record& r) {
        if (col >= r.values.size()) return;
        bound.emplace();
        bound->position = r.position;
        bound->values.resize(col + 1);
        bound->values[col] = r.values[col];
    };
    if (first) keep(m_firstKey, *first);
    if (last) keep(m_lastKey, *last);
}

// The first and last keys of the order change only when records are written, so each is
// read once per view (and again after a refresh), and only when an estimate needs it: a
// list showing the first page needs no far bound until the highlight leaves the first
// record, which keeps opening and changing order to the one read of the page.
const storage::Record* BrowseModel::firstBound() const {
    std::vector<storage::Record> one;
    if (!m_firstKey && m_view && m_view->first(1, one).ok() && !one.empty())
        m_firstKey = one.front();
    return m_firstKey ? &*m_firstKey : nullptr;
}

const storage::Record* BrowseModel::lastBound() const {
    std::vector<storage::Record> one;
    if (!m_lastKey && m_view && m_view->last(1, one).ok() && !one.empty()) m_lastKey = one.front();
    return m_lastKey ? &*m_lastKey : nullptr;
}

void BrowseModel::forgetBounds() {
    m_firstKey.reset();
    m_lastKey.reset();
}

storage::Error BrowseModel::readFirst() {
    if (!m_view) return {};
    storage::Error e = m_view->first(m_pageSize, m_spare);
    replaceRows(e.ok() ? std::move(m_spare) : std::vector<storage::Record>{});
    noteBounds(m_rows.empty() ? nullptr : &m_rows.front(), nullptr);
    return e;
}

storage::Error BrowseModel::readLast() {
    if (!m_view) return {};
    storage::Error e = m_view->last(m_pageSize, m_spare);
    replaceRows(e.ok() ? std::move(m_spare) : std::vector<storage::Record>{});
    noteBounds(nullptr, m_rows.empty() ? nullptr : &m_rows.back());
    return e;
}

storage::Error BrowseModel::scrollBy(int rows, int* moved) {
    if (moved) *moved = 0;
    if (!m_view || rows == 0) return {};
    if (m_rows.empty()) return readFirst();
    std::vector<storage::Record> more = std::move(m_spare);
    storage::Error e = rows > 0 ? m_view->after(m_rows.back(), rows, more)
                                : m_view->before(m_rows.front(), -rows, more);
    if (!e.ok() || more.empty()) return e;
    // The new page: what stays of this one and the records read, moved, not copied.
    const size_t total = m_rows.size() + more.size();
    const size_t drop = total > size_t(m_pageSize) ? total - size_t(m_pageSize) : 0;
    std::vector<storage::Record> page;
    page.reserve(total - drop);
    auto take = [&page](std::vector<storage::Record>& from, size_t begin, size_t end) {
        for (size_t i = begin; i < end && i < from.size(); ++i) page.push_back(std::move(from[i]));
    };
    if (rows > 0) {
        // A short page (the whole order fits) keeps its first rows.
        take(m_rows, drop, m_rows.size());
        take(more, drop > m_rows.size() ? drop - m_rows.size() : 0, more.size());
        if (moved) *moved = int(drop);
    } else {
        const size_t fromMore = std::min(more.size(), total - drop);
        take(more, 0, fromMore);
        take(m_rows, 0, total - drop - fromMore);
        if (moved) *moved = -int(more.size());
    }
    replaceRows(std::move(page));
    return e;
}

storage::Error BrowseModel::seek(const storage::Record& at, int components, int* row) {
    if (row) *row = -1;
    if (!m_view) return {};
    std::vector<storage::Record> page = std::move(m_spare);
    storage::Error e = m_view->seek(at, components, m_pageSize, page);
    if (!e.ok()) return e;
    int found = 0;
    if (page.empty()) {
        // Past the last key: the last page, highlight on its last row.
        e = m_view->last(m_pageSize, page);
        if (!e.ok()) return e;
        found = int(page.size()) - 1;
    } else if (int(page.size()) < m_pageSize) {
        std::vector<storage::Record> earlier;
        e = m_view->before(page.front(), m_pageSize - int(page.size()), earlier);
        if (!e.ok()) return e;
        found = int(earlier.size());
        page.insert(page.begin(), earlier.begin(), earlier.end());
    }
    replaceRows(std::move(page));
    if (row) *row = m_rows.empty() ? -1 : found;
    return e;
}

storage::Error BrowseModel::locate(const QString& text, int* row) {
    if (row) *row = -1;
    const int col = m_order.locatorColumn;
    if (!m_view || col < 0 || col >= int(m_order.blank.values.size())) return {};
    storage::Record at = m_order.blank;
    storage::Value& v = at.values[size_t(col)];
    if (std::holds_alternative<std::int64_t>(v)) {
        bool ok = false;
        const qlonglong n = text.trimmed().toLongLong(&ok);
        v = std::int64_t(ok ? n : 0);
    } else {
        v = text.toStdString();
    }
    return seek(at, m_order.locatorComponents, row);
}

storage::Error BrowseModel::readAround(const storage::Record& anchor, int preferredRow, int* row) {
    if (row) *row = -1;
    if (!m_view) return {};
    preferredRow = std::clamp(preferredRow, 0, m_pageSize - 1);
    // The records before the anchor, and at least one: the read onward starts after the
    // last of them, so that it finds the anchor (or its successor) too. With none before
    // it, the anchor is at the start of the order.
    std::vector<storage::Record> page;
    storage::Error e = m_view->before(anchor, std::max(1, preferredRow), page);
    if (!e.ok()) return e;
    std::vector<storage::Record> rest;
    if (page.empty()) {
        e = m_view->first(m_pageSize, rest);
    } else {
        e = m_view->after(page.back(), m_pageSize - (preferredRow == 0 ? 0 : int(page.size())),
                          rest);
        if (preferredRow == 0) page.clear();
    }
    if (!e.ok()) return e;
    const int anchorRow = int(page.size());
    page.insert(page.end(), rest.begin(), rest.end());
    int shift = 0;
    if (int(page.size()) < m_pageSize) {
        // Short: filled from before; nothing at or after the anchor: the last page.
        std::vector<storage::Record> earlier;
        e = page.empty() ? m_view->last(m_pageSize, earlier)
                         : m_view->before(page.front(), m_pageSize - int(page.size()), earlier);
        if (!e.ok()) return e;
        shift = int(earlier.size());
        page.insert(page.begin(), earlier.begin(), earlier.end());
    }
    replaceRows(std::move(page));
    if (row) {
        const int exact = rowOf(anchor.position);
        const int fallback = std::min(anchorRow + shift, int(m_rows.size()) - 1);
        *row = exact >= 0 ? exact : fallback;
    }
    return e;
}

storage::Error BrowseModel::refresh() {
    if (!m_view) return {};
    // Records may have been written since the bounds were read.
    forgetBounds();
    if (m_rows.empty()) return readFirst();
    return readAround(m_rows.front(), 0);
}

int BrowseModel::rowOf(storage::Position position) const {
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].position == position) return int(i);
    return -1;
}

// A text key as a number in base 96, one digit per printable ASCII character, over its
// first few characters. Letters are folded to one case as the key compares them
// (NOCASE folds to lower case, which keeps punctuation such as '_' where the key order
// has it), so the estimate grows with the list order. Anything beyond ASCII counts as
// the highest digit.
double BrowseModel::textPosition(const std::string& text) {
    double p = 0;
    for (int i = 0; i < kEstimateBytes; ++i) {
        unsigned c = i < int(text.size()) ? static_cast<unsigned char>(text[size_t(i)]) : 0u;
        if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
        const unsigned digit = c < 0x20 ? 0 : c >= 0x7f ? kDigits - 1 : c - 0x20;
        p = p * kDigits + digit;
    }
    return p;
}

std::string BrowseModel::textAtPosition(double position) {
    std::string out;
    double rest =
        std::clamp(std::floor(position), 0.0, std::pow(double(kDigits), kEstimateBytes) - 1);
    double scale = std::pow(double(kDigits), kEstimateBytes - 1);
    for (int i = 0; i < kEstimateBytes; ++i) {
        const int digit = std::min(kDigits - 1, int(std::floor(rest / scale)));
        rest -= digit * scale;
        scale /= kDigits;
        out.push_back(char(0x20 + digit));
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

double BrowseModel::positionOf(const storage::Record& r) const {
    const storage::Value& v = r.values.at(size_t(m_order.estimateColumn));
    if (const auto* i = std::get_if<std::int64_t>(&v)) return double(*i);
    return textPosition(std::get<std::string>(v));
}

std::optional<double> BrowseModel::estimate(const storage::Record& record) const {
    if (m_order.estimate == Estimate::None) return std::nullopt;
    const int col = m_order.estimateColumn;
    if (col < 0 || col >= int(record.values.size())) return std::nullopt;
    const storage::Record* first = firstBound();
    if (!first) return std::nullopt;
    if (record.position == first->position) return 0.0;
    const storage::Record* last = lastBound();
    if (!last) return std::nullopt;
    const double lo = positionOf(*first), hi = positionOf(*last);
    if (hi <= lo) return 0.0;
    return std::clamp((positionOf(record) - lo) / (hi - lo), 0.0, 1.0);
}

std::optional<storage::Record> BrowseModel::keyAt(double fraction) const {
    if (m_order.estimate == Estimate::None) return std::nullopt;
    const int col = m_order.estimateColumn;
    if (col < 0 || col >= int(m_order.blank.values.size())) return std::nullopt;
    const storage::Record* first = firstBound();
    const storage::Record* last = first ? lastBound() : nullptr;
    if (!last) return std::nullopt;
    fraction = std::clamp(fraction, 0.0, 1.0);
    const double lo = positionOf(*first), hi = positionOf(*last);
    const double target = lo + fraction * std::max(0.0, hi - lo);
    storage::Record at = m_order.blank;
    storage::Value& v = at.values[size_t(col)];
    if (std::holds_alternative<std::int64_t>(v))
        v = std::int64_t(std::llround(target));
    else
        v = textAtPosition(target);
    return at;
}

QString BrowseModel::cellText(int row, int column) const {
    if (row < 0 || row >= int(m_rows.size()) || column < 0 || column >= int(m_columns.size()))
        return {};
    const int col = m_columns[size_t(column)].column;
    const auto& values = m_rows[size_t(row)].values;
    if (col < 0 || col >= int(values.size())) return {};
    const auto& pic = m_pictures[size_t(column)];
    return QString::fromStdString(runtime::displayText(
        storage::valueOf(values[size_t(col)], m_columns[size_t(column)].places),
        pic ? &*pic : nullptr));
}

int BrowseModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int BrowseModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant BrowseModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    const ColumnDef& def = m_columns[size_t(index.column())].def;
    switch (role) {
        case Qt::DisplayRole:
            return cellText(index.row(), index.column());
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(def.dataAlign | Qt::AlignVCenter));
        default:
            return {};
    }
}

QVariant BrowseModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= int(m_columns.size()))
        return QAbstractTableModel::headerData(section, orientation, role);
    const ColumnDef& def = m_columns[size_t(section)].def;
    switch (role) {
        case Qt::DisplayRole:
            return def.header;
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(def.headerAlign | Qt::AlignVCenter));
        default:
            return {};
    }
}

}  // namespace vx::ui
