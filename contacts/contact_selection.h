#pragma once
// SelectContacts: "Select a Contacts Record", a pick list over the whole Contacts file in
// twelve key orders, hidden contacts included. Called with ReqSelect it shows "&Select"
// (the default button, enabled while the list has rows); a double click, Enter or
// "&Select" leaves the highlighted contact in the Contacts record buffer and answers
// RespCompleted. "Close" answers RespCancelled. It adds, changes and deletes nothing.

#include "patterns/procedure_env.h"
#include "platform/ui/logical_thread.h"

namespace vx::contacts {

// The procedure, called on its caller's thread. `env` must outlive its window.
ui::Procedure selectContacts(patterns::ProcedureEnv& env);

}  // namespace vx::contacts
