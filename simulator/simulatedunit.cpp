/*
 * Plays a unit that moves between three modes: firmware, off and bootloader. A power cycle
 * switches it off and starts a timer, whose end starts the bootloader; the bootloader's restart
 * request starts a second timer that brings the firmware back. Incoming bytes are routed by mode,
 * and replies go out through send(), which schedules each chunk by its own time. Each change of
 * mode also updates the port list, if one was given. Everything runs on one event loop, so there
 * are no locks.
 */
#include "simulatedunit.h"

#include "simulatedportenumerator.h"
#include "unitinterface.h"

#include <QPointer>
#include <QTimer>

namespace {

PortDescription describe(const QString &path, quint16 vendorId, quint16 productId) {
    PortDescription port;
    port.systemLocation = path;
    // "/dev/pts/5" shows as "pts/5"; a path without "pts/" is kept whole.
    port.portName = path.mid(path.indexOf(QLatin1String("pts/")));
    port.description = QStringLiteral("TR850 (simulated)");
    port.vendorId = vendorId;
    port.productId = productId;
    return port;
}

} // namespace

SimulatedUnit::SimulatedUnit(UnitLanguage language, LineBreaks breaks, QObject *parent)
    : QObject(parent), firmware(language, breaks),
      protocol([this](const QString &line) { return firmwareReply(line); }) {
    connect(&endpoint, &PtyEndpoint::received, this, &SimulatedUnit::take);
    powerOnTimer.setSingleShot(true);
    connect(&powerOnTimer, &QTimer::timeout, this, &SimulatedUnit::startBootloader);
    firmwareStartTimer.setSingleShot(true);
    connect(&firmwareStartTimer, &QTimer::timeout, this, &SimulatedUnit::restart);
}

SimulatedUnit::~SimulatedUnit() {
    // The port list is shared and may outlive the unit, so both ports are taken off it.
    removeBootPort();
    unlist(endpoint.portPath());
}

bool SimulatedUnit::start(QString *errorText) {
    return endpoint.open(errorText);
}

void SimulatedUnit::hangUp() {
    if (bootEndpoint) {
        removeBootPort();
        return;
    }
    endpoint.hangUp();
}

void SimulatedUnit::unplug() {
    unlist(endpoint.portPath());
    endpoint.hangUp();
}

bool SimulatedUnit::plugIn() {
    // An open line returns early, so the port is not listed twice. While the unit is off or in its
    // bootloader the line reopens unlisted, and restart() lists it later.
    if (endpoint.isOpen())
        return true;
    if (!endpoint.open(nullptr))
        return false;
    if (mode == Mode::Firmware)
        list(portDescription());
    return true;
}

void SimulatedUnit::setCommandHandler(CommandHandler handler) {
    protocol.setHandler(std::move(handler));
}

// The port of the current mode is listed at once, under the path it has now, so the line should be
// open by then. While the unit is off nothing is added.
void SimulatedUnit::listOn(std::shared_ptr<SimulatedPortEnumerator> list) {
    ports = std::move(list);
    if (mode == Mode::Firmware)
        this->list(portDescription());
    else if (bootEndpoint)
        this->list(bootPortDescription());
}

void SimulatedUnit::useFirmware() {
    protocol.setHandler([this](const QString &line) { return firmwareReply(line); });
}

PortDescription SimulatedUnit::portDescription() const {
    return describe(endpoint.portPath(), kUnitVendorId, kUnitProductId);
}

PortDescription SimulatedUnit::bootPortDescription() const {
    const QString path = bootEndpoint ? bootEndpoint->portPath() : QString();
    return bootIdentity == BootIdentity::A ? describe(path, kBootVendorIdA, kBootProductIdA)
                                           : describe(path, kBootVendorIdB, kBootProductIdB);
}

void SimulatedUnit::powerCycle(int offMs) {
    // A restart still pending would otherwise bring the firmware back during the power cut. The
    // serial line itself stays open; only its listing goes. A second call while off starts the
    // wait anew.
    firmwareStartTimer.stop();
    mode = Mode::Off;
    unlist(endpoint.portPath());
    removeBootPort();
    powerOnTimer.start(offMs);
}

