#include "firmwareimage.h"

bool FirmwareImage::open(const QString &path) {
    if (path.isEmpty())
        return false;
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    size = file.size(); // measured once: a file that changes meanwhile is not measured again
    return true;
}

bool FirmwareImage::atEnd() const {
    return buffer.isEmpty() && (!file.isOpen() || file.atEnd());
}

// Reads blocks until the buffer holds a whole line or the file has no more.
bool FirmwareImage::fillUntilLineFeed() {
    while (!buffer.contains('\n') && file.isOpen() && !file.atEnd()) {
        const QByteArray block = file.read(kReadAheadBytes);
        if (block.isEmpty())
            break;
        taken += block.size();
        buffer += block;
    }
    return buffer.contains('\n');
}

QByteArray FirmwareImage::nextLine() {
    QByteArray line;
    if (fillUntilLineFeed()) {
        const int end = buffer.indexOf('\n');
        line = buffer.left(end);
        buffer.remove(0, end + 1);
    } else {
        line = buffer;
        buffer.clear();
    }
    // A CR before the line feed, or one that ends the file, belongs to the line break.
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

QString FirmwareImage::fractionText() const {
    const double fraction = size > 0 ? double(taken) / double(size) : 0.0;
    return QString::number(fraction, 'g', 6);
}
