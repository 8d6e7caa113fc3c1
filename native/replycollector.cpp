/*
 * Keeps reply bytes up to the limit and derives the end time from the last read that added any.
 */
#include "replycollector.h"

#include <QtGlobal>

ReplyCollector::ReplyCollector(const ProtocolTimings &timings, int limitBytes)
    : timings(timings), limitBytes(limitBytes) {}

void ReplyCollector::take(const QByteArray &bytes, qint64 atMs) {
    const int room = limitBytes - kept.size();
    if (room > 0 && !bytes.isEmpty()) {
        kept += bytes.left(room);
        lastKeptAtMs = atMs;
    }
    dropped += qMax(0, bytes.size() - qMax(0, room));
}

qint64 ReplyCollector::endMs() const {
    const qint64 windowMs = timings.replyWindowMs;
    if (lastKeptAtMs < 0)
        return windowMs;
    // With the default timings, bytes kept at 2600 ms move the end to 2900; at 2000, 2700 stands.
    return qMax(windowMs,
                qMin(lastKeptAtMs + timings.replyQuietGapMs, qint64(timings.replyCeilingMs)));
}
