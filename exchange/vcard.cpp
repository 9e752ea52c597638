#include "exchange/vcard.h"

#include <algorithm>
#include <array>
#include <sstream>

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

// A file's physical lines, read a chunk at a time.
class PhysicalLines {
public:
    explicit PhysicalLines(std::istream& in) : m_in(in) {
        const std::istream::pos_type at = m_in.tellg();
        std::array<char, 2> head{};
        m_in.read(head.data(), 2);
        const std::string_view start(head.data(), size_t(m_in.gcount()));
        m_in.clear();
        m_in.seekg(at);
        if (start == "\xFF\xFE" || start == "\xFE\xFF") {
            m_decoder.emplace(start[0] == '\xFF' ? Encoding::Utf16Le : Encoding::Utf16Be);
            m_raw = false;
        }
    }
    // The next line without its end into `line`; false at the file's end.
    bool next(std::string& line) {
        for (;;) {
            if (m_mode == 0 && !m_buffer.empty() && (m_eof || m_buffer.size() >= 65536))
                m_mode = m_buffer.find('\n') != std::string::npos ? 1 : 2;
            if (m_mode != 0) {
                const size_t end = m_buffer.find(m_mode == 1 ? '\n' : '\r', m_at);
                if (end != std::string::npos || (m_eof && m_at < m_buffer.size())) {
                    const size_t stop = end == std::string::npos ? m_buffer.size() : end;
                    line.assign(m_buffer, m_at, stop - m_at);
                    m_at = stop == m_buffer.size() ? stop : stop + 1;
                    // CRLF, and the CR CR LF a phone writes, both end the line.
                    while (!line.empty() && line.back() == '\r') line.pop_back();
                    if (m_at > 65536) {
                        m_buffer.erase(0, m_at);
                        m_at = 0;
                    }
                    return true;
                }
            }
            if (m_eof) return false;
            fill();
        }
    }

private:
    void fill() {
        std::array<char, 65536> chunk;
        m_in.read(chunk.data(), std::streamsize(chunk.size()));
        const std::streamsize got = m_in.gcount();
        const std::string_view bytes(chunk.data(), size_t(std::max<std::streamsize>(got, 0)));
        if (got <= 0) m_eof = true;
        if (m_raw) {
            std::string_view b = bytes;
            if (m_first && b.starts_with(kUtf8Bom)) b.remove_prefix(kUtf8Bom.size());
            m_buffer.append(b);
        } else {
            m_buffer += m_decoder->decode(bytes, m_eof);
        }
        m_first = false;
    }

    std::istream& m_in;
    std::optional<Utf8Decoder> m_decoder;
    bool m_raw = true;  // bytes as they are (decoded value by value), not UTF-16
    bool m_first = true;
    bool m_eof = false;
    int m_mode = 0;  // 1: lines end at LF; 2: at CR (a file without LF)
    std::string m_buffer;
    size_t m_at = 0;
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

// The value as UTF-8 (see the header), not yet unescaped; its line breaks as "\n".
std::string decodedValue(const ContentLine& l, const std::string& fallback) {
    bool qp = false;
    std::string charset;
    for (const auto& [name, value] : l.params) {
        if ((name == "ENCODING" || name == "TYPE") && equalsIgnoringCase(value, "QUOTED-PRINTABLE"))
            qp = true;
        if (name == "CHARSET") charset = runtime::trimBlanks(value);
    }
    std::string bytes = qp ? quotedPrintable(l.value) : l.value;
    const bool utf8 = runtime::isValidUtf8(bytes);
    if (!charset.empty() && !equalsIgnoringCase(charset, "UTF-8") && (qp || !utf8) &&
        converterKnows(runtime::upperAscii(charset)))
        bytes = toUtf8(bytes, charset);
    else if (!utf8)
        bytes = toUtf8(bytes, fallback.empty() ? std::string("WINDOWS-1252") : fallback);
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r') {
            out += '\n';
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        } else {
            out += bytes[i];
        }
    }
    return out;
}

