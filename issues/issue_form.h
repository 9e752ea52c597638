#pragma once
// UpdateIssue: the form for one task or sale issue. A new issue is dated today and tied
// to the contact in the Contacts record buffer, whose name and company the form shows
// above the issue (whatever contact the issue itself belongs to).

#include "patterns/procedure_env.h"
#include "platform/ui/logical_thread.h"

namespace vx::issues {

// The procedure, called by BrwIssue on its thread with the request in THREADREQUEST.
ui::Procedure updateIssue(patterns::ProcedureEnv& env);

}  // namespace vx::issues
