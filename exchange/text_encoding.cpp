/*
 * Turns text in several encodings into UTF-8 and guesses which one a stream is in. Utf8Decoder
 * takes a text in chunks, in order: what a chunk's end cuts off waits in m_left for the next call,
 * so the final chunk must be given with `last` set. UTF-8 is checked by appendValid(), while other
 * encodings go through iconv. detectEncoding() feeds a stream to Utf8Check, which applies the byte
 * rules of sequenceLength() but keeps its place between chunks.
 */
#include "exchange/text_encoding.h"

#include <iconv.h>

#include <array>
#include <cerrno>

#include "platform/runtime/text.h"

namespace vx::exchange {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
// iconv_open() reports failure with this value, not with null.
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// The length of the valid UTF-8 sequence at the start of `s`: 0 when it is invalid,
// -1 when `s` ends inside one that may still be valid.
int sequenceLength(std::string_view s) {
    const unsigned b = static_cast<unsigned char>(s[0]);
    if (b < 0x80) return 1;
    int n = 0;
    // These bounds are narrowed for the second byte alone: after E0 and F0 to shut out overlong
    // forms such as E0 80 80, after ED to shut out surrogates, after F4 to stop at U+10FFFF.
    unsigned lower = 0x80, upper = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        n = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 2;
        if (b == 0xE0) lower = 0xA0;
        if (b == 0xED) upper = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 3;
        if (b == 0xF0) lower = 0x90;
        if (b == 0xF4) upper = 0x8F;
    } else {
        return 0;
    }
    for (int i = 1; i <= n; ++i) {
        // Reached only while the bytes so far fit: E2 82 at the end gives -1, but E0 80 gives 0,
        // since no further byte could make it valid.
        if (size_t(i) >= s.size()) return -1;
        const unsigned c = static_cast<unsigned char>(s[size_t(i)]);
        if (c < lower || c > upper) return 0;
        lower = 0x80, upper = 0xBF;
    }
    return n + 1;
}

// `bytes` as valid UTF-8, an invalid byte as U+FFFD; the start of a sequence cut by the
// end of `bytes` is left in `left` unless `last`.
void appendValid(std::string& out, std::string_view bytes, std::string& left, bool last) {
    out.reserve(out.size() + bytes.size());
    size_t at = 0;
    while (at < bytes.size()) {
        // Runs of ASCII, most of any file, go in whole.
        size_t run = at;
        while (run < bytes.size() && static_cast<unsigned char>(bytes[run]) < 0x80) ++run;
        if (run > at) {
            out.append(bytes.substr(at, run - at));
            at = run;
            continue;
        }
        const int n = sequenceLength(bytes.substr(at));
        if (n > 0) {
            out.append(bytes.substr(at, size_t(n)));
            at += size_t(n);
        } else if (n < 0 && !last) {
            // Three bytes at most, the start of a four-byte sequence.
            left.assign(bytes.substr(at));
            return;
        } else {
            // Only one byte is given up, so that reading resumes at the very next: E2 41 gives
            // U+FFFD and "A". With `last` set, a cut E2 82 gives two U+FFFD.
            out += kReplacement;
            ++at;
        }
    }
}

}  // namespace

// `charset` is filled only for Other, with the trimmed name in upper case, and is emptied in the
// other cases.
Encoding encodingFromName(std::string_view name, std::string& charset) {
    const std::string n = runtime::upperAscii(runtime::trimBlanks(std::string(name)));
    charset.clear();
    if (n == "UTF-8" || n == "UTF8") return Encoding::Utf8;
    if (n == "UTF-16LE") return Encoding::Utf16Le;
    if (n == "UTF-16BE") return Encoding::Utf16Be;
    if (n == "WINDOWS-1252" || n == "CP1252") return Encoding::Windows1252;
    charset = n;
    return Encoding::Other;
}

// The name for iconv_open(); the texts of encodingName() are for display and do not all name a
// converter.
std::string converterName(Encoding e, const std::string& charset) {
    switch (e) {
        case Encoding::Utf8:
        case Encoding::Utf8Bom:
            return "UTF-8";
        case Encoding::Windows1252:
            return "WINDOWS-1252";
        case Encoding::Utf16Le:
            return "UTF-16LE";
        case Encoding::Utf16Be:
            return "UTF-16BE";
        case Encoding::Other:
            return charset;
    }
    return charset;
}

