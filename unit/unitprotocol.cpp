#include "unitprotocol.h"

#include "unitinterface.h"

#include <QStringList>

namespace {
const QByteArray kFrameHead = QByteArray(1, kEscapeByte) + kFrameWord;
const QByteArray kLineEnd = kFrameLineEnd;
} // namespace

QByteArray joined(const Reply &reply) {
    QByteArray bytes;
    for (const ReplyChunk &chunk : reply)
        bytes += chunk.bytes;
    return bytes;
}

UnitProtocol::UnitProtocol(CommandHandler handler) : handler(std::move(handler)) {}

QList<Reply> UnitProtocol::feed(const QByteArray &bytes) {
    pending += bytes;
    QList<Reply> replies;
    while (takeFrame(replies)) {
    }
    return replies;
}

bool UnitProtocol::holdsEscape() const {
    return !pending.isEmpty() && pending.size() < kFrameHead.size() &&
           kFrameHead.startsWith(pending);
}

void UnitProtocol::takeHeldEscape() {
    if (!holdsEscape())
        return;
    ++escapesTaken;
    pending.remove(0, 1);
    if (escapeHandler)
        escapeHandler();
}

// Consumes one frame, or the noise before one; false when more bytes are needed.
bool UnitProtocol::takeFrame(QList<Reply> &replies) {
    const int start = pending.indexOf(kEscapeByte);
    if (start < 0) {
        pending.clear();
        return false;
    }
    pending.remove(0, start);

    const int headSeen = qMin(pending.size(), kFrameHead.size());
    if (pending.left(headSeen) != kFrameHead.left(headSeen)) {
        // An escape byte that starts no frame ends the previous exchange.
        ++escapesTaken;
        pending.remove(0, 1);
        if (escapeHandler)
            escapeHandler();
        return true;
    }
    if (headSeen < kFrameHead.size())
        return false;

    const int end = pending.indexOf(kLineEnd, kFrameHead.size());
    if (end < 0) {
        if (pending.size() > kMaxFrameBytes)
            pending.clear(); // a runaway frame: the unit drops it and waits for the next
        return false;
    }
    const QString line = QString::fromUtf8(pending.mid(kFrameHead.size(), end - kFrameHead.size()));
    pending.remove(0, end + kLineEnd.size());
    received << line;
    replies << handler(line);
    return true;
}
