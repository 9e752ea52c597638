/*
 * Reads a short picture text such as "@n11.2" into a Picture and uses that one description both to
 * show values and to read back typed input. fromText() does the checking of widths, decimals and
 * slot counts, and format() and parse() then branch on the kind and rely on those limits.
 * Formatting does not report errors: what cannot be shown comes back as a row of '#' or as the
 * stored text itself. Parsing answers with a value or with a reason and a message for the user.
 * Formatting and parsing leave the Picture unchanged, so calls can come in any order.
 */
#include "picture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "day_number.h"
#include "text.h"
#include "time_number.h"

namespace vx::runtime {

namespace {

// Compares against the ASCII range, so the answer does not depend on the locale, and bytes of
// multi-byte characters are never digits.
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// Empty text is not "all digits"; the parsers rely on this to refuse missing parts, as in "1//24"
// or ":30".
bool allDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), isDigit);
}
char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Has no overflow or character check, so callers must first pass the text through allDigits() and
// bound its length; the longest accepted here is the five digits of an @s width.
int toInt(std::string_view digits) {
    int v = 0;
    for (char c : digits) v = v * 10 + (c - '0');
    return v;
}

// Keeps the last two digits of a non-negative number: 7 gives "07", and a year is written as two
// calls, 2024 / 100 giving "20" and 2024 % 100 giving "24".
std::string twoDigits(int v) {
    return std::string(1, char('0' + v / 10 % 10)) + char('0' + v % 10);
}

