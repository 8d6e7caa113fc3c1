#pragma once

#include <QByteArray>
#include <QString>

// A firmware image as the lines that go to the bootloader. The file is read whole, once, at
// opening (it is at most kMaxImageBytes), so the lines sent are exactly the bytes that were
// checked. A line ends at a line feed, a carriage return and line feed, or a lone carriage
// return; none of them is part of the line. The download fraction grows a read-ahead block
// at a time, as a buffered reader of the file would take it.
class FirmwareImage {
public:
    // Where the line that starts at `from` ends, and where the next one starts.
    struct Span {
        int begin = 0;
        int end = 0;
        int next = 0;
    };

    // Empty when the image opened; else the error to report. Only a regular file is opened:
    // a pipe or a device could block the worker for good.
    QString open(const QString &path);

    const QByteArray &content() const { return bytes; }
    bool atEnd() const { return position >= bytes.size(); }
    QByteArray nextLine();
    // The number of the line nextLine() gave last, from 1.
    int lineNumber() const { return lines; }
    // Bytes a buffered reader would have taken so far over the file's size, as the progress
    // text shows it.
    QString fractionText() const;

    static Span lineAt(const QByteArray &text, int from);

    static constexpr qint64 kReadAheadBytes = 16384;
    // Well above any image of the unit's memory, and small enough to hold in memory.
    static constexpr qint64 kMaxImageBytes = 32 * 1024 * 1024;

private:
    QByteArray bytes;
    int position = 0;
    int lines = 0;
};
