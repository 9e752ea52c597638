#pragma once
// The Customers tabs as an SQL programmer would select them: for each tab its key, the
// filter the browse gives the view, and the same selection written in SQL. ?1 is the
// category, ?2 the salesman. Categories compare with case; where a category is sought,
// an equality on the key's fold (lower() is the fold of an ASCII text) next to the exact
// one lets the index seek to it.

#include <array>
#include <string>
#include <vector>

#include "data/field_ids.h"
#include "platform/storage/record.h"

namespace vx::bench {

struct TabSql {
    const char* name;
    int key;
    const char* filter;  // as the browse gives it
    bool salesman;       // the range: one salesman's contacts
    const char* where;   // "" for none
};

inline const std::array<TabSql, 10>& customerTabSql() {
    namespace con = data::con;
    static constexpr const char* kNotHidden = "(Con:LeadCat<>'Hide')";
    static constexpr const char* kNotHiddenSql = "LEADCAT <> ?1 COLLATE BINARY";
    static const std::array<TabSql, 10> tabs{{
        {"PID", con::KeyPID, kNotHidden, false, kNotHiddenSql},
        {"SID", con::KeySID, "", false, ""},
        {"Contact", con::KeyCONTACT, kNotHidden, false, kNotHiddenSql},
        {"Company", con::KeyCOMPANY, kNotHidden, false, kNotHiddenSql},
        {"HotLead", con::KeyLeadCat, "(con:LeadCat='HOT')", false,
         "_fold_LEADCAT = lower(?1) AND LEADCAT = ?1 COLLATE BINARY"},
        {"RecallDate", con::KeyRCDate, "((con:rcdate>0)and(Con:LeadCat<>'Hide'))", false,
         "RCDATE > 0 AND LEADCAT <> ?1 COLLATE BINARY"},
        {"LeadCat", con::KeyLeadCat, "", false, ""},
        {"Salesman", con::KeyUSER1, kNotHidden, true,
         "_fold_USER1 = lower(?2) AND LEADCAT <> ?1 COLLATE BINARY"},
        {"LastRep", con::KeyLastRep, kNotHidden, false, kNotHiddenSql},
        {"State", con::KeySTATE, kNotHidden, false, kNotHiddenSql},
    }};
    return tabs;
}

// The tab whose key and filter these are, or nullptr.
inline const TabSql* tabSqlFor(int key, const std::string& filter) {
    for (const TabSql& t : customerTabSql())
        if (t.key == key && filter == t.filter) return &t;
    return nullptr;
}

// The values of the tab's parameters, in order.
inline std::vector<storage::Value> tabBinds(const TabSql& tab, const std::string& salesman) {
    if (!*tab.where) return {};
    std::vector<storage::Value> v{std::string(tab.key == data::con::KeyLeadCat ? "HOT" : "Hide")};
    if (tab.salesman) v.emplace_back(salesman);
    return v;
}

}  // namespace vx::bench
