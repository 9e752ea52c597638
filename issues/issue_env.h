#pragma once
// What the issue procedures need from the process (categories/procedure_env.h): the
// Contacts record buffer holds the contact whose issues are worked on, and the clock
// dates a new issue. They call no other procedure by name.

#include "categories/procedure_env.h"

namespace vx::issues {

using IssueEnv = categories::ProcedureEnv;

}  // namespace vx::issues
