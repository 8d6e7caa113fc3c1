#include "portio.h"

#include <QDeadlineTimer>
#include <QSerialPort>

bool writeAndDrain(QSerialPort &port, const QByteArray &bytes, int drainLimitMs) {
    if (!port.isOpen())
        return true;
    port.write(bytes);
    QDeadlineTimer deadline(drainLimitMs);
    while (port.bytesToWrite() > 0 && !deadline.hasExpired()) {
        if (!port.waitForBytesWritten(int(deadline.remainingTime())))
            return port.error() == QSerialPort::TimeoutError;
    }
    return true;
}

bool deviceLost(const QSerialPort &port) {
    return port.error() != QSerialPort::NoError && port.error() != QSerialPort::TimeoutError;
}