// "1234567" -> "1,234,567"
std::string groupThousands(const std::string& digits) {
    std::string out;
    const size_t n = digits.size();
    for (size_t i = 0; i < n; ++i) {
        // A comma goes in wherever the digits still to come are a multiple of three: for "1234567"
        // that is before index 1 (six left) and index 4 (three left). The i > 0 test keeps "123"
        // from starting with a comma.
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// A plain decimal written as text ("12", "-1.5"), at the places it was written with.
std::optional<Decimal> decimalFromText(std::string_view t) {
    // Counts the places from the text, so parsing does not refuse a stored number for having more
    // decimals than the picture; formatNumber() rounds afterwards. "-1.5" has length 4 and its
    // point at index 2, giving 4 - 2 - 1 = 1 place.
    const size_t point = t.find('.');
    const int places = point == std::string_view::npos ? 0 : int(t.size() - point - 1);
    return Decimal::parse(t, Decimal::kMaxDigits, places);
}

// For date and time pictures: the whole number a value stands for, or the text to show
// in its place when it stands for none.
std::variant<std::int64_t, std::string> wholeOf(const Value& v, const std::string& hashes) {
    // The variant tells the caller what to do: a number still has to be checked and formatted, a
    // string is the finished output. A decimal with a fraction has no whole number and becomes
    // '#'.
    if (v.isInteger()) return v.integer();
    if (v.isDecimal()) {
        if (auto n = v.decimal().toInteger()) return *n;
        return hashes;
    }
    const std::string t = trimBlanks(v.text());
    // Blank text counts as 0, which the date and time pictures show as blank.
    if (t.empty()) return std::int64_t(0);
    if (auto d = Decimal::parse(t, Decimal::kMaxDigits, 0)) return d->units();
    return t;
}

// All parse results are built by these two helpers, which keeps the rule that a value is present
// exactly when the error is None.
ParseResult accepted(Value v) { return ParseResult{std::move(v), ParseError::None, {}}; }
ParseResult refused(ParseError e, std::string message) {
    return ParseResult{std::nullopt, e, std::move(message)};
}

}  // namespace

// ---- Value ----

const std::string& Value::text() const {
    // The reference returned must outlive the call, so a number answers with a static empty string
    // rather than a temporary.
    static const std::string kEmpty;
    const auto* s = std::get_if<std::string>(&m_v);
    return s ? *s : kEmpty;
}

std::int64_t Value::integer() const {
    if (const auto* n = std::get_if<std::int64_t>(&m_v)) return *n;
    if (const auto* d = std::get_if<Decimal>(&m_v)) return d->toInteger().value_or(0);
    return 0;
}

Decimal Value::decimal() const {
    if (const auto* n = std::get_if<std::int64_t>(&m_v)) return Decimal::fromInteger(*n);
    if (const auto* d = std::get_if<Decimal>(&m_v)) return *d;
    return {};
}

// ---- NumberLimit ----

NumberLimit NumberLimit::decimal(int digits, int places) {
    // Out-of-range arguments are pulled into range instead of refused; places is clamped second
    // because its upper bound is the clamped digit count.
    digits = std::clamp(digits, 1, Decimal::kMaxDigits);
    places = std::clamp(places, 0, digits);
    // The limit is built in units of the last place: 7 digits with 2 places gives 9999999 units,
    // so the field runs from -99999.99 to 99999.99.
    const std::int64_t top = powerOfTen(digits) - 1;
    return NumberLimit{Decimal(-top, places), Decimal(top, places), places};
}

NumberLimit NumberLimit::range(std::int64_t min, std::int64_t max) {
    return NumberLimit{Decimal::fromInteger(min), Decimal::fromInteger(max), 0};
}

// ---- Picture: reading the picture text ----

std::optional<Picture> Picture::fromText(std::string_view text, std::string* error) {
    // Each refusal goes through here, so the caller's error text names the reason and quotes the
    // picture, and a null error pointer is accepted.
    auto fail = [&](const char* why) -> std::optional<Picture> {
        if (error) *error = std::string(why) + ": \"" + std::string(text) + "\"";
        return std::nullopt;
    };
    if (text.size() < 3 || text[0] != '@') return fail("Unknown picture");
    Picture p;
    p.m_text = std::string(text);
    const std::string_view rest = text.substr(2);
    switch (lower(text[1])) {
        case 's':
            // The tests run left to right: toInt() is reached only with one to five digits, so it
            // cannot overflow. "@s0" is refused.
            if (!allDigits(rest) || rest.size() > 5 || toInt(rest) < 1)
                return fail("Unknown text picture");
            p.m_kind = Kind::Text;
            p.m_width = toInt(rest);
            return p;
        case 'd':
            if (rest != "1" && rest != "2") return fail("Unknown date picture");
            p.m_kind = Kind::Date;
            p.m_fourDigitYear = rest == "2";
            p.m_width = p.m_fourDigitYear ? 10 : 8;
            return p;
        case 't':
            if (rest != "3") return fail("Unknown time picture");
            p.m_kind = Kind::Time;
            p.m_width = 7;  // "12:59PM"
            return p;
        case 'n': {
            std::string_view layout = rest;
            p.m_kind = Kind::Number;
            if (!layout.empty() && layout.front() == '-') {
                p.m_signed = true;
                layout.remove_prefix(1);
            }
            // Without a point, substr(0, npos) takes the whole layout and the decimals default to
            // "0", so "@n5" means "@n5.0". "@n.2" has an empty width and fails allDigits().
            const size_t point = layout.find('.');
            const std::string_view w = layout.substr(0, point);
            const std::string_view d =
                point == std::string_view::npos ? std::string_view("0") : layout.substr(point + 1);
            if (!allDigits(w) || !allDigits(d) || w.size() > 2 || d.size() > 2)
                return fail("Unknown number picture");
            p.m_width = toInt(w);
            p.m_places = toInt(d);
            // At least one whole digit, and room for "0." before the decimals.
            if (p.m_width < 1 || p.m_places > Decimal::kMaxDigits - 1 ||
                (p.m_places > 0 && p.m_width < p.m_places + 2))
                return fail("Number picture too narrow for its decimals");
            return p;
        }
        case 'p': {
            std::string_view body = rest;
            // The closing letters are cut from the end only, so a 'p' inside the pattern stays
            // part of it: "@p#p#p" leaves the body "#p#".
            if (body.size() >= 2 && lower(body[body.size() - 2]) == 'p' &&
                lower(body.back()) == 'b') {
                p.m_blank = true;
                body.remove_suffix(2);
            } else if (!body.empty() && lower(body.back()) == 'p') {
                body.remove_suffix(1);
            } else {
                return fail("Pattern picture without its closing 'p'");
            }
            p.m_kind = Kind::Pattern;
            p.m_pattern = std::string(body);
            p.m_digitSlots = int(std::count(body.begin(), body.end(), '#'));
            p.m_suppressSlots = int(std::count(body.begin(), body.end(), '<'));
            if (p.m_digitSlots + p.m_suppressSlots == 0)
                return fail("Pattern picture without slots");
            // Keeps a full set of slots within the digits a Decimal can hold.
            if (p.m_digitSlots + p.m_suppressSlots > Decimal::kMaxDigits)
                return fail("Pattern picture with too many slots");
            p.m_width = int(charCount(body));
            return p;
        }
        default:
            return fail("Unknown picture");
    }
}

Picture Picture::literal(std::string_view text) {
    std::string error;
    auto p = fromText(text, &error);
    if (!p) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::abort();
    }
    return *p;
}

