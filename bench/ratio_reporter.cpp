/*
 * Collects the finished benchmark runs and sets each against its baseline in a closing table.
 * ReportRuns splits a run's name, converts its time to seconds and passes it to keep, which holds
 * one entry per label and how however many repetitions arrive. Finalize then sorts the entries,
 * finds each one's baseline, prints the ratios and a summary per operation, and clears m_allMet
 * where a target is exceeded. The targets and references must therefore be set before the
 * benchmarks run.
 */
#include "bench/ratio_reporter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

namespace vx::bench {

namespace {

// Runs may be registered in different units, so times are compared only after this conversion.
double toSeconds(double value, benchmark::TimeUnit unit) {
    switch (unit) {
        case benchmark::kNanosecond:
            return value * 1e-9;
        case benchmark::kMicrosecond:
            return value * 1e-6;
        case benchmark::kMillisecond:
            return value * 1e-3;
        case benchmark::kSecond:
            return value;
    }
    return value;
}

// Picks the unit by size: 0.0025 gives "2.50 ms" and 0.00004 gives "40.0 us".
std::string formatTime(double seconds) {
    char buf[32];
    if (seconds >= 1)
        std::snprintf(buf, sizeof buf, "%.2f s", seconds);
    else if (seconds >= 1e-3)
        std::snprintf(buf, sizeof buf, "%.2f ms", seconds * 1e3);
    else
        std::snprintf(buf, sizeof buf, "%.1f us", seconds * 1e6);
    return buf;
}

}  // namespace

bool RatioReporter::isBaseline(const std::string& how) const {
    return std::find(m_baselines.begin(), m_baselines.end(), how) != m_baselines.end();
}

void RatioReporter::keep(const Measured& m) {
    auto same = std::find_if(m_runs.begin(), m_runs.end(), [&](const Measured& o) {
        return o.label == m.label && o.how == m.how;
    });
    // A new entry goes on to the paired part below, so the first pair is recorded among the
    // repetitions too.
    if (same == m_runs.end()) {
        m_runs.push_back(m);
        same = m_runs.end() - 1;
    } else if (m.pairedHow.empty()) {
        // Timed alone: the fastest run is the one least disturbed by the rest of the machine.
        same->seconds = std::min(same->seconds, m.seconds);
        return;
    }
    if (m.pairedHow.empty()) return;
    // Timed in turns: the pair with the median ratio, never the two sides' separate bests.
    same->repetitions.emplace_back(m.seconds, m.pairedSeconds);
    // Sorts a copy, which leaves the repetitions in order of arrival. Cross-multiplying compares
    // the ratios without dividing by a baseline time that could be zero.
    auto pairs = same->repetitions;
    std::sort(pairs.begin(), pairs.end(),
              [](const auto& a, const auto& b) { return a.first * b.second < b.first * a.second; });
    // With an even count this takes the lower middle: four pairs give index 1. Pairs (2,1), (3,2)
    // and (5,2) have ratios 2, 1.5 and 2.5, so (2,1) is kept.
    const auto& median = pairs[(pairs.size() - 1) / 2];
    same->seconds = median.first;
    same->pairedSeconds = median.second;
    same->pairedHow = m.pairedHow;
}

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const auto& r : runs) {
        // Aggregates such as the mean over repetitions are skipped, since keep does its own
        // choosing from the single runs.
        if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
        // function_name lacks the suffixes the library adds for run options, such as manual time,
        // which would otherwise be taken for the how.
        const std::string name = r.run_name.function_name;
        // The last slash separates the how: "seek50/key/next" gives the label "seek50/key" and the
        // how "next".
        const auto slash = name.rfind('/');
        if (slash == std::string::npos) continue;
        Measured m{toSeconds(r.GetAdjustedRealTime(), r.time_unit), name.substr(0, slash),
                   name.substr(slash + 1), r.family_index};
        // A paired run timed its baseline in turns with itself (bench::paired).
        if (auto c = r.counters.find("baseline");
            c != r.counters.end() && !r.report_label.empty()) {
            // paired() stores this counter in seconds, so it needs no conversion, unlike the run's
            // own time.
            m.pairedSeconds = c->second.value;
            m.pairedHow = r.report_label;
        }
        keep(m);
    }
    ConsoleReporter::ReportRuns(runs);
}

