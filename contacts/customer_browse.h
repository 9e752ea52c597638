#pragma once
// BrwCust: the "Customers" browse, the working screen. The Contacts file in ten orders,
// one per tab, with add, change and delete through UpdCustomer, the HOT list buttons,
// the purge of old recall dates and the prints of the highlighted contact and the HOT
// list, all called on the browse's own logical thread.

#include <chrono>

#include "data/file_manager.h"
#include "patterns/procedure_env.h"
#include "platform/ui/logical_thread.h"

namespace vx::contacts {

// The procedure, started on a logical thread of its own (or called on the splash's).
// The form and the reports are looked up through env.procedure; a name nobody provides
// yet is skipped. `env` must outlive every window it opens.
ui::Procedure brwCust(patterns::ProcedureEnv& env);

// Records the purge reads at a time, and how long one timer tick's batch works before
// its commit (once per batch).
inline constexpr int kPurgeBatch = 500;
inline constexpr std::chrono::milliseconds kPurgeSlice = data::kBulkSlice;

}  // namespace vx::contacts
