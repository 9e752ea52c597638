#pragma once
// The Options dialog: one check box per office switch and the reminder's command line.
// It opens showing the switches in force; OK saves them in korvan.INI and puts them in
// force at once (the frame and every open window follow), Cancel leaves all as it was.
// A save that fails is reported and changes nothing; the dialog stays open.

#include <functional>

#include "app/app_context.h"
#include "patterns/office_options.h"
#include "platform/ui/logical_thread.h"
#include "platform/ui/window_builder.h"

namespace vx::app {

// The check box of each switch, in OfficeSwitch order.
inline constexpr const char* kOptionChecks[patterns::kOfficeSwitchCount] = {
    "?BILLING", "?TRANSFER", "?IMPORTLEADS", "?CONTACTREPORTS", "?ENVELOPE", "?REMINDER",
};

// Saves `options` through ctx.ini (when there is one) and puts them in force in
// ctx.options. A failed save is told through ctx.services.sink, and then nothing is put
// in force (false).
bool saveOfficeOptions(AppContext& ctx, const patterns::OfficeOptions& options);

// The dialog's procedure; `builder` and `ctx` must outlive its window.
ui::Procedure optionsDialog(AppContext& ctx, const ui::WindowBuilder& builder);

}  // namespace vx::app
