#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// Console output plus, at the end, each benchmark's time as a multiple of its
// reference measured in the same run. Names follow "<group>/<variant>": the
// variant "reference" is the physical baseline of its group (for example
// "json/ChatMessage/reference" against "json/ChatMessage/read"); benchmark
// arguments must match for two runs to be compared. With repetitions the
// median of each is compared.
//
// Colours only on a terminal, so that the output reads well in a file.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    RatioReporter();

    bool ReportContext(const Context &context) override;
    void ReportRuns(const std::vector<Run> &runs) override;
    void Finalize() override;

private:
    struct Figures {
        double secondsPerIteration = 0;
        double itemsPerSecond = 0;
        double shownTime = 0; // per iteration, in the benchmark's own unit
        std::string unit;
        int runs = 0;
    };
    // group and arguments -> variant -> figures, in name order
    std::map<std::string, std::map<std::string, Figures>> m_groups;
};
