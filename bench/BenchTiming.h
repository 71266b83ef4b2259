/*
 * Benchmarks time a step with MsSince and reduce the samples with Median.
 */
#pragma once
// Timing helpers of the benchmarks.
#include <algorithm>
#include <chrono>
#include <vector>

inline double MsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

inline double Median(std::vector<double> values)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // An even count averages the middle pair: {1,2,3,10} gives 2.5.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}
