#pragma once

#include "commandhandler.h"
#include "portenumerator.h"
#include "ptyendpoint.h"
#include "unitfirmware.h"
#include "unitprotocol.h"

#include <QObject>

// A TR850 stand-in on a pseudo-terminal: answers command frames with its firmware (or a
// handler a test puts in its place), each reply chunk at its own time, on the GUI thread's
// event loop.
class SimulatedUnit : public QObject {
    Q_OBJECT

public:
    explicit SimulatedUnit(UnitLanguage language = UnitLanguage::Italian,
                           LineBreaks breaks = LineBreaks::Lf, QObject *parent = nullptr);

    bool start(QString *errorText = nullptr);
    void hangUp();
    void setCommandHandler(CommandHandler handler);
    // Replies leave at the speed of the serial line the tool set, as over RS-232.
    void setLinePaced(bool paced) { endpoint.setLinePaced(paced); }
    // Lets the firmware answer again, after a handler of a test's own.
    void useFirmware();
    // The firmware's answer, for a handler that changes only some of the unit's answers.
    Reply firmwareReply(const QString &commandLine) { return firmware.handle(commandLine); }

    QString portPath() const { return endpoint.portPath(); }
    // How the unit's port shows in a port list: with the unit's USB identifiers.
    PortDescription portDescription() const;
    QStringList commands() const { return protocol.commands(); }
    const UnitConfiguration &configuration() const { return firmware.configuration(); }
    UnitConfiguration &configuration() { return firmware.configuration(); }
    QByteArray receivedBytes() const { return input; }
    LineState lineState() const { return endpoint.lineState(); }
    // Whether some of an answer is still to reach the terminal (scheduled or not yet taken).
    bool isAnswering() const { return chunksScheduled > 0 || endpoint.pendingBytes() > 0; }

signals:
    void commandReceived(const QString &line);

private:
    void take(const QByteArray &bytes);

    PtyEndpoint endpoint;
    int chunksScheduled = 0;
    UnitFirmware firmware;
    UnitProtocol protocol;
    QByteArray input;
};
