/*
 * Plays timed replies onto a terminal. send() files each reply as a run under its own number,
 * writeDue() writes the chunks that are due, and the pause to the next chunk begins at once or, if
 * the terminal is behind, when the endpoint reports drained(). Timers carry only the run's number,
 * so one that fires after a drop finds nothing.
 */
#include "replyoutlet.h"

#include "ptyendpoint.h"

#include <QTimer>

ReplyOutlet::ReplyOutlet(PtyEndpoint *endpoint, QObject *parent)
    : QObject(parent), endpoint(endpoint) {
    connect(endpoint, &PtyEndpoint::drained, this, &ReplyOutlet::onDrained);
}

void ReplyOutlet::send(const Reply &reply) {
    if (reply.isEmpty())
        return;
    const int id = nextId++;
    runs.insert(id, Run{reply, 0, false});
    const int firstAtMs = reply.first().atMs;
    if (firstAtMs <= 0) {
        writeDue(id);
        return;
    }
    QTimer::singleShot(firstAtMs, Qt::PreciseTimer, this, [this, id] { writeDue(id); });
}

// Writes the run's next chunk and every one due at once after it, then waits for the next.
void ReplyOutlet::writeDue(int id) {
    // Stays valid across the write below: drained() may come back from inside it, but onDrained()
    // neither adds nor removes runs.
    auto run = runs.find(id);
    if (run == runs.end())
        return; // dropped meanwhile
    do {
        if (endpoint)
            endpoint->write(run->reply.at(run->next).bytes);
        ++run->next;
    } while (run->next < run->reply.size() &&
             run->reply.at(run->next).atMs <= run->reply.at(run->next - 1).atMs);
    if (run->next == run->reply.size() || !endpoint) {
        runs.erase(run);
        return;
    }
    if (endpoint->pendingBytes() > 0)
        run->awaitsDrain = true;
    else
        startPause(id, *run);
}

void ReplyOutlet::startPause(int id, const Run &run) {
    // A difference, not the time itself: chunks at 100, 100 and 150 ms go out as two together and
    // the third 50 ms later.
    const int pauseMs = run.reply.at(run.next).atMs - run.reply.at(run.next - 1).atMs;
    QTimer::singleShot(pauseMs, Qt::PreciseTimer, this, [this, id] { writeDue(id); });
}

// Only starts the pauses: the endpoint may be in the middle of a write.
void ReplyOutlet::onDrained() {
    for (auto run = runs.begin(); run != runs.end(); ++run) {
        if (run->awaitsDrain) {
            run->awaitsDrain = false;
            startPause(run.key(), *run);
        }
    }
}

void ReplyOutlet::dropPending() {
    // Cleared first, because the endpoint's dropPending() may emit drained(), which would start
    // pauses for runs still here.
    runs.clear();
    if (endpoint)
        endpoint->dropPending();
}
