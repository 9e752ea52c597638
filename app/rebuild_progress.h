#pragma once
// The progress window shown while a file's search index is built again as the file is
// opened (a file another tool changed, or one made before the index): at 1,000,000
// contacts that takes a while, and the frame must not look stopped meanwhile.

#include "data/data_files.h"
#include "platform/ui/window_builder.h"

namespace vx::app {

// Below this many records a rebuild is over before a window could be read.
inline constexpr std::int64_t kRebuildProgressFrom = 20000;

// Hands the file managers of the searched files their progress window.
void showRebuildProgress(data::DataFiles& files, const ui::WindowBuilder& builder);

}  // namespace vx::app