// ---- Formatting ----

std::string Picture::format(const Value& value) const {
    switch (m_kind) {
        case Kind::Text: {
            if (value.isText()) return trimRight(cutText(value.text(), size_t(m_width)));
            // A number is never cut to the width, since the missing digits would make it look like
            // another number; it becomes '#' instead. Text is cut.
            const std::string s =
                value.isInteger() ? std::to_string(value.integer()) : value.decimal().toString();
            return int(s.size()) > m_width ? hashes() : s;
        }
        case Kind::Date: {
            const auto w = wholeOf(value, hashes());
            if (const auto* s = std::get_if<std::string>(&w)) return *s;
            const std::int64_t day = std::get<std::int64_t>(w);
            // Must come before the validity test, so that an unset day shows blank rather than
            // '#'.
            if (day == kNoDate) return {};
            if (!isValidDay(day)) return hashes();
            const CivilDate d = dateFromDay(day);
            std::string out = twoDigits(d.month) + '/' + twoDigits(d.day) + '/';
            if (m_fourDigitYear) return out + twoDigits(d.year / 100) + twoDigits(d.year % 100);
            return out + twoDigits(d.year % 100);
        }
        case Kind::Time: {
            const auto w = wholeOf(value, hashes());
            if (const auto* s = std::get_if<std::string>(&w)) return *s;
            const std::int64_t time = std::get<std::int64_t>(w);
            if (time == kNoTime) return {};
            if (!isValidTime(time)) return hashes();
            const TimeParts t = timeParts(time);
            // Hours 0 and 12 both show as 12, and the suffix tells them apart: 0 gives "12:05AM",
            // 12 gives "12:05PM", 13 gives "1:05PM". Seconds are not shown.
            const int h12 = t.hours % 12 == 0 ? 12 : t.hours % 12;
            return std::to_string(h12) + ':' + twoDigits(t.minutes) + (t.hours < 12 ? "AM" : "PM");
        }
        case Kind::Number:
            return formatNumber(value);
        case Kind::Pattern:
            return formatPattern(value);
    }
    return {};
}

std::string Picture::formatNumber(const Value& value) const {
    Decimal number = value.decimal();
    // decimal() answers 0 for text, so text has to be read here before that 0 is used. Blank text
    // does count as 0.
    if (value.isText()) {
        const std::string t = trimBlanks(value.text());
        auto d = t.empty() ? std::optional<Decimal>(Decimal()) : decimalFromText(t);
        if (!d) return t;  // not a number: show what is there rather than a made-up 0
        number = *d;
    }
    // The sign is tested on the rounded number, not the original: -0.004 at two places becomes
    // 0.00 and is shown even by a picture without '-'.
    const auto shown = number.rounded(m_places);
    if (!shown || (shown->isNegative() && !m_signed)) return hashes();

    std::string plain = shown->toString();
    const bool negative = plain.front() == '-';
    if (negative) plain.erase(0, 1);
    // The fraction keeps its point and the sign is held apart, so that grouping sees nothing but
    // the whole digits.
    const size_t point = plain.find('.');
    const std::string whole = plain.substr(0, point);
    const std::string fraction = point == std::string::npos ? std::string() : plain.substr(point);
    const std::string sign = negative ? "-" : "";

    std::string out = sign + groupThousands(whole) + fraction;
    // Without the commas a value may still fit; showing it beats showing '#'.
    if (int(out.size()) > m_width) out = sign + whole + fraction;
    // With "@n10.2", 1234567.89 takes 12 positions with commas and 10 without, so it shows plain;
    // one more digit gives '#'. Past this test the padding below cannot go negative.
    if (int(out.size()) > m_width) return hashes();
    return std::string(size_t(m_width) - out.size(), ' ') + out;
}

