#pragma once
// Prints the usual console report, then a table that sets each of our measurements
// beside its baseline from the same run. Benchmarks are named "operation/case/how":
// `how` names a baseline ("sql" by default: the same operation written directly in
// SQL) or a way through our layers ("view", "next", "browse", ...); a row of the table
// pairs every such run with the baseline of the same operation and case.
//
// A benchmark should time its baseline itself, in turns with its own operation, so
// that a busy machine slows both alike (paired()): the baseline's time per iteration is
// then its "baseline" counter, and its `how` the run's label. Such a run's ratio is
// always taken against its own baseline from the same loop; with repetitions
// (--benchmark_repetitions) the repetition with the median ratio is shown. A run timed
// on its own (no counter) is set against the fastest repetition of a baseline run of
// the same operation and case, and the fastest of its own.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vx::bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // `baselines`: the `how` names that are yardsticks ("sql" for the storage layers;
    // "view" and "sql" for the windows, measured against the storage reads they need).
    explicit RatioReporter(std::vector<std::string> baselines = {"sql"})
        : m_baselines(std::move(baselines)) {}

    // The highest ratio to accept for an operation (its first name part); operations
    // without a target show none.
    void setTarget(const std::string& operation, double ratio) { m_targets[operation] = ratio; }

    // Runs measured this way are shown beside the baseline without a target.
    void setReference(const std::string& how) { m_references.insert(how); }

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
        // Timed in turns with its own baseline (paired()): that baseline's time and how.
        double pairedSeconds = 0;
        std::string pairedHow;
        std::vector<std::pair<double, double>> repetitions;  // paired: (ours, baseline)
    };
    std::vector<Measured> m_runs;
    void keep(const Measured& m);
    bool isBaseline(const std::string& how) const;

    std::vector<std::string> m_baselines;
    std::map<std::string, double> m_targets;
    std::set<std::string> m_references;
    bool m_allMet = true;
};

// Times `ours` and `baseline` in turns, one of each per iteration and each first every
// other time, after an untimed `setup`. Needs UseManualTime(): the benchmark's time is
// ours, and the baseline's mean goes to the "baseline" counter under the label `how`.
template <class Setup, class Ours, class Baseline>
void paired(benchmark::State& state, const char* how, Setup setup, Ours ours, Baseline baseline) {
    using Clock = std::chrono::steady_clock;
    auto since = [](Clock::time_point t) {
        return std::chrono::duration<double>(Clock::now() - t).count();
    };
    double baselineTotal = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        setup();
        double o = 0, b = 0;
        for (int turn = 0; turn < 2; ++turn) {
            const Clock::time_point t = Clock::now();
            if ((turn == 0) == oursFirst) {
                ours();
                o = since(t);
            } else {
                baseline();
                b = since(t);
            }
        }
        oursFirst = !oursFirst;
        state.SetIterationTime(o);
        baselineTotal += b;
    }
    if (state.iterations() > 0)
        state.counters["baseline"] = baselineTotal / double(state.iterations());
    state.SetLabel(how);
}

}  // namespace vx::bench
