/*
 * Checks the text helpers on UTF-8: counting, cutting and padding go by character, while changing
 * case touches ASCII letters only.
 */
#include "platform/runtime/text.h"

#include <gtest/gtest.h>

namespace vx::runtime {
namespace {

// "Müller" has 6 characters in 7 bytes; "€" is 3 bytes, "😀" 4.
const std::string kMuller = "M\xC3\xBCller";
// Split into pieces because a hex escape takes every hex digit after it: "\xAC" followed directly
// by b would be read as one escape.
const std::string kMixed =
    "a\xE2\x82\xAC"
    "b\xF0\x9F\x98\x80"
    "c";  // a€b😀c

TEST(Text, CountsCharactersNotBytes) {
    EXPECT_EQ(charCount(kMuller), 6u);
    EXPECT_EQ(charCount(kMixed), 5u);
    EXPECT_EQ(charCount(""), 0u);
}

TEST(Text, CutNeverSplitsACharacter) {
    struct Case {
        std::string in;
        size_t n;
        std::string out;
    } cases[] = {
        {kMuller, 2, "M\xC3\xBC"},
        {kMuller, 1, "M"},
        {kMixed, 2, "a\xE2\x82\xAC"},
        {kMixed, 4,
         "a\xE2\x82\xAC"
         "b\xF0\x9F\x98\x80"},
        {kMixed, 99, kMixed},
        {"abc", 0, ""},
        // a truncated sequence counts byte by byte and is kept, not dropped
        {"a\xE2\x82", 2, "a\xE2"},
    };
    for (const auto& c : cases) EXPECT_EQ(cutText(c.in, c.n), c.out) << c.in << " / " << c.n;
}

TEST(Text, PadFitAndTrim) {
    // Six characters need two blanks to reach 8; counting the seven bytes would add only one.
    EXPECT_EQ(padText(kMuller, 8), kMuller + "  ");
    EXPECT_EQ(padText("abc", 2), "abc");
    // Fitting both cuts and pads, so the result has exactly the width asked for.
    EXPECT_EQ(fitText(kMuller, 3), "M\xC3\xBCl");
    EXPECT_EQ(fitText("ab", 4), "ab  ");
    EXPECT_EQ(trimRight("  ab  "), "  ab");
    EXPECT_EQ(trimRight("   "), "");
    // Tabs go as well as blanks, at both ends but not inside.
    EXPECT_EQ(trimBlanks(" \tab c "), "ab c");
}

TEST(Text, AsciiCaseLeavesOtherBytesAlone) {
    EXPECT_EQ(upperAscii(kMuller), "M\xC3\xBCLLER");
    EXPECT_EQ(lowerAscii("HOT List"), "hot list");
    EXPECT_TRUE(equalsIgnoringCase("con:LeadCat", "CON:LEADCAT"));
    EXPECT_FALSE(equalsIgnoringCase("Hide", "Hid"));
}

}  // namespace
}  // namespace vx::runtime
