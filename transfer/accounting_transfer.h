#pragma once
// Moving one accounting contact from TLCont into Contacts: the new contact is built from
// the accounting contact's fields, added to Contacts, and the accounting contact is
// deleted, all in one transaction over both files, so that a failure at any step leaves
// both files as they were.

#include <cstdint>

#include "data/data_files.h"
#include "data/record_buffer.h"
#include "platform/runtime/clock.h"
#include "platform/storage/record.h"

namespace vx::transfer {

// Fills `contact` (a Contacts record) from `tlc` (a TLCont record), starting from a
// cleared record so that nothing another contact left in the shared buffer is carried
// into the new one. Texts are cut to the Contacts widths, TLC:COMMENTS to the size of
// CON:REMARKS. CON:PID is TLC:PID read as a number (0 when it is blank, not a number or
// more than seven digits); CON:RCDATE is TLC:RCL read as a day number (no date when it
// is blank, not a number or no valid day). The name is TLC:CON as it stands.
void fillContactFromTLCont(data::RecordBuffer& contact, const data::RecordBuffer& tlc);

enum class TransferResult {
    Moved,     // the contact was added and the accounting contact deleted
    NoRecord,  // no accounting contact at that position (none highlighted, or gone)
    Failed,    // nothing changed in either file; the reason was shown
};

struct TransferOutcome {
    TransferResult result = TransferResult::NoRecord;
    std::int64_t pid = 0;  // CON:PID of the added contact, when Moved
};

// Transfers the TLCont record at `position` (0: none) into Contacts through the shared
// record buffers: the TLCont buffer is left holding the accounting contact as read, the
// Contacts buffer the new contact. A TLC:PID that reads as a number from 1 to 9999999
// becomes CON:PID; any other (blank, 0, not a number, too long) takes the numbering
// service's next contact number, past every contact's and every number a waiting
// accounting contact carries, so that no contact is added without a number and none
// takes the number another accounting contact brings. A number already used by another contact
// refuses the transfer with "Duplicate Key Error" (con:KeyPID); a storage failure shows the data
// layer's message for the step that failed. Opens and closes both files for its own duration.
// The contact is stamped as imported on `today` (0: the system's).
TransferOutcome transferTLCont(data::DataFiles& files, storage::Position position,
                               runtime::DayNumber today = 0);

}  // namespace vx::transfer