bool converterKnows(const std::string& charset) {
    if (charset.empty()) return false;
    // Opening a converter is the test; it is closed again at once, as only the answer is wanted.
    const iconv_t cd = iconv_open("UTF-8", charset.c_str());
    if (cd == kNoConverter) return false;
    iconv_close(cd);
    return true;
}

Utf8Decoder::Utf8Decoder(Encoding encoding, const std::string& charset) : m_encoding(encoding) {
    if (encoding == Encoding::Utf8 || encoding == Encoding::Utf8Bom) return;
    const std::string name = converterName(encoding, charset);
    m_cd = name.empty() ? kNoConverter : iconv_open("UTF-8", name.c_str());
    if (m_cd != kNoConverter) return;
    // A name the converter does not know is read as Windows-1252, and said so (known()).
    m_known = encoding == Encoding::Windows1252;
    m_encoding = Encoding::Windows1252;
    m_cd = iconv_open("UTF-8", "WINDOWS-1252");
    // decode() and the destructor test for null, so the failure value must not stay in m_cd.
    if (m_cd == kNoConverter) m_cd = nullptr;
}

Utf8Decoder::~Utf8Decoder() {
    if (m_cd) iconv_close(static_cast<iconv_t>(m_cd));
}

std::string Utf8Decoder::decode(std::string_view chunk, bool last) {
    std::string bytes = std::move(m_left);
    // A moved-from string has no certain content, so it is emptied before it may be filled again.
    m_left.clear();
    bytes.append(chunk);
    std::string_view in(bytes);
    // The byte-order mark is looked for once, at the start of the text, and may itself be cut: EF
    // BB in one chunk, BF in the next. A start too short to tell is held back with m_first still
    // set.
    if (m_first && !in.empty()) {
        const bool utf16 = m_encoding == Encoding::Utf16Le || m_encoding == Encoding::Utf16Be;
        if (utf16 && in.size() < 2 && !last) {
            m_left = std::string(in);
            return {};
        }
        if (utf16 && (in.starts_with("\xFF\xFE") || in.starts_with("\xFE\xFF")))
            in.remove_prefix(2);
        else if (!utf16 && in.starts_with(kUtf8Bom))
            in.remove_prefix(kUtf8Bom.size());
        else if (!utf16 && in.size() < kUtf8Bom.size() && !last && kUtf8Bom.starts_with(in)) {
            m_left = std::string(in);
            return {};
        }
        m_first = false;
    }
    std::string out;
    switch (m_encoding) {
        case Encoding::Utf8:
        case Encoding::Utf8Bom:
            appendValid(out, in, m_left, last);
            return out;
        default:
            break;
    }
    if (!m_cd) {  // no converter on this system at all: the ASCII kept, the rest marked
        for (const char c : in)
            out += static_cast<unsigned char>(c) < 0x80 ? std::string(1, c)
                                                        : std::string(kReplacement);
        return out;
    }
    const iconv_t cd = static_cast<iconv_t>(m_cd);
    // How many bytes to pass over after one that cannot be converted.
    const size_t unit = m_encoding == Encoding::Utf16Le || m_encoding == Encoding::Utf16Be ? 2 : 1;
    out.reserve(in.size() * 3 / 2 + 16);
    std::array<char, 16384> buffer;
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    while (srcLeft > 0) {
        char* dst = buffer.data();
        size_t dstLeft = buffer.size();
        const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buffer.data(), buffer.size() - dstLeft);
        if (r != size_t(-1)) continue;
        // The buffer is full and the input is not at fault: its content is already in `out`, and
        // iconv has moved src on, so the next round continues from there.
        if (errno == E2BIG) continue;
        if (errno == EINVAL && !last) {  // a character cut by the chunk's end
            m_left.assign(src, srcLeft);
            break;
        }
        // A sequence the encoding has no character for, or cut by the text's end. The five
        // bytes Windows-1252 leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) stay the
        // control characters of their value, as ISO-8859-1 reads them, rather than lost.
        const auto b = static_cast<unsigned char>(*src);
        if (m_encoding == Encoding::Windows1252 &&
            (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D)) {
            // UTF-8 writes U+0080 to U+00BF as C2 and the byte of the same value, so 0x81 becomes
            // C2 81.
            out += char(0xC2);
            out += char(b);
        } else {
            out += kReplacement;
        }
        // UTF-16 must be left in whole units, or each later character would be read one byte off;
        // an odd byte at the end leaves just one to skip.
        const size_t skip = std::min(unit, srcLeft);
        src += skip;
        srcLeft -= skip;
        // Puts the converter back into its initial state, so that the bad sequence does not affect
        // what follows.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    // A converter may hold back a character until it has seen the next; a call without input
    // writes out what is still held.
    if (last) {
        char* dst = buffer.data();
        size_t dstLeft = buffer.size();
        iconv(cd, nullptr, nullptr, &dst, &dstLeft);
        out.append(buffer.data(), buffer.size() - dstLeft);
    }
    return out;
}

