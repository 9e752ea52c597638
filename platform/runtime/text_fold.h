#pragma once
// Texts compared without regard to case or accents, for every letter Unicode knows: the
// one folding that keys and searches share. Qt's case folding and normalisation do the
// work; the program keeps no tables of its own.

#include <string>
#include <string_view>

namespace vx::runtime {

// Case folded and without accents (canonical and compatibility decomposition, marks
// dropped): "Élan" and "ELAN" both give "elan". For matching that ignores both.
std::string foldCaseAndAccents(std::string_view utf8);

// The value a case-insensitive key holds for a text, ordered by its bytes: the text
// without case or accents, so that accented names sort among the others; where the
// accents or a ligature made a difference, then 0x01 and the text case folded only, so
// that "Élan" and "élan" are one key value, and "Elan" another just before them.
std::string foldedKey(std::string_view utf8);

}  // namespace vx::runtime
