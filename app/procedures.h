#pragma once
// Procedures by name. The frame's menu items, the splash and the procedures themselves
// name the procedures they start ("BrwCust", "Printcon:KeyPID", "Zelk"); the registry
// turns a name into a ui::Procedure bound to the process's context. Names are
// patterns::ProcedureName, so only a known name compiles; a test checks that every
// known name is registered.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "patterns/procedure_name.h"
#include "platform/ui/logical_thread.h"

namespace vx::app {

class Frame;

// Makes the procedure that runs one call of `name` for the given context.
using ProcedureFactory = std::function<ui::Procedure(AppContext&)>;

inline constexpr patterns::ProcedureName kSplashProcedure = "Zelk";

class Procedures {
public:
    // Registers (or replaces) the factory for `name`. An empty factory removes it.
    void add(patterns::ProcedureName name, ProcedureFactory factory);
    bool contains(patterns::ProcedureName name) const;
    // The procedure for `name` bound to `ctx`, or an empty Procedure when none is
    // registered (or the factory made none).
    ui::Procedure make(patterns::ProcedureName name, AppContext& ctx) const;
    // Registered names, in name order.
    std::vector<std::string> names() const;

private:
    std::map<std::string, ProcedureFactory> m_factories;
};

// Registers the program's procedures for `frame` (whose printer the reports print on).
// Each subsystem adds its own entries here as it is built.
void registerProcedures(Procedures& registry, Frame& frame);

}  // namespace vx::app
