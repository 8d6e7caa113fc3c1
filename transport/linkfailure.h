#pragma once

#include <QSerialPort>
#include <QString>
#include <QVariantMap>

// Why an exchange reached no unit, for the pages to say in their own language: a code and the
// parameters its text names. The worker's error and timeout signals keep their own texts,
// which hold the port library's error code; the parameters hold it too.
struct LinkFailure {
    QString code;
    QVariantMap parameters;

    // { code, parameters }, as the pages receive it.
    QVariantMap record() const;

    // The port did not open. `location` is the port tried: found by its USB identifiers in
    // USB mode ("" when no unit is plugged in), chosen in the port settings otherwise.
    static LinkFailure portNotOpened(bool isUSB, const QString &location,
                                     QSerialPort::SerialPortError error, bool heldByAnotherProgram);
    // Nothing came back on `location` within the reply window; `time` is when it ended.
    static LinkFailure noAnswer(const QString &location, const QString &time);
};
