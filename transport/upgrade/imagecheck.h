#pragma once

#include <QByteArray>
#include <QString>

// Whether a firmware image is one the bootloader can take whole, decided before anything
// reaches the unit. The first line that holds more than blanks tells the format: ":" opens
// Intel HEX, "S" and a digit Motorola S-records; every line is then checked by that format's
// rules (IntelHexCheck, SRecordCheck). Any other image is of a format the tool cannot check:
// it is not refused, but it goes out only once the technician has chosen to send it
// unchecked. An empty image, or one of blank lines only, is refused. One pass over the
// bytes, line by line as FirmwareImage splits them.
class ImageCheck {
public:
    enum class Format { IntelHex, SRecord, Unknown };

    struct Verdict {
        Format format = Format::Unknown;
        // Empty when the image may go out (one of Unknown format only once confirmed); else
        // why not, naming the line where there is one, e.g. "line 500: checksum",
        // "no end record", "empty file".
        QString refusal;
    };

    static Verdict check(const QByteArray &image);

    // "intel-hex", "s-record" or "unknown", as the pages name the formats.
    static QString formatName(Format format);
    // The SHA-256 of the image's bytes in lower-case hex: what the technician confirmed to
    // send unchecked is known again by it.
    static QString digest(const QByteArray &image);
};
