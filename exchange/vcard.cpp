#include "exchange/vcard.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "exchange/text_encoding.h"
#include "platform/runtime/text.h"

namespace vx::exchange {

namespace {

using runtime::equalsIgnoringCase;
using runtime::lowerAscii;

struct ContentLine {
    int line = 0;
    std::string name;                                         // upper case, no group
    std::vector<std::pair<std::string, std::string>> params;  // names upper case
    std::string value;                                        // still escaped
};

std::vector<std::string> splitAny(std::string_view s, char separator) {
    std::vector<std::string> parts(1);
    for (const char c : s) {
        if (c == separator)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

// The properties whose values are pictures, sounds or keys: passed over unread.
bool isBinaryProperty(std::string_view head) {
    const size_t end = head.find_first_of(";:");
    std::string name = runtime::upperAscii(head.substr(0, end));
    if (const size_t dot = name.rfind('.'); dot != std::string::npos) name.erase(0, dot + 1);
    return name == "PHOTO" || name == "LOGO" || name == "SOUND" || name == "KEY";
}

// Whether the line's parameters say quoted-printable (2.1 writes it bare, too).
bool isQuotedPrintable(std::string_view line) {
    const size_t colon = line.find(':');
    return runtime::upperAscii(line.substr(0, colon)).find("QUOTED-PRINTABLE") != std::string::npos;
}

// A file's physical lines, read a chunk at a time; a line is never held past
// kVCardMaxLineBytes (its rest is passed over unread, whatever its size).
class PhysicalLines {
public:
    enum class Got { Line, TooLong, End };

    explicit PhysicalLines(std::streambuf& in) : m_in(in) {}
    // The next line without its end into `line`; for TooLong, its first bytes only.
    Got next(std::string& line) {
        for (;;) {
            if (m_mode == 0 && !m_buffer.empty() && (m_eof || m_buffer.size() >= 65536))
                m_mode = m_buffer.find('\n') != std::string::npos ? 1 : 2;
            if (m_mode != 0) {
                const char ending = m_mode == 1 ? '\n' : '\r';
                const size_t end = m_buffer.find(ending, m_at);
                if (m_skipping) {
                    // The rest of a line too long: dropped up to its end.
                    if (end == std::string::npos) {
                        m_buffer.clear();
                        m_at = 0;
                    } else {
                        m_at = end + 1;
                        m_skipping = false;
                        continue;
                    }
                } else if (end != std::string::npos || (m_eof && m_at < m_buffer.size())) {
                    const size_t stop = end == std::string::npos ? m_buffer.size() : end;
                    size_t length = stop - m_at;  // without the CRs before its LF
                    while (length > 0 && m_buffer[m_at + length - 1] == '\r') --length;
                    if (length > kVCardMaxLineBytes) {
                        line.assign(m_buffer, m_at, 256);
                        m_at = stop == m_buffer.size() ? stop : stop + 1;
                        return Got::TooLong;
                    }
                    line.assign(m_buffer, m_at, stop - m_at);
                    m_at = stop == m_buffer.size() ? stop : stop + 1;
                    // CRLF, and the CR CR LF a phone writes, both end the line.
                    while (!line.empty() && line.back() == '\r') line.pop_back();
                    compact();
                    return Got::Line;
                } else if (m_buffer.size() - m_at > kVCardMaxLineBytes + 2) {
                    line.assign(m_buffer, m_at, 256);
                    m_buffer.clear();
                    m_at = 0;
                    m_skipping = true;
                    return Got::TooLong;
                }
            }
            if (m_eof) return Got::End;
            fill();
        }
    }

private:
    void compact() {
        if (m_at > 65536) {
            m_buffer.erase(0, m_at);
            m_at = 0;
        }
    }
    void fill() {
        std::array<char, 65536> chunk;
        const std::streamsize got = m_in.sgetn(chunk.data(), std::streamsize(chunk.size()));
        std::string_view bytes(chunk.data(), size_t(std::max<std::streamsize>(got, 0)));
        if (got <= 0) m_eof = true;
        if (m_first && !bytes.empty()) {
            m_first = false;
            if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"))
                m_decoder.emplace(bytes[0] == '\xFF' ? Encoding::Utf16Le : Encoding::Utf16Be);
            else if (bytes.starts_with(kUtf8Bom))
                bytes.remove_prefix(kUtf8Bom.size());
        }
        // UTF-16 is made UTF-8 here; other bytes are decoded value by value.
        if (m_decoder)
            m_buffer += m_decoder->decode(bytes, m_eof);
        else
            m_buffer.append(bytes);
    }

    std::streambuf& m_in;
    std::optional<Utf8Decoder> m_decoder;
    bool m_first = true;
    bool m_eof = false;
    bool m_skipping = false;  // inside a line too long
    int m_mode = 0;           // 1: lines end at LF; 2: at CR (a file without LF)
    std::string m_buffer;
    size_t m_at = 0;
};

// A text seen as a stream, without a copy.
struct ViewBuf : std::streambuf {
    explicit ViewBuf(std::string_view text) {
        char* at = const_cast<char*>(text.data());  // only read
        setg(at, at, at + text.size());
    }
};

bool parseLine(int number, std::string_view text, ContentLine& out) {
    out = {};
    out.line = number;
    // The name and parameters end at the first colon outside a quoted parameter value.
    size_t colon = std::string_view::npos;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"') quoted = !quoted;
        if (!quoted && text[i] == ':') {
            colon = i;
            break;
        }
    }
    if (colon == std::string_view::npos) return false;
    out.value = std::string(text.substr(colon + 1));
    std::string_view head = text.substr(0, colon);
    std::vector<std::string> parts;
    std::string part;
    quoted = false;
    for (const char c : head) {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ';' && !quoted) {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    std::string name = runtime::upperAscii(runtime::trimBlanks(parts.front()));
    if (const size_t dot = name.rfind('.'); dot != std::string::npos) name.erase(0, dot + 1);
    if (name.empty() || name.find_first_of(" \t") != std::string::npos) return false;
    out.name = name;
    for (size_t i = 1; i < parts.size(); ++i) {
        const size_t eq = parts[i].find('=');
        if (eq == std::string::npos) {
            // 2.1 and many 3.0 writers: a bare type ("TEL;WORK;VOICE:").
            out.params.emplace_back("TYPE", parts[i]);
        } else {
            out.params.emplace_back(runtime::upperAscii(parts[i].substr(0, eq)),
                                    parts[i].substr(eq + 1));
        }
    }
    return true;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string quotedPrintable(std::string_view value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        const int hi = value[i] == '=' && i + 2 < value.size() + 0 ? hexDigit(value[i + 1]) : -1;
        const int lo = hi >= 0 ? hexDigit(value[i + 2]) : -1;
        if (hi >= 0 && lo >= 0) {
            out += char(hi * 16 + lo);
            i += 2;
        } else if (!(value[i] == '=' && i + 1 == value.size())) {
            out += value[i];
        }
    }
    return out;
}

// How a property's value becomes text: its quoted-printable decoded first; then each
// part, once split and unescaped, made UTF-8 (see the header), its CRs line breaks.
struct ValueText {
    bool qp = false;
    std::string charset, fallback;

    ValueText(const ContentLine& l, const std::string& fileCharset) : fallback(fileCharset) {
        for (const auto& [name, value] : l.params) {
            if ((name == "ENCODING" || name == "TYPE") &&
                equalsIgnoringCase(value, "QUOTED-PRINTABLE"))
                qp = true;
            if (name == "CHARSET") charset = runtime::upperAscii(runtime::trimBlanks(value));
        }
        if (charset == "UTF-8" || (!charset.empty() && !converterKnows(charset))) charset.clear();
        if (fallback.empty()) fallback = "WINDOWS-1252";
    }
    std::string raw(const std::string& value) const { return qp ? quotedPrintable(value) : value; }
    std::string operator()(std::string bytes) const {
        const bool utf8 = runtime::isValidUtf8(bytes);
        if (!charset.empty() && (qp || !utf8))
            bytes = toUtf8(bytes, charset);
        else if (!utf8)
            bytes = toUtf8(bytes, fallback);
        if (bytes.find('\r') == std::string::npos) return bytes;
        return runtime::lineBreaksAsLf(bytes);
    }
};

// The value's parts split at unescaped `separator`, each unescaped.
std::vector<std::string> splitValue(std::string_view value, char separator) {
    // There is at least one part even for an empty value, which lets unescape() call front()
    // without a check.
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        // The character after a backslash is taken here and never seen as a separator: "A\;B;C"
        // split at semicolons gives "A;B" and "C". A lone backslash at the end is kept.
        if (c == '\\' && i + 1 < value.size()) {
            const char n = value[++i];
            parts.back() += (n == 'n' || n == 'N') ? '\n' : n;
        } else if (c == separator) {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    return parts;
}

std::string unescape(std::string_view value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char n = value[++i];
            out += (n == 'n' || n == 'N') ? '\n' : n;
        } else {
            out += value[i];
        }
    }
    return out;
}

std::vector<std::string> types(const ContentLine& l) {
    std::vector<std::string> out;
    for (const auto& [name, value] : l.params) {
        if (name == "PREF") out.push_back("pref");
        if (name != "TYPE") continue;
        for (std::string t : splitValue(value, ',')) {
            t = lowerAscii(runtime::trimBlanks(t));
            // How 2.1 names its encodings, not what the value is.
            if (t == "quoted-printable" || t == "8bit" || t == "base64" || t.empty()) continue;
            if (std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
        }
    }
    return out;
}

bool hasType(const std::vector<std::string>& types, std::string_view type) {
    return std::any_of(types.begin(), types.end(),
                       [&](const std::string& t) { return equalsIgnoringCase(t, type); });
}

std::string part(const std::vector<std::string>& parts, size_t i) {
    // Writers may leave out trailing parts of N or ADR; a missing part reads as empty.
    return i < parts.size() ? parts[i] : std::string();
}

// 19700315, 1970-03-15 and 1970-03-15T10:00:00Z as 1970-03-15; a date without a year
// (--0315) as it is.
std::string birthday(std::string value) {
    value = runtime::trimBlanks(value);
    if (const size_t t = value.find('T'); t != std::string::npos && t > 0) value.erase(t);
    const bool digits = value.size() == 8 && std::all_of(value.begin(), value.end(), [](char c) {
                            return c >= '0' && c <= '9';
                        });
    if (digits) return value.substr(0, 4) + "-" + value.substr(4, 2) + "-" + value.substr(6, 2);
    return value;
}

// Whether `name` is a property apply() reads; every other one's value is passed over.
bool isRead(std::string_view name) {
    static constexpr std::string_view kRead[] = {"VERSION", "FN",  "N",    "ORG", "TITLE", "TEL",
                                                 "EMAIL",   "ADR", "BDAY", "URL", "NOTE"};
    return std::any_of(std::begin(kRead), std::end(kRead),
                       [&](std::string_view r) { return name == r; });
}

// Properties that say how a writer keeps its cards, not what a person wrote on them:
// kept nowhere. (Pictures, sounds and keys never reach here: their lines are passed over.)
bool isBookkeeping(std::string_view name) {
    static constexpr std::string_view kBookkeeping[] = {"BEGIN",
                                                        "END",
                                                        "PRODID",
                                                        "REV",
                                                        "UID",
                                                        "CLIENTPIDMAP",
                                                        "SOURCE",
                                                        "KIND",
                                                        "XML",
                                                        "NAME",
                                                        "PROFILE",
                                                        "SORT-STRING",
                                                        "MAILER",
                                                        "CLASS",
                                                        "LABEL",
                                                        "TZ",
                                                        "AGENT",
                                                        "GEO",
                                                        "X-ABLABEL",
                                                        "X-ABUID",
                                                        "X-ABSHOWAS",
                                                        "X-MOZILLA-HTML",
                                                        "X-EVOLUTION-FILE-AS",
                                                        "X-MS-OL-DEFAULT-POSTAL-ADDRESS"};
    return std::any_of(std::begin(kBookkeeping), std::end(kBookkeeping),
                       [&](std::string_view b) { return name == b; });
}

// Whether the reader keeps anything of a property: what apply() reads, and the others.
bool isKept(std::string_view name) { return name == "VERSION" || !isBookkeeping(name); }

void apply(const ContentLine& l, VCard& card, const std::string& charset) {
    if (l.name == "VERSION") {
        card.version = runtime::trimBlanks(l.value);
        return;
    }
    if (!isKept(l.name)) return;
    const ValueText text(l, charset);
    if (!isRead(l.name)) {
        if (std::string other = runtime::trimBlanks(text(unescape(text.raw(l.value))));
            !other.empty())
            card.others.emplace_back(l.name, std::move(other));
        return;
    }
    const std::string value = text.raw(l.value);
    auto whole = [&] { return text(unescape(value)); };
    auto parts = [&] {
        std::vector<std::string> out = splitValue(value, ';');
        for (std::string& p : out) p = text(std::move(p));
        return out;
    };
    if (l.name == "FN") {
        card.formattedName = whole();
    } else if (l.name == "N") {
        const auto p = parts();
        card.familyName = part(p, 0);
        card.givenName = part(p, 1);
        card.middleName = part(p, 2);
    } else if (l.name == "ORG") {
        const auto p = parts();
        card.organization = part(p, 0);
        card.department = part(p, 1);
    } else if (l.name == "TITLE") {
        card.title = runtime::trimBlanks(whole());
    } else if (l.name == "TEL") {
        std::string number = whole();
        std::string extension;
        // A number is often a tel: URI, its parameters after semicolons; one marked as text
        // is taken as written, so that a number our export wrote reads back as stored.
        const bool asText = std::any_of(l.params.begin(), l.params.end(), [](const auto& p) {
            return p.first == "VALUE" && equalsIgnoringCase(runtime::trimBlanks(p.second), "text");
        });
        if (!asText && number.size() > 4 && equalsIgnoringCase(number.substr(0, 4), "tel:")) {
            const auto uri = splitAny(number.substr(4), ';');
            number = uri.front();
            for (size_t i = 1; i < uri.size(); ++i)
                if (equalsIgnoringCase(uri[i].substr(0, 4), "ext=")) extension = uri[i].substr(4);
        }
        card.phones.push_back({runtime::trimBlanks(number), extension, types(l)});
    } else if (l.name == "EMAIL") {
        std::string email = runtime::trimBlanks(whole());
        // The preferred address leads, whatever its place in the card.
        const bool first = hasType(types(l), "pref") && !card.emails.empty();
        card.emails.insert(first ? card.emails.begin() : card.emails.end(), std::move(email));
    } else if (l.name == "ADR") {
        const auto p = parts();
        // The first component, the post office box, has no field of its own; it leads the street.
        VCard::Address a;
        a.extended = part(p, 1);
        a.street = part(p, 2);
        if (const std::string box = part(p, 0); !box.empty())
            a.street = a.street.empty() ? box : box + ", " + a.street;
        a.locality = part(p, 3);
        a.region = part(p, 4);
        a.postalCode = part(p, 5);
        a.country = part(p, 6);
        a.types = types(l);
        card.addresses.push_back(std::move(a));
    } else if (l.name == "BDAY") {
        card.birthday = birthday(whole());
    } else if (l.name == "URL") {
        if (std::string url = runtime::trimBlanks(whole()); !url.empty())
            card.urls.push_back(std::move(url));
    } else if (l.name == "NOTE") {
        const std::string note = whole();
        card.note = card.note.empty() ? note : card.note + "\n" + note;
    }
}

std::string escape(std::string_view text, bool compound) {
    std::string out;
    for (const char c : text) {
        // `compound` is for values made of parts, such as N, ORG and ADR, where a bare semicolon
        // would start a new part. In the other values it can stay as it is.
        if (c == '\\' || c == ',' || (compound && c == ';')) {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            // With the CR dropped below, a CRLF in the text is written as a single \n escape.
            out += "\\n";
        } else if (c != '\r') {
            out += c;
        }
    }
    return out;
}

// Lines of at most 75 bytes, continued after CRLF and a blank.
void fold(std::string& out, std::string_view line) {
    size_t limit = 75;
    while (line.size() > limit) {
        // Back over a character's continuation bytes, at most three: bytes that are no
        // UTF-8 are cut where they fall, or the line would never shorten.
        auto continues = [&](size_t at) {
            return (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80;
        };
        size_t cut = limit;
        while (cut > limit - 3 && continues(cut)) --cut;
        if (continues(cut)) cut = limit;
        out.append(line.substr(0, cut));
        out += "\r\n ";
        line.remove_prefix(cut);
        limit = 74;  // the blank counts
    }
    out.append(line);
    out += "\r\n";
}

// A type read from another tool's file may hold what a quoted parameter value cannot
// (a line break, a quote) or what would split it: such a type is left out rather than
// break the line or add one.
bool writableType(std::string_view type) {
    return !type.empty() && std::none_of(type.begin(), type.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b < 0x20 || b == 0x7F || c == '"' || c == ',' || c == '\\';
    });
}

std::string typeParam(const std::vector<std::string>& types) {
    std::string joined;
    for (const std::string& t : types)
        if (writableType(t)) joined += (joined.empty() ? "" : ",") + t;
    if (joined.empty()) return {};
    return ";TYPE=\"" + joined + "\"";
}

}  // namespace

bool VCard::Phone::hasType(std::string_view type) const {
    return std::any_of(types.begin(), types.end(),
                       [&](const std::string& t) { return equalsIgnoringCase(t, type); });
}

std::string VCard::displayName() const {
    if (!formattedName.empty()) return formattedName;
    std::string name;
    for (const std::string* p : {&givenName, &middleName, &familyName})
        if (!p->empty()) name += (name.empty() ? "" : " ") + *p;
    return name;
}

VCardFile readVCards(std::streambuf& in, const std::string& charset) {
    VCardFile file;
    PhysicalLines lines(in);
    std::optional<VCard> open;
    size_t cardBytes = 0, cardLines = 0;
    bool cardFull = false;
    auto passOver = [&](int line, std::string why) {
        file.passedOver.emplace_back(line, std::move(why));
    };
    auto close = [&](int line) {
        passOver(line, "the card of line " + std::to_string(open->line) +
                           " is not ended by END:VCARD; kept as far as it goes");
        file.cards.push_back(std::move(*open));
        open.reset();
    };
    auto take = [&](int number, const std::string& text) {
        if (runtime::trimBlanks(text).empty()) return;
        ContentLine l;
        if (!parseLine(number, text, l)) {
            passOver(number, "not a vCard property (NAME:value)");
            return;
        }
        if (l.name == "BEGIN" && equalsIgnoringCase(runtime::trimBlanks(l.value), "VCARD")) {
            if (open) close(number);
            open.emplace();
            open->line = number;
            cardBytes = cardLines = 0;
            cardFull = false;
        } else if (!open) {
            passOver(number, "outside a card (BEGIN:VCARD ... END:VCARD)");
        } else if (l.name == "END") {
            file.cards.push_back(std::move(*open));
            open.reset();
        } else if (isKept(l.name) && !cardFull) {
            // No card of an address book comes near this: what is past it is not held.
            cardBytes += text.size();
            if (cardBytes > kVCardMaxCardBytes || ++cardLines > kVCardMaxCardLines) {
                cardFull = true;
                passOver(number,
                         "the card holds more than 4 MiB or 4096 properties: the rest "
                         "of it is passed over");
                return;
            }
            apply(l, *open, charset);
        }
    };
    std::string raw, logical;
    int number = 0, logicalLine = 0;
    bool skipping = false;   // inside a picture, sound or key
    bool softBreak = false;  // the logical line is quoted-printable and ends in "="
    bool tooLong = false;    // the logical line went past kVCardMaxLineBytes
    auto flush = [&] {
        if (logicalLine > 0 && tooLong)
            passOver(logicalLine, "a line longer than 1 MiB");
        else if (logicalLine > 0)
            take(logicalLine, logical);
        logical.clear();
        logicalLine = 0;
        tooLong = softBreak = false;
    };
    auto append = [&](std::string_view more) {
        if (tooLong) return;
        if (logical.size() + more.size() > kVCardMaxLineBytes) {
            tooLong = true;
            logical.clear();
        } else {
            logical.append(more);
        }
    };
    for (PhysicalLines::Got got; (got = lines.next(raw)) != PhysicalLines::Got::End;) {
        ++number;
        const bool cut = got == PhysicalLines::Got::TooLong;
        const bool folded = !raw.empty() && (raw.front() == ' ' || raw.front() == '\t');
        if (softBreak) {
            if (!tooLong) logical.pop_back();
            if (cut) tooLong = true;
            append(folded ? std::string_view(raw).substr(1) : std::string_view(raw));
            softBreak = !cut && !tooLong && !logical.empty() && logical.back() == '=';
            continue;
        }
        if (folded && (skipping || logicalLine > 0)) {
            if (skipping) continue;
            if (cut) tooLong = true;
            append(std::string_view(raw).substr(1));
            continue;
        }
        // 2.1 writes a picture's base64 lines without a blank before them, up to an empty line.
        if (skipping && !raw.empty() && raw.find(':') == std::string::npos) continue;
        flush();
        skipping = false;
        if (raw.empty()) continue;
        if (isBinaryProperty(raw)) {
            skipping = true;
            continue;
        }
        logicalLine = number;
        if (cut) {
            tooLong = true;
            continue;
        }
        logical = raw;
        softBreak = logical.back() == '=' && isQuotedPrintable(logical);
    }
    flush();
    if (open) close(number);
    if (file.cards.empty()) {
        file.error = "The file holds no vCard.";
        file.errorLine = file.passedOver.empty() ? number : file.passedOver.front().first;
        file.passedOver.clear();
    }
    return file;
}

VCardFile readVCards(std::istream& in, const std::string& charset) {
    std::streambuf* buf = in.rdbuf();
    if (!buf) {
        VCardFile f;
        f.error = "The file cannot be read.";
        return f;
    }
    return readVCards(*buf, charset);
}

VCardFile readVCards(std::string_view text, const std::string& charset) {
    ViewBuf buf(text);
    return readVCards(buf, charset);
}

std::string writeVCard(const VCard& card) {
    std::string out;
    fold(out, "BEGIN:VCARD");
    fold(out, "VERSION:4.0");
    // FN is required: a card of a company alone is named by it.
    // A CR is never written, so a name of CRs alone is no name.
    std::string name = card.displayName();
    std::erase(name, '\r');
    fold(out, "FN:" + escape(name.empty() ? card.organization : name, false));
    // N is required by 3.0 readers: from its parts, else the name as the family name.
    if (!card.familyName.empty() || !card.givenName.empty() || !card.middleName.empty())
        fold(out, "N:" + escape(card.familyName, true) + ";" + escape(card.givenName, true) + ";" +
                      escape(card.middleName, true) + ";;");
    else if (const size_t blank = name.rfind(' '); blank != std::string::npos)
        fold(out, "N:" + escape(name.substr(blank + 1), true) + ";" +
                      escape(name.substr(0, blank), true) + ";;;");
    else
        fold(out, "N:" + escape(name, true) + ";;;;");
    if (!card.birthday.empty()) fold(out, "BDAY:" + escape(card.birthday, false));
    if (!card.organization.empty()) fold(out, "ORG:" + escape(card.organization, true));
    for (const VCard::Phone& p : card.phones)
        fold(out,
             "TEL;VALUE=text" + typeParam(p.types) + ":" +
                 escape(p.extension.empty() ? p.number : p.number + " ext. " + p.extension, false));
    for (const std::string& e : card.emails) fold(out, "EMAIL:" + escape(e, false));
    for (const VCard::Address& a : card.addresses)
        fold(out, "ADR" + typeParam(a.types) + ":;" + escape(a.extended, true) + ";" +
                      escape(a.street, true) + ";" + escape(a.locality, true) + ";" +
                      escape(a.region, true) + ";" + escape(a.postalCode, true) + ";" +
                      escape(a.country, true));
    if (!card.note.empty()) fold(out, "NOTE:" + escape(card.note, false));
    fold(out, "END:VCARD");
    return out;
}

}  // namespace vx::exchange
