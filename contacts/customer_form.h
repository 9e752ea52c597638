#pragma once
// UpdCustomer: the "Client File" form of one contact, called by the Customers browse on
// its own logical thread with the request in THREADREQUEST. It follows the form pattern
// on the shared Contacts record buffer and adds the lead-category drop-down read from
// Cat in key order a page at a time (category_list.h), the "Days:" number and the
// buttons "Set ReCall Date", "Set LCL" and "Tasks/Issues". Contacts and Cat are opened through
// their relation managers for as long as it runs.

#include "patterns/procedure_env.h"
#include "platform/ui/logical_thread.h"

namespace vx::contacts {

// The procedure. `env` must outlive every call; its procedure("BrwIssue") is called by
// "Tasks/Issues" (nothing is called while no subsystem provides it).
ui::Procedure updCustomer(patterns::ProcedureEnv& env);

}  // namespace vx::contacts
