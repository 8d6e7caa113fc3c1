/*
 * Judges an S-record image one line at a time: take() gets the lines in file order, and finish()
 * is called once after the last. A line passes from its outer shape to its decoded bytes and then
 * to its place in the image, and the first check that fails gives the answer. The count of data
 * records and the line of the termination record carry over from line to line, and only a line
 * that passes its checks changes them.
 */
#include "srecordcheck.h"

#include "hexpairs.h"

namespace {

// The address bytes of each record type, S0 to S9; 0 for the reserved S4.
constexpr int kAddressBytes[10] = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};

bool isData(int type) {
    return type >= 1 && type <= 3;
}
bool isCount(int type) {
    return type == 5 || type == 6;
}
bool isTermination(int type) {
    return type >= 7;
}

} // namespace

QString SRecordCheck::take(const char *line, int size, int number) {
    // Zero means that no termination record was seen yet, so line numbers have to start at 1.
    if (terminationLine > 0)
        return QStringLiteral("after the termination record of line %1").arg(terminationLine);
    if (line[0] != 'S')
        return QStringLiteral("not a record");
    if (size > kMaxRecordChars)
        return QStringLiteral("longer than %1 characters").arg(kMaxRecordChars);
    if (size < 2 || line[1] < '0' || line[1] > '9' || kAddressBytes[line[1] - '0'] == 0)
        return QStringLiteral("record type");
    const int type = line[1] - '0';
    const QString digits = HexPairs::decode(line + 2, size - 2, bytes);
    if (!digits.isEmpty())
        return digits;
    const int addressBytes = kAddressBytes[type];
    // The count takes in the address, the data and the checksum.
    if (bytes.isEmpty() || quint8(bytes.at(0)) != bytes.size() - 1 ||
        bytes.size() < 1 + addressBytes + 1)
        return QStringLiteral("length");
    // The sum wraps modulo 256 and includes the checksum, which brings it to 0xFF: for S9030000FC,
    // 03 + 00 + 00 + FC = FF.
    quint8 sum = 0;
    for (const char byte : bytes)
        sum += quint8(byte);
    if (sum != 0xFF)
        return QStringLiteral("checksum");
    if (isData(type)) {
        ++dataRecords;
    } else if (isCount(type)) {
        // Byte 0 is the line's own byte count, so the field starts at index 1. After 65537 data
        // records an S5, with its 2 bytes, has to hold 1.
        qint64 counted = 0;
        for (int i = 1; i <= addressBytes; ++i)
            counted = (counted << 8) | quint8(bytes.at(i));
        // A count wider than its field is written as its low bytes.
        const qint64 expected = dataRecords & ((qint64(1) << (8 * addressBytes)) - 1);
        if (counted != expected)
            return QStringLiteral("record count %1, but the data records before it are %2")
                .arg(counted)
                .arg(dataRecords);
    } else if (isTermination(type)) {
        terminationLine = number;
    }
    return QString();
}

QString SRecordCheck::finish() const {
    if (dataRecords == 0)
        return QStringLiteral("no data record");
    if (terminationLine == 0)
        return QStringLiteral("no termination record");
    return QString();
}
