#pragma once
// The data layer's messages: title, text and kind of each, in one table. %File,
// %Message and %ErrorText are filled in by the error manager.

#include "platform/runtime/error_manager.h"

namespace vx::data {

enum class Msg {
    FileUsage,
    FileCreation,
    AccessDenied,
    InvalidKey,
    KeyNotBuilt,
    FileAccess,
    RecordRetrieval,
    RecordNotRead,
    AutoIncrement,
    DuplicateKey,
    RecordInsert,
    RecordChanged,        // the plain text
    RecordChangedRecall,  // from a form that recalls the user's entries with Ctrl+'
    RecordNotUpdated,
    TransactionCancelled,
    ConfirmDelete,
    ReferentialDelete,
    ReferentialUpdate,
    RecordNotDeleted,
    RecordDeleteError,
    NoRecords,
    DiskFull,        // a file cannot be made or opened for want of room: the program goes on
    ForeignObjects,  // a file holds triggers or views: drop them?
};

struct MessageDef {
    const char* title;
    const char* text;
    runtime::MessageKind kind;
};

const MessageDef& messageDef(Msg m);

// Shows a data-layer message through the error manager.
runtime::Answer show(runtime::ErrorManager& errors, Msg m,
                     const runtime::ErrorManager::Fields& fields = {});

}  // namespace vx::data
