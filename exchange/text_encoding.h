#pragma once
// The encodings a file from outside arrives in, and their conversion to UTF-8, the
// only encoding the program holds text in.
//
// A file is read as UTF-8 when every byte of it is valid UTF-8 (with or without a
// byte-order mark); otherwise as Windows-1252, the encoding spreadsheets on an office
// desktop save "CSV" in. Every byte sequence is valid Windows-1252 once its five
// unassigned bytes are read as the control characters of the same value, so the
// fallback never fails and never loses a byte.

#include <istream>
#include <string>
#include <string_view>

namespace vx::exchange {

enum class Encoding {
    Utf8,         // valid UTF-8 without a byte-order mark
    Utf8Bom,      // valid UTF-8 after a byte-order mark
    Windows1252,  // anything else
};

// "UTF-8", "UTF-8 with byte-order mark", "Windows-1252": for the mapping step.
std::string encodingName(Encoding e);

inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Checks UTF-8 a chunk at a time, so that a file is checked without being held whole:
// a sequence may be split across chunks. Overlong forms, surrogates and values past
// U+10FFFF are invalid.
class Utf8Check {
public:
    void feed(std::string_view bytes);
    // Whether everything fed so far, ended here, is valid UTF-8.
    bool finish() const { return m_valid && m_pending == 0; }
    bool valid() const { return m_valid; }

private:
    bool m_valid = true;
    int m_pending = 0;        // continuation bytes still expected
    unsigned m_lower = 0x80;  // the range the next continuation byte must lie in
    unsigned m_upper = 0xBF;
};

// Reads `in` from its current position to its end and puts it back there; the
// encoding the whole of it is in.
Encoding detectEncoding(std::istream& in);

// Windows-1252 bytes as UTF-8.
std::string windows1252ToUtf8(std::string_view bytes);

}  // namespace vx::exchange
