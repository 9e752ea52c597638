/*
 * Does exact decimal arithmetic on int64 unit counts, using one table of powers of ten to move
 * values between place counts. Sums and products go through checked helpers that refuse a result
 * of more than 18 digits, and that refusal travels up as an empty optional. Addition first brings
 * both operands to common places, while multiplication works at the combined places and rounds
 * once at the end. Parsing and printing work on the digits directly, so no floating point is
 * involved.
 */
#include "decimal.h"

#include <algorithm>
#include <array>

namespace vx::runtime {

namespace {

// Index n holds 10^n. The last entry, 10^18, still fits int64; a twentieth would not.
constexpr std::array<std::int64_t, 19> kPowers = [] {
    std::array<std::int64_t, 19> p{};
    p[0] = 1;
    for (size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
    return p;
}();

// Largest magnitude any result may have: 18 nines.
constexpr std::int64_t kMaxUnits = 999999999999999999LL;

// The negation is done in unsigned arithmetic because the most negative int64 has no positive
// counterpart.
std::uint64_t magnitude(std::int64_t v) {
    return v < 0 ? std::uint64_t(0) - std::uint64_t(v) : std::uint64_t(v);
}

bool inRange(std::int64_t v) { return v >= -kMaxUnits && v <= kMaxUnits; }

bool checkedMul(std::int64_t a, std::int64_t b, std::int64_t& out) {
#if defined(__GNUC__) || defined(__clang__)
    // The builtin stores a wrapped product even when it reports overflow, so out means something
    // only when this returns true.
    return !__builtin_mul_overflow(a, b, &out) && inRange(out);
#else
    if (a == 0 || b == 0) {
        out = 0;
        return true;
    }
    if (!inRange(a) || !inRange(b)) return false;
    // Dividing the limit by |b| tests the product without forming it, so the multiplication below
    // cannot overflow. Zero was handled above, which also keeps this division valid.
    if (magnitude(a) > std::uint64_t(kMaxUnits) / magnitude(b)) return false;
    out = a * b;
    return true;
#endif
}

bool checkedAdd(std::int64_t a, std::int64_t b, std::int64_t& out) {
    // Operands stay within 18 digits, so the sum cannot overflow int64 itself.
    if (!inRange(a) || !inRange(b)) return false;
    out = a + b;
    return inRange(out);
}

// units / 10^drop, rounded; drop in 1 .. 18.
std::int64_t dropPlaces(std::int64_t units, int drop, Rounding rounding) {
    const std::int64_t div = kPowers[drop];
    std::int64_t q = units / div;
    const std::int64_t rem = units % div;
    // Division truncates toward zero, so rounding moves q one step away from it. For -125 with one
    // place dropped, q is -12 and rem is -5; 5 * 2 reaches 10, giving -13. The remainder is below
    // 10^18, so doubling it fits.
    if (rounding == Rounding::HalfAwayFromZero && magnitude(rem) * 2 >= std::uint64_t(div))
        q += units < 0 ? -1 : 1;
    return q;
}

}  // namespace

std::int64_t powerOfTen(int n) { return kPowers[std::clamp(n, 0, 18)]; }

// Adding places multiplies the units; removing them works only if the digits dropped are all zero.
// 150 units at 2 places become 15 at 1 place, but at 0 places 150 % 100 leaves 50 and the answer
// is empty.
std::optional<Decimal> Decimal::rescaled(int places) const {
    if (places < 0 || places > kMaxDigits) return std::nullopt;
    if (places >= m_places) {
        std::int64_t u = 0;
        if (!checkedMul(m_units, kPowers[places - m_places], u)) return std::nullopt;
        return Decimal(u, places);
    }
    const std::int64_t div = kPowers[m_places - places];
    if (m_units % div != 0) return std::nullopt;
    return Decimal(m_units / div, places);
}

std::optional<Decimal> Decimal::rounded(int places, Rounding rounding) const {
    if (places < 0 || places > kMaxDigits) return std::nullopt;
    // With no places to drop there is nothing to round, and dropPlaces needs a drop of at least 1.
    if (places >= m_places) return rescaled(places);
    if (!inRange(m_units)) return std::nullopt;
    return Decimal(dropPlaces(m_units, m_places - places, rounding), places);
}

std::optional<std::int64_t> Decimal::toInteger() const {
    auto whole = rescaled(0);
    if (!whole) return std::nullopt;
    return whole->units();
}

bool Decimal::fits(int digits, int places) const {
    if (digits < 1 || digits > kMaxDigits || places < 0 || places > digits) return false;
    auto at = rescaled(places);
    // Digits are counted on the rescaled units: for 5 digits and 2 places the limit is 99999, so
    // 999.99 fits and 1000.00, at 100000 units, does not.
    return at && magnitude(at->units()) <= std::uint64_t(kPowers[digits] - 1);
}

std::optional<Decimal> Decimal::add(const Decimal& a, const Decimal& b) {
    // 1.5 + 0.25 is computed as 150 + 25 units at 2 places, giving 1.75.
    const int p = std::max(a.m_places, b.m_places);
    auto ra = a.rescaled(p), rb = b.rescaled(p);
    std::int64_t sum = 0;
    if (!ra || !rb || !checkedAdd(ra->m_units, rb->m_units, sum)) return std::nullopt;
    return Decimal(sum, p);
}

std::optional<Decimal> Decimal::subtract(const Decimal& a, const Decimal& b) {
    // Checked before the sign change below, since negating the most negative int64 would overflow.
    if (!inRange(b.m_units)) return std::nullopt;
    return add(a, Decimal(-b.m_units, b.m_places));
}

std::optional<Decimal> Decimal::multiply(const Decimal& a, const Decimal& b, int places,
                                         Rounding rounding) {
    // Place counts add up in a product: 1.25 x 0.5 is 125 x 5 = 625 units at 3 places, which
    // rounds to 0.63 at 2.
    const int productPlaces = a.m_places + b.m_places;
    std::int64_t product = 0;
    if (productPlaces > kMaxDigits || !checkedMul(a.m_units, b.m_units, product))
        return std::nullopt;
    return Decimal(product, productPlaces).rounded(places, rounding);
}

std::optional<Decimal> Decimal::ratio(std::int64_t numerator, std::int64_t denominator, int places,
                                      Rounding rounding) {
    if (denominator == 0 || places < 0 || places > kMaxDigits) return std::nullopt;
    std::int64_t n = 0;
    // Scaling the numerator first makes the integer quotient come out in units: 540000 / 360000 at
    // 2 places is 54000000 / 360000 = 150, or 1.50.
    if (!checkedMul(numerator, kPowers[places], n)) return std::nullopt;
    if (denominator == -1) return inRange(-n) ? std::optional(Decimal(-n, places)) : std::nullopt;
    std::int64_t q = n / denominator;
    const std::uint64_t rem = magnitude(n % denominator), den = magnitude(denominator);
    // Same test as rem * 2 >= den, without a doubling that could overflow. The sign is taken from
    // the operands because q may be 0: -1 / 2 at 0 places has q = 0 and must become -1.
    if (rounding == Rounding::HalfAwayFromZero && rem >= den - rem)
        q += ((n < 0) != (denominator < 0)) ? -1 : 1;
    if (!inRange(q)) return std::nullopt;
    return Decimal(q, places);
}

std::strong_ordering Decimal::operator<=>(const Decimal& other) const {
    // Whole parts first, then the fractions brought to common places; this never
    // overflows, where scaling both values to common places could.
    const std::int64_t wa = m_units / kPowers[m_places],
                       wb = other.m_units / kPowers[other.m_places];
    if (wa != wb) return wa <=> wb;
    const int p = std::max(m_places, other.m_places);
    // The remainder keeps the sign of the units, so negatives order correctly: -1.5 and -1.25
    // share the whole part -1, then -50 is less than -25.
    const std::int64_t fa = (m_units % kPowers[m_places]) * kPowers[p - m_places];
    const std::int64_t fb = (other.m_units % kPowers[other.m_places]) * kPowers[p - other.m_places];
    return fa <=> fb;
}

std::string Decimal::toString() const {
    std::string digits = std::to_string(magnitude(m_units));
    // Pads with zeros until one digit stands before the point: 5 units at 2 places become "005",
    // then "0.05".
    if (int(digits.size()) <= m_places) digits.insert(0, size_t(m_places) + 1 - digits.size(), '0');
    if (m_places > 0) digits.insert(digits.size() - size_t(m_places), 1, '.');
    if (m_units < 0) digits.insert(0, 1, '-');
    return digits;
}

std::optional<Decimal> Decimal::parse(std::string_view text, int digits, int places,
                                      ParseStatus* status) {
    auto fail = [status](ParseStatus s) -> std::optional<Decimal> {
        if (status) *status = s;
        return std::nullopt;
    };
    digits = std::clamp(digits, 1, kMaxDigits);
    places = std::clamp(places, 0, digits);

    auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);

    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const size_t point = text.find('.');
    std::string_view whole = text.substr(0, point);
    std::string_view fraction =
        point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
    auto allDigits = [](std::string_view s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // One side of the point may be empty, so "5." and ".5" are read, while "." and a lone sign are
    // refused.
    if ((whole.empty() && fraction.empty()) || !allDigits(whole) || !allDigits(fraction))
        return fail(ParseStatus::NotANumber);
    // Written decimals are counted, zeros included: "1.500" is refused at 2 places. Leading zeros
    // of the whole part, in contrast, are removed before its digits are counted.
    if (int(fraction.size()) > places) return fail(ParseStatus::TooManyPlaces);
    while (!whole.empty() && whole.front() == '0') whole.remove_prefix(1);
    if (int(whole.size()) > digits - places) return fail(ParseStatus::TooManyDigits);

    std::int64_t units = 0;
    for (char c : whole) units = units * 10 + (c - '0');
    for (char c : fraction) units = units * 10 + (c - '0');
    // Fills up the decimals that were not written: "12.3" at 2 places gives 123, then 1230. The
    // two length checks above keep the total within 18 digits.
    units *= kPowers[places - int(fraction.size())];
    if (status) *status = ParseStatus::Ok;
    return Decimal(negative ? -units : units, places);
}

}  // namespace vx::runtime
