/*
 * Text is measured, cut, padded and compared here by walking UTF-8 bytes. Counting and cutting
 * both step through charLength(), so they agree on where a character ends, even in malformed text.
 * isValidUtf8() does its own stricter check, and the trimming, case and line break functions look
 * at ASCII bytes alone, which never occur inside a multi-byte sequence. Nothing keeps state
 * between calls.
 */
#include "text.h"

#include <algorithm>

namespace vx::runtime {

namespace {

// Length in bytes of the character starting at s[i]: the whole sequence when it is
// well formed, otherwise 1.
std::size_t charLength(std::string_view s, std::size_t i) {
    // The lead byte's high bits give the length: 0xC3 is 110 in its top three bits, so 2. A
    // continuation byte such as 0xA9 matches no pattern and counts as 1.
    const unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t len = c < 0x80           ? 1
                      : (c >> 5) == 0x6  ? 2
                      : (c >> 4) == 0xE  ? 3
                      : (c >> 3) == 0x1E ? 4
                                         : 1;
    // Checked before the loop, which would otherwise read past the end of a sequence cut short.
    if (len == 1 || i + len > s.size()) return 1;
    for (std::size_t k = 1; k < len; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
    return len;
}

// Byte offset of the end of the first n characters.
std::size_t byteOffset(std::string_view s, std::size_t n) {
    // For "aéb" (61 C3 A9 62) and n = 2, i goes 0, 1, 3, so the cut falls after the whole é. It
    // stops at the end of s when n is larger.
    std::size_t i = 0;
    while (i < s.size() && n > 0) {
        i += charLength(s, i);
        --n;
    }
    return i;
}

}  // namespace

std::size_t charCount(std::string_view s) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < s.size(); i += charLength(s, i)) ++count;
    return count;
}

std::string cutText(std::string_view s, std::size_t n) {
    return std::string(s.substr(0, byteOffset(s, n)));
}

std::string padText(std::string_view s, std::size_t n) {
    std::string out(s);
    const std::size_t have = charCount(s);
    if (have < n) out.append(n - have, ' ');
    return out;
}

std::string fitText(std::string_view s, std::size_t n) { return padText(cutText(s, n), n); }

std::string trimRight(std::string_view s) {
    // Tabs stay, unlike in blanksTrimmed(); a text of spaces only gives an empty one.
    const std::size_t end = s.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string() : std::string(s.substr(0, end + 1));
}

std::string_view blanksTrimmed(std::string_view s) {
    const std::size_t begin = s.find_first_not_of(" \t");
    if (begin == std::string_view::npos) return {};
    // The second search cannot fail, because begin has already found a byte that is not blank.
    return s.substr(begin, s.find_last_not_of(" \t") - begin + 1);
}

std::string trimBlanks(std::string_view s) { return std::string(blanksTrimmed(s)); }

std::string upperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // Byte by byte, without copying either: the import asks this for every candidate.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

bool isValidUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const unsigned b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        int n = 0;
        // Allowed range of the next continuation byte; some lead bytes narrow it below.
        unsigned lower = 0x80, upper = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            n = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            n = 2;
            if (b == 0xE0) lower = 0xA0;  // overlong
            if (b == 0xED) upper = 0x9F;  // surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            n = 3;
            if (b == 0xF0) lower = 0x90;  // overlong
            if (b == 0xF4) upper = 0x8F;  // past U+10FFFF
        } else {
            return false;
        }
        // The last byte needed is at i + n: with n = 2 at i = 0, a size of 2 is rejected and 3
        // passes.
        if (i + size_t(n) >= s.size()) return false;  // cut short
        for (int k = 1; k <= n; ++k) {
            const unsigned c = static_cast<unsigned char>(s[i + size_t(k)]);
            if (c < lower || c > upper) return false;
            // The narrowed range holds for the first continuation byte alone.
            lower = 0x80, upper = 0xBF;
        }
        i += size_t(n) + 1;
    }
    return true;
}

std::string lineBreaksAsLf(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\r') {
            out += s[i];
            continue;
        }
        out += '\n';
        // Skips the LF of a CR LF pair, so "a\r\nb\rc" becomes "a\nb\nc".
        if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
    }
    return out;
}

}  // namespace vx::runtime
