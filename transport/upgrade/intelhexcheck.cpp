/*
 * Checks Intel HEX records one at a time, keeping between calls only the number of data records
 * and the line of the end record. take() needs the lines in file order; finish() then reports what
 * no single line can show.
 */
#include "intelhexcheck.h"

#include "hexpairs.h"

namespace {

enum RecordType { kData = 0x00, kEndOfFile = 0x01, kLastKnownType = 0x05 };
constexpr int kRecordFrameBytes = 5; // count, address (2), type, checksum

} // namespace

QString IntelHexCheck::take(const char *line, int size, int number) {
    // Line numbers start at 1, so 0 means that no end record has come yet.
    if (endLine > 0)
        return QStringLiteral("after the end record of line %1").arg(endLine);
    if (line[0] != ':')
        return QStringLiteral("not a record");
    if (size > kMaxRecordChars)
        return QStringLiteral("longer than %1 characters").arg(kMaxRecordChars);
    const QString digits = HexPairs::decode(line + 1, size - 1, bytes);
    if (!digits.isEmpty())
        return digits;
    // ":00000001FF" decodes to 5 bytes and its count is 0, which is 5 - 5. The size test comes
    // first because a lone ":" leaves no byte to read.
    if (bytes.size() < kRecordFrameBytes || quint8(bytes.at(0)) != bytes.size() - kRecordFrameBytes)
        return QStringLiteral("length");
    // The sum wraps at 256: 0x01 + 0xFF gives 0.
    quint8 sum = 0;
    for (const char byte : bytes)
        sum += quint8(byte);
    if (sum != 0)
        return QStringLiteral("checksum");
    const int type = quint8(bytes.at(3));
    if (type > kLastKnownType)
        return QStringLiteral("record type");
    if (type == kData)
        ++dataRecords;
    else if (type == kEndOfFile)
        endLine = number;
    return QString();
}

QString IntelHexCheck::finish() const {
    if (dataRecords == 0)
        return QStringLiteral("no data record");
    if (endLine == 0)
        return QStringLiteral("no end record");
    return QString();
}
