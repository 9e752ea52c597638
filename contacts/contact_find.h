#pragma once
// FindContact: "Find", one entry searched as the user types (from the second character)
// over every text of a contact, its remarks and memo, and, with "Issues and work"
// ticked, the descriptions of its issues and work records (data/contact_search.h). The
// list shows each contact found, the field that matched with its text, and "Hide" for
// a contact of that lead category (found too). Enter, a double click or "&Open" opens
// the customer form on the highlighted contact as a change (ReqChange), and the list is
// searched again when it closes. "&Show in Browse" calls the Customers browse on this
// thread to view the contact highlighted (ReqView, the contact in the buffer). Ctrl or
// Shift and a click select several contacts, and "&Merge ..." opens the merge window
// over them (merge_window.h); the list is searched again when it closes. Close
// (or Escape) answers RespCancelled. The frame's Browse > "Find ..." (Ctrl+F, in the
// frame and every window in it) starts it.

#include "patterns/procedure_env.h"
#include "platform/ui/logical_thread.h"

namespace vx::contacts {

// How many contacts the list shows at most: the first results are what a user reads.
inline constexpr int kFindLimit = 200;

ui::Procedure findContact(patterns::ProcedureEnv& env);

}  // namespace vx::contacts
