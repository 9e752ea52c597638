#include "exchange/csv_writer.h"

namespace vx::exchange {

std::string csvField(std::string_view value, char delimiter) {
    const bool quote =
        value.find_first_of(std::string{delimiter, '"', '\r', '\n'}) != std::string_view::npos ||
        (!value.empty() && (value.front() == ' ' || value.back() == ' ' || value.front() == '\t' ||
                            value.back() == '\t'));
    if (!quote) return std::string(value);
    std::string out = "\"";
    for (const char c : value) {
        if (c == '"') {
            out += "\"\"";
        } else {
            // Line breaks in quotes are data, written as they are, so a field reads back
            // byte-equal.
            out += c;
        }
    }
    out += '"';
    return out;
}

void writeCsvRow(std::ostream& out, const std::vector<std::string>& fields, char delimiter) {
    // A lone empty field quoted, or the record would read back as a blank line.
    if (fields.size() == 1 && fields.front().empty()) {
        out << "\"\"\r\n";
        return;
    }
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out << delimiter;
        out << csvField(fields[i], delimiter);
    }
    out << "\r\n";
}

}  // namespace vx::exchange
