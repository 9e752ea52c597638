#pragma once
// vCard files, the address books of phones and mail programs: reading versions 2.1, 3.0
// and 4.0 as real programs write them, writing 4.0. A file holds any number of cards.
// It is read a line at a time, never held whole: lines end at LF, CRLF or CR CR LF (a
// lone CR is then a line break inside a value), or at CR in a file without any LF;
// lines folded by a leading blank or tab are joined (also inside a UTF-8 character), and
// so are quoted-printable lines ending in a soft break ("="). Property and parameter
// names are read without case; a group prefix ("item1.TEL") is dropped; 2.1's bare
// parameters ("TEL;WORK;VOICE") are types. Only what a contact holds is kept: FN, N,
// ORG, TITLE, TEL (a tel: URI's ext= as its extension), EMAIL (a preferred one first),
// ADR, BDAY, URL and NOTE, several of each as the file has them; embedded pictures,
// sounds and keys are passed over unread. A line that is no property, or stands outside
// a card, is passed over and listed; a card a new BEGIN or the file's end comes before
// its END is kept and listed.
//
// Values are decoded from quoted-printable, then from their CHARSET (or, when they are
// not UTF-8 and name none, from the file's encoding, Windows-1252 unless told), then
// unescaped (\n, \, \; \\); held as UTF-8, line breaks as "\n". A file with a UTF-16
// byte-order mark is read as UTF-16.

#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx::exchange {

struct VCard {
    struct Phone {
        std::string number;
        std::string extension;           // a tel: URI's ext=
        std::vector<std::string> types;  // lower case: "work", "cell", "fax", "voice"...
        bool hasType(std::string_view type) const;
    };
    struct Address {
        std::string street, extended, locality, region, postalCode, country;
        std::vector<std::string> types;
    };

    int line = 0;  // the line of its BEGIN:VCARD
    std::string version;
    std::string formattedName;                      // FN
    std::string familyName, givenName, middleName;  // the first three parts of N
    std::string organization, department;           // ORG's first two parts
    std::string title;                              // TITLE
    std::string birthday;                           // BDAY, yyyy-mm-dd when it has a year
    std::vector<std::string> urls;
    std::vector<Phone> phones;
    std::vector<std::string> emails;
    std::vector<Address> addresses;
    std::string note;
    // Every other property that holds a text a person wrote (NICKNAME, CATEGORIES,
    // ANNIVERSARY, X-SPOUSE ...), in the card's order: its name without a group, upper
    // case, and its text. Properties of the writer's own bookkeeping (UID, REV, PRODID ...)
    // and pictures, sounds and keys are not among them.
    std::vector<std::pair<std::string, std::string>> others;

    // FN, or the name N gives ("given middle family") when there is no FN.
    std::string displayName() const;
};

struct VCardFile {
    std::vector<VCard> cards;
    // Set when the file holds no card at all: nothing, then, is in `cards`.
    std::optional<std::string> error;
    int errorLine = 0;
    // The lines passed over, each with why.
    std::vector<std::pair<int, std::string>> passedOver;
};

// No card of an address book comes near these: a line (folded lines joined) past the
// first, or a card's properties past the others, are passed over and listed, never held.
// The values of properties not read (PHOTO, SOUND, KEY) are passed over unheld,
// whatever their size.
inline constexpr size_t kVCardMaxLineBytes = size_t(1) << 20;
inline constexpr size_t kVCardMaxCardBytes = size_t(4) << 20;
inline constexpr size_t kVCardMaxCardLines = 4096;

// Reads `in` from its position to its end, holding one line at a time; `charset` is the
// encoding of a value that is not UTF-8 and names no CHARSET (as the converter names it;
// Windows-1252 when empty).
VCardFile readVCards(std::streambuf& in, const std::string& charset = {});
VCardFile readVCards(std::istream& in, const std::string& charset = {});
// The same over a whole text.
VCardFile readVCards(std::string_view text, const std::string& charset = {});

// One card as version 4.0 writes it: CRLF line ends, lines folded at 75 bytes (never
// inside a UTF-8 character), FN always (the company for a card without a name), N (from
// the parts known, else from the name as a whole), BDAY when known, TEL as text with
// its types (a type a parameter cannot hold, such as one with a quote or a line break,
// is left out).
std::string writeVCard(const VCard& card);

}  // namespace vx::exchange
