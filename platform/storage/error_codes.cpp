/*
 * Turns the driver's numeric codes into the words people see. errorText() gives the fixed text of
 * a code, and Error::describe() builds on it: text, number in brackets and, for some codes, the
 * engine's own detail. Neither keeps state or reports a failure of its own, so both can be called
 * on any Error, including one that holds NoError.
 */
#include "error_codes.h"

namespace vx::storage {

// DriverError has no case of its own: it shares the default text with any number the enum lacks,
// so a new code without a case here reads as a general engine error.
std::string errorText(int code) {
    switch (code) {
        case NoError:
            return "No Error";
        case FileNotFound:
            return "File Not Found";
        case PathNotFound:
            return "Path Not Found";
        case AccessDenied:
            return "Access Denied";
        case RecordNotAvailable:
            return "Record Not Available";
        case FileNotOpen:
            return "File Not Open";
        case FileExists:
            return "File Already Exists";
        case CreatesDuplicateKey:
            return "Creates Duplicate Key";
        case RecordHeld:
            return "Record Is Already Held";
        case InvalidFileName:
            return "Invalid Filename";
        case KeysMustBeRebuilt:
            return "Key Files Must Be Rebuilt";
        case FileAlreadyOpen:
            return "File Already Open";
        case FunctionNotSupported:
            return "Function Not Supported";
        case RecordChanged:
            return "Record Changed By Another Station";
        case NotADataFile:
            return "Not A Data File Of This Layout";
        case FieldTooLong:
            return "Value Too Long For Its Field";
        case TextNotUtf8:
            return "Text Is Not Valid UTF-8";
        case FileDamaged:
            return "File Is Damaged";
        case NewerVersion:
            return "File Written By A Newer Version Of The Program";
        case DiskFull:
            return "Disk Full";
        case TransactionRunning:
            return "Transaction Already Running";
        case DiskError:
            return "Disk Read Or Write Failed";
        case SearchMustBeRebuilt:
            return "Search Index Must Be Rebuilt";
        case FileEmpty:
            return "File Is Empty";
        case ObjectsNotOurs:
            return "File Holds Objects This Program Did Not Make";
        case NotAFile:
            return "Not A File";
        case UnsafeLink:
            return "Unsafe Link In Place Of A File";
        default:
            return "Database Engine Error";
    }
}

std::string Error::describe() const {
    std::string s = errorText(code) + " (" + std::to_string(code) + ")";
    // Codes outside this list drop their detail even when it is filled in, so RecordHeld always
    // reads "Record Is Already Held (43)". A new code whose detail the user needs must be added
    // here.
    const bool told = code == DiskFull || code == DriverError || code == FileDamaged ||
                      code == DiskError || code == ObjectsNotOurs || code == NotAFile ||
                      code == UnsafeLink;
    // An empty detail leaves no dangling colon.
    if (told && !detail.empty()) s += ": " + detail;
    return s;
}

}  // namespace vx::storage
