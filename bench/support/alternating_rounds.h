#pragma once

// Two contenders timed in alternating rounds (A, B, A, B, ...): a change of the
// machine's load between rounds touches both alike, and the ratio is taken round by
// round, never from the best of one side against the best of the other.

#include <QString>

#include <algorithm>
#include <vector>

namespace Bench {

struct RatioSummary
{
    double min = 0;
    double median = 0;
    double max = 0;
    int pairs = 0;
};

inline RatioSummary summarize(std::vector<double> ratios)
{
    RatioSummary summary;
    if (ratios.empty())
        return summary;
    std::sort(ratios.begin(), ratios.end());
    summary.min = ratios.front();
    summary.max = ratios.back();
    const size_t n = ratios.size();
    summary.median = n % 2 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2;
    summary.pairs = int(n);
    return summary;
}

// Runs `pairs` rounds of each, alternating, and returns the ratios a / b of the figures
// the rounds return (a time each, lower is better).
template <typename A, typename B>
RatioSummary alternate(int pairs, A roundOfA, B roundOfB, std::vector<double> *figuresA = nullptr,
                       std::vector<double> *figuresB = nullptr)
{
    std::vector<double> ratios;
    for (int i = 0; i < pairs; ++i) {
        const double a = roundOfA();
        const double b = roundOfB();
        if (figuresA)
            figuresA->push_back(a);
        if (figuresB)
            figuresB->push_back(b);
        if (b > 0)
            ratios.push_back(a / b);
    }
    return summarize(ratios);
}

inline double median(std::vector<double> values)
{
    return summarize(std::move(values)).median;
}

inline QString ratioText(const RatioSummary &summary)
{
    return QStringLiteral("min %1, median %2, max %3 over %4 alternating pairs")
        .arg(summary.min, 0, 'f', 2)
        .arg(summary.median, 0, 'f', 2)
        .arg(summary.max, 0, 'f', 2)
        .arg(summary.pairs);
}

} // namespace Bench
