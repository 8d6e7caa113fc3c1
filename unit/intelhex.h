#pragma once

#include <QByteArray>

// Intel HEX records as firmware images carry them, for the images that tests and benchmarks
// make.
namespace IntelHex {

enum RecordType {
    kData = 0x00,
    kEndOfFile = 0x01,
    kExtendedSegment = 0x02,
    kExtendedLinear = 0x04
};

// ":" then the count, the 16-bit address, the type, the data and the checksum, in upper-case
// hex, without a line break.
QByteArray record(int type, quint16 address, const QByteArray &data);

} // namespace IntelHex
