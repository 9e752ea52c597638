#pragma once
// MergeContacts: two or more contacts shown side by side, one row per field of the
// contact (every field and memo), a column per contact in number order and the value the
// kept contact will have. The contact kept is the lowest number at first ("&Keep This
// Contact" keeps the one of the highlighted column instead); each field proposes the kept
// contact's value, or the first other contact's where the kept one is empty, and the
// memos (Memo, Status Memo, Remarks) the parts of every contact joined, each once.
// "&Use This Value" (Space, a double click) takes the highlighted contact's value for its
// field, "&Join" joins a memo again. OK (the default) merges through data::ContactMerge
// (one transaction, logged in MergeLog) and answers RespCompleted; a join that does not
// fit its field is refused with a message and nothing is written; a contact another
// station changed meanwhile shows "Record Was Not Updated" and the contacts read again.
// Cancel (Escape) answers RespCancelled.
//
// UndoMerge: Utilities > "Undo a Merge ...": the merges of the merge log, newest first,
// a page at a time as the list scrolls, each with its date, station, user, the number
// kept, the numbers merged away and whether it was undone; "&Undo Merge" puts the
// highlighted one back (data::ContactMerge::undo), after the user's Yes.

#include <QStringList>
#include <cstdint>
#include <vector>

#include "patterns/procedure_env.h"
#include "platform/ui/logical_thread.h"
#include "platform/ui/window_definition.h"

namespace vx::contacts {

// The merge window over the contacts with these numbers.
ui::Procedure mergeContacts(patterns::ProcedureEnv& env, std::vector<std::int64_t> pids);

// Opens the merge window above `caller` (its thread's top call) over the contacts whose
// numbers `pids` holds as text ("12", " 15"); `then` runs when it closes, with
// RespCompleted after a merge. False, with nothing opened, when fewer than two numbers
// read as numbers, more than kMergeMost do (told), or `caller` is not its thread's top call.
bool openMergeWindow(patterns::ProcedureEnv& env, ui::Call& caller, const QStringList& pids,
                     ui::Continuation then = {});

ui::WindowDefinition mergeContactsWindow();

// The most contacts one merge takes: more are refused with a notice.
inline constexpr std::size_t kMergeMost = 12;

// How many merges the undo list reads at a time.
inline constexpr int kMergePage = 50;

ui::Procedure undoMerge(patterns::ProcedureEnv& env);
ui::WindowDefinition undoMergeWindow();

}  // namespace vx::contacts
