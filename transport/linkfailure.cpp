/*
 * Turns the circumstances of a failed exchange into a code and parameters; the functions only sort
 * what they are given and never touch the port.
 */
#include "linkfailure.h"

QVariantMap LinkFailure::record() const {
    return {{QStringLiteral("code"), code}, {QStringLiteral("parameters"), parameters}};
}

LinkFailure LinkFailure::portNotOpened(bool isUSB, const QString &location,
                                       QSerialPort::SerialPortError error,
                                       bool heldByAnotherProgram) {
    QString code;
    // The order matters: without a location nothing was tried, so the error says little, and a
    // port held by another program can also report PermissionError, which would otherwise come out
    // as port_denied.
    if (location.isEmpty())
        code = isUSB ? QStringLiteral("usb_unit_missing") : QStringLiteral("no_port_chosen");
    else if (heldByAnotherProgram)
        code = QStringLiteral("port_in_use");
    else if (error == QSerialPort::DeviceNotFoundError)
        code = QStringLiteral("port_missing");
    else if (error == QSerialPort::PermissionError)
        code = QStringLiteral("port_denied");
    else
        code = QStringLiteral("port_not_opened");
    // The inner "code" is the port library's error number, apart from the outer code.
    return {code, {{QStringLiteral("port"), location}, {QStringLiteral("code"), uint(error)}}};
}

LinkFailure LinkFailure::noAnswer(const QString &location, const QString &time) {
    return {QStringLiteral("no_answer"),
            {{QStringLiteral("port"), location}, {QStringLiteral("time"), time}}};
}
