/*
 * Turns a record's value, or its number in the run, into a percentage from 1 to 100, and fits the
 * size of the next batch to the time the last one took. One of three factories makes a
 * ProgressRule and fixes how percent measures; a value of the other type is converted first, and
 * computed results go through clamp.
 */
#include "platform/print/report_progress.h"

#include <QString>
#include <algorithm>
#include <cmath>

namespace vx::print {

namespace {

std::u32string folded(const std::string& s) {
    return QString::fromStdString(s).toUpper().toStdU32String();
}

}  // namespace

ProgressRule ProgressRule::number(std::int64_t low, std::int64_t high) {
    ProgressRule r;
    r.m_by = ProgressBy::Number;
    r.m_low = low, r.m_high = high;
    return r;
}

ProgressRule ProgressRule::text(const std::string& low, const std::string& high) {
    ProgressRule r;
    r.m_by = ProgressBy::Text;
    r.m_lowText = low, r.m_highText = high;
    const auto a = folded(low), b = folded(high);
    // Counts the shared lead, which would use up the few places position has: "MA" and "MC" share
    // one character, so "MB" lands at (66 - 65) / (67 - 65) = 0.5.
    while (r.m_common < a.size() && r.m_common < b.size() && a[r.m_common] == b[r.m_common])
        ++r.m_common;
    return r;
}

ProgressRule ProgressRule::count() { return ProgressRule{}; }

int ProgressRule::clamp(double pct) {
    // Infinity and NaN have no place on the scale, so they show the middle.
    if (!std::isfinite(pct)) return 50;
    return int(std::clamp(std::floor(pct), 1.0, 100.0));
}

double ProgressRule::position(const std::string& value) const {
    // The folded text as a fraction in base 65536 after the shared lead: enough places
    // to tell names apart, no more than a double keeps.
    const auto weight = [this](const std::u32string& s) {
        double w = 0, scale = 1.0 / 65536;
        for (size_t i = m_common; i < s.size() && i < m_common + 4; ++i, scale /= 65536)
            w += double(std::min<char32_t>(s[i], 0xFFFF)) * scale;
        return w;
    };
    const double lo = weight(folded(m_lowText)), hi = weight(folded(m_highText));
    if (hi <= lo) return 0.5;
    return (weight(folded(value)) - lo) / (hi - lo);
}

int ProgressRule::percent(std::int64_t value, std::int64_t taken) const {
    switch (m_by) {
        case ProgressBy::Count:
            return clamp(double(taken));
        case ProgressBy::Text:
            return percent(std::to_string(value), taken);
        case ProgressBy::Number:
            if (m_low == m_high) return 50;
            // From 100 to 300, the value 150 gives 50 * 100 / 200 = 25.
            return clamp(double(value - m_low) * 100.0 / double(m_high - m_low));
    }
    return 1;
}

int ProgressRule::percent(const std::string& value, std::int64_t taken) const {
    switch (m_by) {
        case ProgressBy::Count:
            return clamp(double(taken));
        case ProgressBy::Number:
            return percent(std::int64_t(std::atoll(value.c_str())), taken);
        case ProgressBy::Text:
            if (folded(m_lowText) == folded(m_highText)) return 50;
            return clamp(position(value) * 100.0);
    }
    return 1;
}

int nextBatchSize(int batch, double tickMs, double sliceMs, double maxGrowth) {
    batch = std::max(batch, 1);
    maxGrowth = std::max(maxGrowth, 1.0);
    // A batch of 100 that took 50 ms for a slice of 25 becomes 50; at 10 ms it would be 250, but
    // doubling caps it at 200.
    double wanted = tickMs <= 0 ? batch * maxGrowth : batch * sliceMs / tickMs;
    wanted = std::clamp(wanted, batch / 2.0, batch * maxGrowth);
    return std::max(1, int(std::min(wanted, 1e6)));
}

}  // namespace vx::print
