#include "contacts/contact_selection.h"

#include <array>

#include "contacts/contact_selection_window.h"
#include "data/field_ids.h"
#include "patterns/browse_pattern.h"

namespace vx::contacts {

namespace {

struct SelectOrder {
    int key;
    int locatorField;
    ui::Estimate estimate;
};

// In registration order: "con:KeyPriSSN" .. "con:KeyZIP", then "con:KeyPID". The sheet
// shows "con:KeyPID" first, so tab 0 selects the last order and tab i the order i - 1.
const std::array<SelectOrder, 12>& selectOrders() {
    using namespace data::con;
    using E = ui::Estimate;
    static const std::array<SelectOrder, 12> orders{{
        {KeyPriSSN, PRISSN, E::Alphabetic},
        {KeyRCDate, RCDATE, E::Numeric},
        {KeyLeadCat, LEADCAT, E::Alphabetic},
        {KeyStatus, STATUS, E::Alphabetic},
        {KeyUSER1, USER1, E::Alphabetic},
        {KeySID, SID, E::Alphabetic},
        {KeyCONTACT, CONTACT, E::Alphabetic},
        {KeyCOMPANY, COMPANY, E::Alphabetic},
        {KeyCITY, CITY, E::Alphabetic},
        {KeySTATE, STATE, E::Alphabetic},
        {KeyZIP, ZIP, E::Alphabetic},
        {KeyPID, PID, E::Numeric},
    }};
    return orders;
}

}  // namespace

ui::Procedure selectContacts(patterns::ProcedureEnv& env) {
    return [&env](ui::Call& call) {
        ui::Window* window = env.builder.build(selectContactsWindow());
        patterns::BrowseSettings s;
        s.procedure = "SelectContacts";
        // No update form and no insert, change or delete controls.
        s.insert = s.change = s.remove = QString();
        auto* browse = new patterns::BrowsePattern(call, window, env.data.contacts(), env.errors,
                                                   std::move(s));
        for (const SelectOrder& o : selectOrders())
            browse->addOrder({o.key, {}, {}, o.locatorField, o.estimate});
        const int orders = int(selectOrders().size());
        for (int tab = 0; tab < orders; ++tab) browse->mapTab(tab, tab == 0 ? orders - 1 : tab - 1);
        browse->open();
    };
}

}  // namespace vx::contacts
