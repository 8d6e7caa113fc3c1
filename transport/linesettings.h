#pragma once

#include <QSerialPort>
#include <QString>

// The line settings an exchange uses, as the pages name them ("Baud9600", "NoParity", "Data8",
// "OneStop" and the USB flag). In USB mode the line is always 9600 8N1.
struct LineSettings {
    QSerialPort::BaudRate baudRate = QSerialPort::Baud9600;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
    bool isUSB = true;
    // Whether every reply waits out the whole reply window.
    bool fullReplyWindow = false;

    // Takes the settings the texts name; a text that names no choice leaves its setting as it
    // was.
    void apply(const QString &baudRateText, const QString &parityText, const QString &dataBitsText,
               const QString &stopBitsText, bool usb);
};
