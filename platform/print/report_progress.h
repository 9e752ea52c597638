#pragma once
// How far a report run has got, as the percentage its thermometer shows, and how many
// records the next batch takes. Plain rules, no window: the run asks them after every
// record and every tick.

#include <cstdint>
#include <string>

namespace vx::print {

enum class ProgressBy {
    Number,  // a numeric field, in proportion between its lowest and highest value
    Text,    // a text field, by alphabetical position between them, case ignored
    Count,   // one per record taken, against an assumed total of 100
};

class ProgressRule {
public:
    // Number: `low`/`high` from the first and last record in key order.
    static ProgressRule number(std::int64_t low, std::int64_t high);
    static ProgressRule text(const std::string& low, const std::string& high);
    static ProgressRule count();

    // The percentage once the `taken`-th record (1-based) with this value has been
    // read: 50 when the lowest and highest values are equal, never below 1 nor above 100.
    int percent(std::int64_t value, std::int64_t taken) const;
    int percent(const std::string& value, std::int64_t taken) const;

private:
    static int clamp(double pct);
    double position(const std::string& value) const;  // 0 .. 1 between low and high

    ProgressBy m_by = ProgressBy::Count;
    std::int64_t m_low = 0, m_high = 0;
    std::string m_lowText, m_highText;
    size_t m_common = 0;  // leading characters low and high share: they tell nothing
};

// The batch size that makes a tick last about one time slice: grows (at most
// `maxGrowth` times, doubling by default) while ticks are short and shrinks (at most
// halving) when they run long, never below 1.
int nextBatchSize(int batch, double tickMs, double sliceMs, double maxGrowth = 2.0);

}  // namespace vx::print
