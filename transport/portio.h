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

// Whether a failed open means that another program holds the port: the serial port library
// refuses a port that another program has open (its lock file, the terminal's exclusive
// mode) with a permission error, which a device node this user may read and write cannot
// otherwise give.
bool heldByAnotherProgram(const QSerialPort &port);