// The value's parts split at unescaped `separator`, each unescaped.
std::vector<std::string> splitValue(std::string_view value, char separator) {
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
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

std::string unescape(std::string_view value) { return splitValue(value, '\0').front(); }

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
    return i < parts.size() ? runtime::trimBlanks(parts[i]) : std::string();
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

void apply(const ContentLine& l, VCard& card, const std::string& charset) {
    if (l.name == "VERSION") {
        card.version = runtime::trimBlanks(l.value);
        return;
    }
    static const char* const kKept[] = {"FN",    "N",   "ORG",  "TITLE", "TEL",
                                        "EMAIL", "ADR", "BDAY", "URL",   "NOTE"};
    if (std::none_of(std::begin(kKept), std::end(kKept),
                     [&](const char* k) { return l.name == k; }))
        return;
    const std::string value = decodedValue(l, charset);
    if (l.name == "FN") {
        card.formattedName = runtime::trimBlanks(unescape(value));
    } else if (l.name == "N") {
        const auto parts = splitValue(value, ';');
        card.familyName = part(parts, 0);
        card.givenName = part(parts, 1);
        card.middleName = part(parts, 2);
    } else if (l.name == "ORG") {
        const auto parts = splitValue(value, ';');
        card.organization = part(parts, 0);
        card.department = part(parts, 1);
    } else if (l.name == "TITLE") {
        card.title = runtime::trimBlanks(unescape(value));
    } else if (l.name == "TEL") {
        std::string number = runtime::trimBlanks(unescape(value));
        std::string extension;
        // 4.0 writes a number as a tel: URI, its parameters after semicolons.
        if (number.size() > 4 && equalsIgnoringCase(number.substr(0, 4), "tel:")) {
            const auto uri = splitAny(number.substr(4), ';');
            number = uri.front();
            for (size_t i = 1; i < uri.size(); ++i)
                if (equalsIgnoringCase(uri[i].substr(0, 4), "ext=")) extension = uri[i].substr(4);
        }
        if (number.empty()) return;
        card.phones.push_back({runtime::trimBlanks(number), extension, types(l)});
    } else if (l.name == "EMAIL") {
        std::string email = runtime::trimBlanks(unescape(value));
        if (email.size() > 7 && equalsIgnoringCase(email.substr(0, 7), "mailto:"))
            email.erase(0, 7);
        if (email.empty()) return;
        // The preferred address leads, whatever its place in the card.
        const bool first = hasType(types(l), "pref") && !card.emails.empty();
        card.emails.insert(first ? card.emails.begin() : card.emails.end(), std::move(email));
    } else if (l.name == "ADR") {
        const auto parts = splitValue(value, ';');
        // The first component, the post office box, has no field of its own; it leads the street.
        VCard::Address a;
        a.extended = part(parts, 1);
        a.street = part(parts, 2);
        if (const std::string box = part(parts, 0); !box.empty())
            a.street = a.street.empty() ? box : box + ", " + a.street;
        a.locality = part(parts, 3);
        a.region = part(parts, 4);
        a.postalCode = part(parts, 5);
        a.country = part(parts, 6);
        a.types = types(l);
        if (a.street.empty() && a.extended.empty() && a.locality.empty() && a.region.empty() &&
            a.postalCode.empty() && a.country.empty())
            return;
        card.addresses.push_back(std::move(a));
    } else if (l.name == "BDAY") {
        card.birthday = birthday(unescape(value));
    } else if (l.name == "URL") {
        if (std::string url = runtime::trimBlanks(unescape(value)); !url.empty())
            card.urls.push_back(std::move(url));
    } else if (l.name == "NOTE") {
        const std::string note = unescape(value);
        card.note = card.note.empty() ? note : card.note + "\n" + note;
    }
}

std::string escape(std::string_view text, bool compound) {
    std::string out;
    for (const char c : text) {
        if (c == '\\' || c == ',' || (compound && c == ';')) {
            out += '\\';
            out += c;
        } else if (c == '\n') {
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
        size_t cut = limit;
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
        out.append(line.substr(0, cut));
        out += "\r\n ";
        line.remove_prefix(cut);
        limit = 74;  // the blank counts
    }
    out.append(line);
    out += "\r\n";
}

std::string typeParam(const std::vector<std::string>& types) {
    if (types.empty()) return {};
    std::string joined;
    for (const std::string& t : types) joined += (joined.empty() ? "" : ",") + t;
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

VCardFile readVCards(std::istream& in, const std::string& charset) {
    VCardFile file;
    PhysicalLines lines(in);
    std::optional<VCard> open;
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
        } else if (!open) {
            passOver(number, "outside a card (BEGIN:VCARD ... END:VCARD)");
        } else if (l.name == "END") {
            file.cards.push_back(std::move(*open));
            open.reset();
        } else {
            apply(l, *open, charset);
        }
    };
    std::string raw, logical;
    int number = 0, logicalLine = 0;
    bool skipping = false;   // inside a picture, sound or key
    bool softBreak = false;  // the logical line is quoted-printable and ends in "="
    while (lines.next(raw)) {
        ++number;
        const bool folded = !raw.empty() && (raw.front() == ' ' || raw.front() == '\t');
        if (softBreak) {
            logical.pop_back();
            logical += folded ? std::string_view(raw).substr(1) : std::string_view(raw);
            softBreak = !logical.empty() && logical.back() == '=';
            continue;
        }
        if (folded && (skipping || logicalLine > 0)) {
            if (!skipping) logical.append(raw, 1);
            continue;
        }
        // 2.1 writes a picture's base64 lines without a blank before them, up to an empty line.
        if (skipping && !raw.empty() && raw.find(':') == std::string::npos) continue;
        if (logicalLine > 0) take(logicalLine, logical);
        logical.clear();
        logicalLine = 0;
        skipping = false;
        if (raw.empty()) continue;
        if (isBinaryProperty(raw)) {
            skipping = true;
            continue;
        }
        logical = raw;
        logicalLine = number;
        softBreak = logical.back() == '=' && isQuotedPrintable(logical);
    }
    if (logicalLine > 0) take(logicalLine, logical);
    if (open) close(number);
    if (file.cards.empty()) {
        file.error = "The file holds no vCard.";
        file.errorLine = file.passedOver.empty() ? number : file.passedOver.front().first;
        file.passedOver.clear();
    }
    return file;
}

VCardFile readVCards(std::string_view text, const std::string& charset) {
    std::istringstream in{std::string(text)};
    return readVCards(in, charset);
}

std::string writeVCard(const VCard& card) {
    std::string out;
    fold(out, "BEGIN:VCARD");
    fold(out, "VERSION:4.0");
    // FN is required: a card of a company alone is named by it.
    const std::string name = card.displayName();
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
