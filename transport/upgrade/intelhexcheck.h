#pragma once

#include <QByteArray>
#include <QString>

// The rules of an Intel HEX image, taken line by line: every line that is not empty a record
// (":", then hex pairs: byte count, address, record type, data, checksum) whose byte count
// agrees with the line, whose bytes add up to zero and whose type the format knows; at least
// one data record; one end record, last.
class IntelHexCheck {
public:
    // ":" and the hex of a count, an address, a type, 255 data bytes and a checksum.
    static constexpr int kMaxRecordChars = 1 + 2 * (1 + 2 + 1 + 255 + 1);

    // Takes the line numbered `number` (not empty, without its line break): empty when it is
    // a record that may stand there, else why not.
    QString take(const char *line, int size, int number);
    // After the last line: empty when the image is whole, else what it lacks.
    QString finish() const;

private:
    QByteArray bytes; // the line's record, decoded
    int dataRecords = 0;
    int endLine = 0;
};
