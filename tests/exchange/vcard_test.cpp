// vCard reading of 3.0 and 4.0 fixture files (folded lines, bare and listed types,
// groups, escapes, several cards), files that are not vCards, and 4.0 writing read
// back.

#include "exchange/vcard.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace vx::exchange;

namespace {

// Binary mode hands the reader the line ends exactly as the file has them. A fixture that cannot
// be opened is recorded as a failure and yields empty text.
std::string fixture(const std::string& name) {
    std::ifstream in(std::string(VX_EXCHANGE_FIXTURES) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in.is_open()) << name;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(VCardReader, Version30CardsWithFoldsTypesAndEscapes) {
    const VCardFile f = readVCards(fixture("cards30.vcf"));
    ASSERT_FALSE(f.error) << *f.error;
    // Fatal on a wrong count, because both cards are taken by index below.
    ASSERT_EQ(f.cards.size(), 2u);
    const VCard& ann = f.cards[0];
    EXPECT_EQ(ann.line, 1);
    EXPECT_EQ(ann.version, "3.0");
    EXPECT_EQ(ann.displayName(), "Ann Smith");
    EXPECT_EQ(ann.familyName, "Smith");
    EXPECT_EQ(ann.givenName, "Ann");
    EXPECT_EQ(ann.organization, "Smith, Jones & Co");
    ASSERT_EQ(ann.phones.size(), 2u);
    EXPECT_EQ(ann.phones[0].number, "(555) 010-1000");
    EXPECT_TRUE(ann.phones[0].hasType("work"));
    // vCard type values are case-insensitive, so this one is asked for in capitals.
    EXPECT_TRUE(ann.phones[0].hasType("VOICE"));
    EXPECT_TRUE(ann.phones[1].hasType("cell"));
    EXPECT_EQ(ann.emails, std::vector<std::string>{"ann@smith.example"});
    ASSERT_EQ(ann.addresses.size(), 1u);
    EXPECT_EQ(ann.addresses[0].street, "12 Main St");
    // ADR lists the extended address before the street; checking both catches a swap.
    EXPECT_EQ(ann.addresses[0].extended, "Suite 4");
    EXPECT_EQ(ann.addresses[0].locality, "Springfield");
    EXPECT_EQ(ann.addresses[0].region, "IL");
    EXPECT_EQ(ann.addresses[0].postalCode, "62701");
    EXPECT_EQ(ann.addresses[0].country, "USA");
    EXPECT_EQ(ann.note, "Met at the fair, 2024.\nCall in spring; she prefers mornings.");

    const VCard& j = f.cards[1];
    // Lines are counted through the whole file, not from each BEGIN: the first card is at 1, this
    // one at 13.
    EXPECT_EQ(j.line, 13);
    EXPECT_EQ(j.displayName(), "J\u00fcrgen M\u00fcller");  // no FN: from N
    ASSERT_EQ(j.phones.size(), 1u);
    EXPECT_TRUE(j.phones[0].hasType("fax"));
}

TEST(VCardReader, Version40TelUri) {
    const VCardFile f = readVCards(fixture("cards40.vcf"));
    ASSERT_FALSE(f.error) << *f.error;
    ASSERT_EQ(f.cards.size(), 1u);
    ASSERT_EQ(f.cards[0].phones.size(), 1u);
    EXPECT_EQ(f.cards[0].phones[0].number, "+1-555-010-3000");
    // The whole list is compared, so order and extra types count here, unlike with hasType.
    EXPECT_EQ(f.cards[0].phones[0].types, (std::vector<std::string>{"voice", "home"}));
}

TEST(VCardReader, TextThatIsNoVCardFileIsRefusedWhole) {
    struct Case {
        std::string text;
        int line;
    };
    const Case cases[] = {
        {fixture("unended.vcf"), 1},
        {"", 0},
        {"Company,Contact\nAcme,Bob\n", 1},
        {"BEGIN:VCARD\nFN:A\nEND:VCARD\nstray text\n", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const VCardFile f = readVCards(c.text);
        EXPECT_TRUE(f.error);
        EXPECT_EQ(f.errorLine, c.line);
        EXPECT_TRUE(f.cards.empty());
    }
}

TEST(VCardWriter, Version40ReadsBackTheSame) {
    VCard card;
    card.formattedName = "Ann \"Nan\" Smith";
    // N separates its parts with semicolons, so this one has to be escaped or the name would be
    // split on reading.
    card.familyName = "Smith; Jr";
    card.givenName = "Ann";
    card.organization = "Smith, Jones & Co";
    card.phones = {{"555-0101", {"work", "voice"}}, {"555-0102", {"fax"}}};
    card.emails = {"ann@smith.example"};
    card.addresses = {{"12 Main St", "Suite 4", "Springfield", "IL", "62701", "", {"work"}}};
    // The run of 80 x's alone exceeds the 75 octets of a line, so the note must be folded inside a
    // word and joined again without a gap. Its line break has to travel as an escape.
    card.note = "A long note in M\u00fcller's words, " + std::string(80, 'x') + "\nsecond line";
    const std::string text = writeVCard(card);
    std::istringstream lines(text);
    // getline splits at the LF and leaves the CR, so a line ended by LF alone fails. The size is
    // in bytes, as the folding limit is.
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), 76u) << line;  // 75 and the CR
        EXPECT_TRUE(line.ends_with('\r'));
    }
    const VCardFile f = readVCards(text);
    ASSERT_FALSE(f.error) << *f.error;
    ASSERT_EQ(f.cards.size(), 1u);
    const VCard& back = f.cards[0];
    // The card above was given no version; the written text has to carry it.
    EXPECT_EQ(back.version, "4.0");
    EXPECT_EQ(back.formattedName, card.formattedName);
    EXPECT_EQ(back.familyName, card.familyName);
    EXPECT_EQ(back.givenName, card.givenName);
    EXPECT_EQ(back.organization, card.organization);
    ASSERT_EQ(back.phones.size(), 2u);
    EXPECT_EQ(back.phones[0].number, "555-0101");
    EXPECT_EQ(back.phones[0].types, card.phones[0].types);
    EXPECT_EQ(back.emails, card.emails);
    ASSERT_EQ(back.addresses.size(), 1u);
    EXPECT_EQ(back.addresses[0].street, "12 Main St");
    EXPECT_EQ(back.addresses[0].postalCode, "62701");
    EXPECT_EQ(back.note, card.note);
}
