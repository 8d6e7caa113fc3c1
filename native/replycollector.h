#pragma once

#include "protocoltimings.h"

#include <QByteArray>

// The most of one reply that is kept, far above the largest configuration dump; whatever a
// runaway peer sends beyond it is dropped.
constexpr int kReplyLimitBytes = 1024 * 1024;

// Decides, apart from the port, when the unit's reply is complete and what of it is kept.
// The window runs its full length however early the reply comes. A reply still arriving at
// its end (bytes within the last quiet gap) is collected until the line has been quiet for
// the gap, but never past the ceiling: a long dump on a slow line arrives whole. Bytes over
// the limit are dropped and no longer hold the window open.
class ReplyCollector {
public:
    explicit ReplyCollector(const ProtocolTimings &timings, int limitBytes = kReplyLimitBytes);

    // Bytes read `atMs` milliseconds after the request was written.
    void take(const QByteArray &bytes, qint64 atMs);
    // When collecting ends, in milliseconds after the request, as far as is known now.
    qint64 endMs() const;
    const QByteArray &reply() const { return kept; }
    qint64 droppedBytes() const { return dropped; }

private:
    ProtocolTimings timings;
    int limitBytes;
    QByteArray kept;
    qint64 dropped = 0;
    qint64 lastKeptAtMs = -1;
};
