#pragma once
// Utilities > "Restore ...": the backup sets of this station's backup folder with their
// date, station and records, and the one chosen put back (data/backups.h: only while no
// other station uses the files, after the files as they are are kept as a set). The same
// from the command line, for an office whose program no longer starts:
// `vendrix --restore FOLDER` puts the set in FOLDER back over the working directory's files.

#include <string>

#include "app/app_context.h"
#include "platform/ui/logical_thread.h"
#include "platform/ui/window_builder.h"
#include "platform/ui/window_definition.h"

namespace vx::app {

ui::WindowDefinition restoreWindow();
ui::Procedure restoreDialog(AppContext& ctx, const ui::WindowBuilder& builder);

// `vendrix --restore FOLDER` in `directory`: what it did goes to the standard output, why
// it could not to the standard error. The process's exit code: 0 when the set was put back.
int restoreFromCommandLine(const std::string& directory, const std::string& folder);

// This station's name as other stations are told it: its machine and process.
std::string stationName();

}  // namespace vx::app
