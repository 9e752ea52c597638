#pragma once
// `Zelk`, the splash window and the opening sequence: shown for two seconds (or until
// clicked, double-clicked or left for another window), it then starts the reminder's
// command line from the office's options and runs the Customers browse on its own logical thread.
// It stays behind that browse, inactive, until the browse closes; then it closes and the thread
// ends.

#include <functional>
#include <string>

#include "platform/runtime/error_manager.h"
#include "platform/runtime/program_runner.h"
#include "platform/ui/logical_thread.h"
#include "platform/ui/window_builder.h"

namespace vx::app {

inline constexpr int kSplashMilliseconds = 2000;

struct ZelkEnv {
    runtime::ProgramRunner& programs;
    const ui::WindowBuilder& builder;
    ui::Procedure brwCust;                    // the Customers browse, called on the splash's thread
    runtime::ErrorManager* errors = nullptr;  // the procedure name is registered with it
    int milliseconds = kSplashMilliseconds;
    // The reminder's command line in force when the sequence starts; none runs the
    // delivered default (patterns::kDefaultReminderCommand).
    std::function<std::string()> reminderCommand;
};

ui::Procedure zelk(ZelkEnv env);

}  // namespace vx::app
