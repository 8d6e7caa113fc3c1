#include "replycollector.h"

#include <QtGlobal>

namespace {

const char *const kNotices[] = {"USB_Ready", "USB VCOMM Reconnected", "USB VCOMM Connected"};

// A word with a second one later on the same line, or a single phrase.
struct Completion {
    const char *first;
    const char *last;
};
const Completion kCompletions[] = {{"COMANDO", "ESEGUITO"},
                                   {"COMMAND", "OK"},
                                   {"COMMAND END", nullptr},
                                   {"FINE COMANDO", nullptr}};

int indexOfLineBreak(const QByteArray &text, int from) {
    for (int i = from; i < text.size(); ++i) {
        if (text.at(i) == '\n' || text.at(i) == '\r')
            return i;
    }
    return -1;
}

} // namespace

ReplyCollector::ReplyCollector(const ProtocolTimings &timings, ReplyEnd end, int limitBytes)
    : timings(timings), end(end), limitBytes(limitBytes) {}

void ReplyCollector::take(const QByteArray &bytes, qint64 atMs) {
    const int room = limitBytes - kept.size();
    if (room > 0 && !bytes.isEmpty()) {
        kept += bytes.left(room);
        lastKeptAtMs = atMs;
        lookForCompletion();
    }
    dropped += qMax(0, bytes.size() - qMax(0, room));
}

// Judges every line that a line break has ended since the last look, then the line still
// arriving: a completion text may stand without its line break yet, and whatever follows it
// comes within the gap or not at all.
void ReplyCollector::lookForCompletion() {
    while (!completed) {
        const int lineEnd = indexOfLineBreak(kept, unjudgedFrom);
        if (lineEnd < 0)
            break;
        completed = isCompletionLine(
            QByteArray::fromRawData(kept.constData() + unjudgedFrom, lineEnd - unjudgedFrom));
        unjudgedFrom = lineEnd + 1;
    }
    if (!completed)
        completed = isCompletionLine(
            QByteArray::fromRawData(kept.constData() + unjudgedFrom, kept.size() - unjudgedFrom));
}

bool ReplyCollector::isCompletionLine(const QByteArray &line) {
    for (const char *notice : kNotices) {
        if (line.startsWith(notice))
            return false;
    }
    if (line.startsWith("CMD"))
        return false;
    for (const Completion &completion : kCompletions) {
        const int first = line.indexOf(completion.first);
        if (first < 0)
            continue;
        if (!completion.last ||
            line.lastIndexOf(completion.last) >= first + int(qstrlen(completion.first)))
            return true;
    }
    return false;
}

qint64 ReplyCollector::endMs() const {
    const qint64 ceilingMs = timings.replyCeilingMs;
    if (lastKeptAtMs < 0)
        return timings.replyWindowMs;
    if (completed && end == ReplyEnd::AtCompletion)
        return qMin(lastKeptAtMs + timings.completionQuietMs, ceilingMs);
    return qMax(qint64(timings.replyWindowMs),
                qMin(lastKeptAtMs + timings.replyQuietGapMs, ceilingMs));
}
