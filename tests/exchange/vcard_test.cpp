// vCard reading of 3.0 and 4.0 fixture files (folded lines, bare and listed types,
// groups, escapes, several cards), files that are not vCards, and 4.0 writing read
// back.

#include "exchange/vcard.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "exchange/text_encoding.h"

using namespace vx::exchange;

namespace {

// Runs the vCard reader and writer on fixture files, literal text and a generated stream, and
// compares the parsed cards field by field. The fixture's bytes are returned unchanged, since line
// ends and encodings are part of what is tested. The reader reports on two levels: error means
// that the input gave no cards at all, while passedOver lists line and reason for pieces skipped
// among cards that were still read. Writer tests go round, from a card through writeVCard to
// readVCards, so they rely on the reader being right.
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
    // The streamed *f.error is evaluated only when the assertion fails, which is just when the
    // optional holds a value. The same form is used in the tests below.
    ASSERT_FALSE(f.error) << *f.error;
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
    EXPECT_TRUE(ann.phones[0].hasType("VOICE"));
    EXPECT_TRUE(ann.phones[1].hasType("cell"));
    EXPECT_EQ(ann.emails, std::vector<std::string>{"ann@smith.example"});
    ASSERT_EQ(ann.addresses.size(), 1u);
    EXPECT_EQ(ann.addresses[0].street, "12 Main St");
    EXPECT_EQ(ann.addresses[0].extended, "Suite 4");
    EXPECT_EQ(ann.addresses[0].locality, "Springfield");
    EXPECT_EQ(ann.addresses[0].region, "IL");
    EXPECT_EQ(ann.addresses[0].postalCode, "62701");
    EXPECT_EQ(ann.addresses[0].country, "USA");
    EXPECT_EQ(ann.note, "Met at the fair, 2024.\nCall in spring; she prefers mornings.");

    const VCard& j = f.cards[1];
    // Lines are counted from the start of the file, not from the start of the card.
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
    // Comparing the whole list checks the order of the types and that there are no others, which
    // hasType would not show.
    EXPECT_EQ(f.cards[0].phones[0].types, (std::vector<std::string>{"voice", "home"}));
}

TEST(VCardReader, TextThatIsNoVCardFileIsRefusedWhole) {
    struct Case {
        std::string text;
        int line;
    };
    const Case cases[] = {
        {"", 0},
        {"Company,Contact\nAcme,Bob\n", 1},
        {"\n\nstray text\n", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const VCardFile f = readVCards(c.text);
        EXPECT_TRUE(f.error);
        EXPECT_EQ(f.errorLine, c.line);
        EXPECT_TRUE(f.cards.empty());
    }
}

TEST(VCardReader, WhatMakesNoSenseIsPassedOverAndTheCardsAroundItImport) {
    const VCardFile unended = readVCards(fixture("unended.vcf"));
    ASSERT_FALSE(unended.error);
    // The card still open at the end of the file is kept with what was read, and the missing end
    // is only noted.
    ASSERT_EQ(unended.cards.size(), 1u);
    EXPECT_EQ(unended.cards[0].formattedName, "Open");
    ASSERT_EQ(unended.passedOver.size(), 1u);
    EXPECT_NE(unended.passedOver[0].second.find("not ended"), std::string::npos);

    const VCardFile f = readVCards(
        "BEGIN:VCARD\r\nFN:A\r\nthis is no property\r\nEMAIL:a@x.example\r\nEND:VCARD\r\n"
        "stray text\r\n"
        "BEGIN:VCARD\r\nFN:B\r\nBEGIN:VCARD\r\nFN:C\r\nEND:VCARD\r\nEND:VCARD\r\n");
    ASSERT_FALSE(f.error);
    ASSERT_EQ(f.cards.size(), 3u);
    EXPECT_EQ(f.cards[0].emails, std::vector<std::string>{"a@x.example"});
    EXPECT_EQ(f.cards[1].formattedName, "B");
    EXPECT_EQ(f.cards[2].formattedName, "C");
    std::vector<int> lines;
    for (const auto& [line, why] : f.passedOver) lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<int>{3, 6, 9, 12}));
}

