#pragma once
// What the frame does with the office's backups (data/backups.h), with this station's
// settings (station_settings.h): Utilities > "Back Up Now", and the daily set at the first
// start after the set hour. Each tells the user what came of it; a failure says why and
// leaves the sets taken before.

#include <QDateTime>

#include "app/app_context.h"

namespace vx::app {

// The clock's date and time, as a local date and time.
QDateTime clockDateTime(const runtime::Clock& clock);

// Takes a set now; true when it was taken. Tells the user either way.
bool backUpNow(AppContext& ctx);

// Takes the daily set when it is switched on and due; true when one was taken. Says
// nothing when none is due, and only a failure otherwise.
bool dailyBackup(AppContext& ctx);

}  // namespace vx::app
