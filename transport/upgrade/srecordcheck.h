#pragma once

#include <QByteArray>
#include <QString>

// The rules of a Motorola S-record image, taken line by line: every line that is not empty a
// record ("S", the record type 0 to 9 but the reserved 4, then hex pairs: byte count,
// address, data, checksum) whose byte count agrees with the line and holds at least the
// address its type has (2, 3 or 4 bytes) and the checksum, and whose checksum is the ones'
// complement of the sum of the other bytes; a count record (S5, S6) that counts the data
// records (S1, S2, S3) before it; at least one data record; one termination record (S7, S8,
// S9), last.
class SRecordCheck {
public:
    // "S", the type, and the hex of a count of 255 and the 255 bytes it counts.
    static constexpr int kMaxRecordChars = 2 + 2 * (1 + 255);

    // Takes the line numbered `number` (not empty, without its line break): empty when it is
    // a record that may stand there, else why not.
    QString take(const char *line, int size, int number);
    // After the last line: empty when the image is whole, else what it lacks.
    QString finish() const;

private:
    QByteArray bytes; // the line's count, address, data and checksum, decoded
    qint64 dataRecords = 0;
    int terminationLine = 0;
};