TEST(VCardWriter, Version40ReadsBackTheSame) {
    VCard card;
    card.formattedName = "Ann \"Nan\" Smith";
    // A semicolon separates the parts of N, so an unescaped one would push "Jr" into the given
    // name.
    card.familyName = "Smith; Jr";
    card.givenName = "Ann";
    card.organization = "Smith, Jones & Co";
    // A stored number that begins like a URI is text to the writer and comes back as stored.
    card.phones = {
        {"555-0101", "12", {"work", "voice"}}, {"555-0102", "", {"fax"}}, {"tel:tel:555", "", {}}};
    card.birthday = "1970-03-15";
    card.emails = {"ann@smith.example"};
    card.addresses = {{"12 Main St", "Suite 4", "Springfield", "IL", "62701", "", {"work"}}};
    // The 80 letters force a fold, and the line break has to be written as an escape to stay
    // inside the property.
    card.note = "A long note in M\u00fcller's words, " + std::string(80, 'x') + "\nsecond line";
    const std::string text = writeVCard(card);
    std::istringstream lines(text);
    // getline cuts at LF and leaves the CR on the line. A bare LF written from a value would
    // therefore show up as a line without its CR.
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), 76u) << line;  // 75 and the CR
        EXPECT_TRUE(line.ends_with('\r'));
    }
    const VCardFile f = readVCards(text);
    ASSERT_FALSE(f.error) << *f.error;
    ASSERT_EQ(f.cards.size(), 1u);
    const VCard& back = f.cards[0];
    // The test never set card.version; the writer states 4.0 by itself.
    EXPECT_EQ(back.version, "4.0");
    EXPECT_EQ(back.formattedName, card.formattedName);
    EXPECT_EQ(back.familyName, card.familyName);
    EXPECT_EQ(back.givenName, card.givenName);
    EXPECT_EQ(back.organization, card.organization);
    ASSERT_EQ(back.phones.size(), 3u);
    // The extension "12" comes back as part of the number's text, so phones cannot be compared
    // whole with what was written.
    EXPECT_EQ(back.phones[0].number, "555-0101 ext. 12");
    // A reader that took the leading "tel:" for a URI scheme would give "tel:555".
    EXPECT_EQ(back.phones[2].number, "tel:tel:555");
    EXPECT_EQ(back.birthday, "1970-03-15");
    EXPECT_EQ(back.phones[0].types, card.phones[0].types);
    EXPECT_EQ(back.emails, card.emails);
    ASSERT_EQ(back.addresses.size(), 1u);
    EXPECT_EQ(back.addresses[0].street, "12 Main St");
    EXPECT_EQ(back.addresses[0].postalCode, "62701");
    EXPECT_EQ(back.note, card.note);
}

