#include "firmwareimage.h"

#include <QFile>
#include <QFileInfo>

QString FirmwareImage::open(const QString &path) {
    const QString cannotOpen = QStringLiteral("Can't open file");
    if (path.isEmpty())
        return cannotOpen;
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return cannotOpen + QStringLiteral(": %1 is not a regular file").arg(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return cannotOpen;
    const QString tooLarge =
        QStringLiteral("Image refused: larger than %1 bytes").arg(kMaxImageBytes);
    // Measured once: a file that grows meanwhile is refused by what was read, not read on.
    if (file.size() > kMaxImageBytes)
        return tooLarge;
    // One byte more than measured shows a file that grew meanwhile.
    bytes = file.read(file.size() + 1);
    if (bytes.size() > kMaxImageBytes)
        return tooLarge;
    return QString();
}

FirmwareImage::Span FirmwareImage::lineAt(const QByteArray &text, int from) {
    const char *data = text.constData();
    const int size = text.size();
    int end = from;
    while (end < size && data[end] != '\n' && data[end] != '\r')
        ++end;
    Span span{from, end, end};
    if (end < size)
        span.next =
            data[end] == '\r' && end + 1 < size && data[end + 1] == '\n' ? end + 2 : end + 1;
    return span;
}

QByteArray FirmwareImage::nextLine() {
    const Span span = lineAt(bytes, position);
    position = span.next;
    ++lines;
    return bytes.mid(span.begin, span.end - span.begin);
}

QString FirmwareImage::fractionText() const {
    if (bytes.isEmpty())
        return QStringLiteral("0");
    // The reader takes whole blocks until it holds the line's end.
    const qint64 blocks = (qint64(position) + kReadAheadBytes - 1) / kReadAheadBytes;
    const qint64 taken = qMin<qint64>(bytes.size(), blocks * kReadAheadBytes);
    return QString::number(double(taken) / double(bytes.size()), 'g', 6);
}
