#pragma once
// The encodings a file from outside arrives in, and their conversion to UTF-8, the
// only encoding the program holds text in.
//
// A file that begins with a UTF-16 byte-order mark is UTF-16 of that order; else it is
// read as UTF-8 when every byte of it is valid UTF-8 (with or without a byte-order
// mark); otherwise as Windows-1252, the encoding spreadsheets on an office desktop save
// "CSV" in, unless the user chooses another one the system's converter (iconv) knows.
// Every byte sequence is valid Windows-1252 once its five unassigned bytes are read as
// the control characters of the same value, so the fallback never fails and never loses
// a byte; a sequence another encoding has no character for becomes U+FFFD. Whatever the
// file, what comes out is valid UTF-8.

#include <istream>
#include <string>
#include <string_view>

namespace vx::exchange {

enum class Encoding {
    Utf8,         // valid UTF-8 without a byte-order mark
    Utf8Bom,      // valid UTF-8 after a byte-order mark
    Windows1252,  // anything else, unless chosen otherwise
    Utf16Le,      // after its byte-order mark
    Utf16Be,
    Other,  // the converter's encoding named by a format's `charset`
};

// "UTF-8", "UTF-8 with byte-order mark", "Windows-1252", "UTF-16LE", "UTF-16BE": for the
// mapping step.
std::string encodingName(Encoding e);

// The encodings the import window offers besides the one detected, by the names the
// system's converter knows them by; any other name it knows may be typed.
inline constexpr const char* kEncodingChoices[] = {
    "UTF-8",       "UTF-16LE",     "UTF-16BE",     "WINDOWS-1252", "ISO-8859-1",
    "ISO-8859-15", "WINDOWS-1250", "WINDOWS-1251", "SHIFT_JIS",    "EUC-JP",
    "GB18030",     "BIG5",         "EUC-KR",       "KOI8-R",       "MACINTOSH",
};

// The encoding a converter name stands for (Other with `charset` set for any but the
// five above); the name back from an encoding.
Encoding encodingFromName(std::string_view name, std::string& charset);
std::string converterName(Encoding e, const std::string& charset);

// Whether the system's converter can read `charset` into UTF-8.
bool converterKnows(const std::string& charset);

// Converts text in one encoding to UTF-8 a chunk at a time, a character split between
// two chunks kept for the next; a byte-order mark at the start is passed over.
class Utf8Decoder {
public:
    Utf8Decoder(Encoding encoding, const std::string& charset = {});
    ~Utf8Decoder();
    Utf8Decoder(const Utf8Decoder&) = delete;
    Utf8Decoder& operator=(const Utf8Decoder&) = delete;
    // False when the converter does not know the encoding (then decode() reads
    // Windows-1252).
    bool known() const { return m_known; }
    // The UTF-8 of `bytes`, after what an earlier call left; `last` ends the text (what
    // is left then becomes U+FFFD).
    std::string decode(std::string_view bytes, bool last = false);

private:
    Encoding m_encoding;
    void* m_cd = nullptr;  // iconv_t
    bool m_known = true;
    bool m_first = true;
    std::string m_left;
};

// The whole of `bytes` in `charset` as UTF-8 (Windows-1252 when the converter does not
// know it).
std::string toUtf8(std::string_view bytes, const std::string& charset);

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
// encoding the whole of it is in (UTF-16 by its byte-order mark alone).
Encoding detectEncoding(std::istream& in);

// Windows-1252 bytes as UTF-8.
std::string windows1252ToUtf8(std::string_view bytes);

}  // namespace vx::exchange
