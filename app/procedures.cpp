#include "procedures.h"

#include <QCoreApplication>

#include "contacts/zelk.h"

#include "app/main_frame.h"

namespace vx::app {

void Procedures::add(const std::string& name, ProcedureFactory factory) {
    if (factory)
        m_factories[name] = std::move(factory);
    else
        m_factories.erase(name);
}

bool Procedures::contains(const std::string& name) const { return m_factories.count(name) != 0; }

ui::Procedure Procedures::make(const std::string& name, AppContext& ctx) const {
    auto it = m_factories.find(name);
    return it == m_factories.end() ? ui::Procedure() : it->second(ctx);
}

std::vector<std::string> Procedures::names() const {
    std::vector<std::string> out;
    for (const auto& [name, factory] : m_factories) out.push_back(name);
    return out;
}

void registerProcedures(Procedures& registry, Frame& frame) {
    (void)frame;
    // The splash runs the Customers browse on its own thread once it closes.
    registry.add(kSplashProcedure, [&registry](AppContext& ctx) {
        static const ui::WindowBuilder builder(QCoreApplication::applicationDirPath());
        return contacts::zelk({*ctx.services.programs, builder, registry.make("BrwCust", ctx), &ctx.errors});
    });
}

}  // namespace vx::app
