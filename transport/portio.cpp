/*
 * Writes to a serial port within a time limit and sorts its errors into a lost device or a port in
 * use.
 */
#include "portio.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSerialPort>

#include <unistd.h>

bool writeAndDrain(QSerialPort &port, const QByteArray &bytes, int drainLimitMs) {
    if (!port.isOpen())
        return true;
    port.write(bytes);
    QDeadlineTimer deadline(drainLimitMs);
    while (port.bytesToWrite() > 0 && !deadline.hasExpired()) {
        // One deadline spans all waits: with 100 ms, a first wait of 30 leaves 70. Running out of
        // time still counts as success.
        if (!port.waitForBytesWritten(int(deadline.remainingTime())))
            return port.error() == QSerialPort::TimeoutError;
    }
    return true;
}

bool deviceLost(const QSerialPort &port) {
    return port.error() != QSerialPort::NoError && port.error() != QSerialPort::TimeoutError;
}

bool heldByAnotherProgram(const QSerialPort &port) {
    if (port.error() != QSerialPort::PermissionError)
        return false;
    const QString name = port.portName();
    const QString node = name.startsWith(QLatin1Char('/')) ? name : QStringLiteral("/dev/") + name;
    // Missing rights raise the same error, so passing this check rules them out.
    return ::access(QFile::encodeName(node).constData(), R_OK | W_OK) == 0;
}
