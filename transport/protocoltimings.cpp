/*
 * Hands out the current timings by value under one mutex, so a replacement reaches later callers
 * and never half-written.
 */
#include "protocoltimings.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
QMutex timingsMutex;
ProtocolTimings currentTimings;
} // namespace

ProtocolTimings protocolTimings() {
    QMutexLocker lock(&timingsMutex);
    return currentTimings;
}

void setProtocolTimingsForTesting(const ProtocolTimings &timings) {
    QMutexLocker lock(&timingsMutex);
    currentTimings = timings;
}
