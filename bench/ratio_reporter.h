#pragma once
// Prints the usual console report, then a table that sets each of our measurements
// beside its baseline from the same run. Benchmarks are named "operation/case/how":
// `how` names a baseline ("sql" by default: the same operation written directly in
// SQL) or a way through our layers ("view", "next", "browse", ...); a row of the table
// pairs every such run with the baseline of the same operation and case. With
// repetitions (--benchmark_repetitions) each side counts with its fastest run.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vx::bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // `baselines`: the `how` names that are yardsticks ("sql" for the storage layers;
    // "view" and "sql" for the windows, measured against the storage reads they need).
    explicit RatioReporter(std::vector<std::string> baselines = {"sql"}) : m_baselines(std::move(baselines)) {}

    // The highest ratio to accept for an operation (its first name part); operations
    // without a target show none.
    void setTarget(const std::string& operation, double ratio) { m_targets[operation] = ratio; }

    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

    // Whether every ratio with a target met it (valid after Finalize).
    bool allTargetsMet() const { return m_allMet; }

private:
    struct Measured {
        double seconds = 0;  // real time per iteration
        std::string label;   // operation/case
        std::string how;
        std::int64_t family = 0;  // registration order
    };
    std::vector<Measured> m_runs;
    bool isBaseline(const std::string& how) const;

    std::vector<std::string> m_baselines;
    std::map<std::string, double> m_targets;
    bool m_allMet = true;
};

}  // namespace vx::bench
