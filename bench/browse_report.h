#pragma once
// The console report, then a table that sets each browse measurement beside its
// baseline from the same run. Benchmarks are named "operation/case/how": `how` is
// "view" (the same reads straight through the storage layer) or "sql" (the same change
// as one SQL statement) for the baseline, anything else for the way through the
// windows; each row pairs such a run with the baseline of its operation and case.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace vx::bench {

class BrowseReporter : public benchmark::ConsoleReporter {
public:
    // The highest ratio to accept for an operation (the first name part).
    void setTarget(const std::string& operation, double ratio) { m_targets[operation] = ratio; }

    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

    bool allTargetsMet() const { return m_allMet; }

private:
    struct Measured {
        double seconds = 0;
        std::string label;  // operation/case
        std::string how;
    };
    std::vector<Measured> m_runs;
    std::map<std::string, double> m_targets;
    bool m_allMet = true;
};

}  // namespace vx::bench
