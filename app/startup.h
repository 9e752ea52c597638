#pragma once
// Start-up and shutdown around the frame: the objects are made in a fixed order, the
// desktop's full-window dragging is switched off while the frame runs (and back on if
// it was on), the INI sector list is read and written back, the station's own settings
// are read (a command line the shared INI still names is told about on the standard
// error, never run), and the exit code is 0.

#include <functional>

#include "app/app_context.h"

namespace vx::app {

// Runs start-up, then `runMain` (the frame; it returns when the frame has closed), then
// shutdown. Returns the process exit code, always 0.
int runApplication(const Services& services, const std::function<void(AppContext&)>& runMain);

// Whether the run-time library this program was built for is the one it runs on.
bool runtimeCompatible();

}  // namespace vx::app
