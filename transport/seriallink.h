#pragma once

#include "protocoltimings.h"
#include "replycollector.h"
#include "unitlink.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QSet>
#include <QString>

class PortWatch;
class QSerialPort;
class SerialSignals;

// The link to the unit on a serial port: opens the port with the exchange's line settings,
// frames the request, collects the reply as ReplyCollector decides, keeps the pauses the unit
// needs between exchanges, and hands on what the unit sends outside any reply. A port that
// goes away shows in the watch's status before the exchange fails.
//
// The worker's thread owns the port and gives it to the link for as long as it runs; only
// that thread calls the link.
class SerialLink : public UnitLink {
public:
    SerialLink(PortWatch &watch, SerialSignals &outcomes);

    // The port to use from now on; null once the worker's thread stops.
    void usePort(QSerialPort *serialPort) { port = serialPort; }

    void waitUntilReady() override;
    void release() override;
    void sendCommand(const QString &portName, const QString &request,
                     const LineSettings &settings) override;
    void probeForBootloader(const QString &portName, const LineSettings &settings) override;
    bool takesFirmware() const override { return true; }
    void upgradeFirmware(const QString &portName, const UpgradeRequest &request,
                         const LineSettings &settings, FirmwareUpgrade::Reports reports) override;

private:
    struct Collected {
        QByteArray reply;
        QByteArray lateText;
        QString end;
    };
    bool openForExchange(const QString &portName, const LineSettings &settings);
    Collected collectReply(const ProtocolTimings &timings, const QString &request, ReplyEnd end);
    void handOnLateText();
    void emitUnitText(const QByteArray &text);
    void settleFor(qint64 ms);
    void writeToPort(const QByteArray &bytes);
    void lookAtPorts();
    void unitGone();
    void reportPortError();

    PortWatch &watch;
    SerialSignals &outcomes;
    QSerialPort *port = nullptr;
    bool portErrorReported = false;
    // No request goes out before this: the unit may still be busy with the last one
    // (unitBusyMs), or the pause after the closing escape may still run.
    QDeadlineTimer unitSettled;
    // The command words whose last reply began with the unit's echo of the request.
    QSet<QString> echoingCommands;
};
