#pragma once
// The window tables of the import ("ImportFile") and of the export of a whole data file
// ("ExportFile"). The drop lists' choices are filled in by their procedures, in the
// order of the enums they choose (contact_import.h, import_fields.h).

#include "platform/ui/window_definition.h"

namespace vx::exchange {

ui::WindowDefinition importFileWindow();
ui::WindowDefinition exportFileWindow();

}  // namespace vx::exchange
