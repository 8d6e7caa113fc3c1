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

int unitBusyMs(const QString &request, const ProtocolTimings &timings) {
    const QString word = request.section(QLatin1Char(' '), 0, 0);
    if (word == QLatin1String("KM740REQCFG"))
        return timings.moduleAnswerMs;
    if (word == QLatin1String("DEFAULT"))
        return timings.restartMs;
    return 0;
}
