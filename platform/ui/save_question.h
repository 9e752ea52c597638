#pragma once
// The question a form asks when it is cancelled or closed with changes not saved.

#include "platform/runtime/error_manager.h"

namespace vx::ui {

enum class SaveChoice {
    Save,         // Yes: act as OK
    Discard,      // No: close without writing
    KeepEditing,  // Cancel (the default): stay in the form
};

inline constexpr const char* kSaveRecordTitle = "Save Record";
inline constexpr const char* kSaveRecordText = "Do you want to save the changes to this record?";

// Asks "Save Record" (Yes, No, Cancel; Cancel the default) through the error manager.
// Any answer but Yes or No keeps the form open.
inline SaveChoice askToSave(runtime::ErrorManager& errors) {
    switch (errors.show(kSaveRecordTitle, kSaveRecordText, runtime::MessageKind::SaveQuestion)) {
        case runtime::Answer::Yes:
            return SaveChoice::Save;
        case runtime::Answer::No:
            return SaveChoice::Discard;
        default:
            return SaveChoice::KeepEditing;
    }
}

}  // namespace vx::ui
