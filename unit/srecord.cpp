/*
 * Turns a type, address and data into one S-record line, with a table giving the address width.
 */
#include "srecord.h"

int SRecord::addressBytes(int type) {
    static const int kBytes[10] = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};
    return type >= 0 && type <= 9 ? kBytes[type] : 0;
}

QByteArray SRecord::record(int type, quint32 address, const QByteArray &data) {
    const int width = addressBytes(type);
    QByteArray bytes;
    bytes += char(width + data.size() + 1);
    for (int shift = 8 * (width - 1); shift >= 0; shift -= 8)
        bytes += char(address >> shift);
    bytes += data;
    quint8 sum = 0;
    for (const char byte : bytes)
        sum += quint8(byte);
    // Type 9, address 0, no data: 03 00 00 sums to 3, whose complement FC ends S9030000FC.
    bytes += char(quint8(~sum));
    return 'S' + QByteArray::number(type) + bytes.toHex().toUpper();
}
