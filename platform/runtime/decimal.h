#pragma once
// Exact signed decimal numbers, held as a count of units of the last decimal place
// (1.50 at 2 places is 150 units). A field's size is a digit count and a number of
// places (11 digits, 2 places holds up to 999999999.99); fits() tells whether a value
// can be stored in such a field. Nothing here wraps around: every operation whose
// exact result cannot be held answers "no value" (an empty optional) instead.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vx::runtime {

enum class Rounding {
    HalfAwayFromZero,  // 0.125 -> 0.13, -0.125 -> -0.13
    TowardZero,        // drop the further digits: 0.129 -> 0.12
};

class Decimal {
public:
    static constexpr int kMaxDigits = 18;  // what an int64 holds for every digit pattern

    enum class ParseStatus { Ok, NotANumber, TooManyPlaces, TooManyDigits };

    constexpr Decimal() = default;
    // units of the last place; places is clamped to 0 .. kMaxDigits.
    constexpr Decimal(std::int64_t units, int places)
        : m_units(units),
          m_places(places < 0            ? 0
                   : places > kMaxDigits ? kMaxDigits
                                         : places) {}
    static constexpr Decimal fromInteger(std::int64_t value) { return Decimal(value, 0); }

    constexpr std::int64_t units() const { return m_units; }
    constexpr int places() const { return m_places; }
    constexpr bool isZero() const { return m_units == 0; }
    constexpr bool isNegative() const { return m_units < 0; }

    // The same value at `places` places; empty when that would drop a non-zero digit
    // or overflow.
    std::optional<Decimal> rescaled(int places) const;
    // The value brought to `places` places, rounding as asked; empty on overflow.
    std::optional<Decimal> rounded(int places,
                                   Rounding rounding = Rounding::HalfAwayFromZero) const;
    // The whole value when it has no fraction (1.00 -> 1, 1.50 -> empty).
    std::optional<std::int64_t> toInteger() const;

    // True when the value can be held exactly with `digits` digits in all, `places` of
    // them after the point (digits 1 .. kMaxDigits, places 0 .. digits).
    bool fits(int digits, int places) const;

    // Sum and difference at the larger of the two place counts; empty on overflow.
    static std::optional<Decimal> add(const Decimal& a, const Decimal& b);
    static std::optional<Decimal> subtract(const Decimal& a, const Decimal& b);
    // a x b brought to `places` places; empty when the exact product (at the places of
    // a and b together) is beyond kMaxDigits digits or the result overflows.
    static std::optional<Decimal> multiply(const Decimal& a, const Decimal& b, int places,
                                           Rounding rounding = Rounding::HalfAwayFromZero);
    // numerator / denominator as a decimal of `places` places (360000 hundredths of a
    // second in an hour: ratio(diff, 360000, 2)); empty for a zero denominator or overflow.
    static std::optional<Decimal> ratio(std::int64_t numerator, std::int64_t denominator,
                                        int places, Rounding rounding = Rounding::HalfAwayFromZero);

    // Compares values, not representations: 1.5 == 1.50.
    std::strong_ordering operator<=>(const Decimal& other) const;
    bool operator==(const Decimal& other) const { return (*this <=> other) == 0; }

    // Plain digits with a leading '-' when negative and exactly places() decimals:
    // 150 units at 2 places -> "1.50", -5 at 2 -> "-0.05".
    std::string toString() const;

    // Reads an optional sign, digits, and an optional point with up to `places`
    // decimals; blanks around the number are allowed, nothing else (no letters, no
    // grouping commas). The result is at exactly `places` places and must fit
    // `digits` digits. Too many decimals is refused, never rounded.
    static std::optional<Decimal> parse(std::string_view text, int digits, int places,
                                        ParseStatus* status = nullptr);

private:
    std::int64_t m_units = 0;
    int m_places = 0;
};

// 10^n for n in 0 .. 18.
std::int64_t powerOfTen(int n);

}  // namespace vx::runtime
