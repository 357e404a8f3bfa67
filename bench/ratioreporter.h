// The console reporter that also keeps each run's time per iteration by benchmark name, so that a
// program can print its runs as ratios to a unit run of the same process.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

// Times of a build without optimisation say little; say so before they are printed.
inline void WarnIfUnoptimised()
{
#ifndef NDEBUG
    std::printf("Built without optimisation (and maybe with sanitizers): compare in a Release build.\n");
#endif
}

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

// Runs the benchmarks asked for on the command line; each run's time per iteration by name.
inline std::map<std::string, double> RunAndTime(int &argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    WarnIfUnoptimised();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return reporter.times;
}

// Prints the time of `run` as a ratio to the time of `unit`, after `label`; nothing when the unit
// did not run.
inline void PrintRatio(const std::map<std::string, double> &times, const std::string &run, const std::string &unit,
                       const char *label)
{
    const auto at = [&](const std::string &name) {
        const auto it = times.find(name);
        return it == times.end() ? 0.0 : it->second;
    };
    if (at(unit) > 0)
        std::printf("%s: %.2f\n", label, at(run) / at(unit));
}

// Runs the benchmarks asked for on the command line and prints the time of `run` as a ratio to the
// time of `unit`, after `label`. The caller makes the application object first.
inline void RunAndPrintRatio(int &argc, char **argv, const std::string &run, const std::string &unit, const char *label)
{
    PrintRatio(RunAndTime(argc, argv), run, unit, label);
    benchmark::Shutdown();
}
