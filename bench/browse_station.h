#pragma once
// What the browse benchmarks stand on: a data directory of their own with the six
// files' managers, a message sink that answers No, a fixed clock, and a thread manager
// that shows procedure windows as top-level windows, so that BrwCat and BrwCust open
// exactly as the frame opens them. Also the scratch files they read: a Cat file of
// artificial categories made once, and a copy of the generated Contacts file.

#include <cstdint>
#include <memory>
#include <string>

#include "data/data_files.h"
#include "patterns/form_history.h"
#include "patterns/procedure_env.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/error_manager.h"
#include "platform/ui/thread_manager.h"
#include "platform/ui/window.h"
#include "platform/ui/window_builder.h"
#include "platform/ui/window_host.h"

namespace vx::bench {

struct BrowseStation {
    // `directory` must exist; files in it are opened (and created) as the windows need.
    BrowseStation(const std::string& directory, runtime::DayNumber today);
    ~BrowseStation();
    BrowseStation(const BrowseStation&) = delete;
    BrowseStation& operator=(const BrowseStation&) = delete;

    // Starts `procedure` on a logical thread of its own; returns its window, or nullptr
    // when it opened none.
    ui::Window* start(const ui::Procedure& procedure);
    // Closes the window and lets the thread end.
    void close(ui::Window* window);
    // The last message a window or the data layer showed, "" when none.
    std::string lastMessage() const;

    std::string directory;
    runtime::ScriptedSink sink;
    runtime::ErrorManager errors{&sink};
    std::unique_ptr<data::DataFiles> files;
    patterns::FormHistory history;
    ui::WindowBuilder builder;
    ui::TopLevelWindowHost host;
    ui::ThreadManager threads{host};
    runtime::FixedClock clock;
    patterns::ProcedureEnv env{*files,  errors, history,
                               builder, clock,  [](const std::string&) { return ui::Procedure{}; }};
};

// Makes sure `directory` holds a Cat file of exactly `count` categories with unique
// descriptions spread over the alphabet; keeps one made earlier. False with a reason.
bool ensureCategories(const std::string& directory, std::int64_t count, std::string& why);

// Copies `source` to `directory`/CONTACTS.TPS unless a copy of the same size is there
// already (`fresh` forces a new copy), and syncs it to disk. False with a reason.
bool copyContacts(const std::string& source, const std::string& directory, bool fresh,
                  std::string& why);

// Resident memory of this process from /proc/self/status, in kB: VmRSS and VmHWM.
std::int64_t residentKb();
std::int64_t peakResidentKb();

}  // namespace vx::bench
