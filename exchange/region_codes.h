#pragma once
// The two-letter codes of the US states (with the District of Columbia and the
// territories) and of the Canadian provinces and territories, found from their names
// and the abbreviations address books write ("New York", "Calif.", "N.Y.", "Ont.",
// "Québec"), without case, dots or extra blanks. A State field holds two letters: a
// region these do not name (a German Land, an English county) is not one of them.

#include <optional>
#include <string>
#include <string_view>

namespace vx::exchange {

// The code for `name`, or none; a code given in any case comes back in upper case.
std::optional<std::string> regionCode(std::string_view name);

}  // namespace vx::exchange