// Files in the shapes phones and mail programs write them.
TEST(VCardReader, Version21FromAPhoneWithQuotedPrintableCharsetsAndAPicture) {
    // The extra CR must neither end up in a value nor break a property in two, which the exact
    // comparisons below would show.
    const VCardFile f = readVCards(fixture("phone21.vcf"));  // CR CR LF line ends
    ASSERT_FALSE(f.error) << *f.error;
    // front() on an empty list would be undefined, but the message is built only when the list is
    // not empty.
    EXPECT_TRUE(f.passedOver.empty()) << f.passedOver.front().second;
    ASSERT_EQ(f.cards.size(), 2u);
    const VCard& jan = f.cards[0];
    EXPECT_EQ(jan.familyName, "Iksi\u00f1ski");  // F1 in windows-1252
    EXPECT_EQ(jan.givenName, "Jan");
    ASSERT_EQ(jan.phones.size(), 4u);
    EXPECT_EQ(jan.phones[0].number, "+48 58 555 01 20");
    EXPECT_EQ(jan.phones[0].types, (std::vector<std::string>{"work", "voice"}));
    EXPECT_TRUE(jan.phones[1].hasType("cell"));
    EXPECT_TRUE(jan.phones[3].hasType("fax"));
    ASSERT_EQ(jan.addresses.size(), 1u);
    // This letter and the one in the city below do not exist in windows-1252, while the family
    // name was read in it: the character set has to be settled for each property, not once for the
    // file.
    EXPECT_EQ(jan.addresses[0].street, "ul. D\u0142uga 5");
    EXPECT_EQ(jan.addresses[0].locality, "Gda\u0144sk");
    EXPECT_EQ(jan.addresses[0].postalCode, "80-831");  // across a soft line break
    EXPECT_EQ(jan.addresses[0].country, "Poland");
    EXPECT_EQ(jan.note, "Met at the timber fair.\nPrefers calls before noon.");
    EXPECT_EQ(jan.birthday, "1970-03-15");
    EXPECT_EQ(f.cards[1].displayName(), "Lucia Ortega");
    // Lines of the skipped picture still count, so that a card's line stays its real place in the
    // file.
    EXPECT_EQ(f.cards[1].line, 37);  // past the picture
}

TEST(VCardReader, Version40FromAMailProgramWithGroupsUrisAndSeveralOfEach) {
    const VCardFile f = readVCards(fixture("mail40.vcf"));
    ASSERT_FALSE(f.error) << *f.error;
    // Properties that are dropped on purpose, such as UID and the picture, are not reported as
    // passed over.
    EXPECT_TRUE(f.passedOver.empty());
    ASSERT_EQ(f.cards.size(), 2u);
    const VCard& asa = f.cards[0];
    // Folded inside a two-byte character.
    EXPECT_EQ(asa.formattedName, "\u00c5sa \u00d8vrebø-Lindqvist, Nordic Sourcing");
    EXPECT_EQ(asa.organization, "Nordic Sourcing AB");
    EXPECT_EQ(asa.department, "Purchasing");
    EXPECT_EQ(asa.title, "Head of Purchasing");
    ASSERT_EQ(asa.phones.size(), 2u);
    EXPECT_EQ(asa.phones[0].number, "+1-418-656-9254");
    // Here the extension has its own field and is not part of the number, unlike the text form in
    // the writer's test above.
    EXPECT_EQ(asa.phones[0].extension, "102");
    // The preferred address first, then the card's order.
    EXPECT_EQ(asa.emails,
              (std::vector<std::string>{"asa.lindqvist@mail.example", "asa@nordic-sourcing.example",
                                        "orders@nordic-sourcing.example"}));
    ASSERT_EQ(asa.addresses.size(), 2u);
    // A birthday without a year, 15 March, is kept in its short form and no year is made up.
    EXPECT_EQ(asa.birthday, "--0315");
    EXPECT_EQ(asa.urls, std::vector<std::string>{"https://nordic-sourcing.example"});
    // A lone CR inside the value is a line break.
    EXPECT_EQ(asa.note, "Orders quarterly.\nAsk for the spring catalogue.");
    // What a person wrote is kept; the writer's bookkeeping (UID, REV, X-ABLabel, KIND)
    // and the picture are not.
    EXPECT_EQ(asa.others,
              (std::vector<std::pair<std::string, std::string>>{{"NICKNAME", "\u00c5sa-Lill"},
                                                                {"CATEGORIES", "Suppliers,Nordic"},
                                                                {"X-SPOUSE", "Lars Lindqvist"}}));
    EXPECT_EQ(f.cards[1].formattedName, "Kestrel Freight");
    EXPECT_TRUE(f.cards[1].others.empty());
}

