#pragma once
// The contacts due for a call today, as the reminder program shows them: read from the
// data files of a directory opened read-only, a page at a time by recall date, earliest
// first, with no read left open between pages. Nothing here writes a data file, so the
// reminder runs beside stations that are writing.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/runtime/day_number.h"

namespace vx::reminder {

struct DueContact {
    std::int64_t pid = 0;
    std::string contact, company;
    std::string phone1, ext1, phone2, ext2;
    runtime::DayNumber recallDate = 0;
    std::int32_t recallTime = 0;
};

struct DueList {
    bool readable = false;             // false: the contacts file could not be opened
    std::string error;                 // why, when not readable
    std::int64_t count = 0;            // every contact due, also past `shown`
    std::vector<DueContact> contacts;  // the first `shown` of them, earliest first
};

// Recall date set and on or before `today`, category not "Hide".
DueList readDueContacts(const std::string& directory, runtime::DayNumber today, int shown = 500);

// One line of the list: "04/24/2024  Jane Roe, Roe Supply  (312) 555-0111 x12 / 555-3434".
std::string dueLine(const DueContact& c);

}  // namespace vx::reminder
