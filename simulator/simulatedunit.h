#pragma once

#include "bootloaderprotocol.h"
#include "commandhandler.h"
#include "portenumerator.h"
#include "ptyendpoint.h"
#include "replyoutlet.h"
#include "unitbehaviour.h"
#include "unitfirmware.h"
#include "unitprotocol.h"

#include <QObject>
#include <QTimer>
#include <memory>

class SimulatedPortEnumerator;

// Which USB identity the bootloader's port shows.
enum class BootIdentity { A, B };

// A TR850 stand-in on a pseudo-terminal: answers command frames with its firmware (or a
// handler a test puts in its place), each reply chunk at its own time, on the GUI thread's
// event loop. The pseudo-terminal is the unit's serial line: listed with the unit's USB
// identity while the firmware runs (USB), or opened by its path (RS-232). Its behaviour
// shapes the firmware's answers and how they go out; while the firmware restarts after
// DEFAULT, the unit drops every byte it receives.
//
// A power cycle takes the unit's USB port away and starts the bootloader: its own USB port
// (a second pseudo-terminal) appears with a bootloader identity, and its greeting goes out
// on both; the bootloader then speaks on whichever of the two the tool uses.
// "RST" brings the firmware back, with the version that the downloaded image carried.
class SimulatedUnit : public QObject {
    Q_OBJECT

public:
    static constexpr int kPowerOffMs = 500;      // how long a power cycle leaves the unit off
    static constexpr int kFirmwareStartMs = 300; // from "RST" until the unit's port is back
    // A frame's escape byte comes with the rest of its head, which the tool writes at once: an
    // escape byte with nothing after it this long is a lone one.
    static constexpr int kLoneEscapeSettleMs = 20;

    explicit SimulatedUnit(UnitLanguage language = UnitLanguage::Italian,
                           LineBreaks breaks = LineBreaks::Lf, QObject *parent = nullptr);
    ~SimulatedUnit() override;

    bool start(QString *errorText = nullptr);
    // The port the tool talks to now goes away: the bootloader's while it runs, else the
    // serial line.
    void hangUp();
    // The unit's USB cable comes out: its port leaves the port list and the line hangs up.
    void unplug();
    // The cable goes back in: the unit's port comes back on a new pseudo-terminal (as a
    // replugged device gets its node again), listed with the unit's identity.
    bool plugIn();
    void setCommandHandler(CommandHandler handler);
    void setBehaviour(const UnitBehaviour &behaviour);
    const UnitBehaviour &behaviour() const { return firmware.behaviour(); }
    // Replies leave at the speed of the serial line the tool set, as over RS-232.
    void setLinePaced(bool paced);
    // The unit answers this much later than at once, as a slow unit does.
    void setReplyDelayMs(int delayMs);
    // Off, the firmware prints no completion texts, as some firmware does not.
    void setCompletionTexts(bool on);
    // Lets the firmware answer again, after a handler of a test's own.
    void useFirmware();
    // The firmware's answer, for a handler that changes only some of the unit's answers.
    Reply firmwareReply(const QString &commandLine) { return firmware.handle(commandLine); }

    // Keeps the unit's USB ports on this list as they come and go.
    void listOn(std::shared_ptr<SimulatedPortEnumerator> ports);
    // Power off at once, on again after `offMs`: the bootloader starts.
    void powerCycle(int offMs = kPowerOffMs);
    // The firmware starts, as after the bootloader's restart.
    void restart();
    void setBootIdentity(BootIdentity identity) { bootIdentity = identity; }
    BootloaderProtocol &bootloader() { return boot; }
    bool inBootloader() const { return mode == Mode::Bootloader; }

    QString portPath() const { return endpoint.portPath(); }
    // How the unit's port shows in a port list: with the unit's USB identifiers.
    PortDescription portDescription() const;
    QStringList commands() const { return protocol.commands(); }
    // The lone escape bytes taken, each the tool's end of an exchange.
    int closingEscapes() const { return protocol.closingEscapes(); }
    const UnitConfiguration &configuration() const { return firmware.configuration(); }
    UnitConfiguration &configuration() { return firmware.configuration(); }
    QByteArray receivedBytes() const { return input; }
    // What the bootloader received on either port since its power-on.
    QByteArray bootReceivedBytes() const { return bootInput; }
    LineState lineState() const { return endpoint.lineState(); }
    // Whether some of an answer is still to reach the terminal (scheduled or not yet taken).
    bool isAnswering() const { return outlet.isSending() || endpoint.pendingBytes() > 0; }
    // Whether the firmware is restarting after DEFAULT.
    bool isRestarting() { return firmware.restartLeftMs() > 0; }

signals:
    void commandReceived(const QString &line);

private:
    enum class Mode { Firmware, Off, Bootloader };

    void take(const QByteArray &bytes);
    Reply answer(const QString &line);
    void takeEscape();
    void watchRestart();
    void takeForBootloader(PtyEndpoint *from, const QByteArray &bytes);
    void send(PtyEndpoint *to, const Reply &reply);
    PortDescription bootPortDescription() const;
    void startBootloader();
    void removeBootPort();
    void list(const PortDescription &port);
    void unlist(const QString &systemLocation);

    PtyEndpoint endpoint;
    ReplyOutlet outlet{&endpoint};
    std::unique_ptr<PtyEndpoint> bootEndpoint;
    std::unique_ptr<ReplyOutlet> bootOutlet;
    UnitFirmware firmware;
    CommandHandler handler;
    UnitProtocol protocol;
    BootloaderProtocol boot;
    Mode mode = Mode::Firmware;
    BootIdentity bootIdentity = BootIdentity::A;
    std::shared_ptr<SimulatedPortEnumerator> ports;
    QTimer powerOnTimer;
    QTimer firmwareStartTimer;
    QTimer restartEndTimer;
    QTimer loneEscapeTimer;
    QByteArray input;
    QByteArray bootInput;
};
