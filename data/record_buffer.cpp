// Field access and conversions of the record buffer. Every read goes through one
// neutral form (Scalar: a text, or a number in units of some decimal place) and every
// write comes from it, so that the typed accessors and assign() convert alike.

#include "data/record_buffer.h"

#include <algorithm>
#include <limits>

#include "platform/runtime/text.h"

namespace vx::data {

namespace {

// ---- UTF-8 ---------------------------------------------------------------------------
// A character is a lead byte and the continuation bytes it announces (as far as they
// are present); a stray byte counts as a character of its own. So a cut never splits a
// well-formed character, and malformed input cannot hide extra bytes from a width.

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

size_t charLength(std::string_view s, size_t i) {
    unsigned char c = s[i];
    size_t follow = 0;
    if (c >= 0xC0 && c <= 0xDF)
        follow = 1;
    else if (c >= 0xE0 && c <= 0xEF)
        follow = 2;
    else if (c >= 0xF0 && c <= 0xF7)
        follow = 3;
    size_t n = 1;
    while (n <= follow && i + n < s.size() && isContinuation(s[i + n])) ++n;
    return n;
}

// The longest prefix of s of at most `bytes` bytes that ends on a character boundary.
std::string_view cutBytes(std::string_view s, size_t bytes) {
    if (s.size() <= bytes) return s;
    size_t i = 0;
    while (i < s.size()) {
        size_t len = charLength(s, i);
        if (i + len > bytes) break;
        i += len;
    }
    return s.substr(0, i);
}

// ---- numbers -------------------------------------------------------------------------

// Magnitudes are kept below 10^18: far above what any field holds (11 digits), and
// safe from overflow in the arithmetic below.
constexpr std::int64_t kLimit = 1'000'000'000'000'000'000;

std::int64_t pow10(int n) {
    std::int64_t p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

std::string formatUnits(std::int64_t units, int places) {
    if (places <= 0) return std::to_string(units);
    std::string digits = std::to_string(units < 0 ? -units : units);
    if (int(digits.size()) <= places) digits.insert(0, size_t(places) + 1 - digits.size(), '0');
    digits.insert(digits.size() - size_t(places), 1, '.');
    return units < 0 ? "-" + digits : digits;
}

enum class Parsed { Number, NotANumber, TooLarge };

// Reads [+-]digits[.digits] (blanks around allowed) in units of `places`, rounding the
// dropped digits half away from zero when `round`, else dropping them.
Parsed parseUnits(std::string_view text, int places, bool round, std::int64_t& out) {
    const std::string trimmed = runtime::trimBlanks(text);
    std::string_view s = trimmed;
    bool negative = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    std::string_view whole = s.substr(0, s.find('.'));
    std::string_view fraction = whole.size() < s.size() ? s.substr(whole.size() + 1) : "";
    if (whole.empty() && fraction.empty()) return Parsed::NotANumber;
    auto allDigits = [](std::string_view d) {
        for (char c : d)
            if (c < '0' || c > '9') return false;
        return true;
    };
    if (!allDigits(whole) || !allDigits(fraction)) return Parsed::NotANumber;

    std::int64_t v = 0;
    auto push = [&v](int digit) {
        if (v > (kLimit - digit) / 10) return false;
        v = v * 10 + digit;
        return true;
    };
    for (char c : whole)
        if (!push(c - '0')) return Parsed::TooLarge;
    for (int i = 0; i < places; ++i)
        if (!push(i < int(fraction.size()) ? fraction[i] - '0' : 0)) return Parsed::TooLarge;
    if (round && int(fraction.size()) > places && fraction[places] >= '5') ++v;
    out = negative ? -v : v;
    return Parsed::Number;
}

// Moves a value from units of `from` places to units of `to` places.
bool rescale(std::int64_t units, int from, int to, bool round, std::int64_t& out) {
    if (to >= from) {
        std::int64_t f = pow10(to - from);
        if (units > kLimit / f || units < -kLimit / f) return false;
        out = units * f;
        return true;
    }
    std::int64_t d = pow10(from - to);
    std::int64_t q = units / d, r = units % d;
    if (round && (r < 0 ? -r : r) * 2 >= d) q += units < 0 ? -1 : 1;
    out = q;
    return true;
}

constexpr std::int64_t kLastDay = 3'652'059;   // 31 December 9999
constexpr std::int64_t kLastTime = 8'640'000;  // 23:59:59.99 plus one

bool fits(const FieldDef& d, std::int64_t v) {
    switch (d.type) {
        case FieldType::Decimal: {
            std::int64_t max = pow10(d.digits) - 1;
            return v >= -max && v <= max;
        }
        case FieldType::Long:
            return v >= std::numeric_limits<std::int32_t>::min() &&
                   v <= std::numeric_limits<std::int32_t>::max();
        case FieldType::Short:
            return v >= std::numeric_limits<std::int16_t>::min() &&
                   v <= std::numeric_limits<std::int16_t>::max();
        case FieldType::Date:
            return v >= 0 && v <= kLastDay;
        case FieldType::Time:
            return v >= 0 && v <= kLastTime;
        default:
            return false;
    }
}

// ---- the neutral form ------------------------------------------------------------------

struct Scalar {
    bool isText = false;
    std::string text;
    std::int64_t units = 0;
    int places = 0;
};

Scalar textScalar(std::string_view t) { return {true, std::string(t), 0, 0}; }
Scalar numberScalar(std::int64_t units, int places) { return {false, {}, units, places}; }

int placesOf(const FieldDef& d) { return d.type == FieldType::Decimal ? d.places : 0; }

std::string asText(const Scalar& s) { return s.isText ? s.text : formatUnits(s.units, s.places); }

const storage::Value& emptyValue(const FieldDef& d) {
    static const storage::Value text = std::string(), zero = std::int64_t(0);
    return d.isTextual() ? text : zero;
}

// The value of a field in neutral form. Tolerates a value of the wrong kind (a foreign
// tool may have written text into a number column): it is converted, not trusted.
Scalar read(const FieldDef& d, const storage::Value& v) {
    if (d.isTextual()) {
        if (const auto* s = std::get_if<std::string>(&v)) {
            if (d.isMemo()) return textScalar(*s);
            return textScalar(runtime::trimRight(runtime::cutText(*s, size_t(d.width))));
        }
        return textScalar(std::to_string(std::get<std::int64_t>(v)));
    }
    Scalar n = numberScalar(0, placesOf(d));
    if (const auto* i = std::get_if<std::int64_t>(&v))
        n.units = *i;
    else if (parseUnits(std::get<std::string>(v), n.places, true, n.units) != Parsed::Number)
        n.units = 0;
    return n;
}

// Converts s into the storage value of field d; false when it does not fit.
bool convert(const FieldDef& d, const Scalar& s, storage::Value& out) {
    if (d.type == FieldType::Text) {
        if (s.isText) {
            // One line break form in every text, as in the memos below.
            if (s.text.find('\r') != std::string::npos) {
                out = runtime::trimRight(
                    runtime::cutText(runtime::lineBreaksAsLf(s.text), size_t(d.width)));
                return true;
            }
            out = runtime::trimRight(runtime::cutText(s.text, size_t(d.width)));
            return true;
        }
        // Cutting a number's digits would store a different number.
        std::string digits = formatUnits(s.units, s.places);
        if (int(digits.size()) > d.width) return false;
        out = std::move(digits);
        return true;
    }
    if (d.isMemo()) {
        // Every way in (the forms, the imports, the transfer) stores LF alone, so that a
        // memo comes back byte-equal through both export formats (a card has one line
        // break, \n).
        std::string text = asText(s);
        if (text.find('\r') != std::string::npos) text = runtime::lineBreaksAsLf(text);
        text.resize(cutBytes(text, size_t(d.maxSize)).size());
        out = std::move(text);
        return true;
    }
    const int places = placesOf(d);
    const bool round = d.type == FieldType::Decimal;
    std::int64_t v = 0;
    if (s.isText) {
        if (parseUnits(s.text, places, round, v) == Parsed::TooLarge) return false;
        // NotANumber leaves v at 0: a text that is no number reads as 0.
    } else if (!rescale(s.units, s.places, places, round, v)) {
        return false;
    }
    if (!fits(d, v)) return false;
    out = v;
    return true;
}

}  // namespace

// ---- RecordBuffer --------------------------------------------------------------------

namespace {

Scalar readField(const FileDef& def, const storage::Record& r, int i) {
    const FieldDef& d = def.field(i);
    return read(d, i < int(r.values.size()) ? r.values[i] : emptyValue(d));
}

bool writeField(const FileDef& def, storage::Record& r, int i, const Scalar& s) {
    storage::Value v;
    if (!convert(def.field(i), s, v)) return false;
    if (int(r.values.size()) < def.columnCount()) {
        for (int c = int(r.values.size()); c < def.columnCount(); ++c)
            r.values.push_back(emptyValue(def.field(c)));
    }
    r.values[i] = std::move(v);
    return true;
}

bool sameRecordValues(const FileDef& def, const storage::Record& a, const storage::Record& b) {
    for (int i = 0; i < def.columnCount(); ++i) {
        Scalar x = readField(def, a, i), y = readField(def, b, i);
        if (x.isText != y.isText || x.text != y.text || x.units != y.units) return false;
    }
    return true;
}

}  // namespace

RecordBuffer::RecordBuffer(const FileDef& def) : m_def(&def) { clear(); }

void RecordBuffer::clear() {
    m_record.values.clear();
    for (int i = 0; i < m_def->columnCount(); ++i)
        m_record.values.push_back(emptyValue(m_def->field(i)));
    m_record.position = 0;
    m_record.version = 0;
}

std::string RecordBuffer::text(FieldArg f) const {
    int i = f.resolve(*m_def);
    if (i < 0) return {};
    Scalar s = readField(*m_def, m_record, i);
    return s.isText ? runtime::trimRight(s.text) : asText(s);
}

runtime::Value RecordBuffer::value(FieldArg f) const {
    const int i = f.resolve(*m_def);
    if (i < 0) return runtime::Value();
    const FieldDef& fd = m_def->field(i);
    if (fd.isMemo()) return runtime::Value(memo(i));
    if (fd.isTextual()) return runtime::Value(text(i));
    if (fd.type == FieldType::Decimal && fd.places > 0)
        return runtime::Value(runtime::Decimal(decimal(i), fd.places));
    return runtime::Value(number(i));
}

std::string RecordBuffer::padded(FieldArg f) const {
    int i = f.resolve(*m_def);
    std::string t = text(i);
    if (i >= 0 && m_def->field(i).type == FieldType::Text) {
        int missing = m_def->field(i).width - int(runtime::charCount(t));
        if (missing > 0) t.append(size_t(missing), ' ');
    }
    return t;
}

bool RecordBuffer::setText(FieldArg f, std::string_view value) {
    int i = f.resolve(*m_def);
    return i >= 0 && writeField(*m_def, m_record, i, textScalar(value));
}

std::int64_t RecordBuffer::number(FieldArg f) const {
    int i = f.resolve(*m_def);
    if (i < 0) return 0;
    Scalar s = readField(*m_def, m_record, i);
    std::int64_t v = 0;
    if (s.isText) {
        if (parseUnits(s.text, 0, false, v) != Parsed::Number) v = 0;
    } else {
        rescale(s.units, s.places, 0, false, v);
    }
    return v;
}

bool RecordBuffer::setNumber(FieldArg f, std::int64_t value) {
    int i = f.resolve(*m_def);
    return i >= 0 && writeField(*m_def, m_record, i, numberScalar(value, 0));
}

std::int64_t RecordBuffer::decimal(FieldArg f) const {
    int i = f.resolve(*m_def);
    if (i < 0 || m_def->field(i).type != FieldType::Decimal) return number(i);
    return readField(*m_def, m_record, i).units;
}

bool RecordBuffer::setDecimal(FieldArg f, std::int64_t units) {
    int i = f.resolve(*m_def);
    if (i < 0 || m_def->field(i).type != FieldType::Decimal) return setNumber(i, units);
    return writeField(*m_def, m_record, i, numberScalar(units, m_def->field(i).places));
}

std::string RecordBuffer::memo(FieldArg f) const {
    int i = f.resolve(*m_def);
    if (i < 0 || !m_def->field(i).isMemo()) return text(i);
    return readField(*m_def, m_record, i).text;
}

bool RecordBuffer::restore(const Snapshot& s) {
    if (s.file != m_def || int(s.record.values.size()) != m_def->columnCount()) return false;
    m_record = s.record;
    return true;
}

bool RecordBuffer::sameValues(const RecordBuffer& other) const {
    return other.m_def == m_def && sameRecordValues(*m_def, m_record, other.m_record);
}

bool RecordBuffer::sameValues(const Snapshot& s) const {
    return s.file == m_def && sameRecordValues(*m_def, m_record, s.record);
}

bool assign(RecordBuffer& dst, FieldArg dstField, const RecordBuffer& src, FieldArg srcField) {
    int d = dstField.resolve(*dst.m_def), s = srcField.resolve(*src.m_def);
    if (d < 0 || s < 0) return false;
    // A text that reading and converting would keep as it is, between two fields of one
    // kind, is copied without them: no wider in bytes than either field (so in
    // characters) and no trailing blank to drop, or a memo within the memo's size. A bulk
    // copy (the lead import's) assigns every field of every record.
    const FieldDef& df = dst.m_def->field(d);
    const FieldDef& sf = src.m_def->field(s);
    const auto* text = size_t(s) < src.m_record.values.size()
                           ? std::get_if<std::string>(&src.m_record.values[size_t(s)])
                           : nullptr;
    if (text && int(dst.m_record.values.size()) == dst.m_def->columnCount() &&
        text->find('\r') == std::string::npos) {
        const bool asItIs = df.isMemo() && sf.isMemo()
                                ? text->size() <= size_t(df.maxSize)
                                : df.type == FieldType::Text && sf.type == FieldType::Text &&
                                      text->size() <= size_t(std::min(df.width, sf.width)) &&
                                      (text->empty() || text->back() != ' ');
        if (asItIs) {
            dst.m_record.values[size_t(d)] = *text;
            return true;
        }
    }
    Scalar value = readField(*src.m_def, src.m_record, s);
    return writeField(*dst.m_def, dst.m_record, d, value);
}

}  // namespace vx::data