void RatioReporter::Finalize() {
    // In the order the benchmarks were registered, whatever order they ran in.
    std::stable_sort(m_runs.begin(), m_runs.end(),
                     [](const Measured& a, const Measured& b) { return a.family < b.family; });
    std::map<std::string, std::pair<double, std::string>> direct;
    // When a label has several baselines, the one registered last replaces the others.
    for (const auto& m : m_runs)
        if (isBaseline(m.how)) direct[m.label] = {m.seconds, m.how};

    struct Summary {
        int cases = 0;
        double logSum = 0;
        double worst = 0;
        std::string worstCase;
    };
    std::map<std::string, Summary> summaries;
    auto& out = GetOutputStream();
    char line[256];
    std::snprintf(line, sizeof line, "\n%-34s %-12s %12s %16s %8s %8s\n", "operation", "how",
                  "ours", "baseline", "ratio", "target");
    out << line << std::string(92, '-') << "\n";
    for (const auto& m : m_runs) {
        if (isBaseline(m.how)) continue;
        std::pair<double, std::string> base{m.pairedSeconds, m.pairedHow};
        if (m.pairedHow.empty()) {
            auto d = direct.find(m.label);
            if (d == direct.end()) continue;
            base = d->second;
        }
        // A baseline time of zero gives no usable ratio, so the row is left out.
        if (base.first <= 0) continue;
        const double ratio = m.seconds / base.first;
        // A label without a slash is taken whole, because substr accepts npos as its length.
        const std::string operation = m.label.substr(0, m.label.find('/'));
        // A direct variant other than the yardstick, or a part of an operation, is shown for
        // reference only.
        const bool reference = m.how.rfind("sql", 0) == 0 || m_references.count(m.how) > 0;
        auto t = m_targets.find(operation);
        std::string target = reference ? "(ref)" : "-";
        if (!reference && t != m_targets.end()) {
            char tb[16];
            std::snprintf(tb, sizeof tb, "%.1f", t->second);
            target = tb;
            // A ratio equal to the target still meets it. One miss is enough to fail the whole
            // run, as nothing sets m_allMet back to true.
            if (ratio > t->second) {
                target += " MISSED";
                m_allMet = false;
            }
        }
        const std::string baseline = formatTime(base.first) + " " + base.second;
        std::snprintf(line, sizeof line, "%-34s %-12s %12s %16s %8.2f %8s\n", m.label.c_str(),
                      m.how.c_str(), formatTime(m.seconds).c_str(), baseline.c_str(), ratio,
                      target.c_str());
        out << line;
        auto& s = summaries[operation + " (" + m.how + ")"];
        ++s.cases;
        // Summing logarithms gives the geometric mean, in which ratios of 2 and 0.5 balance out to
        // 1.00 instead of averaging 1.25.
        s.logSum += std::log(ratio);
        if (ratio > s.worst) {
            s.worst = ratio;
            s.worstCase = m.label;
        }
    }
    out << "\n";
    // The map lists the summaries by name, not in registration order. Each has at least one case,
    // so the division is defined.
    for (const auto& [name, s] : summaries) {
        std::snprintf(line, sizeof line,
                      "%-24s %3d cases  geometric mean %6.2f  worst %6.2f (%s)\n", name.c_str(),
                      s.cases, std::exp(s.logSum / s.cases), s.worst, s.worstCase.c_str());
        out << line;
    }
    out.flush();
    ConsoleReporter::Finalize();
}

}  // namespace vx::bench
