#pragma once

#include "unitprotocol.h"

#include <QHash>
#include <QObject>
#include <QPointer>

class PtyEndpoint;

// Puts the unit's replies on one pseudo-terminal, chunk by chunk. A reply's first chunk goes
// its `atMs` after the reply was handed over; each later one goes as long after the one before
// it as their `atMs` differ, counted from when the terminal has taken the one before: on a
// paced line the unit's pauses come after what it printed has gone out, not during it. A
// chunk due at once goes at once, so that it is on the line before anything that follows.
// Replies go each their own way, side by side.
class ReplyOutlet : public QObject {
    Q_OBJECT

public:
    explicit ReplyOutlet(PtyEndpoint *endpoint, QObject *parent = nullptr);

    void send(const Reply &reply);
    // Drops what is still to go of every reply: its chunks not yet written and the bytes the
    // terminal has not taken.
    void dropPending();
    // Whether some chunk is still to be written.
    bool isSending() const { return !runs.isEmpty(); }

private:
    struct Run {
        Reply reply;
        int next = 0;             // the chunk to write next
        bool awaitsDrain = false; // the next chunk's pause starts once the terminal took all
    };

    void writeDue(int id);
    void startPause(int id, const Run &run);
    void onDrained();

    QPointer<PtyEndpoint> endpoint;
    QHash<int, Run> runs;
    int nextId = 0;
};
