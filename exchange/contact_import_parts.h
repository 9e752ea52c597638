#pragma once
// What the parts of the contact import share (contact_import.cpp: the batches;
// import_matching.cpp: the matching; import_row.cpp: a row made into a record, with what
// does not fit kept in Remarks). Internal to exchange/.

#include <string>
#include <string_view>

#include "data/dictionary.h"
#include "platform/runtime/text.h"

namespace vx::exchange::detail {

// Records read at a time when reading the e-mails of the file, and when looking at
// the records of one company.
inline constexpr int kPage = 200;
// Records read at a time while the company-and-name map is read: the view hands the same
// records back to be read into again, so a larger page costs nothing per record.
inline constexpr int kLoadPage = 1000;

// An e-mail address as the matching compares it.
inline std::string lowerTrimmed(std::string_view s) {
    return runtime::lowerAscii(runtime::trimBlanks(std::string(s)));
}

// The key whose only component is `field`, or -1.
inline int keyOn(const data::FileDef& def, int field) {
    for (size_t k = 0; k < def.keys.size(); ++k)
        if (def.keys[k].components.size() == 1 && def.keys[k].components[0].field == field)
            return int(k);
    return -1;
}

}  // namespace vx::exchange::detail
