#pragma once
// UpdCustomer: the "Client File" form of one contact, called by the Customers browse on
// its own logical thread with the request in THREADREQUEST. It follows the form pattern
// on the shared Contacts record buffer and adds the lead-category drop-down filled from
// Cat, the "Days:" number and the buttons "Set ReCall Date", "Set LCL" and
// "Tasks/Issues". Contacts and Cat are opened through their relation managers for as
// long as it runs.

#include <string>
#include <vector>

#include "patterns/procedure_env.h"
#include "platform/ui/logical_thread.h"

namespace vx::contacts {

// CAT:DESC of every Cat record in stored (physical) order, empty ones included. Cat must
// be open (its relation manager); an unreadable file gives what was read before the error.
std::vector<std::string> categoryDescriptions(data::DataFiles& files);

// The row of `descriptions` that equals `category` exactly, or -1 when none does.
int categoryRow(const std::vector<std::string>& descriptions, const std::string& category);

// The procedure. `env` must outlive every call; its procedure("BrwIssue") is called by
// "Tasks/Issues" (nothing is called while no subsystem provides it).
ui::Procedure updCustomer(patterns::ProcedureEnv& env);

}  // namespace vx::contacts
