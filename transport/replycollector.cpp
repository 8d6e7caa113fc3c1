#include "replycollector.h"

#include <QtGlobal>

namespace {

const char *const kNotices[] = {"USB_Ready", "USB VCOMM Reconnected", "USB VCOMM Connected"};
// Longer than any completion text or notice: such a line is the unit's text, judged without
// a copy, however long the line still arriving grows.
constexpr int kLongestShortLineBytes = 256;
const QByteArray kEchoMark = "CMD:";

// The completion texts that name their command: a first and a last word around it.
struct Completion {
    const char *first;
    const char *last;
};
const Completion kCompletions[] = {{"COMANDO", "ESEGUITO"}, {"COMMAND", "OK"}};

int indexOfLineBreak(const QByteArray &text, int from) {
    for (int i = from; i < text.size(); ++i) {
        if (text.at(i) == '\n' || text.at(i) == '\r')
            return i;
    }
    return -1;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

QByteArray withoutBlankEnds(const QByteArray &text) {
    int from = 0;
    int to = text.size();
    while (from < to && isBlank(text.at(from)))
        ++from;
    while (to > from && isBlank(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

bool isWordCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool isLettersOnly(const QString &text) {
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (!(c >= QLatin1Char('A') && c <= QLatin1Char('Z')) &&
            !(c >= QLatin1Char('a') && c <= QLatin1Char('z')))
            return false;
    }
    return true;
}

// A line that begins with a notice, or that may still become one (or an echo) as it arrives.
bool isNotice(const QByteArray &line, bool ended) {
    for (const char *notice : kNotices) {
        const QByteArray text(notice);
        if (line.startsWith(text) || (!ended && text.startsWith(line)))
            return true;
    }
    return false;
}

} // namespace

ReplyCollector::ReplyCollector(const ProtocolTimings &timings, const QString &request, ReplyEnd end,
                               bool echoExpected, int limitBytes)
    : timings(timings), end(end), echoExpected(echoExpected), limitBytes(limitBytes),
      words(commandWords(request)) {
    if (!words.isEmpty())
        echo = kEchoMark + words.first();
}

QList<QByteArray> ReplyCollector::commandWords(const QString &request) {
    const QStringList tokens = request.split(QLatin1Char(' '));
    QList<QByteArray> words;
    if (tokens.first().isEmpty())
        return words;
    words << tokens.first().toUtf8();
    if (tokens.size() > 1 && isLettersOnly(tokens.at(1)))
        words << (tokens.first() + QLatin1Char(' ') + tokens.at(1)).toUtf8();
    return words;
}

bool ReplyCollector::isCompletionLine(const QByteArray &line, const QList<QByteArray> &words) {
    const QByteArray text = withoutBlankEnds(line);
    for (const Completion &completion : kCompletions) {
        const QByteArray first(completion.first);
        const QByteArray last(completion.last);
        if (!text.startsWith(first + ' ') || !text.endsWith(' ' + last))
            continue;
        const QByteArray named =
            withoutBlankEnds(text.mid(first.size(), text.size() - first.size() - last.size()));
        for (const QByteArray &word : words) {
            if (named == '[' + word + ']')
                return true;
        }
    }
    return false;
}

void ReplyCollector::take(const QByteArray &bytes, qint64 atMs) {
    const int room = limitBytes - kept.size();
    if (room > 0 && !bytes.isEmpty()) {
        kept += bytes.left(room);
        lastKeptAtMs = atMs;
        lookAtLines();
    }
    dropped += qMax(0, bytes.size() - qMax(0, room));
}

ReplyCollector::Line ReplyCollector::judge(const QByteArray &line, bool ended) const {
    if (line.size() > kLongestShortLineBytes)
        return line.startsWith(kEchoMark) ? Line::Neutral : Line::Text;
    const QByteArray text = withoutBlankEnds(line);
    if (text.isEmpty() || isNotice(text, ended))
        return Line::Neutral;
    // The echo of a request, this one's or an earlier one's, is never the end of a reply.
    if (text.startsWith(kEchoMark) || (!ended && kEchoMark.startsWith(text)))
        return Line::Neutral;
    const bool ownReply = echoSeen || !echoExpected;
    return ownReply && isCompletionLine(text, words) ? Line::Completion : Line::Text;
}

// Judges every line that a line break has ended since the last look. The first echo of this
// request starts the reply: a completion text before it closed an earlier one.
void ReplyCollector::lookAtLines() {
    for (;;) {
        const int lineEnd = indexOfLineBreak(kept, unjudgedFrom);
        if (lineEnd < 0)
            break;
        const QByteArray line =
            QByteArray::fromRawData(kept.constData() + unjudgedFrom, lineEnd - unjudgedFrom);
        if (!echoSeen && !echo.isEmpty() && line.startsWith(echo) &&
            (line.size() == echo.size() || !isWordCharacter(line.at(echo.size())))) {
            echoSeen = true;
            replyFrom = unjudgedFrom;
            endedLinesComplete = false;
        }
        const Line kind = judge(line, true);
        if (kind != Line::Neutral)
            endedLinesComplete = kind == Line::Completion;
        unjudgedFrom = lineEnd + 1;
    }
}

// The line still arriving counts too: a completion text may stand without its line break
// yet, and whatever follows it comes within the gap or not at all.
bool ReplyCollector::holdsCompletion() const {
    const QByteArray arriving =
        QByteArray::fromRawData(kept.constData() + unjudgedFrom, kept.size() - unjudgedFrom);
    switch (judge(arriving, false)) {
    case Line::Completion:
        return true;
    case Line::Text:
        return false;
    case Line::Neutral:
        break;
    }
    return endedLinesComplete;
}

qint64 ReplyCollector::endMs() const {
    const qint64 ceilingMs = timings.replyCeilingMs;
    if (lastKeptAtMs < 0)
        return timings.replyWindowMs;
    if (end == ReplyEnd::AtCompletion && holdsCompletion())
        return qMin(lastKeptAtMs + timings.completionQuietMs, ceilingMs);
    return qMax(qint64(timings.replyWindowMs),
                qMin(lastKeptAtMs + timings.replyQuietGapMs, ceilingMs));
}

ReplyEnding ReplyCollector::ending() const {
    if (dropped > 0)
        return ReplyEnding::Limit;
    const bool complete = holdsCompletion();
    const int quietMs = end == ReplyEnd::AtCompletion && complete ? timings.completionQuietMs
                                                                  : timings.replyQuietGapMs;
    if (lastKeptAtMs >= 0 && lastKeptAtMs + quietMs > timings.replyCeilingMs)
        return ReplyEnding::Ceiling;
    return complete ? ReplyEnding::Completion : ReplyEnding::Window;
}
