/*
 * Holds the wording of the data layer's messages in one table and passes a chosen one to the error
 * manager. A caller names a message by its Msg value and gives the texts for the placeholders;
 * show() looks up the row and hands over title, text, kind and those fields, and the user's answer
 * comes back the same way.
 */
#include "data_messages.h"

namespace vx::data {

using runtime::MessageKind;

// The table is made on the first call and lives until the program ends, so the reference returned
// stays valid.
const MessageDef& messageDef(Msg m) {
    // Rows stand in the order of the Msg enumerators, and a new message needs its row at the same
    // place as its enumerator: one left out or moved would give the messages after it the wrong
    // text. Two rows share a title but are separate messages, with and without the hint on
    // recalling changes. In the delete question %Message follows "record" without a space, so the
    // text given for it must bring its own.
    static const MessageDef table[] = {
        {"File Usage Error", "Attempt to use file (%File) before it was opened",
         MessageKind::Notice},
        {"File Creation Error", "Error: (%ErrorText) creating %File.", MessageKind::Fatal},
        {"Access Denied", "Could not get write access to %File so trying read-only.",
         MessageKind::Notice},
        {"Invalid Key", "%File key file is invalid. Key must be rebuilt.", MessageKind::Notice},
        {"Key was not built", "Error: (%ErrorText) repairing key for %File.", MessageKind::Fatal},
        {"File Access Error", "File (%File) could not be opened.  Error: %ErrorText.",
         MessageKind::Fatal},
        {"Record Retrieval Error",
         "Error: (%ErrorText) attempting to access a record from the %File file.  Returning to "
         "previous window.",
         MessageKind::Notice},
        {"Record not read",
         "A record held by another station was encountered reading from the %File file.",
         MessageKind::Notice},
        {"Auto Increment Error",
         "Attempts to automatically number this record have failed.  Error: %ErrorText. Try Again?",
         MessageKind::Question},
        {"Duplicate Key Error",
         "Adding this record creates a duplicate entry for the key: %Message", MessageKind::Notice},
        {"Record Insert Error",
         "An error was experienced during the creation of a record. Error: %ErrorText.",
         MessageKind::Notice},
        {"Record Was Not Updated", "This record was changed by another station.",
         MessageKind::Notice},
        {"Record Was Not Updated",
         "This record was changed by another station. Those changes will now be displayed. Use the "
         "Ditto Button "
         "or Ctrl+' to recall your changes.",
         MessageKind::Notice},
        {"Record was not updated",
         "An error (%ErrorText) was experienced when making changes to the %File file.",
         MessageKind::Notice},
        {"Transaction cancelled",
         "Error: (%ErrorText) attempting to frame the transaction on %File.", MessageKind::Notice},
        {"Confirm Delete", "Are you sure you want to delete the highlighted record%Message?",
         MessageKind::Question},
        {"Referential Integrity Delete Error",
         "This record is referenced from the file %File. This record cannot be deleted while these "
         "references "
         "exist.",
         MessageKind::Notice},
        {"Referential Integrity Update Error",
         "This record is referenced from the file %File. Linking field(s) have been restricted "
         "from change and "
         "have been reset to original values.",
         MessageKind::Notice},
        {"Record was not deleted",
         "An error (%ErrorText) was experienced when deleting a record from the %File file.",
         MessageKind::Notice},
        {"Record Delete Error",
         "An error was experienced deleting this record. Do you want to try to delete it again?",
         MessageKind::Question},
        {"No Records", "There are no records available to process.", MessageKind::Notice},
        {"Disk Full",
         "There is no room left on the disk for the %File file.  Error: %ErrorText.  Make room "
         "and try again.",
         MessageKind::Notice},
        {"Objects Not Made By This Program",
         "The %File file holds objects that this program did not make: %Message.  They would run "
         "their own code whenever the program writes to the file.  Remove them from the file?",
         MessageKind::Question},
    };
    // The enumerator's value is the row number: Msg::DuplicateKey is 9 and takes the tenth row.
    // There is no range check, so `m` must be one of the enumerators.
    return table[static_cast<int>(m)];
}

runtime::Answer show(runtime::ErrorManager& errors, Msg m,
                     const runtime::ErrorManager::Fields& fields) {
    // For a row of kind Question the answer returned is what the caller acts on, as with the
    // delete confirmation; the kind comes from the table and cannot be set by the caller.
    const auto& d = messageDef(m);
    return errors.show(d.title, d.text, d.kind, fields);
}

}  // namespace vx::data
