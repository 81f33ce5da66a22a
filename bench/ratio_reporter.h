#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Prints the usual console table, then each measured benchmark's CPU time as a ratio of its
// baseline's from the same run, so that the numbers mean something on a noisy machine (other
// work on the machine stretches wall time, not the CPU time of a single-threaded loop).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // (measured, baseline, target ratio)
    struct Pair {
        std::string measured;
        std::string baseline;
        double target;
    };
    explicit RatioReporter(std::vector<Pair> pairs) : m_pairs(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Iteration && !r.error_occurred) {
                m_times[r.benchmark_name()] = r.GetAdjustedCPUTime();
            }
        }
    }

    // Returns false when a ratio misses its target.
    bool printRatios() const {
        bool ok = true;
        std::printf("\n%-60s %10s %8s\n", "ratio (measured / baseline)", "value", "target");
        for (const Pair& p : m_pairs) {
            const auto m = m_times.find(p.measured);
            const auto b = m_times.find(p.baseline);
            if (m == m_times.end() || b == m_times.end() || b->second <= 0) {
                continue;
            }
            const double ratio = m->second / b->second;
            const bool met = ratio <= p.target;
            ok = ok && met;
            std::printf("%-60s %10.3f %8.2f %s\n", p.measured.c_str(), ratio, p.target,
                        met ? "ok" : "MISSED");
        }
        return ok;
    }

private:
    std::vector<Pair> m_pairs;
    std::map<std::string, double> m_times;
};
