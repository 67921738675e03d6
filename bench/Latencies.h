#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

// Latencies gathered one event at a time, and the figures the goals are
// stated in: the median, a high percentile and the worst.

namespace skorvalin::bench {

using Clock = std::chrono::steady_clock;

inline double Milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

class Latencies {
public:
    void Add(Clock::duration latency) { Values.push_back(Milliseconds(latency)); }
    std::size_t Count() const { return Values.size(); }

    double Median() const
    {
        const std::vector<double> sorted = Sorted();
        if (sorted.empty())
            return 0;
        const std::size_t middle = sorted.size() / 2;
        return sorted.size() % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
    }

    // The nearest-rank percentile: a value that was measured, never one between two.
    double Percentile(double percent) const
    {
        const std::vector<double> sorted = Sorted();
        if (sorted.empty())
            return 0;
        const auto rank = std::size_t(std::ceil(percent / 100 * double(sorted.size())));
        return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
    }

    double Max() const { return Values.empty() ? 0 : *std::max_element(Values.begin(), Values.end()); }

    // "median 21.4 ms, p90 24.0 ms, max 30.2 ms over 50"
    std::string Summary() const
    {
        char text[128];
        std::snprintf(text, sizeof text, "median %.1f ms, p90 %.1f ms, max %.1f ms over %zu", Median(),
                      Percentile(90), Max(), Count());
        return text;
    }

private:
    std::vector<double> Sorted() const
    {
        std::vector<double> sorted = Values;
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }

    std::vector<double> Values;
};

}  // namespace skorvalin::bench
