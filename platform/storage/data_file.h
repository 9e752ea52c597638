#pragma once
// One data file as the driver gives it to the data layer: opening and creating,
// sequential reads in key or physical order, keyed gets, writes with change detection.
// Every call returns an Error; failures never throw.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "error_codes.h"
#include "record.h"
#include "table_def.h"
#include "view.h"

namespace vx::storage {

// Other stations may always read and write: SQLite locks a file for the length of a
// transaction, never for as long as it is open, so there is no mode that denies others.
enum class OpenMode {
    ReadWriteShared,  // read and write, others may read and write (deny none)
    ReadOnlyShared,   // read only, others may read and write
};

// What the search index is asked: records where every word begins a word of some
// searched column (case and accents folded by the index), or, when `digits` is set,
// whose phone columns hold those digits anywhere, whatever the punctuation.
struct SearchQuery {
    std::vector<std::string> words;
    std::string digits;
    int limit = 100;
};

// How far a long rebuild has come; answering false stops it, and nothing is changed.
using Progress = std::function<bool(std::int64_t done, std::int64_t total)>;

class DataFile {
public:
    virtual ~DataFile() = default;

    virtual const TableDef& def() const = 0;
    virtual std::string path() const = 0;  // the name on disk, extension included

    // Opens an existing file; never creates one. FileNotFound when it is missing,
    // AccessDenied when write access was asked and refused, NotADataFile when it is not
    // a file of this layout, FileEmpty when it has no bytes and no station is filling it,
    // NotAFile for a folder (or a device) at its name or its journal's, UnsafeLink for a
    // link to nothing at its name or any link at its journal's, ObjectsNotOurs when it
    // holds triggers, views or virtual tables it did not make (named in the detail),
    // KeysMustBeRebuilt when its keys are missing or damaged, SearchMustBeRebuilt (open for writing
    // only) when its search index is missing or was not kept in step by the last change of the file
    // (another tool wrote it). The file stays open after the last two.
    virtual Error open(OpenMode mode) = 0;
    virtual Error create() = 0;  // a new empty file; fails if one exists
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual OpenMode mode() const = 0;
    virtual Error rebuildKeys() = 0;  // file must be open (for writing)
    // Removes from a file that is not open the triggers and views that open() refused it
    // for (ObjectsNotOurs): the program makes none, so none of them is the program's.
    virtual Error dropForeignObjects() = 0;
    // "Recover=<seconds>" (how long to wait for a lock held by another station),
    // "QUICKSCAN=on|off" (larger read-ahead for long sequential reads), "CACHE=<KiB>"
    // (the file's page cache for bulk work, open files only) and "CACHE=OFF" (the size
    // it had before).
    virtual Error driverString(std::string_view s) = 0;

    // Sequential reads: set an order (key index, or -1 for physical order), then next /
    // previous. setOrderFrom starts at the first record at or after the key values in
    // `at`. Reaching either end answers RecordNotAvailable. `out` is written only when a
    // record is handed out: a failed read leaves it as it was.
    virtual Error setOrder(int key) = 0;
    virtual Error setOrderFrom(int key, const Record& at) = 0;
    virtual Error next(Record& out) = 0;
    virtual Error previous(Record& out) = 0;

    // The first record (in key order) whose key values equal those in `at`.
    virtual Error get(int key, const Record& at, Record& out) = 0;
    // The last record in key order (the highest value of an auto-number key).
    virtual Error lastInKey(int key, Record& out) = 0;
    virtual Error reget(Position position, Record& out) = 0;

    // add: a new record; sets rec.position and rec.version.
    // put: rewrites the record at rec.position; RecordChanged when its stored version is
    //      no longer rec.version (another station rewrote it). Only the changed columns
    //      are written and the version bumped; a put that changes nothing writes nothing
    //      and keeps the version (but still reports another station's change).
    // remove: deletes the record at rec.position.
    virtual Error add(Record& rec) = 0;
    virtual Error put(Record& rec) = 0;
    virtual Error remove(const Record& rec) = 0;
    // Adds `records` in order, each as add() would (its position and version set), for a
    // bulk job that has many at once (a copy, an import). `each[i]` is the i-th record's
    // outcome: a record refused on its own (a duplicate key, a text too long or not
    // UTF-8) is not added and the others go on; any other failure stops the batch and is
    // answered, and it is also the outcome of every record not added after it.
    virtual Error addAll(std::vector<Record>& records, std::vector<Error>& each) {
        each.assign(records.size(), Error{});
        for (size_t i = 0; i < records.size(); ++i) {
            each[i] = add(records[i]);
            if (!each[i].ok() && !refusesOnlyTheRecord(each[i])) {
                for (size_t j = i + 1; j < records.size(); ++j) each[j] = each[i];
                return each[i];
            }
        }
        return {};
    }
    static bool refusesOnlyTheRecord(const Error& e) {
        return e.code == CreatesDuplicateKey || e.code == FieldTooLong || e.code == TextNotUtf8;
    }
    // Whether rec would duplicate another record (not itself) on a unique key.
    virtual Error wouldDuplicate(int key, const Record& rec, bool& duplicate) = 0;

    virtual std::unique_ptr<View> view(const ViewSpec& viewSpec, Error& error) = 0;

    // Sets `column` to `value` in the records that follow position `after` in physical
    // order and match `filter`, at most `limit` of them, in one statement (a bulk change
    // such as clearing old recall dates; each changed record gets a new version).
    // `last` receives the position of the last record changed (unchanged when none),
    // `changed` their number.
    virtual Error assignRange(const std::string& filter, int column, const Value& value,
                              Position after, int limit, Position& last, std::int64_t& changed) = 0;

    virtual std::int64_t recordCount() = 0;  // -1 when it cannot be read

    // Whether another station (or another program) has committed a change to the file
    // since this was last asked; this station's own writes do not count. Cheap enough to
    // ask a few times a second: it reads no records and never waits for a lock (a file
    // another station is committing to answers false, and true at a later call). False
    // for a file that is not open and inside this station's transaction; the first call
    // after opening tells of what was committed since the file was opened. One caller per file
    // should ask (the data layer's watch), as each call consumes what it tells.
    virtual bool changedElsewhere() = 0;
    // The search index over the columns the layout marks (ColumnDef::search). Every
    // add, put, remove and assignRange keeps it in step in the same transaction; a file
    // without searched columns has none (FunctionNotSupported). `found`: positions, the
    // best hits first (whole words before word beginnings), at most query.limit.
    virtual Error search(const SearchQuery& query, std::vector<Position>& found) {
        (void)query;
        found.clear();
        return Error{FunctionNotSupported, "no search index"};
    }
    // Builds the index again from the records, in one transaction under the file's
    // write lock (file open for writing).
    virtual Error rebuildSearch(const Progress& progress) {
        (void)progress;
        return Error{FunctionNotSupported, "no search index"};
    }
};

}  // namespace vx::storage
