#pragma once
// The ten orders of the Customers browse, one per sheet tab, as a table: the key, the
// filter, whether the order is held to the highlighted contact's salesman, the locator
// field and the scroll-bar estimate. Registered in the order "SID" .. "State", "PID".

#include <array>
#include <string>

#include "data/field_ids.h"
#include "platform/ui/browse_model.h"

namespace vx::contacts {

struct CustomerTab {
    const char* label;    // the tab's label: "?TAB:1"
    const char* caption;  // "PID"
    int key;
    const char* filter;
    bool salesmanRange;  // CON:USER1 equal to CURSALES
    int locatorField;
    ui::Estimate estimate;
};

inline constexpr const char* kNotHidden = "(Con:LeadCat<>'Hide')";

// In registration order; the sheet shows them in tab order (PID first, see tabOrder()).
inline const std::array<CustomerTab, 10>& customerTabs() {
    using namespace data;
    static const std::array<CustomerTab, 10> tabs{{
        {"?TAB:2", "SID", con::KeySID, "", false, con::SID, ui::Estimate::Alphabetic},
        {"?TAB:3", "Contact", con::KeyCONTACT, kNotHidden, false, con::CONTACT,
         ui::Estimate::Alphabetic},
        {"?TAB:4", "Company", con::KeyCOMPANY, kNotHidden, false, con::COMPANY,
         ui::Estimate::Alphabetic},
        {"?TAB5", "Hot Lead", con::KeyLeadCat, "(con:LeadCat='HOT')", false, con::LEADCAT,
         ui::Estimate::None},
        {"?TAB6", "Recall Date", con::KeyRCDate, "((con:rcdate>0)and(Con:LeadCat<>'Hide'))", false,
         con::RCDATE, ui::Estimate::None},
        {"?TAB7", "Lead Cat", con::KeyLeadCat, "", false, con::LEADCAT, ui::Estimate::None},
        {"?TAB8", "Salesman", con::KeyUSER1, kNotHidden, true, con::RCDATE, ui::Estimate::None},
        {"?TAB9", "LastRep", con::KeyLastRep, kNotHidden, false, con::LASTREP, ui::Estimate::None},
        {"?TAB10", "State", con::KeySTATE, kNotHidden, false, con::STATE, ui::Estimate::None},
        {"?TAB:1", "PID", con::KeyPID, kNotHidden, false, con::PID, ui::Estimate::Numeric},
    }};
    return tabs;
}

// The order each tab of the sheet (0 = "PID" .. 9 = "State") selects.
inline constexpr std::array<int, 10> tabOrder() { return {9, 0, 1, 2, 3, 4, 5, 6, 7, 8}; }

// CURSALES: CON:USER1 cut to 20 characters. A salesman of more than 20 characters
// therefore never equals it, and the "Salesman" tab shows nobody for them.
std::string curSales(const std::string& user1);

}  // namespace vx::contacts

#include "patterns/browse_pattern.h"

namespace vx::contacts {
// The list order of `tab`: its key, filter, locator and estimate, and for "Salesman"
// the range on CURSALES, which `curSales` gives as it is when the list is read.
patterns::BrowseOrderDef customerOrder(const CustomerTab& tab,
                                       std::function<std::string()> curSales);
}  // namespace vx::contacts
