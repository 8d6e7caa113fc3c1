#pragma once

#include <QByteArray>
#include <QString>

// The bytes of a record line written as pairs of hex digits, in either case.
namespace HexPairs {

// Decodes the `size` characters at `text` into `bytes`. Empty when they are whole pairs of
// hex digits; else why not: "not a hex digit" (the first such character decides) or
// "length" (a digit left over).
QString decode(const char *text, int size, QByteArray &bytes);

} // namespace HexPairs
