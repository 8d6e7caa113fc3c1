#pragma once

#include <QByteArray>
#include <QString>

// Whether a firmware image is one the bootloader can take whole, decided before anything
// reaches the unit: every line that is not empty an Intel HEX record (":", then hex pairs:
// byte count, address, record type, data, checksum) whose byte count agrees with the line,
// whose bytes add up to zero and whose type the format knows; at least one data record; an
// end record last. One pass over the bytes, line by line as FirmwareImage splits them.
class ImageCheck {
public:
    // ":" and the hex of a count, an address, a type, 255 data bytes and a checksum.
    static constexpr int kMaxRecordChars = 1 + 2 * (1 + 2 + 1 + 255 + 1);

    // Empty when the image may go out; else why not, naming the line, e.g.
    // "line 500: checksum", "no end record", "not an Intel HEX file".
    static QString refusal(const QByteArray &image);

private:
    static QString recordRefusal(const char *line, int size, int &type);
};
