#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// A firmware image read as text lines. The content is never inspected: a line is whatever
// lies between line feeds, and its bytes go to the bootloader unchanged. The file is read
// ahead in blocks, so the fraction grows a block at a time, not line by line.
class FirmwareImage {
public:
    // False when the file does not open; the image then has no lines.
    bool open(const QString &path);

    bool atEnd() const;
    QByteArray nextLine();
    // Bytes read from the file so far over its size, as the progress text shows it.
    QString fractionText() const;

    static constexpr qint64 kReadAheadBytes = 16384;

private:
    bool fillUntilLineFeed();

    QFile file;
    qint64 size = 0;
    qint64 taken = 0;
    QByteArray buffer;
};
