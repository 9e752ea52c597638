// The vCard writer on cards made of any bytes: it ends, every line is CRLF-ended and
// within 75 octets, its lines unfold to properties the reader reads back to the same
// values (as the reader gives them: blanks around a phone or e-mail trimmed, a CR
// dropped, bytes that are not UTF-8 read as Windows-1252, a card without a name named
// by its company), and writing what was read gives the same text again.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>

#include "exchange/text_encoding.h"
#include "exchange/vcard.h"
#include "fuzz/check.h"
#include "platform/runtime/text.h"

using namespace vx::exchange;

namespace {

// The types the export writes, and now and then one of any bytes, as a file read from
// another tool gives them.
std::vector<std::string> someTypes(FuzzedDataProvider& in) {
    static const char* const kTypes[] = {"work", "voice", "fax", "home", "cell"};
    std::vector<std::string> out;
    for (const char* t : kTypes)
        if (in.ConsumeBool()) out.push_back(t);
    if (in.ConsumeBool()) out.push_back(in.ConsumeRandomLengthString(12));
    return out;
}

// The types as they read back: those a parameter can hold, trimmed, in lower case,
// without repeats.
std::vector<std::string> asRead(const std::vector<std::string>& types) {
    std::vector<std::string> out;
    for (const std::string& t : types) {
        if (t.empty() || std::any_of(t.begin(), t.end(), [](char c) {
                const auto b = static_cast<unsigned char>(c);
                return b < 0x20 || b == 0x7F || c == '"' || c == ',' || c == '\\';
            }))
            continue;
        const std::string r = vx::runtime::lowerAscii(vx::runtime::trimBlanks(t));
        // How 2.1 names an encoding: no type of the value.
        if (r == "quoted-printable" || r == "8bit" || r == "base64") continue;
        if (!r.empty() && std::find(out.begin(), out.end(), r) == out.end()) out.push_back(r);
    }
    return out;
}

std::string text(FuzzedDataProvider& in) { return in.ConsumeRandomLengthString(400); }

// A value as it reads back: without CRs, and as text (what is not UTF-8 read as
// Windows-1252).
std::string withoutCr(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
    return vx::runtime::isValidUtf8(s) ? s : toUtf8(s, "WINDOWS-1252");
}

// The writer marks a number as text, so a leading "tel:" stays.
std::string asPhone(const std::string& written) {
    return vx::runtime::trimBlanks(withoutCr(written));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    VCard card;
    card.formattedName = text(in);
    card.familyName = text(in);
    card.givenName = text(in);
    card.organization = text(in);
    for (int i = in.ConsumeIntegralInRange(0, 3); i > 0; --i)
        card.phones.push_back({text(in), "", someTypes(in)});
    for (int i = in.ConsumeIntegralInRange(0, 2); i > 0; --i) card.emails.push_back(text(in));
    for (int i = in.ConsumeIntegralInRange(0, 2); i > 0; --i) {
        VCard::Address a;
        a.street = text(in);
        a.extended = text(in);
        a.locality = text(in);
        a.region = text(in);
        a.postalCode = text(in);
        a.country = text(in);
        a.types = someTypes(in);
        card.addresses.push_back(std::move(a));
    }
    card.note = in.ConsumeRemainingBytesAsString();

    const std::string out = writeVCard(card);
    VX_FUZZ_CHECK(out.ends_with("\r\n"));
    std::string unfolded;
    size_t lines = 0;
    for (size_t at = 0; at < out.size();) {
        const size_t end = out.find("\r\n", at);
        VX_FUZZ_CHECK(end != std::string::npos);
        const std::string_view line(out.data() + at, end - at);
        VX_FUZZ_CHECK(line.size() <= 75);
        VX_FUZZ_CHECK(line.find_first_of("\r\n") == std::string_view::npos);
        if (line.starts_with(' ')) {
            VX_FUZZ_CHECK(lines > 0);
            unfolded.append(line.substr(1));
        } else {
            VX_FUZZ_CHECK(!line.empty());
            if (lines > 0) unfolded += '\n';
            unfolded.append(line);
        }
        ++lines;
        at = end + 2;
    }
    VX_FUZZ_CHECK(unfolded.starts_with("BEGIN:VCARD\nVERSION:4.0\nFN:"));
    VX_FUZZ_CHECK(unfolded.ends_with("\nEND:VCARD"));

    const VCardFile f = readVCards(out);
    VX_FUZZ_CHECK(!f.error);
    VX_FUZZ_CHECK(f.cards.size() == 1);
    const VCard& back = f.cards[0];
    VX_FUZZ_CHECK(back.version == "4.0");
    const std::string name = withoutCr(card.displayName());
    VX_FUZZ_CHECK(back.formattedName == (name.empty() ? withoutCr(card.organization) : name));
    if (!card.familyName.empty() || !card.givenName.empty()) {
        VX_FUZZ_CHECK(back.familyName == withoutCr(card.familyName));
        VX_FUZZ_CHECK(back.givenName == withoutCr(card.givenName));
    }
    VX_FUZZ_CHECK(back.organization == withoutCr(card.organization));
    VX_FUZZ_CHECK(back.phones.size() == card.phones.size());
    for (size_t i = 0; i < card.phones.size(); ++i) {
        VX_FUZZ_CHECK(back.phones[i].number == asPhone(card.phones[i].number));
        VX_FUZZ_CHECK(back.phones[i].types == asRead(card.phones[i].types));
    }
    VX_FUZZ_CHECK(back.emails.size() == card.emails.size());
    for (size_t i = 0; i < card.emails.size(); ++i)
        VX_FUZZ_CHECK(back.emails[i] == vx::runtime::trimBlanks(withoutCr(card.emails[i])));
    VX_FUZZ_CHECK(back.addresses.size() == card.addresses.size());
    for (size_t i = 0; i < card.addresses.size(); ++i) {
        const VCard::Address &a = card.addresses[i], &b = back.addresses[i];
        VX_FUZZ_CHECK(b.street == withoutCr(a.street));
        VX_FUZZ_CHECK(b.extended == withoutCr(a.extended));
        VX_FUZZ_CHECK(b.locality == withoutCr(a.locality));
        VX_FUZZ_CHECK(b.region == withoutCr(a.region));
        VX_FUZZ_CHECK(b.postalCode == withoutCr(a.postalCode));
        VX_FUZZ_CHECK(b.country == withoutCr(a.country));
        VX_FUZZ_CHECK(b.types == asRead(a.types));
    }
    VX_FUZZ_CHECK(back.note == withoutCr(card.note));
    // What the reader gave is what the writer takes: the same text again.
    const std::string again = writeVCard(back);
    const VCardFile twice = readVCards(again);
    VX_FUZZ_CHECK(!twice.error && twice.cards.size() == 1);
    VX_FUZZ_CHECK(writeVCard(twice.cards[0]) == again);
    return 0;
}