// The caller must pass no more digits than there are slots, or the padding count wraps round to a
// huge number. Padding to exactly one digit per slot also keeps k in range. For "<<#-##", 205
// becomes "00205" and shows as "  2-05".
std::string Picture::fillPattern(std::string digits) const {
    const size_t slots = size_t(m_digitSlots + m_suppressSlots);
    digits.insert(0, slots - digits.size(), '0');
    std::string out;
    size_t k = 0;
    bool leading = true;
    for (char c : m_pattern) {  // '#' and '<' are ASCII, so bytes of other characters never match
        if (c != '#' && c != '<') {
            out += c;
            continue;
        }
        const char d = digits[k++];
        // Suppression ends at the first digit written, even a zero in a '#' slot: 5 in "<<#-##"
        // shows as "  0-05". Literal characters neither end it nor are blanked by it.
        if (leading && d == '0' && c == '<') {
            out += ' ';
        } else {
            leading = false;
            out += d;
        }
    }
    return out;
}

std::string Picture::formatPattern(const Value& value) const {
    const size_t slots = size_t(m_digitSlots + m_suppressSlots);
    if (value.isText()) {
        const std::string t = trimBlanks(value.text());
        if (t.empty()) return m_blank ? std::string() : fillPattern({});
        // Text with fewer digits than '#' slots is shown as it stands, while a number is filled
        // with zeros: in "###-##" the text "42" stays "42" but the number 42 shows "000-42".
        if (allDigits(t) && t.size() >= size_t(m_digitSlots) && t.size() <= slots)
            return fillPattern(t);
        return t;  // not what the slots hold: show it as it is rather than hide digits
    }
    // A decimal with a fraction fits no digit slots and is written out in full instead of being
    // rounded.
    const auto n = value.decimal().toInteger();
    if (!n) return value.decimal().toString();
    if (*n == 0 && m_blank) return {};
    const std::string digits = std::to_string(*n);
    if (*n < 0 || digits.size() > slots) return hashes();
    return fillPattern(digits);
}

// ---- Parsing ----

ParseResult Picture::parse(std::string_view input) const {
    switch (m_kind) {
        case Kind::Text:
            // The same cut and trim as format(), so accepted text shows unchanged. Leading blanks
            // are kept.
            return accepted(Value(trimRight(cutText(input, size_t(m_width)))));
        case Kind::Date:
            return parseDate(input);
        case Kind::Time:
            return parseTime(input);
        case Kind::Number:
            return parseNumber(input, nullptr);
        case Kind::Pattern:
            return parsePattern(input);
    }
    return refused(ParseError::NotANumber, "Unknown picture");
}

ParseResult Picture::parse(std::string_view input, const NumberLimit& limit) const {
    // The limit applies to number pictures; for the other kinds it is ignored.
    return m_kind == Kind::Number ? parseNumber(input, &limit) : parse(input);
}

