/*
 * Collects the timings while the benchmarks run and, at the end, prints each one as a ratio to its
 * baseline. ReportRuns() keeps the fastest time per label and way, and Finalize() pairs them up
 * and compares the ratios with the targets. allTargetsMet() therefore has a meaning only after
 * Finalize(), and the targets must be set before it.
 */
#include "bench/browse_report.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

namespace vx::bench {

namespace {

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

bool isBaseline(const std::string& how) { return how == "view" || how == "sql"; }

}  // namespace

void BrowseReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const auto& r : runs) {
        // Failed runs have no usable time, and aggregates such as mean or median would count the
        // same repetitions again.
        if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
        const std::string name = r.run_name.function_name;
        // The last slash splits the name: "calls/cust1m/queue" gives the label "calls/cust1m" and
        // the way "queue".
        const auto slash = name.rfind('/');
        if (slash == std::string::npos) continue;
        Measured m{toSeconds(r.GetAdjustedRealTime(), r.time_unit), name.substr(0, slash),
                   name.substr(slash + 1)};
        auto same = std::find_if(m_runs.begin(), m_runs.end(), [&](const Measured& o) {
            return o.label == m.label && o.how == m.how;
        });
        // With repetitions each side counts with its fastest run.
        if (same == m_runs.end())
            m_runs.push_back(std::move(m));
        else
            same->seconds = std::min(same->seconds, m.seconds);
    }
    ConsoleReporter::ReportRuns(runs);
}

void BrowseReporter::Finalize() {
    // Baselines are gathered first, so the order in which the benchmarks ran does not matter.
    std::map<std::string, std::pair<double, std::string>> base;
    for (const auto& m : m_runs)
        if (isBaseline(m.how)) base[m.label] = {m.seconds, m.how};
    auto& out = GetOutputStream();
    char line[256];
    std::snprintf(line, sizeof line, "\n%-30s %-8s %12s %12s %-5s %7s %10s\n", "operation", "how",
                  "ours", "baseline", "", "ratio", "target");
    out << line << std::string(90, '-') << "\n";
    for (const auto& m : m_runs) {
        if (isBaseline(m.how)) continue;
        auto b = base.find(m.label);
        // A run without a baseline gets no row and cannot miss a target; the zero test guards the
        // division below.
        if (b == base.end() || b->second.first <= 0) continue;
        const double ratio = m.seconds / b->second.first;
        std::string target = "-";
        auto t = m_targets.find(m.label.substr(0, m.label.find('/')));
        if (t != m_targets.end()) {
            char tb[24];
            // The unrounded ratio decides: 1.502 against a target of 1.5 prints as 1.50 and is
            // still MISSED.
            std::snprintf(tb, sizeof tb, "%.1f%s", t->second, ratio > t->second ? " MISSED" : "");
            target = tb;
            if (ratio > t->second) m_allMet = false;
        }
        std::snprintf(line, sizeof line, "%-30s %-8s %12s %12s %-5s %7.2f %10s\n", m.label.c_str(),
                      m.how.c_str(), formatTime(m.seconds).c_str(),
                      formatTime(b->second.first).c_str(), b->second.second.c_str(), ratio,
                      target.c_str());
        out << line;
    }
    out.flush();
    ConsoleReporter::Finalize();
}

}  // namespace vx::bench
