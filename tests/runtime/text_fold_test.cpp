#include "platform/runtime/text_fold.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace vx::runtime {
namespace {

TEST(TextFold, CaseOfEveryLetterFoldsToOneKeyAndAccentsKeepTheirOwn) {
    struct Case {
        const char* a;
        const char* b;
        bool sameKey;     // one key value (a unique key takes one of them)
        bool sameSearch;  // one text for a search that ignores case and accents
    };
    const Case cases[] = {
        {"Élan", "élan", true, true},
        {"ÉLAN", "élan", true, true},
        {"STRAẞE", "straße", true, true},
        {"Ωmega", "ωMEGA", true, true},
        {"Дом", "дОМ", true, true},
        {"Elan", "Élan", false, true},
        {"Eric", "eric", true, true},
        // Composed and decomposed é are one letter.
        {"Caf\xc3\xa9", "Cafe\xcc\x81", true, true},
        {"Ann", "Anne", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(foldedKey(c.a) == foldedKey(c.b), c.sameKey);
        EXPECT_EQ(foldCaseAndAccents(c.a) == foldCaseAndAccents(c.b), c.sameSearch);
    }
    EXPECT_EQ(foldCaseAndAccents("Élan"), "elan");
}

TEST(TextFold, KeysSortAccentedNamesAmongTheOthers) {
    // Ø is a letter of its own, not an O with a mark: it sorts after Z.
    std::vector<std::string> names = {"Zoë",  "émile", "Ørsted", "Ellen", "Eve", "Élan",
                                      "elan", "Emil",  "Oscar",  "ab",    "Åb"};
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return foldedKey(a) < foldedKey(b);
    });
    const std::vector<std::string> want = {"ab",    "Åb",  "elan",  "Élan", "Ellen", "Emil",
                                           "émile", "Eve", "Oscar", "Zoë",  "Ørsted"};
    EXPECT_EQ(names, want);
}

}  // namespace
}  // namespace vx::runtime
