#pragma once

#include "unitprotocol.h"

#include <QMap>
#include <functional>
#include <optional>

// The simulated unit's bootloader, apart from any port: after power-on it greets, stops at
// its prompt on an escape byte, enters line download on "HEXDWL", erases its firmware memory
// on the first line, checks each line as an Intel HEX record or a Motorola S-record (the
// formats its settings take) and acknowledges it (0x06) or refuses it ("n"), and restarts on
// "RST". Lines and commands end with CR.
//
// The firmware version that an image carries, by this simulator's convention: the text that
// follows "FWVER=" in the image's data bytes (data records in address order), up to the
// first zero byte.
class BootloaderProtocol {
public:
    // Answers a test puts in place of the bootloader's own for one line sending (counted
    // from 0 over the whole download, repetitions included); no value: the bootloader's own.
    // An empty reply is silence.
    using LineScript = std::function<std::optional<Reply>(int sending, const QByteArray &line)>;

    // The record formats whose lines it takes; a line of another is refused.
    enum class Formats { Both, IntelHexOnly, SRecordsOnly };

    struct Settings {
        Reply greeting{ReplyChunk{0, "\r\nTR850 BOOT sync\r\n"}}; // sent at power-on
        Reply prompt{ReplyChunk{0, ">"}};                         // the answer to an escape byte
        bool reportsErase = true; // "E" at once on the first line, its acknowledgement later
        int eraseMs = 300;
        // Its USB port goes away once it has acknowledged the end (or termination) record,
        // before "RST".
        bool vanishesAfterEndRecord = false;
        Formats formats = Formats::Both;
    };

    // Starts afresh, as at power-on; returns the greeting.
    Reply powerOn();
    Reply feed(const QByteArray &bytes);

    void setSettings(const Settings &settings) { this->settings = settings; }
    void setLineScript(LineScript script) { this->script = std::move(script); }

    bool restartRequested() const { return state == State::Restarting; }
    // Whether its port is to go away now, by the settings.
    bool vanishing() const { return settings.vanishesAfterEndRecord && endRecordTaken; }
    // The version carried by the image downloaded since power-on; empty when none.
    QString imageVersion() const;
    // The lines received in download mode, without their CR, repetitions included.
    QList<QByteArray> lines() const { return received; }

    static bool isIntelHexRecord(const QByteArray &line);
    static bool isSRecord(const QByteArray &line);

private:
    enum class State { Starting, Prompt, Download, Restarting };

    Reply command(const QByteArray &line);
    Reply downloadLine(const QByteArray &line);
    bool takes(const QByteArray &line) const;
    void storeIntelHex(const QByteArray &record);
    void storeSRecord(const QByteArray &record);

    Settings settings;
    LineScript script;
    State state = State::Starting;
    QByteArray pending;
    QList<QByteArray> received;
    bool erased = false;
    bool endRecordTaken = false;
    quint32 addressBase = 0;
    QMap<quint32, QByteArray> memory; // data by address
};
