// Timing helpers shared by the benchmarks: medians, and several ways of doing the same thing
// timed against each other in a rotating order.
#pragma once

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <functional>
#include <vector>

namespace tarvik::bench {

// A figure of this process from /proc/self/status, in MB ("VmHWM": the peak resident memory).
inline double statusMb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray k = QByteArray(key) + ':';
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(k))
            return line.mid(k.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct Figures {
    std::vector<double> times;  // median ns per call, per way
    std::vector<double> ratios; // way i against the baseline way
};

// Per-call times of several ways of doing the same thing. For every input each way runs once,
// in an order that rotates, so the page cache and a burst of load from elsewhere on the machine
// touch all of them alike; rounds repeat that, and each figure is the median over the rounds.
inline Figures compare(int n, int rounds, const std::vector<std::function<void(int)>> &ways, size_t base)
{
    for (const auto &w : ways) // warm the page cache and the statement caches
        for (int i = 0; i < n; ++i)
            w(i);
    std::vector<std::vector<double>> t(ways.size()), r(ways.size());
    QElapsedTimer clock;
    for (int round = 0; round < rounds; ++round) {
        std::vector<qint64> sum(ways.size(), 0);
        for (int i = 0; i < n; ++i) {
            for (size_t k = 0; k < ways.size(); ++k) {
                const size_t w = (k + size_t(i) + size_t(round)) % ways.size();
                clock.start();
                ways[w](i);
                sum[w] += clock.nsecsElapsed();
            }
        }
        for (size_t w = 0; w < ways.size(); ++w) {
            t[w].push_back(double(sum[w]) / n);
            r[w].push_back(double(sum[w]) / double(sum[base]));
        }
    }
    Figures f;
    for (size_t w = 0; w < ways.size(); ++w) {
        f.times.push_back(median(t[w]));
        f.ratios.push_back(median(r[w]));
    }
    return f;
}

} // namespace tarvik::bench
