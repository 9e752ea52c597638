/*
 * Decides whether a stream is UTF-8 or Windows-1252 and converts the latter to UTF-8.
 * detectEncoding feeds the stream in chunks to a Utf8Check, whose state carries over from one
 * chunk to the next, and then restores the stream position. The conversion is a separate step that
 * maps each byte to one code point and encodes that.
 */
#include "exchange/text_encoding.h"

#include <array>

namespace vx::exchange {

std::string encodingName(Encoding e) {
    switch (e) {
        case Encoding::Utf8:
            return "UTF-8";
        case Encoding::Utf8Bom:
            return "UTF-8 with byte-order mark";
        case Encoding::Windows1252:
            return "Windows-1252";
    }
    return {};
}

void Utf8Check::feed(std::string_view bytes) {
    for (const char ch : bytes) {
        if (!m_valid) return;
        const unsigned b = static_cast<unsigned char>(ch);
        if (m_pending > 0) {
            // Only the first byte after the lead can have a narrowed range: E0 80 fails because E0
            // raised the lower bound to A0. Once it passes, the bounds return to 80..BF.
            if (b < m_lower || b > m_upper) {
                m_valid = false;
                return;
            }
            --m_pending;
            m_lower = 0x80;
            m_upper = 0xBF;
            continue;
        }
        if (b < 0x80) continue;
        if (b >= 0xC2 && b <= 0xDF) {
            m_pending = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            m_pending = 2;
            if (b == 0xE0) m_lower = 0xA0;  // overlong
            if (b == 0xED) m_upper = 0x9F;  // surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            m_pending = 3;
            if (b == 0xF0) m_lower = 0x90;  // overlong
            if (b == 0xF4) m_upper = 0x8F;  // past U+10FFFF
        } else {
            // Reached by a continuation byte without a lead, by C0 and C1, which could only start
            // overlong forms, and by F5 and above.
            m_valid = false;
        }
    }
}

Encoding detectEncoding(std::istream& in) {
    const std::istream::pos_type start = in.tellg();
    std::array<char, 65536> chunk;
    Utf8Check check;
    bool first = true, bom = false;
    while (check.valid()) {
        in.read(chunk.data(), std::streamsize(chunk.size()));
        const std::streamsize got = in.gcount();
        if (got <= 0) break;
        std::string_view bytes(chunk.data(), size_t(got));
        // The mark is looked for at the very start only; the same bytes later on are checked as
        // ordinary text.
        if (first && bytes.starts_with(kUtf8Bom)) {
            bom = true;
            bytes.remove_prefix(kUtf8Bom.size());
        }
        first = false;
        check.feed(bytes);
    }
    // Reading to the end sets the fail bit, and seekg does nothing while it is set.
    in.clear();
    in.seekg(start);
    // finish() also rejects a file that ends in the middle of a sequence. An empty file counts as
    // UTF-8.
    if (!check.finish()) return Encoding::Windows1252;
    return bom ? Encoding::Utf8Bom : Encoding::Utf8;
}

std::string windows1252ToUtf8(std::string_view bytes) {
    // 0x80..0x9F; the unassigned five stay the control characters of their value.
    static constexpr char16_t kHigh[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (const char ch : bytes) {
        const unsigned b = static_cast<unsigned char>(ch);
        // Outside 0x80..0x9F the byte is its own code point: 0xE9 becomes C3 A9. Table values need
        // at most three bytes: 0x20AC becomes E2 82 AC.
        const unsigned cp = b >= 0x80 && b < 0xA0 ? unsigned(kHigh[b - 0x80]) : b;
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

}  // namespace vx::exchange
