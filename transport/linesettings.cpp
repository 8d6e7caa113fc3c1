/*
 * Turns the setting names into serial port values, each looked up in its own table, and then lets
 * USB mode overwrite what the lookups found.
 */
#include "linesettings.h"

namespace {

template <typename T> struct Choice {
    const char *text;
    T value;
};

const Choice<QSerialPort::BaudRate> kBaudRates[] = {
    {"Baud1200", QSerialPort::Baud1200},   {"Baud2400", QSerialPort::Baud2400},
    {"Baud4800", QSerialPort::Baud4800},   {"Baud9600", QSerialPort::Baud9600},
    {"Baud19200", QSerialPort::Baud19200}, {"Baud38400", QSerialPort::Baud38400},
    {"Baud57600", QSerialPort::Baud57600}, {"Baud115200", QSerialPort::Baud115200},
};
const Choice<QSerialPort::Parity> kParities[] = {
    {"NoParity", QSerialPort::NoParity},
    {"OddParity", QSerialPort::OddParity},
    {"EvenParity", QSerialPort::EvenParity},
};
const Choice<QSerialPort::DataBits> kDataBits[] = {
    {"Data5", QSerialPort::Data5},
    {"Data6", QSerialPort::Data6},
    {"Data7", QSerialPort::Data7},
    {"Data8", QSerialPort::Data8},
};
const Choice<QSerialPort::StopBits> kStopBits[] = {
    {"OneStop", QSerialPort::OneStop},
    {"TwoStop", QSerialPort::TwoStop},
};

// T ties a table to the field it fills, so parities cannot land in the data bits; N follows the
// table, so a new row needs no other change.
template <typename T, size_t N>
void applyChoice(const Choice<T> (&choices)[N], const QString &text, T &setting) {
    for (const Choice<T> &choice : choices) {
        // The match is exact and case-sensitive: "Baud9600" is found, "baud9600" and "9600" are
        // not.
        if (text == QLatin1String(choice.text)) {
            setting = choice.value;
            return;
        }
    }
}

} // namespace

void LineSettings::apply(const QString &baudRateText, const QString &parityText,
                         const QString &dataBitsText, const QString &stopBitsText, bool usb) {
    applyChoice(kBaudRates, baudRateText, baudRate);
    applyChoice(kParities, parityText, parity);
    applyChoice(kDataBits, dataBitsText, dataBits);
    applyChoice(kStopBits, stopBitsText, stopBits);
    isUSB = usb;
    // This has to come after the lookups: "Baud115200" with usb true ends as Baud9600. The serial
    // values are not kept, so a later call without USB starts from 9600 8N1 wherever its text
    // matches nothing.
    if (usb) {
        baudRate = QSerialPort::Baud9600;
        parity = QSerialPort::NoParity;
        dataBits = QSerialPort::Data8;
        stopBits = QSerialPort::OneStop;
    }
}
