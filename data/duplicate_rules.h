#pragma once
// What makes two contacts a likely pair, apart from the finder's run: the reasons, the
// phone digits, the folding of texts, the distance of two names and how far apart names
// may be.

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vx::data {

// Why a pair was made (or-ed together when several rules made it).
enum DuplicateReason : int {
    SamePhone = 1,
    SameEmail = 2,
    SameCompanyAndName = 4,
    CloseNameSameCompany = 8,
    CloseNameSameCity = 16,
};
// "phone; e-mail" ...: the reasons, as the list shows them.
std::string reasonText(int reasons);

// The digits of a phone number, whatever its punctuation.
std::string phoneDigits(std::string_view text);
// A text as the keys compare it (case and accents folded), without blanks.
std::string duplicateFold(std::string_view text);
// Restricted Damerau-Levenshtein distance (adjacent transpositions count one) between
// two folded texts, compared by character; any value above `limit` answers limit + 1.
int editDistance(std::string_view a, std::string_view b, int limit);
// How far apart two names may be for a pair, by the shorter name's length in characters:
// 0 under 4, 1 under 12, 2 from 12.
int nameTolerance(std::size_t length);

// Whether a text is ASCII alone (then its bytes are its characters).
bool isAscii(std::string_view s);

// Restricted Damerau-Levenshtein distance between two sequences of characters; any value
// above `limit` answers limit + 1 (and the table stops as soon as every cell is past it).
template <typename C>
int boundedDistance(const C* a, int n, const C* b, int m, int limit) {
    if (n > m) std::swap(a, b), std::swap(n, m);
    if (m - n > limit) return limit + 1;
    // Three rows of the restricted Damerau-Levenshtein table.
    thread_local std::vector<int> rows;
    rows.assign(std::size_t(3 * (m + 1)), 0);
    int* prev2 = rows.data();
    int* prev = prev2 + (m + 1);
    int* cur = prev + (m + 1);
    std::iota(prev, prev + m + 1, 0);
    for (int i = 1; i <= n; ++i) {
        cur[0] = i;
        int best = cur[0];
        for (int j = 1; j <= m; ++j) {
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            int d = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d = std::min(d, prev2[j - 2] + 1);
            cur[j] = d;
            best = std::min(best, d);
        }
        if (best > limit) return limit + 1;
        std::swap(prev2, prev);
        std::swap(prev, cur);
    }
    return std::min(prev[m], limit + 1);
}

}  // namespace vx::data
