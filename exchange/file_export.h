#pragma once
// ExportFile: the "Export" window of the Utilities menu, which writes the whole of a
// chosen data file to CSV (export_file.h), every record in the order they were added.

#include "patterns/procedure_env.h"
#include "platform/ui/logical_thread.h"

namespace vx::exchange {

// The procedure "ExportFile", started on a logical thread of its own. `env` must
// outlive its window.
ui::Procedure exportFile(patterns::ProcedureEnv& env);

}  // namespace vx::exchange
