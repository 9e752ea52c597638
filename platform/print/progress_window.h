#pragma once
// The progress window every report shows while it reads: caption "Progress...", the
// user string, the thermometer (0 to 100), the percent text and Cancel.

#include <QString>

#include "platform/ui/window.h"
#include "platform/ui/window_builder.h"
#include "platform/ui/window_definition.h"

class QProgressBar;

namespace vx::print {

// The window table; `procedure` names the report it belongs to. The thermometer is
// not a control kind of the tables and is added by buildProgressWindow.
ui::WindowDefinition progressWindowDefinition(const QString& procedure);

// The window with its thermometer `?PROGRESS:THERMOMETER` in place; the caller owns it.
ui::Window* buildProgressWindow(const ui::WindowBuilder& builder, const QString& procedure);

QProgressBar* thermometerOf(ui::Window* window);

// The percent text for a percentage: "37% Complete".
QString percentText(int percent);

}  // namespace vx::print
