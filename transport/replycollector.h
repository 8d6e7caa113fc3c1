#pragma once

#include "protocoltimings.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The most of one reply that is kept, far above the largest configuration dump; whatever a
// runaway peer sends beyond it is dropped.
constexpr int kReplyLimitBytes = 1024 * 1024;

// How long a reply is waited for.
enum class ReplyEnd {
    AtCompletion, // a reply that ends with its command's completion text ends soon after it
    FullWindow,   // every reply waits out the window, however early it is complete
};

// How a reply came to its end: whole (at its completion text, or with the line quiet once
// the window had run out), or cut (the unit still sending at the ceiling, more than the limit).
enum class ReplyEnding { Completion, Window, Ceiling, Limit };

// Decides, apart from the port, when the unit's reply to one request is complete and what of
// it is kept.
//
// The reply ends early only on evidence that no text of the unit's configuration can give: a
// line that is, as a whole, the completion text for the command just sent, its command word
// in brackets (" COMANDO [DEVCONF] ESEGUITO", " COMMAND [NAME] OK"), followed by nothing but
// notices while the line stays quiet for the completion gap. Anything else, completion words
// inside a record, a completion naming another command, a pause inside a dump, waits out the
// window. A reply still arriving at the window's end (bytes within the last quiet gap) is
// collected until the line has been quiet for the gap, but never past the ceiling: a long
// dump on a slow line arrives whole. Bytes over the limit are dropped.
//
// Where the unit echoes the request ("CMD:DEVCONF $$$$"), its reply begins there: what came
// before the echo is the end of an earlier reply, late, and is kept apart from this one.
// When the echo is expected (the unit echoed this command before), a completion text before
// it closed that earlier reply and ends nothing.
class ReplyCollector {
public:
    ReplyCollector(const ProtocolTimings &timings, const QString &request,
                   ReplyEnd end = ReplyEnd::AtCompletion, bool echoExpected = false,
                   int limitBytes = kReplyLimitBytes);

    // Bytes read `atMs` milliseconds after the request was written.
    void take(const QByteArray &bytes, qint64 atMs);
    // When collecting ends, in milliseconds after the request, as far as is known now.
    qint64 endMs() const;
    // The reply: everything from the unit's echo of the request on, or everything without one.
    QByteArray reply() const { return kept.mid(replyFrom); }
    // What came before the echo of the request: the end of an earlier reply.
    QByteArray lateText() const { return kept.left(replyFrom); }
    qint64 droppedBytes() const { return dropped; }
    // Whether the unit echoed the request.
    bool echoed() const { return echoSeen; }
    // Whether the reply, as it stands, ends with the completion text of its command.
    bool holdsCompletion() const;
    // How the reply ended, once collecting has ended at endMs().
    ReplyEnding ending() const;

    // Whether one line of the unit's text is, as a whole, the completion text for a command
    // whose word is one of `words`.
    static bool isCompletionLine(const QByteArray &line, const QList<QByteArray> &words);
    // The words a completion text may name for a request: its first word, and for a command
    // of two words ("CONF AI") both.
    static QList<QByteArray> commandWords(const QString &request);

private:
    enum class Line { Completion, Neutral, Text };
    Line judge(const QByteArray &line, bool ended) const;
    void lookAtLines();

    ProtocolTimings timings;
    ReplyEnd end;
    bool echoExpected;
    int limitBytes;
    QList<QByteArray> words;
    QByteArray echo; // "CMD:" and the request's first word
    QByteArray kept;
    qint64 dropped = 0;
    qint64 lastKeptAtMs = -1;
    int unjudgedFrom = 0; // where the first line not yet ended by a line break begins
    int replyFrom = 0;    // where the reply begins: its echo, or the start
    bool echoSeen = false;
    bool endedLinesComplete = false; // the last line of substance so far is the completion
};
