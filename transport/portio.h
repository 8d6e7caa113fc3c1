#pragma once

#include <QByteArray>

class QSerialPort;

// What the text exchanges and the firmware upgrade do alike on an open serial port.

// Writes the bytes and waits, up to the limit, until the system has taken them. False when
// the port failed on the way (a slow line that outlasts the limit is not a failure). A port
// that is not open is left alone.
bool writeAndDrain(QSerialPort &port, const QByteArray &bytes, int drainLimitMs);

// Whether the port's last error means the device is gone, as opposed to a wait that ran out.
bool deviceLost(const QSerialPort &port);