ParseResult Picture::parseDate(std::string_view input) const {
    const std::string t = trimBlanks(input);
    if (t.empty()) return accepted(Value(kNoDate));
    std::string_view parts[3];
    size_t count = 0, start = 0;
    // Runs one step past the end so that the last part is closed like the others. The count test
    // comes before the store, which keeps a fourth part from being written beyond the array.
    for (size_t i = 0; i <= t.size(); ++i) {
        if (i == t.size() || t[i] == '/' || t[i] == '-') {
            if (count == 3) return refused(ParseError::NotADate, "Enter the date as mm/dd/yyyy");
            parts[count++] = std::string_view(t).substr(start, i - start);
            start = i + 1;
        }
    }
    // Two or four year digits are accepted whichever date picture this is, so "@d1" also takes
    // "1/5/1949".
    const bool shapeOk = count == 3 && allDigits(parts[0]) && allDigits(parts[1]) &&
                         allDigits(parts[2]) && parts[0].size() <= 2 && parts[1].size() <= 2 &&
                         (parts[2].size() == 2 || parts[2].size() == 4);
    if (!shapeOk) return refused(ParseError::NotADate, "Enter the date as mm/dd/yyyy");
    int year = toInt(parts[2]);
    if (parts[2].size() == 2) {
        // Starts from the century of the window's first year, 1900, and moves up 100 when that
        // falls before the window: 50 gives 1950, while 49 gives 1949 and so becomes 2049.
        year += kTwoDigitYearFirst / 100 * 100;
        if (year < kTwoDigitYearFirst) year += 100;
    }
    const DayNumber day = dayFromDate(year, toInt(parts[0]), toInt(parts[1]));
    if (day == kNoDate) return refused(ParseError::NoSuchDate, "There is no such date");
    return accepted(Value(day));
}

ParseResult Picture::parseTime(std::string_view input) const {
    const char* const kHow = "Enter the time as h:mm AM/PM or hh:mm";
    std::string t = lowerAscii(trimBlanks(input));
    if (t.empty()) return accepted(Value(kNoTime));
    int meridiem = 0;  // 0 none, 1 am, 2 pm
    // Takes "am" or "pm" first, then a lone "a" or "p", so "1:05 PM", "1:05pm" and "1:05p" read
    // alike.
    if (t.size() >= 2 && t.back() == 'm' && (t[t.size() - 2] == 'a' || t[t.size() - 2] == 'p')) {
        meridiem = t[t.size() - 2] == 'a' ? 1 : 2;
        t.resize(t.size() - 2);
    } else if (!t.empty() && (t.back() == 'a' || t.back() == 'p')) {
        meridiem = t.back() == 'a' ? 1 : 2;
        t.pop_back();
    }
    // Removes the blank left before the suffix. This has to happen before the split, because the
    // parts are views into t and would dangle if it changed later.
    t = trimBlanks(t);
    std::string_view parts[3];
    size_t count = 0, start = 0;
    for (size_t i = 0; i <= t.size(); ++i) {
        if (i == t.size() || t[i] == ':') {
            if (count == 3) return refused(ParseError::NotATime, kHow);
            parts[count++] = std::string_view(t).substr(start, i - start);
            start = i + 1;
        }
    }
    // Also refuses a bare "pm", which leaves one empty part. Minutes and seconds may be left out
    // but need two digits when given: "9" is 9:00, "9:5" is refused.
    if (!allDigits(parts[0]) || parts[0].size() > 2) return refused(ParseError::NotATime, kHow);
    for (size_t i = 1; i < count; ++i)
        if (!allDigits(parts[i]) || parts[i].size() != 2)
            return refused(ParseError::NotATime, kHow);
    int hours = toInt(parts[0]);
    const int minutes = count > 1 ? toInt(parts[1]) : 0;
    const int seconds = count > 2 ? toInt(parts[2]) : 0;
    if (meridiem != 0) {
        if (hours < 1 || hours > 12) return refused(ParseError::NotATime, kHow);
        // The remainder turns 12 into 0 before the afternoon is added: 12 AM gives 0, 12 PM gives
        // 12, 1 PM gives 13.
        hours = hours % 12 + (meridiem == 2 ? 12 : 0);
    }
    const TimeNumber time = timeFromHms(hours, minutes, seconds);
    if (time == kNoTime) return refused(ParseError::NotATime, kHow);
    return accepted(Value(time));
}

