#pragma once
// The process-wide objects and globals, made once by start-up and handed to every
// procedure. Services that touch the outside (clock, desktop setting, programs, the
// message sink) are interfaces, so a test builds the same context with fakes.

#include <functional>
#include <memory>
#include <string>

#include "app/ini_manager.h"
#include "app/station_settings.h"
#include "data/data_files.h"
#include "patterns/form_drafts.h"
#include "patterns/office_options.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/day_number.h"
#include "platform/runtime/desktop_setting.h"
#include "platform/runtime/error_manager.h"
#include "platform/runtime/program_runner.h"

namespace vx::app {

struct Services {
    runtime::Clock* clock = nullptr;
    runtime::DesktopSetting* desktop = nullptr;
    runtime::ProgramRunner* programs = nullptr;
    runtime::MessageSink* sink = nullptr;
    std::string dataDirectory = ".";
    std::string iniName = kIniName;
    // The station's own settings; empty for StationSettings::defaultPath().
    std::string stationSettings;
    // This user's folder for the drafts of open forms (patterns::FormDrafts); empty: no
    // drafts are kept.
    std::string draftsFolder;
    // Asked for the server's password when the server wants one the station keeps none of
    // (server, attempt, answer; false: cancelled). None: such a server refuses the login.
    std::function<bool(const std::string&, int, std::string&)> serverPassword;
};

struct AppContext {
    Services services;
    runtime::ErrorManager errors;
    std::unique_ptr<data::DataFiles> data;
    std::unique_ptr<IniManager> ini;
    std::unique_ptr<patterns::FormDrafts> drafts;  // the forms' drafts, on these files
    patterns::OfficeSettings options;              // the office's switches, from `ini` at start
    // This station's settings (the reminder's command line), read at start; none gives
    // the delivered ones.
    std::unique_ptr<StationSettings> station;

    runtime::DayNumber theDate = runtime::kNoDate;  // THEDATE: set when the frame opens
    int dragSettingAtStart = 0;

    runtime::Clock& clock() { return *services.clock; }
};

// The command line the reminder runs now: none while the office has it switched off,
// else this station's.
inline std::string reminderToRun(const AppContext& ctx) {
    if (!ctx.options.on(patterns::OfficeSwitch::Reminder)) return {};
    return ctx.station ? ctx.station->reminderCommand() : std::string(kDefaultReminderCommand);
}

}  // namespace vx::app
