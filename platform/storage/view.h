#pragma once
// A view: the records of one file in one key order (or physical order), limited by a
// filter expression and an optional range, read a page at a time. A view keeps no read
// open between calls (an open read in rollback-journal mode blocks other stations'
// commits); it pages by the last key shown.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "error_codes.h"
#include "record.h"

namespace vx::storage {

struct ViewSpec {
    int key = -1;        // index into TableDef::keys; -1 reads in physical order
    std::string filter;  // expression over field names, e.g. "(Con:LeadCat<>'Hide')"; empty = all
    // Range: the leading key components equal to these values (the browse's range limit).
    std::vector<Value> rangeEqual;
    bool withMemos = true;  // false reads memo columns as empty
    // When not empty, the only columns read (by index into TableDef::columns); every
    // other one reads as empty, a text "" and a number 0. A lookup that compares a
    // record by two fields then costs little more than its seek; such a record is for
    // looking at, never for writing back.
    std::vector<int> columns;
    // false reads every version as 0: for a reader that rewrites nothing it read and tells
    // a changed record by its values. A key that holds every column read then answers
    // from its index alone, without a look into the records.
    bool withVersion = true;
};

// One group of a count: the records sharing one value of the column counted by, and
// the total of an integer column over them (0 when none was asked for).
struct GroupCount {
    Value value;
    std::int64_t count = 0;
    std::int64_t sum = 0;
};

class View {
public:
    virtual ~View() = default;

    // Each call replaces `out` with up to `n` records in view order.
    virtual Error first(int n, std::vector<Record>& out) = 0;
    virtual Error last(int n, std::vector<Record>& out) = 0;  // the last n, still in view order
    // The records that follow (precede) `from` in view order; `from` must hold the key
    // values and the position of a record (it need not still exist).
    virtual Error after(const Record& from, int n, std::vector<Record>& out) = 0;
    virtual Error before(const Record& from, int n, std::vector<Record>& out) = 0;
    // From the first record whose key is at or after the given key values (only the
    // first `components` key components of `at` count; text compared without case).
    virtual Error seek(const Record& at, int components, int n, std::vector<Record>& out) = 0;
    // Whether a record (by its position) is in the view.
    virtual bool contains(Position position) = 0;
    // Gives the range new values, as many as the view was made with: one view then
    // reads group after group (a lookup per row of a bulk job) on statements prepared
    // once. FunctionNotSupported for another count, or a view without this.
    virtual Error setRange(const std::vector<Value>& rangeEqual) {
        (void)rangeEqual;
        return Error{FunctionNotSupported, "setRange"};
    }
    // Counts the view's records by the values of `column`, in value order, in one
    // statement: the groups of values after `after` (every one when unset), at most
    // `groups` of them (0: no limit), each with the total of `sumColumn` (-1: none). The
    // caller cuts a long count into slices by `groups` and `after`. On a key's leading
    // free component (the first not held by the range) it runs on the key's index.
    virtual Error countBy(int column, const std::optional<Value>& after, int groups, int sumColumn,
                          std::vector<GroupCount>& out) {
        (void)column, (void)after, (void)groups, (void)sumColumn, (void)out;
        return Error{FunctionNotSupported, "countBy"};
    }
    // The same count over the records at positions in (after, upTo] only, for a view in
    // physical order: a column no key holds is counted in slices of the file.
    virtual Error countByPositions(int column, Position after, Position upTo, int sumColumn,
                                   std::vector<GroupCount>& out) {
        (void)column, (void)after, (void)upTo, (void)sumColumn, (void)out;
        return Error{FunctionNotSupported, "countByPositions"};
    }
};

}  // namespace vx::storage
