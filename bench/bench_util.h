// Shared by the benchmarks: a small deterministic generator, so that every
// run measures the same input, and a console reporter that keeps each
// benchmark's time for the summary lines.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace benchutil {

class Random {
public:
    std::uint32_t next() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>(state_ >> 33);
    }
    std::uint32_t below(std::uint32_t n) { return next() % n; }
    bool chance(std::uint32_t percent) { return below(100) < percent; }

private:
    std::uint64_t state_ = 0x5A554E41ULL;
};

class TimeKeeper : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // Single runs, or the median when runs are repeated.
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            const double unit = benchmark::GetTimeUnitMultiplier(run.time_unit);
            nanoseconds_[run.run_name.function_name] = run.GetAdjustedRealTime() * 1e9 / unit;
            cpuNanoseconds_[run.run_name.function_name] = run.GetAdjustedCPUTime() * 1e9 / unit;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // The real time of one iteration in nanoseconds; 0 when it did not run.
    double nanoseconds(const std::string& name) const { return find(nanoseconds_, name); }
    // The same in the CPU time of the benchmark's thread: one core's share,
    // whatever else the machine runs.
    double cpuNanoseconds(const std::string& name) const { return find(cpuNanoseconds_, name); }

private:
    static double find(const std::map<std::string, double>& times, const std::string& name) {
        auto it = times.find(name);
        return it == times.end() ? 0.0 : it->second;
    }
    std::map<std::string, double> nanoseconds_;
    std::map<std::string, double> cpuNanoseconds_;
};

}  // namespace benchutil
