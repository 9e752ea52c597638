/*
 * Reduces phone numbers and names to comparable forms, measures how far two names differ and words
 * the reasons for a pair. The functions keep no state between calls, apart from the row buffer
 * each thread reuses inside boundedDistance().
 */
#include "data/duplicate_rules.h"

#include <QString>

#include "platform/runtime/text_fold.h"

namespace vx::data {

bool isAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return (c & 0x80) == 0; });
}

std::string reasonText(int reasons) {
    static const std::pair<int, const char*> kTexts[] = {
        {SamePhone, "phone"},
        {SameEmail, "e-mail"},
        {SameCompanyAndName, "company and name"},
        {CloseNameSameCompany, "name, same company"},
        {CloseNameSameCity, "name, same city"},
    };
    std::string out;
    // Texts come in table order, whatever order the rules matched in: 5 (1 + 4) gives "phone;
    // company and name", and 0 gives an empty string.
    for (const auto& [bit, text] : kTexts)
        if (reasons & bit) out += (out.empty() ? "" : "; ") + std::string(text);
    return out;
}

std::string phoneDigits(std::string_view text) {
    std::string d;
    // Only ASCII digits stay, and a country prefix is not normalised: "+49 30 1234" becomes
    // "49301234", but "030 1234" becomes "0301234".
    for (char c : text)
        if (c >= '0' && c <= '9') d += c;
    return d;
}

std::string duplicateFold(std::string_view text) {
    std::string key = runtime::foldedKey(text);
    // Past 0x01 the key holds the text with its accents, which a duplicate ignores.
    if (auto at = key.find('\x01'); at != std::string::npos) key.resize(at);
    std::erase_if(key, [](char c) { return c == ' ' || c == '\t'; });
    return key;
}

int editDistance(std::string_view a, std::string_view b, int limit) {
    if (isAscii(a) && isAscii(b))
        return boundedDistance(a.data(), int(a.size()), b.data(), int(b.size()), limit);
    // Decoded so that one character counts as one edit; in UTF-8 bytes, "ü" against "u" would cost
    // two.
    const std::u32string x = QString::fromUtf8(a.data(), qsizetype(a.size())).toStdU32String();
    const std::u32string y = QString::fromUtf8(b.data(), qsizetype(b.size())).toStdU32String();
    return boundedDistance(x.data(), int(x.size()), y.data(), int(y.size()), limit);
}

int nameTolerance(std::size_t length) { return length < 4 ? 0 : length < 12 ? 1 : 2; }

}  // namespace vx::data
