#pragma once
// The drafts of forms that a run of this station left open when it ended (a crash, a
// killed process, a power cut), offered back at the next start: the "Unsaved Forms"
// window lists each one (the form, the record, when, what was typed). Open, the default
// button, opens the form again on its record with the draft's texts typed in
// (form_pattern.h); a draft of a record that was never saved reserves a new number.
// Discard removes the draft once the user confirms; Close leaves the rest for the next
// start.

#include <QString>
#include <string>
#include <vector>

#include "platform/storage/draft_store.h"
#include "platform/ui/logical_thread.h"

namespace vx::app {

class Frame;

// What the window shows of a draft.
struct DraftLine {
    QString form;    // "Customer"
    QString record;  // "Contact 41", "new"
    QString when;    // "2027-01-04 09:12"
    QString typed;   // the typed texts, one line
};
DraftLine describeDraft(const storage::Draft& draft);

// Opens the form of `draft` again on a new thread of `frame`. False, with a message, when
// it cannot (its record is no longer in the file, its form is unknown); the draft stays.
bool reopenDraft(Frame& frame, const storage::Draft& draft);

// The window, when the frame's station has drafts left by an ended run; nothing otherwise.
void offerDrafts(Frame& frame);

}  // namespace vx::app
