#pragma once

#include <QList>

// What the page benchmarks read of this process. Resident memory comes from /proc (Linux);
// elsewhere it reads as -1.
double processCpuSeconds();
double threadCpuSeconds(); // the calling thread's: the GUI thread's, where pages run
double residentMb();
double peakResidentMb();

double median(QList<double> values);
