#pragma once
// vCard files, the address books of phones and mail programs: reading versions 3.0 and
// 4.0 (and the 2.1 that older phones still write, as far as it shares their syntax),
// writing 4.0. A file holds any number of cards; lines folded by a leading blank or tab
// are joined first; property and parameter names are read without case; a group
// prefix ("item1.TEL") is dropped. Only what a contact holds is kept: FN, N, ORG, TEL
// with its types, EMAIL, ADR and NOTE; every other property is passed over.
//
// Texts are unescaped (\n, \, \; \\) and held as UTF-8; line breaks as "\n".

#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx::exchange {

struct VCard {
    struct Phone {
        std::string number;
        std::vector<std::string> types;  // lower case: "work", "cell", "fax", "voice"...
        bool hasType(std::string_view type) const;
    };
    struct Address {
        std::string street, extended, locality, region, postalCode, country;
        std::vector<std::string> types;
    };

    int line = 0;  // the line of its BEGIN:VCARD
    std::string version;
    std::string formattedName;          // FN
    std::string familyName, givenName;  // the first two parts of N
    std::string organization;           // ORG's first part
    std::vector<Phone> phones;
    std::vector<std::string> emails;
    std::vector<Address> addresses;
    std::string note;

    // FN, or the name N gives ("given family") when there is no FN.
    std::string displayName() const;
};

struct VCardFile {
    std::vector<VCard> cards;
    // Set when the text is not a vCard file: nothing, then, is in `cards`.
    std::optional<std::string> error;
    int errorLine = 0;
};

// No card of an address book comes near these: a note or address of a megabyte, or a
// card past them, is no contact. The values of properties not read (PHOTO, SOUND, KEY)
// are passed over without being held, whatever their size.
inline constexpr size_t kVCardMaxLineBytes = size_t(1) << 20;
inline constexpr size_t kVCardMaxCardBytes = size_t(4) << 20;
inline constexpr size_t kVCardMaxCardLines = 4096;

// Reads a whole file's text (UTF-8; a byte-order mark is passed over) from its start or
// from a stream's position to its end, holding one line at a time. A card not ended by
// END:VCARD, a line outside a card that is not blank, a file without a single card,
// and a line or card past the bounds above are errors.
VCardFile readVCards(std::string_view text);
VCardFile readVCards(std::istream& in);
VCardFile readVCards(std::streambuf& in);

// One card as version 4.0 writes it: CRLF line ends, lines folded at 75 bytes (never
// inside a UTF-8 character), FN always (empty when the card has no name), N when a name
// part is known, TEL as text with its types (a type a parameter cannot hold, such as
// one with a quote or a line break, is left out).
std::string writeVCard(const VCard& card);

}  // namespace vx::exchange
