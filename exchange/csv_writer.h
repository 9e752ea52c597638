#pragma once
// Writing CSV as RFC 4180 reads it: CRLF after every record, a field quoted when it
// holds the delimiter, a quote, a line break or blanks at either end (which a
// spreadsheet would otherwise drop), its quotes doubled. Text is written as given
// (UTF-8); a line break inside a field is written as it is (a field's bytes read back
// equal).

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace vx::exchange {

// One field as it stands in the file.
std::string csvField(std::string_view value, char delimiter = ',');

// One record and its CRLF.
void writeCsvRow(std::ostream& out, const std::vector<std::string>& fields, char delimiter = ',');

}  // namespace vx::exchange
