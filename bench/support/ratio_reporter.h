#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// Console output plus, at the end, each benchmark's time as a multiple of its
// reference measured in the same run. Names follow "<group>/<variant>": the
// variant "reference" is the physical baseline of its group (for example
// "json/ChatMessage/reference" against "json/ChatMessage/read"); benchmark
// arguments must match for two runs to be compared. With repetitions (run
// with random interleaving, so that a figure and its reference take turns
// through the run) the k-th repetition of a figure is paired with the k-th of
// its reference: the ratio shown is the median of those pair ratios, with
// their range. Only the aggregates are printed when there are repetitions.
//
// Colours only on a terminal, so that the output reads well in a file.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    RatioReporter();

    bool ReportContext(const Context &context) override;
    void ReportRuns(const std::vector<Run> &runs) override;
    void Finalize() override;

    // Whether a benchmark stopped with an error (its message is in the closing list).
    bool anyFailed() const { return !m_failures.empty(); }

private:
    struct Figures {
        double secondsPerIteration = 0;
        double itemsPerSecond = 0;
        double shownTime = 0; // per iteration, in the benchmark's own unit
        std::string unit;
        int runs = 0;
        std::vector<double> repetitionSeconds; // per iteration, by repetition index
    };
    // group and arguments -> variant -> figures, in name order
    std::map<std::string, std::map<std::string, Figures>> m_groups;
    std::map<std::string, std::string> m_failures; // benchmark name -> its error
};
