/*
 * Reads CPU time and memory from the system, keeping no state, so callers subtract two CPU
 * readings to get a cost.
 */
#include "measure.h"

#include <QFile>
#include <algorithm>

#include <sys/resource.h>
#include <unistd.h>

namespace {
double seconds(const rusage &usage) {
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}
} // namespace

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return seconds(usage);
}

double threadCpuSeconds() {
    rusage usage{};
#ifdef RUSAGE_THREAD
    getrusage(RUSAGE_THREAD, &usage);
#else
    // Without a per-thread counter, this includes the other threads' CPU.
    getrusage(RUSAGE_SELF, &usage);
#endif
    return seconds(usage);
}

double residentMb() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2)
        return -1;
    // The second field counts resident pages: 25600 pages of 4096 bytes give 100 MB.
    return fields.at(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double peakResidentMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in kilobytes.
    return double(usage.ru_maxrss) / 1024.0;
}

double median(QList<double> values) {
    if (values.isEmpty())
        return 0;
    // Sorts the by-value copy; the caller's list keeps its run order.
    std::sort(values.begin(), values.end());
    const int middle = values.size() / 2;
    // An even count averages the middle two: 1, 2, 4, 9 gives 3.
    return values.size() % 2 ? values.at(middle) : (values.at(middle - 1) + values.at(middle)) / 2;
}
