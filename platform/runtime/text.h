#pragma once
// UTF-8 text helpers. Widths count characters (code points), not bytes, and a cut
// never splits a character. A byte that does not start a valid UTF-8 sequence counts
// as one character of its own, so malformed text is still cut without losing bytes
// beyond the cut.

#include <cstddef>
#include <string>
#include <string_view>

namespace vx::runtime {

// Number of characters in s.
std::size_t charCount(std::string_view s);

// The first n characters of s (all of s when it is shorter).
std::string cutText(std::string_view s, std::size_t n);

// s followed by blanks up to n characters; s is returned unchanged when it already
// has n characters or more.
std::string padText(std::string_view s, std::size_t n);

// s cut and then padded to exactly n characters: how a text field of width n holds it.
std::string fitText(std::string_view s, std::size_t n);

// s without its trailing blanks (spaces).
std::string trimRight(std::string_view s);

// s without leading and trailing blanks (spaces and tabs).
std::string trimBlanks(std::string_view s);
// The same, as a view into `s`.
std::string_view blanksTrimmed(std::string_view s);

// ASCII letters changed to upper / lower case; every other byte kept as it is.
std::string upperAscii(std::string_view s);
std::string lowerAscii(std::string_view s);

// True when `s` is valid UTF-8: no stray continuation byte, no sequence cut short,
// overlong, a surrogate or past U+10FFFF.
bool isValidUtf8(std::string_view s);

// True when a and b are equal ignoring ASCII case.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

// The one line break a stored memo holds: each CR LF and each lone CR of `s` made LF.
std::string lineBreaksAsLf(std::string_view s);

}  // namespace vx::runtime
