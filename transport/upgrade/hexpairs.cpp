/*
 * Decodes hex text in one pass through a 256-entry table that is filled on first use.
 */
#include "hexpairs.h"

namespace {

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
    // Without the cast, a byte above 0x7F would index before the table where char is signed.
    return digits.value[quint8(c)];
}

} // namespace

QString HexPairs::decode(const char *text, int size, QByteArray &bytes) {
    bytes.resize(size / 2);
    for (int i = 0; i < size; ++i) {
        const int value = hexValue(text[i]);
        if (value < 0)
            return QStringLiteral("not a hex digit");
        // The high digit overwrites the byte and the low one is merged in: '4' gives 0x40, then
        // 'F' makes it 0x4F.
        if (i % 2 == 0)
            bytes[i / 2] = char(value << 4);
        else
            bytes[i / 2] = char(bytes[i / 2] | value);
    }
    if (size % 2 != 0)
        return QStringLiteral("length");
    return QString();
}
