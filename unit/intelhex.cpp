/*
 * Lays out the bytes of one record in order and turns them into text once the checksum is known.
 */
#include "intelhex.h"

QByteArray IntelHex::record(int type, quint16 address, const QByteArray &data) {
    QByteArray bytes;
    bytes += char(data.size());
    bytes += char(address >> 8);
    bytes += char(address);
    bytes += char(type);
    bytes += data;
    quint8 sum = 0;
    for (const char byte : bytes)
        sum += quint8(byte);
    // Brings the sum of all bytes to 0 modulo 256; the cast turns 0x100 into 0 when the sum is 0.
    bytes += char(quint8(0x100 - sum));
    return ':' + bytes.toHex().toUpper();
}
