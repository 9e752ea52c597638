#pragma once
// The driver's error codes: the ones the program tells apart keep their numbers; the
// rest are ours. Every operation leaves one of these and its text.

#include <string>

namespace vx::storage {

enum ErrorCode : int {
    NoError = 0,
    FileNotFound = 2,
    PathNotFound = 3,
    AccessDenied = 5,
    InvalidFileName = 45,
    RecordNotAvailable = 33,  // end of file, empty file, no record with those values
    CreatesDuplicateKey = 40,
    RecordHeld = 43,  // held by another station (locked past the time limit)
    KeysMustBeRebuilt = 46,
    FileAlreadyOpen = 52,
    FileNotOpen = 37,
    FileExists = 54,  // create found a file of that name already
    FunctionNotSupported = 80,
    DiskError = 87,  // the disk or the share failed a read or write (the engine's I/O error)
    SearchMustBeRebuilt = 86,  // the search index is missing or another tool changed the file
    FileEmpty = 88,            // a file of no bytes that no station is filling
    RecordChanged = 89,        // another station rewrote the record since it was read
    NotADataFile = 90,         // the file exists but is not a data file of this layout
    FieldTooLong = 91,         // a value does not fit its column
    FileDamaged = 92,          // the file is damaged (truncated, overwritten), not only its keys
    NewerVersion = 93,         // the file was written by a newer version of the program
    DiskFull = 94,
    TransactionRunning = 95,  // begin while this station's transaction has not ended
    ObjectsNotOurs = 96,      // triggers, views, virtual tables another tool put in the file
    NotAFile = 97,            // a folder or a device where a data file or journal should be
    UnsafeLink = 98,          // a symbolic link that would lead a write elsewhere
    TextNotUtf8 = 100,        // a text value is not valid UTF-8
    DriverError = 99,         // anything else the database engine reported
};

// The text for a code, e.g. "Record Changed By Another Station".
std::string errorText(int code);

struct Error {
    int code = NoError;
    std::string detail;  // the engine's own words, if any

    bool ok() const { return code == NoError; }
    // "Record Changed By Another Station (89)": the form %ErrorText takes. Where only the
    // engine or the check can say what went wrong (a full disk, an engine error, what the
    // file holds or is) its words follow: "Disk Full (94): database or disk is full".
    std::string describe() const;
};

}  // namespace vx::storage
