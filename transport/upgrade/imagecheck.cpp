/*
 * Judges an Intel HEX image in one walk over its lines. recordRefusal() looks at a single line by
 * itself, while refusal() keeps what spans lines: how many records and data records came, and
 * where the end record stood. The first fault ends the walk and becomes the text returned; an
 * empty text accepts the image.
 */
#include "imagecheck.h"

#include "firmwareimage.h"

namespace {

enum RecordType { kData = 0x00, kEndOfFile = 0x01, kLastKnownType = 0x05 };
constexpr int kRecordFrameBytes = 5; // count, address (2), type, checksum

// The value of each hex digit, -1 for any other byte.
struct HexDigits {
    int value[256];
    HexDigits() {
        for (int &v : value)
            v = -1;
        for (int digit = 0; digit < 10; ++digit)
            value['0' + digit] = digit;
        for (int digit = 0; digit < 6; ++digit)
            value['A' + digit] = value['a' + digit] = 10 + digit;
    }
};

int hexValue(char c) {
    static const HexDigits digits;
    // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
    return digits.value[quint8(c)];
}

QString atLine(int number, const QString &reason) {
    return QStringLiteral("line %1: %2").arg(number).arg(reason);
}

} // namespace

QString ImageCheck::refusal(const QByteArray &image) {
    if (image.isEmpty())
        return QStringLiteral("empty file");
    int number = 0;
    int records = 0;
    int dataRecords = 0;
    int endLine = 0;
    for (int from = 0; from < image.size();) {
        const FirmwareImage::Span span = FirmwareImage::lineAt(image, from);
        from = span.next;
        // Empty lines are counted too, so the number reported matches the line's place in the
        // file.
        ++number;
        const int size = span.end - span.begin;
        if (size == 0)
            continue;
        if (endLine > 0)
            return atLine(number, QStringLiteral("after the end record of line %1").arg(endLine));
        const char *line = image.constData() + span.begin;
        // Concerns the first line that is not empty; a later line without ":" is reported by
        // number through recordRefusal().
        if (line[0] != ':' && records == 0)
            return QStringLiteral("not an Intel HEX file");
        if (size > kMaxRecordChars)
            return atLine(number, QStringLiteral("longer than %1 characters").arg(kMaxRecordChars));
        int type = 0;
        const QString reason = recordRefusal(line, size, type);
        if (!reason.isEmpty())
            return atLine(number, reason);
        ++records;
        if (type == kData)
            ++dataRecords;
        else if (type == kEndOfFile)
            endLine = number;
    }
    // Reached by a file made of line breaks alone.
    if (records == 0)
        return QStringLiteral("not an Intel HEX file");
    if (dataRecords == 0)
        return QStringLiteral("no data record");
    if (endLine == 0)
        return QStringLiteral("no end record");
    return QString();
}

QString ImageCheck::recordRefusal(const char *line, int size, int &type) {
    if (line[0] != ':')
        return QStringLiteral("not a record");
    quint8 sum = 0;
    int count = -1;
    // Pairs start at odd positions: 1 is the count, 3 and 5 the address, 7 the type. ":00000001FF"
    // has 11 characters, so 5 bytes and count 0; 0x01 + 0xFF wraps to 0 in the 8-bit sum.
    for (int i = 1; i + 1 < size; i += 2) {
        const int high = hexValue(line[i]);
        const int low = hexValue(line[i + 1]);
        if (high < 0 || low < 0)
            return QStringLiteral("not a hex digit");
        const int byte = high * 16 + low;
        if (i == 1)
            count = byte;
        else if (i == 7)
            type = byte;
        sum += quint8(byte);
    }
    // An even size leaves one digit without a partner, which the loop never looked at, so it is
    // checked here before the length is blamed.
    if (size % 2 == 0) {
        if (hexValue(line[size - 1]) < 0)
            return QStringLiteral("not a hex digit");
        return QStringLiteral("length");
    }
    const int bytes = (size - 1) / 2;
    // Also ensures that the type position was read before `type` is judged below.
    if (bytes < kRecordFrameBytes || count != bytes - kRecordFrameBytes)
        return QStringLiteral("length");
    if (sum != 0)
        return QStringLiteral("checksum");
    if (type > kLastKnownType)
        return QStringLiteral("record type");
    return QString();
}