TEST(VCardReader, EightBitCharsetsAndUtf16ComeOutAsUtf8) {
    const VCardFile latin = readVCards(fixture("latin1.vcf"));
    ASSERT_EQ(latin.cards.size(), 1u);
    EXPECT_EQ(latin.cards[0].displayName(), "H\u00e9l\u00e8ne Lef\u00e8vre");
    EXPECT_EQ(latin.cards[0].organization, "Soci\u00e9t\u00e9 G\u00e9n\u00e9rale de N\u00e9goce");
    // at() throws on an empty list, which fails the test, where [] would be undefined; there is no
    // size check before it.
    EXPECT_EQ(latin.cards[0].addresses.at(0).locality, "Besan\u00e7on");
    // Without CHARSET: the file's encoding as told, Windows-1252 unless.
    EXPECT_EQ(readVCards("BEGIN:VCARD\nFN:Iksi\xF1ski\nEND:VCARD\n").cards.at(0).formattedName,
              "Iksi\u00f1ski");
    // Each character takes two bytes, 8E 52 and 93 63, and the second byte of each is also an
    // ASCII letter. Reading byte by byte would leave "R" and "c" in the name.
    EXPECT_EQ(readVCards("BEGIN:VCARD\nFN:\x8E\x52\x93\x63\nEND:VCARD\n", "SHIFT_JIS")
                  .cards.at(0)
                  .formattedName,
              "\u5c71\u7530");
    // No encoding is passed, so the reader has to recognise UTF-16 from the bytes themselves.
    const VCardFile wide = readVCards(fixture("utf16le.vcf"));
    ASSERT_FALSE(wide.error) << *wide.error;
    ASSERT_EQ(wide.cards.size(), 1u);
    EXPECT_EQ(wide.cards[0].formattedName, "J\u00fcrgen Wei\u00df");
    EXPECT_EQ(wide.cards[0].phones.at(0).number, "+49 (0)30 1234-567");
}

TEST(VCardWriter, AnyBytesFoldWithinTheLineLengthAndReadBack) {
    // Stored by another tool: bytes that are no UTF-8 at a fold point, and characters
    // of two and four bytes that must not be cut.
    struct Case {
        std::string value;
        bool utf8;  // whole characters, which a fold must not split
    };
    // 0x80 and 0xBF are continuation bytes without a lead byte, and 0xC3 is a lead byte without
    // its continuation. A fold that steps back to the start of a character finds none in 300 bytes
    // of 0x80 and must still cut somewhere. The last value is given its length of 10, since a
    // plain literal would end at the NUL.
    const Case cases[] = {
        {std::string(300, '\x80'), false},
        {"a" + std::string(200, '\xBF'), false},
        {std::string(40, 'x') + std::string(100, '\xC3'), false},
        {[] {
             // Each round adds 2 + 4 bytes. After "NOTE:" a line of 75 has 70 bytes left: eleven
             // rounds take 66 and the next two-byte character makes 68, but the four-byte one
             // would need 72, so the fold has to come before it.
             std::string s;
             for (int i = 0; i < 60; ++i) s += "\u00fc\U0001F600";
             return s;
         }(),
         true},
        {std::string("nul\0inside", 10), true},
    };
    for (const auto& [v, utf8] : cases) {
        SCOPED_TRACE(v.size());
        VCard card;
        card.formattedName = v;
        // The same value goes into both properties because "FN:" and "NOTE:" differ in length,
        // which puts the folds at different bytes.
        card.note = v;
        const std::string text = writeVCard(card);
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            EXPECT_LE(line.size(), 76u);
            // A leading space marks a continuation line, so line[1] is the first byte after the
            // fold; the size check guards that access. A byte of the form 10xxxxxx there would
            // mean that a character was cut.
            if (utf8 && line.size() > 1 && line.front() == ' ') {
                EXPECT_NE(static_cast<unsigned char>(line[1]) & 0xC0, 0x80) << line;
            }
        }
        const VCardFile f = readVCards(text);
        ASSERT_FALSE(f.error) << *f.error;
        ASSERT_EQ(f.cards.size(), 1u);
        // What is not UTF-8 is read as Windows-1252: whatever the bytes, text comes back.
        const std::string read = utf8 ? v : toUtf8(v, "WINDOWS-1252");
        EXPECT_EQ(f.cards[0].formattedName, read);
        EXPECT_EQ(f.cards[0].note, read);
    }
}

