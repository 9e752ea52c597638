#pragma once
// BrwIssue: the tasks and sale issues. The "PID" tab lists the issues of the contact in
// the Contacts record buffer when the browse is called (the one on the customer form that
// calls it); the "Type", "Desc" and "Num" tabs list every issue. Add, change and delete
// through UpdateIssue, called on the browse's own logical thread, with that same contact
// put back into the Contacts buffer first: a new issue is tied to it, and the form shows
// it, whatever contact another window loaded into the shared buffer meanwhile.

#include "patterns/procedure_env.h"
#include "platform/ui/logical_thread.h"

namespace vx::issues {

// The procedure, called on the customer form's thread. `env` must outlive every window
// it opens.
ui::Procedure brwIssue(patterns::ProcedureEnv& env);

// The text ISS:CONPID holds for the contact in the Contacts record buffer: CON:PID
// converted as the relation between the two files converts it.
storage::Value currentContactKey(data::DataFiles& files);

}  // namespace vx::issues
