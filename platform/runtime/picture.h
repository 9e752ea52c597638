#pragma once
// Display pictures: how a value is shown in a list, a report or a display text, and
// how what a user types into an entry is read back. One Picture object does both, so
// an entry always accepts what its column shows.
//
// Pictures known here (the letter after '@' may be either case):
//   @sN           text of N characters; a number is written as its digits
//   @d1 / @d2     date mm/dd/yy / mm/dd/yyyy from a day number; 0 shows blank
//   @t3           time of day h:mmAM / h:mmPM from a time number; 0 shows blank
//   @n[-]W[.P]    number in W positions with P decimals, thousands grouped with
//                 commas, right-aligned; '-' allows negatives (leading minus)
//   @p...p[b]     pattern: '#' is a digit slot, '<' a digit slot left blank while the
//                 digits before it are leading zeros, anything else is shown as it
//                 stands; a trailing 'b' shows an empty value as blank
//
// Nothing is hidden or shown wrong: a number that does not fit its W positions (also
// without the commas) shows as W '#'; a negative number in a picture without '-'
// shows as '#'; a stored text that does not fit a pattern's slots shows as it
// stands, trimmed. Parsing never returns a half-converted value: it gives the value
// or a reason and a message, nothing in between.

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "decimal.h"

namespace vx::runtime {

// Two-digit years typed into a date entry are read in the window 1950 .. 2049:
// 50..99 are 1950..1999, 00..49 are 2000..2049. Four digits are always taken as typed.
inline constexpr int kTwoDigitYearFirst = 1950;

// A field value as pictures see it: text, a whole number (long, short, day number,
// time number) or an exact decimal.
class Value {
public:
    enum class Kind { Text, Integer, Decimal };

    Value() : m_v(std::string()) {}
    Value(std::string text) : m_v(std::move(text)) {}
    Value(const char* text) : m_v(std::string(text)) {}
    Value(std::string_view text) : m_v(std::string(text)) {}
    template <std::integral T>
    requires(!std::same_as<T, bool>) Value(T number) : m_v(std::int64_t(number)) {}
    Value(Decimal number) : m_v(number) {}

    Kind kind() const { return Kind(m_v.index()); }
    bool isText() const { return kind() == Kind::Text; }
    bool isInteger() const { return kind() == Kind::Integer; }
    bool isDecimal() const { return kind() == Kind::Decimal; }

    // The text; empty for numbers.
    const std::string& text() const;
    // The whole number; for a decimal its exact whole value, or 0 when it has a
    // fraction; 0 for text.
    std::int64_t integer() const;
    // The number as a decimal (a whole number at 0 places); 0 for text.
    Decimal decimal() const;

    bool operator==(const Value& other) const = default;

private:
    std::variant<std::string, std::int64_t, Decimal> m_v;
};

enum class ParseError {
    None,
    NotADate,    // not m/d/yy or m/d/yyyy
    NoSuchDate,  // 02/31/2024
    NotATime,
    NotANumber,       // letters, stray signs or commas
    Negative,         // a minus sign in a picture without '-'
    TooManyPlaces,    // more decimals than the picture (or field) has
    TooLarge,         // more digits than the picture's positions can show
    OutOfRange,       // outside the field's limit
    WrongDigitCount,  // pattern: not as many digits as it has slots
    NotDigits,        // pattern: letters among the digits
};

struct ParseResult {
    std::optional<Value> value;  // set exactly when the input was accepted
    ParseError error = ParseError::None;
    std::string message;  // for the user, empty when accepted

    bool ok() const { return value.has_value(); }
    explicit operator bool() const { return ok(); }
};

// What an entry's field can hold, checked after the picture's own rules.
struct NumberLimit {
    Decimal min;
    Decimal max;
    int places = 0;  // decimals the field keeps

    // A decimal field of `digits` digits, `places` after the point (7 digits, 0 places
    // holds -9999999 .. 9999999).
    static NumberLimit decimal(int digits, int places);
    // A whole-number field such as a short (-32768 .. 32767).
    static NumberLimit range(std::int64_t min, std::int64_t max);
};

class Picture {
public:
    enum class Kind { Text, Date, Time, Number, Pattern };

    // The picture written as `text` ("@d2", "@N11.2"); empty for text that is not a
    // known picture, with the reason in *error when error is given.
    static std::optional<Picture> fromText(std::string_view text, std::string* error = nullptr);
    // For pictures written as literals in the program: a wrong literal is a programming
    // error and ends the program at once with a message on stderr.
    static Picture literal(std::string_view text);

    const std::string& text() const { return m_text; }
    Kind kind() const { return m_kind; }
    // Characters the picture shows at most (N of @sN, 8 or 10 for dates, 7 for @t3,
    // W for numbers, the pattern's length).
    int width() const { return m_width; }
    int places() const { return m_places; }           // numbers
    bool allowsNegative() const { return m_signed; }  // numbers
    bool blankWhenEmpty() const { return m_blank; }   // patterns

    // The value as shown. Dates and times take whole numbers (a text holding a whole
    // number, as a day number kept in a text field, is read as that number; other
    // text is shown as it stands, trimmed). Numbers with more decimals than the
    // picture are rounded half away from zero. Number pictures pad on the left to W
    // positions; the other kinds are not padded.
    std::string format(const Value& value) const;

    // Reads what was typed into an entry with this picture. Blank input is the empty
    // value (text "", day 0, time 0, number 0). Accepted values: Text for @s and
    // patterns (a pattern keeps the digits only), Integer for dates and times,
    // Decimal at places() places for numbers.
    ParseResult parse(std::string_view input) const;
    // As parse(input), and a number must also be within `limit`.
    ParseResult parse(std::string_view input, const NumberLimit& limit) const;

private:
    Picture() = default;

    std::string formatNumber(const Value& value) const;
    std::string formatPattern(const Value& value) const;
    std::string fillPattern(std::string digits) const;
    ParseResult parseDate(std::string_view input) const;
    ParseResult parseTime(std::string_view input) const;
    ParseResult parseNumber(std::string_view input, const NumberLimit* limit) const;
    ParseResult parsePattern(std::string_view input) const;
    std::string hashes() const { return std::string(size_t(m_width), '#'); }

    std::string m_text;
    Kind m_kind = Kind::Text;
    int m_width = 0;
    int m_places = 0;
    bool m_signed = false;
    bool m_blank = false;
    bool m_fourDigitYear = false;  // @d2
    std::string m_pattern;         // @p: the text between "@p" and the closing 'p'
    int m_digitSlots = 0;          // '#' slots
    int m_suppressSlots = 0;       // '<' slots
};

// How every window, list and report shows a value: through `picture` when there is one,
// otherwise text as it stands and numbers in plain digits.
std::string displayText(const Value& value, const Picture* picture);

}  // namespace vx::runtime