TEST(VCardWriter, ATypeAParameterCannotHoldIsLeftOut) {
    // Types as another tool's file may give them; none may end the line or add one.
    for (const std::string bad : {"home\nEMAIL:x@evil.example", "a\"b:c", "a,b", "x\\y", ""}) {
        SCOPED_TRACE(bad);
        VCard card;
        card.formattedName = "Ann";
        // The good type stands beside the bad one to show that only the bad type is dropped, not
        // the whole list or the phone.
        card.phones = {{"555-0101", "", {"work", bad}}};
        // The bad type is the only one here, so the address has to come back without any type.
        card.addresses = {{"12 Main St", "", "Springfield", "", "", "", {bad}}};
        const VCardFile f = readVCards(writeVCard(card));
        ASSERT_FALSE(f.error) << *f.error;
        ASSERT_EQ(f.cards.size(), 1u);
        // An unchecked line break in the first type would have begun an EMAIL property of its own.
        EXPECT_TRUE(f.cards[0].emails.empty());
        ASSERT_EQ(f.cards[0].phones.size(), 1u);
        EXPECT_EQ(f.cards[0].phones[0].types, std::vector<std::string>{"work"});
        ASSERT_EQ(f.cards[0].addresses.size(), 1u);
        EXPECT_TRUE(f.cards[0].addresses[0].types.empty());
        // A stray quote or colon in the parameter would shift where the value begins; the city in
        // its place shows that it did not.
        EXPECT_EQ(f.cards[0].addresses[0].locality, "Springfield");
    }
}

TEST(VCardWriter, ANameOfCarriageReturnsAloneIsNamedByTheCompany) {
    // A CR is never written: such a name would be an empty FN, which reads back as the
    // company and so wrote another card the second time.
    VCard card;
    card.familyName = "\r";
    card.organization = "Acme";
    const std::string first = writeVCard(card);
    // With the line ends in the search text, the whole FN line has to be "Acme", not merely begin
    // with it.
    EXPECT_NE(first.find("\r\nFN:Acme\r\n"), std::string::npos) << first;
    const VCardFile once = readVCards(first);
    ASSERT_FALSE(once.error) << *once.error;
    ASSERT_EQ(once.cards.size(), 1u);
    const std::string again = writeVCard(once.cards[0]);
    const VCardFile twice = readVCards(again);
    ASSERT_FALSE(twice.error) << *twice.error;
    ASSERT_EQ(twice.cards.size(), 1u);
    // The first text is not compared, since the lone CR is lost in writing it. From the second
    // text on, reading and writing must change nothing.
    EXPECT_EQ(writeVCard(twice.cards[0]), again);
}

namespace {

// A card with a PHOTO of `photoBytes` between its name and its phone, made as it is
// read, so that the text is never held whole.
class PhotoCard : public std::streambuf {
public:
    // photoBytes counts the picture's letters only; the folds come on top of it.
    PhotoCard(size_t photoBytes, bool folded) : m_photoBytes(photoBytes), m_folded(folded) {
        m_head = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Smith\r\nPHOTO;ENCODING=b;TYPE=JPEG:";
        m_tail = "\r\nTEL:555-0101\r\nEND:VCARD\r\n";
    }

protected:
    // Called by the stream whenever its buffer is used up. Each call replaces m_buffer with the
    // next piece: the head, then the picture in pieces of at most 72 bytes, then the tail, then
    // end of file, which repeats if asked again.
    int_type underflow() override {
        m_buffer.clear();
        if (!m_headDone) {
            m_buffer = m_head;
            m_headDone = true;
        } else if (m_sent < m_photoBytes) {
            // m_sent is below m_photoBytes here, so n is at least 1 and front() below has a
            // character to return.
            const size_t n = std::min<size_t>(m_photoBytes - m_sent, 72);
            m_buffer.assign(n, 'Q');
            // The last piece gets a fold too, so a continuation line holding just a space stands
            // before the tail.
            if (m_folded) m_buffer += "\r\n ";
            m_sent += n;
        } else if (!m_tailDone) {
            m_buffer = m_tail;
            m_tailDone = true;
        } else {
            return traits_type::eof();
        }
        // The pointers are set only after m_buffer is complete, because filling it may move its
        // memory.
        setg(m_buffer.data(), m_buffer.data(), m_buffer.data() + m_buffer.size());
        // underflow returns the current character without consuming it. to_int_type keeps a
        // character from being mistaken for end of file.
        return traits_type::to_int_type(m_buffer.front());
    }

private:
    size_t m_photoBytes, m_sent = 0;
    bool m_folded, m_headDone = false, m_tailDone = false;
    // m_buffer backs the stream's read pointers, so it may change only inside underflow, when
    // everything in it has been read.
    std::string m_head, m_tail, m_buffer;
};

}  // namespace

