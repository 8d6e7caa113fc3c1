/*
 * Turns what ReplyCollector decided about a reply, and the raw bytes, into the text that
 * SerialLink emits.
 */
#include "replytext.h"

QString replyEndName(ReplyEnding ending) {
    switch (ending) {
    case ReplyEnding::Completion:
        return QStringLiteral("completion");
    case ReplyEnding::Window:
        return QStringLiteral("window");
    case ReplyEnding::Ceiling:
        return QStringLiteral("ceiling");
    case ReplyEnding::Limit:
        return QStringLiteral("limit");
    }
    // Reached only by a value that names no enumerator.
    return QString();
}

QString textUpToNul(const QByteArray &bytes) {
    const int nul = bytes.indexOf('\0');
    return QString::fromUtf8(nul >= 0 ? bytes.left(nul) : bytes);
}
