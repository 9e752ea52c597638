// The vCard reader on any bytes: it ends, an error leaves no card, no value it keeps (the
// other properties kept for Remarks too) is past its bounds or other than UTF-8, and each
// card it reads is written and read back as one card.

#include "exchange/vcard.h"
#include "fuzz/check.h"
#include "platform/runtime/text.h"

using namespace vx::exchange;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const VCardFile f = readVCards(text);
    if (f.error) {
        VX_FUZZ_CHECK(f.cards.empty());
        VX_FUZZ_CHECK(f.errorLine >= 0);
        return 0;
    }
    VX_FUZZ_CHECK(!f.cards.empty());
    int lastLine = 0;
    for (const VCard& card : f.cards) {
        VX_FUZZ_CHECK(card.line > lastLine);
        lastLine = card.line;
        VX_FUZZ_CHECK(card.note.size() <= kVCardMaxCardBytes);
        VX_FUZZ_CHECK(vx::runtime::isValidUtf8(card.note));
        VX_FUZZ_CHECK(vx::runtime::isValidUtf8(card.displayName()));
        // The other properties kept for Remarks: named, UTF-8, none past the card's bound.
        for (const auto& [name, value] : card.others) {
            VX_FUZZ_CHECK(!name.empty() && name != "UID" && name != "PHOTO");
            VX_FUZZ_CHECK(!value.empty() && value.size() <= kVCardMaxCardBytes);
            VX_FUZZ_CHECK(vx::runtime::isValidUtf8(value));
        }
        const VCardFile back = readVCards(writeVCard(card));
        VX_FUZZ_CHECK(!back.error);
        VX_FUZZ_CHECK(back.cards.size() == 1);
        // A card without a name is named by its company.
        const std::string name = card.displayName();
        VX_FUZZ_CHECK(back.cards[0].displayName() == (name.empty() ? card.organization : name));
    }
    return 0;
}
