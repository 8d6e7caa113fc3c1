#pragma once

#include "protocoltimings.h"

#include <QByteArray>

// The most of one reply that is kept, far above the largest configuration dump; whatever a
// runaway peer sends beyond it is dropped.
constexpr int kReplyLimitBytes = 1024 * 1024;

// How long a reply is waited for.
enum class ReplyEnd {
    AtCompletion, // a reply that holds the unit's completion text ends soon after it
    FullWindow,   // every reply waits out the window, however early it is complete
};

// Decides, apart from the port, when the unit's reply is complete and what of it is kept.
//
// Once the reply holds one of the unit's completion texts, it ends when the line has been
// quiet for the completion gap: bytes within the gap still belong to it. Lines that begin
// with "CMD" are the unit's echo of the request and never count as completion, whatever
// they hold; nor do lines that begin with one of the unit's USB notices.
//
// Without a completion text (a refusal, a silent unit), or with the full window asked for,
// the window runs its full length. A reply still arriving at its end (bytes within the last
// quiet gap) is collected until the line has been quiet for the gap, but never past the
// ceiling: a long dump on a slow line arrives whole. Bytes over the limit are dropped and no
// longer hold the reply open.
class ReplyCollector {
public:
    explicit ReplyCollector(const ProtocolTimings &timings, ReplyEnd end = ReplyEnd::AtCompletion,
                            int limitBytes = kReplyLimitBytes);

    // Bytes read `atMs` milliseconds after the request was written.
    void take(const QByteArray &bytes, qint64 atMs);
    // When collecting ends, in milliseconds after the request, as far as is known now.
    qint64 endMs() const;
    const QByteArray &reply() const { return kept; }
    qint64 droppedBytes() const { return dropped; }
    bool holdsCompletion() const { return completed; }

    // Whether one line of the unit's text is one of its completion texts.
    static bool isCompletionLine(const QByteArray &line);

private:
    void lookForCompletion();

    ProtocolTimings timings;
    ReplyEnd end;
    int limitBytes;
    QByteArray kept;
    qint64 dropped = 0;
    qint64 lastKeptAtMs = -1;
    int unjudgedFrom = 0; // where the first line not yet ended by a line break begins
    bool completed = false;
};
