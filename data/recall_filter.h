#pragma once
// Which contacts are due for a call on a day, as a view filter over Contacts: a recall
// date set and on or before the day, category not "Hide". The call list and the reminder
// program read the same contacts through it, in con:KeyRCDate order.

#include <string>

#include "platform/runtime/day_number.h"

namespace vx::data {

inline std::string dueFilter(runtime::DayNumber today) {
    return "((con:rcdate>0)and(Con:LeadCat<>'Hide')and(con:rcdate<=" + std::to_string(today) + "))";
}

}  // namespace vx::data
