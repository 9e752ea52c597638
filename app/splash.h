#pragma once
// `Zelk`, the splash window and the opening sequence: shown for two seconds (or until
// clicked, double-clicked or left for another window), it then starts the reminder (when
// the office has it switched on, the station's command line) and runs the Customers
// browse on its own logical thread.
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
    // The reminder's command line to run when the sequence starts (reminderToRun()); an
    // empty one, or none given, runs nothing.
    std::function<std::string()> reminderCommand;
};

ui::Procedure zelk(ZelkEnv env);

}  // namespace vx::app
