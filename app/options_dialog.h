#pragma once
// The Options dialog: one check box per office switch and the reminder's command line.
// It opens showing the switches in force and this station's command line; OK saves the
// switches in korvan.INI (the office's, shared) and the command line in the station's
// own settings, and puts them in force at once (the frame and every open window
// follow), Cancel leaves all as it was. A save that fails is reported and changes
// nothing; the dialog stays open.

#include <functional>
#include <string>

#include "app/app_context.h"
#include "patterns/office_options.h"
#include "platform/ui/logical_thread.h"
#include "platform/ui/window_builder.h"

namespace vx::app {

// The check box of each switch, in OfficeSwitch order.
inline constexpr const char* kOptionChecks[patterns::kOfficeSwitchCount] = {
    "?BILLING", "?TRANSFER", "?IMPORTLEADS", "?CONTACTREPORTS", "?ENVELOPE", "?REMINDER",
};

// Saves `reminderCommand` (blank: the delivered one) through ctx.station and `options`
// through ctx.ini (each when there is one), and puts the options in force in
// ctx.options. A failed save is told through ctx.services.sink, with the file and why;
// then neither file is changed and nothing is put in force (false).
bool saveOfficeOptions(AppContext& ctx, const patterns::OfficeOptions& options,
                       const std::string& reminderCommand);

// The dialog's procedure; `builder` and `ctx` must outlive its window.
ui::Procedure optionsDialog(AppContext& ctx, const ui::WindowBuilder& builder);

}  // namespace vx::app
