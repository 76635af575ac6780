#pragma once
// Clocks, memory figures and summaries shared by the list benchmarks.
#include <QByteArray>
#include <QFile>
#include <algorithm>
#include <chrono>
#include <malloc.h>
#include <vector>

namespace benchm {

using Clock = std::chrono::steady_clock;
inline double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// The process's resident memory in megabytes.
inline double residentMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Heap memory in use, in megabytes.
inline double heapMb() { return double(mallinfo2().uordblks) / (1024.0 * 1024.0); }

inline double best(const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); }
inline double worst(const std::vector<double> &v) { return *std::max_element(v.begin(), v.end()); }
inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace benchm