TEST(VCardReader, APhotoOfAnySizeIsPassedOver) {
    // Folded, the picture is very many short lines; unfolded, it is a single line sixteen times
    // the longest allowed.
    for (const bool folded : {true, false}) {
        SCOPED_TRACE(folded);
        // Made anew for each pass, because the source can be read only once.
        PhotoCard photo(16 * kVCardMaxLineBytes, folded);
        const VCardFile f = readVCards(photo);
        ASSERT_FALSE(f.error) << *f.error;
        ASSERT_EQ(f.cards.size(), 1u);
        EXPECT_EQ(f.cards[0].formattedName, "Ann Smith");
        ASSERT_EQ(f.cards[0].phones.size(), 1u);
        // The phone stands after the picture, so finding it shows that reading resumed at the
        // right line.
        EXPECT_EQ(f.cards[0].phones[0].number, "555-0101");
    }
}

TEST(VCardReader, LinesAndCardsPastTheirBoundsArePassedOverUnheld) {
    const std::string mib(kVCardMaxLineBytes, 'x');
    std::string many;
    // The <= makes one line more than a card may have.
    for (size_t i = 0; i <= kVCardMaxCardLines; ++i) many += "TEL:1\r\n";
    std::string big;
    // Each line is 5 bytes short of the line bound, so no single one is too long and only their
    // sum can break the card's bound.
    for (int i = 0; i < 5; ++i) big += "NOTE:" + mib.substr(10) + "\r\n";
    struct Case {
        std::string text;
        size_t cards;
        std::vector<int> passedOver;
    };
    const Case cases[] = {
        {"BEGIN:VCARD\r\nNOTE:" + mib.substr(5) + "\r\nEND:VCARD\r\n", 1, {}},
        {"BEGIN:VCARD\r\nFN:A\r\nEND:VCARD\r\nBEGIN:VCARD\r\nNOTE:" + mib + "\r\nEND:VCARD\r\n",
         2,
         {5}},
        // Folded past the bound.
        {"BEGIN:VCARD\r\nNOTE:a\r\n " + mib + "\r\nEND:VCARD\r\n", 1, {2}},
        {"BEGIN:VCARD\r\n" + many + "END:VCARD\r\n", 1, {int(kVCardMaxCardLines) + 2}},
        {"\r\nBEGIN:VCARD\r\n" + big + "END:VCARD\r\n", 1, {7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        const VCardFile f = readVCards(c.text);
        ASSERT_FALSE(f.error) << *f.error;
        // Passing over a line does not cost the card: it is still counted, even when its only
        // property was dropped.
        EXPECT_EQ(f.cards.size(), c.cards);
        std::vector<int> lines;
        for (const auto& [line, why] : f.passedOver) lines.push_back(line);
        EXPECT_EQ(lines, c.passedOver);
        // Several notes in one card must not add up past the card's bound either.
        for (const VCard& card : f.cards) EXPECT_LT(card.note.size(), kVCardMaxCardBytes);
    }
}