ParseResult Picture::parseNumber(std::string_view input, const NumberLimit* limit) const {
    const char* const kNotNumber = "Enter a number";
    auto placesMessage = [](int places) {
        return places == 0 ? std::string("Enter a whole number")
                           : "Enter at most " + std::to_string(places) + " decimal places";
    };
    const std::string t = trimBlanks(input);
    std::string plain;
    if (!t.empty()) {
        // Grouping commas are allowed between digits of the whole part, nowhere else.
        bool afterPoint = false;
        for (size_t i = 0; i < t.size(); ++i) {
            const char c = t[i];
            if (c == '.') afterPoint = true;
            if (c != ',') {
                plain += c;
                continue;
            }
            if (afterPoint || i == 0 || i + 1 == t.size() || !isDigit(t[i - 1]) ||
                !isDigit(t[i + 1]))
                return refused(ParseError::NotANumber, kNotNumber);
        }
    }
    // Blank input stays at this 0 but still passes through the checks below, so a limit starting
    // at 1 refuses an empty entry.
    Decimal number(0, m_places);
    if (!plain.empty()) {
        Decimal::ParseStatus status = Decimal::ParseStatus::Ok;
        auto d = Decimal::parse(plain, Decimal::kMaxDigits, m_places, &status);
        if (!d) {
            if (status == Decimal::ParseStatus::TooManyPlaces)
                return refused(ParseError::TooManyPlaces, placesMessage(m_places));
            if (status == Decimal::ParseStatus::TooManyDigits)
                return refused(ParseError::TooLarge, "The number is too large");
            return refused(ParseError::NotANumber, kNotNumber);
        }
        number = *d;
    }
    if (number.isNegative() && !m_signed)
        return refused(ParseError::Negative, "The number cannot be negative");
    // Measures the number without commas, as formatNumber() does in its last attempt, so an
    // accepted number can be shown. The picture's decimals count too: "12" in "@n4.2" becomes
    // "12.00", five characters, and is refused.
    if (int(number.toString().size()) > m_width)
        return refused(ParseError::TooLarge, "The number is too large");
    if (limit) {
        // The rescaled number is only a test that the field can keep the decimals; the value
        // returned stays at the picture's places.
        if (!number.rescaled(limit->places))
            return refused(ParseError::TooManyPlaces, placesMessage(limit->places));
        if (number < limit->min || number > limit->max)
            return refused(ParseError::OutOfRange, "Enter a number from " + limit->min.toString() +
                                                       " to " + limit->max.toString());
    }
    return accepted(Value(number));
}

ParseResult Picture::parsePattern(std::string_view input) const {
    const std::string t = trimBlanks(input);
    std::string digits;
    for (char c : t) {
        // A plain char may be signed, so the comparison with 0x80 needs the unsigned value.
        const unsigned char u = static_cast<unsigned char>(c);
        if (isDigit(c))
            digits += c;
        else if (u >= 0x80 || (lower(c) >= 'a' && lower(c) <= 'z'))
            return refused(ParseError::NotDigits, "Enter digits only");
    }
    if (t.empty()) return accepted(Value(std::string()));
    const int n = int(digits.size());
    const int most = m_digitSlots + m_suppressSlots;
    // The same bounds as formatPattern() uses for text, so accepted digits always fill the
    // pattern. The minimum of 1 refuses input such as "--", which is not blank but has no digits,
    // even when all slots are '<'.
    if (n < std::max(m_digitSlots, 1) || n > most) {
        const std::string want = m_suppressSlots == 0 ? std::to_string(most)
                                                      : std::to_string(std::max(m_digitSlots, 1)) +
                                                            " to " + std::to_string(most);
        return refused(ParseError::WrongDigitCount, "Enter " + want + " digits");
    }
    // The digits are returned as typed, without leading zeros; fillPattern() adds those when the
    // value is shown.
    return accepted(Value(digits));
}

// Without a picture a date or time shows as its bare number, since Value does not record what an
// integer stands for.
std::string displayText(const Value& value, const Picture* picture) {
    if (picture) return picture->format(value);
    if (value.isText()) return value.text();
    if (value.isDecimal()) return value.decimal().toString();
    return std::to_string(value.integer());
}

}  // namespace vx::runtime
