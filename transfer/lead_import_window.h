#pragma once
// The window of ImportLeads: the lead being read (number, contact, company), the
// "Start" button, a hidden inert "Cancel" button and the red status line ?MESS.

#include "platform/ui/window_definition.h"

namespace vx::transfer {

ui::WindowDefinition importLeadsWindow();

// What ?MESS says when the window opens, and once a pass has read every lead.
inline constexpr const char* kLeadsRequired =
    "This process requires LEADS.TPS in the working directory";
inline constexpr const char* kProcessComplete = "PROCESS COMPLETE";

}  // namespace vx::transfer
