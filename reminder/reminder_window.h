#pragma once
// The reminder's one window: how many contacts are due today or overdue, and the list of
// them with their phones, earliest first. "Close" ends the program.

#include "platform/ui/window.h"
#include "platform/ui/window_builder.h"
#include "reminder/due_contacts.h"

namespace vx::reminder {

ui::WindowDefinition reminderWindow();

// The window filled with `due` (not shown); "Close" closes it.
ui::Window* buildReminder(const ui::WindowBuilder& builder, const DueList& due);

// The count line: "3 contacts due for a call", "No contacts due for a call", or why
// the contacts could not be read.
std::string countText(const DueList& due);

}  // namespace vx::reminder
