#pragma once
// The rows of a browse list: one page of records from a storage::View, shown through
// column definitions (header, width, alignment, picture, column index).
//
// Design: the model never holds the whole file. It holds the page of records that fits
// the list and moves that page through the view by keyset reads: scrollBy() reads the
// records after the last (or before the first) row, locate() seeks by a key value,
// readAround() re-reads the page so that a given record (or the one that now takes its
// place) stays where it was. No read stays open between calls.
//
// Because the model holds only a page, the scroll bar of the list cannot come from the
// view widget; the model instead estimates where a record lies between the first and
// last key values of the order (estimate()), and, the other way round, which key value
// lies at a fraction of the order (keyAt()), so that a separate scroll bar can be placed
// and dragged.

#include <QAbstractTableModel>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "platform/runtime/picture.h"
#include "platform/storage/view.h"
#include "platform/ui/window_definition.h"

namespace vx::ui {

// One column of the list: its definition from the window table and the record column
// it shows.
struct BrowseColumn {
    ColumnDef def;
    int column = -1;  // index into storage::Record::values
    int places = 0;   // a decimal column: its value is stored in units of this many places
};

// How the scroll-bar thumb is placed for an order.
enum class Estimate {
    None,        // the thumb follows the row within the page only
    Alphabetic,  // by the leading letters of a text key value
    Numeric,     // by the value of a numeric key
};

// What the model needs to know about the order its view reads.
struct BrowseOrder {
    // Column of the locator field, or -1 when the order has no locator.
    int locatorColumn = -1;
    // How many leading key components the locator seek compares (the locator field's
    // place in the key, counting range components before it).
    int locatorComponents = 1;
    Estimate estimate = Estimate::None;
    int estimateColumn = -1;  // the key's leading component; usually the locator column
    // A record with every column of the file at its empty value (and any range values
    // already set): locate() and keyAt() fill the locator into a copy of it.
    storage::Record blank;
};

class BrowseModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit BrowseModel(QObject* parent = nullptr);
    ~BrowseModel() override;

    // The columns shown; resets the model.
    void setColumns(std::vector<BrowseColumn> columns);
    const std::vector<BrowseColumn>& columns() const { return m_columns; }

    // The view to read and what the order is like; the model owns the view and hands the
    // one it had back (a caller may keep it to read that order again), and its order
    // into `previous` when given. The page stays until the next read replaces it (call
    // readFirst() to fill it).
    std::unique_ptr<storage::View> setView(std::unique_ptr<storage::View> view, BrowseOrder order,
                                           BrowseOrder* previous = nullptr);
    storage::View* view() const { return m_view.get(); }
    const BrowseOrder& order() const { return m_order; }

    // Rows one page holds (at least 1). A larger page is topped up from the view at once.
    void setPageSize(int rows);
    int pageSize() const { return m_pageSize; }

    // The first (last) page of the order.
    storage::Error readFirst();
    storage::Error readLast();
    // Moves the page by `rows` records (negative: towards the start). `moved` receives
    // how far it went: less than asked at either end of the order.
    storage::Error scrollBy(int rows, int* moved = nullptr);
    // A page holding the first record whose locator field is at or after `text` (case
    // ignored for text). `row` receives that record's row, or the last row when no
    // record is at or after it, or -1 on an empty page. No locator: nothing happens.
    storage::Error locate(const QString& text, int* row = nullptr);
    // A page that starts at the first record whose key is at or after `at` (its first
    // `components` key values), topped up from before when it is short.
    storage::Error seek(const storage::Record& at, int components, int* row = nullptr);
    // Re-reads the page so that `anchor` (or, once it is gone, the record after it in key
    // order) sits at `preferredRow` where the order allows. `row` receives its row.
    storage::Error readAround(const storage::Record& anchor, int preferredRow, int* row = nullptr);
    // Re-reads the current page from its first row (after a resize or a write elsewhere).
    storage::Error refresh();

    int rowOf(storage::Position position) const;  // -1 when it is not on the page
    const storage::Record& record(int row) const { return m_rows.at(size_t(row)); }
    const std::vector<storage::Record>& rows() const { return m_rows; }
    bool isEmpty() const { return m_rows.empty(); }

    // Where `record` lies in the order, 0.0 (first key) to 1.0 (last key); nullopt when
    // the order has no estimate or the file is empty. The first and last key values are
    // read when first needed after setView() or refresh(), or taken from a page that
    // starts (ends) the order.
    std::optional<double> estimate(const storage::Record& record) const;
    // The record (only the estimate column set) whose key lies at `fraction` of the way
    // from the first to the last key value; nullopt without an estimate.
    std::optional<storage::Record> keyAt(double fraction) const;

    // The text a cell shows: the column's picture applied to the record's value.
    QString cellText(int row, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // A value as the estimate sees it: text keys by their first letters folded as the
    // key compares them, numbers by value.
    static double textPosition(const std::string& text);
    static std::string textAtPosition(double position);

private:
    void replaceRows(std::vector<storage::Record> rows);
    // A page that begins (ends) the order hands its bound in.
    void noteBounds(const storage::Record* first, const storage::Record* last);
    // The bound, read now if not yet known; nullptr on an empty order or a failed read.
    const storage::Record* firstBound() const;
    const storage::Record* lastBound() const;
    void forgetBounds();
    double positionOf(const storage::Record& r) const;

    std::vector<BrowseColumn> m_columns;
    std::vector<std::optional<runtime::Picture>> m_pictures;
    std::unique_ptr<storage::View> m_view;
    BrowseOrder m_order;
    int m_pageSize = 10;
    std::vector<storage::Record> m_rows;
    // The records of the page before, read into again by the next read.
    std::vector<storage::Record> m_spare;
    // The bounds of the order; a bound noted from a page holds only its position and its
    // estimate column.
    mutable std::optional<storage::Record> m_firstKey, m_lastKey;
};

}  // namespace vx::ui
