#pragma once

#include <QByteArray>

// Motorola S-records as firmware images carry them, for the images that tests make.
namespace SRecord {

// The address bytes of a record type, S0 to S9 (2, 3 or 4); 0 for the reserved S4 or a type
// outside 0 to 9.
int addressBytes(int type);

// "S", the type, then the count, the address (as wide as the type has it), the data and the
// checksum, in upper-case hex, without a line break.
QByteArray record(int type, quint32 address, const QByteArray &data);

} // namespace SRecord