// The whole text is one chunk, so nothing may wait for more. A name iconv does not know is read as
// Windows-1252 without a sign of it; converterKnows() can tell beforehand.
std::string toUtf8(std::string_view bytes, const std::string& charset) {
    std::string name;
    const Encoding e = encodingFromName(charset, name);
    Utf8Decoder decoder(e, name);
    return decoder.decode(bytes, true);
}

std::string encodingName(Encoding e) {
    switch (e) {
        case Encoding::Utf8:
            return "UTF-8";
        case Encoding::Utf8Bom:
            return "UTF-8 with byte-order mark";
        case Encoding::Windows1252:
            return "Windows-1252";
        case Encoding::Utf16Le:
            return "UTF-16LE";
        case Encoding::Utf16Be:
            return "UTF-16BE";
        case Encoding::Other:
            return "other";
    }
    return {};
}

void Utf8Check::feed(std::string_view bytes) {
    for (const char ch : bytes) {
        if (!m_valid) return;
        const unsigned b = static_cast<unsigned char>(ch);
        // A sequence may run across calls: E2 at the end of one chunk sets m_pending to 2, and 82
        // AC in the next bring it to 0.
        if (m_pending > 0) {
            if (b < m_lower || b > m_upper) {
                m_valid = false;
                return;
            }
            --m_pending;
            // Only the byte after the lead has narrowed bounds. The full range must be back before
            // the next lead, since C2 to DF set none.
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
            m_valid = false;
        }
    }
}

Encoding detectEncoding(std::istream& in) {
    // The stream must allow seeking: the caller gets it back at this position, ready to be
    // decoded.
    const std::istream::pos_type start = in.tellg();
    std::array<char, 65536> chunk;
    Utf8Check check;
    bool first = true, bom = false;
    // The first invalid byte settles the matter, so the rest is not read.
    while (check.valid()) {
        in.read(chunk.data(), std::streamsize(chunk.size()));
        const std::streamsize got = in.gcount();
        if (got <= 0) break;
        std::string_view bytes(chunk.data(), size_t(got));
        if (first && (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"))) {
            in.clear();
            in.seekg(start);
            return bytes[0] == '\xFF' ? Encoding::Utf16Le : Encoding::Utf16Be;
        }
        if (first && bytes.starts_with(kUtf8Bom)) {
            bom = true;
            bytes.remove_prefix(kUtf8Bom.size());
        }
        first = false;
        check.feed(bytes);
    }
    // Reading to the end sets the stream's fail bit, and seekg() would do nothing until it is
    // cleared.
    in.clear();
    in.seekg(start);
    // Windows-1252 is the assumption for whatever is not UTF-8: in "caf\xE9 au" the blank after E9
    // is no continuation byte.
    if (!check.finish()) return Encoding::Windows1252;
    return bom ? Encoding::Utf8Bom : Encoding::Utf8;
}

std::string windows1252ToUtf8(std::string_view bytes) {
    // decode() drops a leading UTF-8 byte-order mark here too, as it looks for one in all
    // encodings but UTF-16.
    return Utf8Decoder(Encoding::Windows1252).decode(bytes, true);
}

}  // namespace vx::exchange
