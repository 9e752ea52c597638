#pragma once
// What the contact procedures need from the process (categories/procedure_env.h); the
// procedures they call by name are "BrwIssue", "PrintRecord", "PrintHOTList",
// "PrintEnvelope", "BrwWrk" and "UpdCustomer".

#include "categories/procedure_env.h"

namespace vx::contacts {

using ContactEnv = categories::ProcedureEnv;

}  // namespace vx::contacts