void SimulatedUnit::startBootloader() {
    mode = Mode::Bootloader;
    bootInput.clear();
    const Reply greeting = boot.powerOn();
    bootEndpoint = std::make_unique<PtyEndpoint>();
    if (bootEndpoint->open(nullptr)) {
        // The handler keeps the port it belongs to, so that the reply goes back to the port that
        // asked.
        PtyEndpoint *port = bootEndpoint.get();
        connect(port, &PtyEndpoint::received, this,
                [this, port](const QByteArray &bytes) { takeForBootloader(port, bytes); });
        send(port, greeting);
        list(bootPortDescription());
    } else {
        // Without its own port the bootloader still speaks on the serial line; the null pointer
        // tells the other methods that there is nothing to list or remove.
        bootEndpoint.reset();
    }
    send(&endpoint, greeting);
}

void SimulatedUnit::restart() {
    // This can be called at any moment, so a pending power-on or firmware start must not fire
    // afterwards.
    powerOnTimer.stop();
    firmwareStartTimer.stop();
    removeBootPort();
    const QString version = boot.imageVersion();
    // With no version from an image, the firmware keeps the one it had.
    if (!version.isEmpty())
        firmware.configuration().fw = version;
    mode = Mode::Firmware;
    list(portDescription());
}

void SimulatedUnit::removeBootPort() {
    if (!bootEndpoint)
        return;
    // The path is needed for unlisting, so this comes before the endpoint is destroyed.
    unlist(bootEndpoint->portPath());
    bootEndpoint.reset();
}

void SimulatedUnit::list(const PortDescription &port) {
    if (ports)
        ports->addPort(port);
}

void SimulatedUnit::unlist(const QString &systemLocation) {
    if (ports)
        ports->removePort(systemLocation);
}

void SimulatedUnit::take(const QByteArray &bytes) {
    if (mode == Mode::Bootloader) {
        takeForBootloader(&endpoint, bytes);
        return;
    }
    // Bytes that arrive while the unit is off are lost and do not show in receivedBytes().
    if (mode == Mode::Off)
        return;
    input += bytes;
    // Marks where the new commands begin: with 3 known before and 5 after, those at 3 and 4 are
    // announced, before any reply is sent.
    const int before = protocol.commands().size();
    const QList<Reply> replies = protocol.feed(bytes);
    for (int i = before; i < protocol.commands().size(); ++i)
        emit commandReceived(protocol.commands().at(i));
    for (Reply reply : replies) {
        // The delay shifts every chunk alike and keeps their spacing: with 200 ms, chunks due at 0
        // and 50 leave at 200 and 250.
        for (ReplyChunk &chunk : reply)
            chunk.atMs += replyDelayMs;
        send(&endpoint, reply);
    }
}

// This runs inside a signal of the port the bytes came from, so a vanishing boot port is removed
// from a later turn of the event loop and not destroyed while it is still emitting.
void SimulatedUnit::takeForBootloader(PtyEndpoint *from, const QByteArray &bytes) {
    bootInput += bytes;
    send(from, boot.feed(bytes));
    // After the acknowledgement has gone out.
    if (boot.vanishing() && from == bootEndpoint.get())
        QTimer::singleShot(0, this, [this] { removeBootPort(); });
    // Bytes that arrive during the wait do not push the firmware's start back.
    if (boot.restartRequested() && !firmwareStartTimer.isActive())
        firmwareStartTimer.start(kFirmwareStartMs);
}

// A chunk due at once goes at once, so that it is on the line before anything that follows.
void SimulatedUnit::send(PtyEndpoint *to, const Reply &reply) {
    for (const ReplyChunk &chunk : reply) {
        if (chunk.atMs <= 0) {
            to->write(chunk.bytes);
            continue;
        }
        // The boot port may be destroyed before the timer fires; the pointer is then null and the
        // chunk is dropped. The count still goes down, so isAnswering() does not stay true for it.
        QPointer<PtyEndpoint> target(to);
        ++chunksScheduled;
        QTimer::singleShot(chunk.atMs, this, [this, target, bytes = chunk.bytes] {
            --chunksScheduled;
            if (target)
                target->write(bytes);
        });
    }
}
