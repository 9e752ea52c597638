#include "exchange/vcard.h"

#include <algorithm>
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

// The properties apply() reads; every other one's value is passed over unread, so that
// a photo or a sound of any size is never held.
bool isRead(std::string_view name) {
    static constexpr std::string_view kRead[] = {"BEGIN", "END", "VERSION", "FN",  "N",
                                                 "ORG",   "TEL", "EMAIL",   "ADR", "NOTE"};
    return std::any_of(std::begin(kRead), std::end(kRead),
                       [&](std::string_view r) { return equalsIgnoringCase(name, r); });
}

// Physical lines joined where they are folded, one at a time, each with the line it
// begins on. A property that is not read comes as its name and a colon alone.
class Lines {
public:
    enum class Got { Line, End, TooLong };

    explicit Lines(std::streambuf& in) : m_in(in) {}

    Got next(int& number, std::string& line) {
        line.clear();
        if (m_in.sgetc() == EOF) return Got::End;
        number = ++m_number;
        bool named = false, dropped = false;
        for (bool first = true;; first = false) {
            if (!first) {
                const int c = m_in.sgetc();
                if (c != ' ' && c != '\t') return Got::Line;
                m_in.sbumpc();
                ++m_number;
            }
            for (int c = m_in.sbumpc(); c != EOF; c = m_in.sbumpc()) {
                if (c == '\r' || c == '\n') {
                    if (c == '\r' && m_in.sgetc() == '\n') m_in.sbumpc();
                    break;
                }
                if (dropped) continue;
                if (!named && (c == ':' || c == ';')) {
                    named = true;
                    std::string_view name = line;
                    if (const size_t dot = name.rfind('.'); dot != name.npos)
                        name.remove_prefix(dot + 1);
                    if (!isRead(name)) {
                        line += ':';
                        dropped = true;
                        continue;
                    }
                }
                line += char(c);
                if (line.size() > kVCardMaxLineBytes) return Got::TooLong;
            }
        }
    }

private:
    std::streambuf& m_in;
    int m_number = 0;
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
    std::string name = runtime::upperAscii(parts.front());
    if (const size_t dot = name.rfind('.'); dot != std::string::npos) name.erase(0, dot + 1);
    if (name.empty()) return false;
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
        if (name != "TYPE") continue;
        for (std::string t : splitValue(value, ',')) {
            t = lowerAscii(runtime::trimBlanks(t));
            if (!t.empty() && std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
        }
    }
    return out;
}

std::string part(const std::vector<std::string>& parts, size_t i) {
    return i < parts.size() ? parts[i] : std::string();
}

void apply(const ContentLine& l, VCard& card) {
    if (l.name == "VERSION") {
        card.version = runtime::trimBlanks(l.value);
    } else if (l.name == "FN") {
        card.formattedName = unescape(l.value);
    } else if (l.name == "N") {
        const auto parts = splitValue(l.value, ';');
        card.familyName = part(parts, 0);
        card.givenName = part(parts, 1);
    } else if (l.name == "ORG") {
        card.organization = part(splitValue(l.value, ';'), 0);
    } else if (l.name == "TEL") {
        std::string number = unescape(l.value);
        // A number is often a tel: URI, but one marked as text is taken as written, so
        // that a number our export wrote reads back as it was stored.
        const bool asText = std::any_of(l.params.begin(), l.params.end(), [](const auto& p) {
            return p.first == "VALUE" && equalsIgnoringCase(runtime::trimBlanks(p.second), "text");
        });
        if (!asText && number.size() > 4 && equalsIgnoringCase(number.substr(0, 4), "tel:"))
            number.erase(0, 4);
        card.phones.push_back({runtime::trimBlanks(number), types(l)});
    } else if (l.name == "EMAIL") {
        card.emails.push_back(runtime::trimBlanks(unescape(l.value)));
    } else if (l.name == "ADR") {
        const auto parts = splitValue(l.value, ';');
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
        card.addresses.push_back(std::move(a));
    } else if (l.name == "NOTE") {
        card.note = card.note.empty() ? unescape(l.value) : card.note + "\n" + unescape(l.value);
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
    if (givenName.empty()) return familyName;
    return familyName.empty() ? givenName : givenName + " " + familyName;
}

VCardFile readVCards(std::string_view text) {
    ViewBuf buf(text);
    return readVCards(buf);
}

VCardFile readVCards(std::istream& in) {
    std::streambuf* buf = in.rdbuf();
    if (!buf) {
        VCardFile f;
        f.error = "The file cannot be read.";
        return f;
    }
    return readVCards(*buf);
}

VCardFile readVCards(std::streambuf& in) {
    VCardFile file;
    for (size_t got = 0; got < kUtf8Bom.size(); ++got) {
        if (in.sgetc() == static_cast<unsigned char>(kUtf8Bom[got])) {
            in.sbumpc();
            continue;
        }
        while (got > 0) in.sputbackc(kUtf8Bom[--got]);  // no mark: its bytes are text
        break;
    }
    std::optional<VCard> open;
    size_t cardBytes = 0, cardLines = 0;
    auto failAt = [&](int line, std::string reason) {
        file.cards.clear();
        file.error = std::move(reason);
        file.errorLine = line;
        return file;
    };
    Lines lines(in);
    int number = 0, lastLine = 0;
    std::string raw;
    for (Lines::Got got; (got = lines.next(number, raw)) != Lines::Got::End;) {
        if (got == Lines::Got::TooLong) return failAt(number, "A line is longer than 1 MiB.");
        lastLine = number;
        if (runtime::trimBlanks(raw).empty()) continue;
        ContentLine l;
        if (!parseLine(number, raw, l))
            return failAt(number, "The line is not a vCard property (NAME:value).");
        if (l.name == "BEGIN" && equalsIgnoringCase(runtime::trimBlanks(l.value), "VCARD")) {
            if (open) return failAt(open->line, "A card is not ended by END:VCARD.");
            open.emplace();
            open->line = number;
            cardBytes = cardLines = 0;
        } else if (!open) {
            return failAt(number, "A line stands outside a card (BEGIN:VCARD ... END:VCARD).");
        } else if (l.name == "END") {
            file.cards.push_back(std::move(*open));
            open.reset();
        } else if (isRead(l.name)) {
            cardBytes += raw.size();
            if (cardBytes > kVCardMaxCardBytes || ++cardLines > kVCardMaxCardLines)
                return failAt(open->line, "A card holds more than 4 MiB or 4096 properties.");
            apply(l, *open);
        }
    }
    if (open) return failAt(open->line, "A card is not ended by END:VCARD.");
    if (file.cards.empty()) return failAt(lastLine, "The file holds no vCard.");
    return file;
}

std::string writeVCard(const VCard& card) {
    std::string out;
    fold(out, "BEGIN:VCARD");
    fold(out, "VERSION:4.0");
    fold(out, "FN:" + escape(card.displayName(), false));
    if (!card.familyName.empty() || !card.givenName.empty())
        fold(out,
             "N:" + escape(card.familyName, true) + ";" + escape(card.givenName, true) + ";;;");
    if (!card.organization.empty()) fold(out, "ORG:" + escape(card.organization, true));
    for (const VCard::Phone& p : card.phones)
        fold(out, "TEL;VALUE=text" + typeParam(p.types) + ":" + escape(p.number, false));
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
