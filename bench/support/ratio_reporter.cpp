#include "support/ratio_reporter.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <sstream>

#include <unistd.h>

namespace {

constexpr const char *kReference = "reference";

std::string formatRate(double itemsPerSecond)
{
    char text[32];
    if (itemsPerSecond >= 1e6)
        std::snprintf(text, sizeof text, "%.2f M/s", itemsPerSecond / 1e6);
    else if (itemsPerSecond >= 1e3)
        std::snprintf(text, sizeof text, "%.1f k/s", itemsPerSecond / 1e3);
    else
        std::snprintf(text, sizeof text, "%.1f /s", itemsPerSecond);
    return text;
}

// Colour codes only where a terminal shows them; the tabular counters either way.
benchmark::ConsoleReporter::OutputOptions outputOptions()
{
    return isatty(fileno(stdout)) ? benchmark::ConsoleReporter::OO_ColorTabular
                                  : benchmark::ConsoleReporter::OO_Tabular;
}

std::string formatTime(double time, const std::string &unit)
{
    char text[32];
    std::snprintf(text, sizeof text, time >= 100 ? "%.0f %s" : "%.3g %s", time, unit.c_str());
    return text;
}

// The same clock as items_per_second: CPU time unless the benchmark asked for real
// time (work on other threads).
double secondsPerIteration(const benchmark::BenchmarkReporter::Run &run)
{
    const bool realTime = !run.run_name.time_type.empty();
    const double perIteration = realTime ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
    return perIteration / benchmark::GetTimeUnitMultiplier(run.time_unit);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::string formatRatio(double ratio)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", ratio);
    return text;
}

} // namespace

RatioReporter::RatioReporter()
    : benchmark::ConsoleReporter(outputOptions())
{
}

bool RatioReporter::ReportContext(const Context &context)
{
    // The library's context, but for its "built as DEBUG" line: Debian's libbenchmark
    // is built without NDEBUG, which only turns on the library's own checks (a few
    // comparisons per timer pause and resume); the code measured here is Release.
    // What ConsoleReporter::ReportContext sets up besides printing.
    name_field_width_ = context.name_field_width;
    printed_header_ = false;
    prev_counters_.clear();
    std::ostringstream basic;
    PrintBasicContext(&basic, context);
    std::istringstream lines(basic.str());
    std::ostream &out = GetErrorStream();
    for (std::string line; std::getline(lines, line);) {
        if (line.find("Library was built as DEBUG") != std::string::npos)
            out << "(libbenchmark is a debug build: its own checks only, the measured code is Release)\n";
        else
            out << line << '\n';
    }
    return true;
}

void RatioReporter::ReportRuns(const std::vector<Run> &runs)
{
    // The library reports an instance's repetitions, then their aggregates in a call of
    // their own. With repetitions only the aggregates are printed. A figure is the median
    // when there is one (a shared machine makes outliers), else the mean of the
    // repetitions; each repetition is kept for the pair ratios.
    std::vector<Run> shown;
    for (const Run &run : runs) {
        if (run.run_type == Run::RT_Aggregate || run.repetitions <= 1)
            shown.push_back(run);
        if (run.error_occurred) {
            m_failures.emplace(run.benchmark_name(), run.error_message);
            continue;
        }
        const bool isMedian = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        if (run.run_type != Run::RT_Iteration && !isMedian)
            continue;
        const std::string &name = run.run_name.function_name;
        const std::size_t slash = name.rfind('/');
        if (slash == std::string::npos)
            continue;
        std::string group = name.substr(0, slash);
        if (!run.run_name.args.empty())
            group += '/' + run.run_name.args;
        Figures &figures = m_groups[group][name.substr(slash + 1)];
        const double seconds = secondsPerIteration(run);
        const double perIteration = seconds * benchmark::GetTimeUnitMultiplier(run.time_unit);
        const auto items = run.counters.find("items_per_second");
        const double rate = items == run.counters.end() ? 0 : double(items->second);
        figures.unit = benchmark::GetTimeUnitString(run.time_unit);
        if (isMedian) {
            // The aggregates come after the repetitions: the median replaces their mean.
            figures.secondsPerIteration = seconds;
            figures.itemsPerSecond = rate;
            figures.shownTime = perIteration;
            continue;
        }
        const double weight = figures.runs;
        figures.secondsPerIteration = (figures.secondsPerIteration * weight + seconds) / (weight + 1);
        figures.itemsPerSecond = (figures.itemsPerSecond * weight + rate) / (weight + 1);
        figures.shownTime = (figures.shownTime * weight + perIteration) / (weight + 1);
        ++figures.runs;
        const auto index = std::size_t(std::max<std::int64_t>(run.repetition_index, 0));
        if (figures.repetitionSeconds.size() <= index)
            figures.repetitionSeconds.resize(index + 1, 0);
        figures.repetitionSeconds[index] = seconds;
    }
    if (!shown.empty())
        ConsoleReporter::ReportRuns(shown);
}

void RatioReporter::Finalize()
{
    ConsoleReporter::Finalize();
    std::ostream &out = GetOutputStream();
    bool header = false;
    for (const auto &[group, variants] : m_groups) {
        const auto reference = variants.find(kReference);
        // A group needs its reference and at least one figure that ran without error.
        if (reference == variants.end() || reference->second.secondsPerIteration <= 0 || variants.size() < 2)
            continue;
        if (!header) {
            out << "\nAgainst the reference of the same run (time per iteration, reference = 1):\n";
            header = true;
        }
        for (const auto &[variant, figures] : variants) {
            if (variant == kReference)
                continue;
            const Figures &base = reference->second;
            // Repetition k of the figure against repetition k of the reference, both timed
            // in the same stretch of the run when the repetitions are interleaved.
            std::vector<double> pairRatios;
            const std::size_t pairs = std::min(figures.repetitionSeconds.size(), base.repetitionSeconds.size());
            for (std::size_t k = 0; k < pairs; ++k) {
                if (figures.repetitionSeconds[k] > 0 && base.repetitionSeconds[k] > 0)
                    pairRatios.push_back(figures.repetitionSeconds[k] / base.repetitionSeconds[k]);
            }
            out << "  " << group << ": " << variant << " " << formatTime(figures.shownTime, figures.unit) << " against "
                << formatTime(base.shownTime, base.unit) << ", ";
            if (pairRatios.size() > 1) {
                const auto [low, high] = std::minmax_element(pairRatios.begin(), pairRatios.end());
                out << formatRatio(median(pairRatios)) << " x reference (median of " << pairRatios.size() << " pairs, "
                    << formatRatio(*low) << "-" << formatRatio(*high) << ")";
            } else {
                out << formatRatio(figures.secondsPerIteration / base.secondsPerIteration) << " x reference";
            }
            if (figures.itemsPerSecond > 0 && base.itemsPerSecond > 0)
                out << " (" << formatRate(figures.itemsPerSecond) << " against " << formatRate(base.itemsPerSecond)
                    << ")";
            out << '\n';
        }
    }
    if (!m_failures.empty()) {
        out << "\nFailed:\n";
        for (const auto &[name, message] : m_failures)
            out << "  " << name << ": " << message << '\n';
    }
}
