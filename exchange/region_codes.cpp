/*
 * Finds the two-letter code of a region from its name or abbreviation. regionCode() brings the
 * name into one written form through normalized() and looks it up in a map that table() builds on
 * first use and then keeps. The map's keys must be written in that same form, or no lookup can
 * reach them.
 */
#include "exchange/region_codes.h"

#include <unordered_map>

#include "platform/runtime/text.h"

namespace vx::exchange {

namespace {

// Lower case, without dots, single blanks: "N. Y." and "n.y." are "ny".
std::string normalized(std::string_view name) {
    // "W. Va." becomes "w va" and "N.Y." becomes "ny", both keys in table(). A dot goes without
    // leaving a blank behind, so "W.Va." becomes "wva", which needs a key of its own.
    std::string out;
    for (const char c : runtime::lowerAscii(name)) {
        if (c == '.') continue;
        if (c == ' ' || c == '\t') {
            // No blank goes in at the start or after another one; a single one left at the end is
            // taken off after the loop.
            if (!out.empty() && out.back() != ' ') out += ' ';
            continue;
        }
        out += c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

const std::unordered_map<std::string, const char*>& table() {
    // Built by the first call and shared by later ones; the language lets only one thread do the
    // building while others wait.
    static const std::unordered_map<std::string, const char*> codes = [] {
        struct Row {
            const char* code;
            std::initializer_list<const char*> names;
        };
        // Names stand here as normalized() returns them: lower case, no dots, single blanks. The
        // accented "quebec" is split into two literals because in one the letters b, e and c would
        // be read as further hex digits of the escape before them. "washington" alone is the
        // state; the district needs its "dc" or "d c".
        const Row rows[] = {
            {"AL", {"alabama", "ala"}},
            {"AK", {"alaska", "alas"}},
            {"AZ", {"arizona", "ariz"}},
            {"AR", {"arkansas", "ark"}},
            {"CA", {"california", "calif", "cal"}},
            {"CO", {"colorado", "colo"}},
            {"CT", {"connecticut", "conn"}},
            {"DE", {"delaware", "del"}},
            {"DC", {"district of columbia", "washington dc", "washington d c"}},
            {"FL", {"florida", "fla"}},
            {"GA", {"georgia"}},
            {"HI", {"hawaii"}},
            {"ID", {"idaho"}},
            {"IL", {"illinois", "ill"}},
            {"IN", {"indiana", "ind"}},
            {"IA", {"iowa"}},
            {"KS", {"kansas", "kan", "kans"}},
            {"KY", {"kentucky"}},
            {"LA", {"louisiana"}},
            {"ME", {"maine"}},
            {"MD", {"maryland"}},
            {"MA", {"massachusetts", "mass"}},
            {"MI", {"michigan", "mich"}},
            {"MN", {"minnesota", "minn"}},
            {"MS", {"mississippi", "miss"}},
            {"MO", {"missouri"}},
            {"MT", {"montana", "mont"}},
            {"NE", {"nebraska", "neb", "nebr"}},
            {"NV", {"nevada", "nev"}},
            {"NH", {"new hampshire"}},
            {"NJ", {"new jersey"}},
            {"NM", {"new mexico"}},
            {"NY", {"new york", "new york state"}},
            {"NC", {"north carolina"}},
            {"ND", {"north dakota"}},
            {"OH", {"ohio"}},
            {"OK", {"oklahoma", "okla"}},
            {"OR", {"oregon", "ore", "oreg"}},
            {"PA", {"pennsylvania", "penn", "penna"}},
            {"RI", {"rhode island"}},
            {"SC", {"south carolina"}},
            {"SD", {"south dakota"}},
            {"TN", {"tennessee", "tenn"}},
            {"TX", {"texas", "tex"}},
            {"UT", {"utah"}},
            {"VT", {"vermont"}},
            {"VA", {"virginia"}},
            {"WA", {"washington", "wash"}},
            {"WV", {"west virginia", "w va", "wva"}},
            {"WI", {"wisconsin", "wis", "wisc"}},
            {"WY", {"wyoming", "wyo"}},
            {"PR", {"puerto rico"}},
            {"GU", {"guam"}},
            {"VI", {"us virgin islands", "virgin islands", "u s virgin islands"}},
            {"AS", {"american samoa"}},
            {"MP", {"northern mariana islands"}},
            {"AB", {"alberta", "alta"}},
            {"BC", {"british columbia"}},
            {"MB", {"manitoba", "man"}},
            {"NB", {"new brunswick"}},
            {"NL", {"newfoundland and labrador", "newfoundland", "nfld", "labrador"}},
            {"NS", {"nova scotia"}},
            {"NT", {"northwest territories", "nwt"}},
            {"NU", {"nunavut"}},
            {"ON", {"ontario", "ont"}},
            {"PE", {"prince edward island", "pei"}},
            {"QC",
             {"quebec",
              "qu\xc3\xa9"
              "bec",
              "que", "pq"}},
            {"SK", {"saskatchewan", "sask"}},
            {"YT", {"yukon", "yukon territory", "yuk"}},
        };
        std::unordered_map<std::string, const char*> out;
        for (const Row& r : rows) {
            // The code is a key too, so "ny" and "NY" both find NY. emplace() does not overwrite:
            // were a name listed twice, the earlier row would win. The values point to string
            // literals, which outlive `rows`.
            out.emplace(runtime::lowerAscii(r.code), r.code);
            for (const char* n : r.names) out.emplace(n, r.code);
        }
        return out;
    }();
    return codes;
}

}  // namespace

std::optional<std::string> regionCode(std::string_view name) {
    // An empty or blank name gives an empty key, which no row has, so the answer is none. In the
    // loop below, C3 89 becomes C3 A9, the form table() uses; what is written no longer matches
    // the search, so the loop ends.
    std::string n = normalized(name);
    // "Québec" in upper case: its É is not ASCII.
    for (size_t at; (at = n.find("\xc3\x89")) != std::string::npos;) n.replace(at, 2, "\xc3\xa9");
    const auto it = table().find(n);
    if (it == table().end()) return std::nullopt;
    return std::string(it->second);
}

}  // namespace vx::exchange
