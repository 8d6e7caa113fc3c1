/*
 * Runs a simulated unit through three modes: firmware, off and bootloader. Bytes from the serial
 * line reach take(), which hands them to the command protocol or the bootloader according to the
 * mode; the protocol calls answer() for a command, and the reply goes out through the outlet of
 * its port. A power cycle leads by timer to startBootloader(), and a restart request there leads
 * by another timer to restart(). The serial line's endpoint lasts through all modes, while the
 * bootloader's own endpoint and outlet exist only for a time. The port list, if one is set, is
 * updated along the way.
 */
#include "simulatedunit.h"

#include "simulatedportenumerator.h"
#include "unitinterface.h"

#include <QTimer>

namespace {

// Names the port by the tail of its path: "/dev/pts/3" becomes "pts/3".
PortDescription describe(const QString &path, quint16 vendorId, quint16 productId) {
    PortDescription port;
    port.systemLocation = path;
    port.portName = path.mid(path.indexOf(QLatin1String("pts/")));
    port.description = QStringLiteral("TR850 (simulated)");
    port.vendorId = vendorId;
    port.productId = productId;
    return port;
}

} // namespace

SimulatedUnit::SimulatedUnit(UnitLanguage language, LineBreaks breaks, QObject *parent)
    : QObject(parent), firmware(language, breaks),
      handler([this](const QString &line) { return firmwareReply(line); }),
      protocol([this](const QString &line) { return answer(line); }) {
    connect(&endpoint, &PtyEndpoint::received, this, &SimulatedUnit::take);
    protocol.setEscapeHandler([this] { takeEscape(); });
    restartEndTimer.setSingleShot(true);
    restartEndTimer.setTimerType(Qt::PreciseTimer);
    connect(&restartEndTimer, &QTimer::timeout, this, &SimulatedUnit::watchRestart);
    loneEscapeTimer.setSingleShot(true);
    connect(&loneEscapeTimer, &QTimer::timeout, this, [this] { protocol.takeHeldEscape(); });
    powerOnTimer.setSingleShot(true);
    connect(&powerOnTimer, &QTimer::timeout, this, &SimulatedUnit::startBootloader);
    firmwareStartTimer.setSingleShot(true);
    connect(&firmwareStartTimer, &QTimer::timeout, this, &SimulatedUnit::restart);
}

// The port list is shared and may outlive the unit, so both ports are taken off it here.
SimulatedUnit::~SimulatedUnit() {
    removeBootPort();
    unlist(endpoint.portPath());
}

bool SimulatedUnit::start(QString *errorText) {
    return endpoint.open(errorText);
}

// While the bootloader has its own port, only that one goes and the serial line stays open.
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
    if (endpoint.isOpen())
        return true;
    if (!endpoint.open(nullptr))
        return false;
    // In the other modes the line opens but is not listed; restart() lists it when the firmware is
    // back.
    if (mode == Mode::Firmware)
        list(portDescription());
    return true;
}

void SimulatedUnit::setCommandHandler(CommandHandler commandHandler) {
    handler = std::move(commandHandler);
}

// The pace is the one setting the endpoint must be told about. The setters below therefore change
// a copy and come through here, which keeps the firmware and the endpoint in step.
void SimulatedUnit::setBehaviour(const UnitBehaviour &behaviour) {
    firmware.setBehaviour(behaviour);
    endpoint.setLinePaced(behaviour.linePaced);
}

void SimulatedUnit::setLinePaced(bool paced) {
    UnitBehaviour changed = behaviour();
    changed.linePaced = paced;
    setBehaviour(changed);
}

void SimulatedUnit::setReplyDelayMs(int delayMs) {
    UnitBehaviour changed = behaviour();
    changed.replyDelayMs = delayMs;
    setBehaviour(changed);
}

void SimulatedUnit::setCompletionTexts(bool on) {
    firmware.setCompletionTexts(on);
}

// Puts the port of the current mode on the list straight away. When the unit is off there is none
// to add, and the next start adds it. The parameter hides the method of the same name, hence
// this->.
void SimulatedUnit::listOn(std::shared_ptr<SimulatedPortEnumerator> list) {
    ports = std::move(list);
    if (mode == Mode::Firmware)
        this->list(portDescription());
    else if (bootEndpoint)
        this->list(bootPortDescription());
}

void SimulatedUnit::useFirmware() {
    handler = [this](const QString &line) { return firmwareReply(line); };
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
    // A firmware start still pending from an earlier restart request would otherwise bring the
    // unit up during the time it is off.
    firmwareStartTimer.stop();
    mode = Mode::Off;
    unlist(endpoint.portPath());
    removeBootPort();
    // A second power cycle before this runs out starts the wait anew.
    powerOnTimer.start(offMs);
}

void SimulatedUnit::startBootloader() {
    mode = Mode::Bootloader;
    bootInput.clear();
    const Reply greeting = boot.powerOn();
    bootEndpoint = std::make_unique<PtyEndpoint>();
    bootOutlet = std::make_unique<ReplyOutlet>(bootEndpoint.get());
    if (bootEndpoint->open(nullptr)) {
        // Handed to takeForBootloader() with the bytes, so that the answer goes back on the port
        // they came from.
        PtyEndpoint *port = bootEndpoint.get();
        connect(port, &PtyEndpoint::received, this,
                [this, port](const QByteArray &bytes) { takeForBootloader(port, bytes); });
        send(port, greeting);
        // Listed last, when the port is open and its receiver connected, so that whoever opens it
        // on seeing it listed is heard.
        list(bootPortDescription());
    } else {
        // Without a second terminal the bootloader still runs, on the serial line alone.
        bootOutlet.reset();
        bootEndpoint.reset();
    }
    send(&endpoint, greeting);
}

void SimulatedUnit::restart() {
    // Both timers stop, because this can be called directly: a late one would start the bootloader
    // over the running firmware or repeat this start.
    powerOnTimer.stop();
    firmwareStartTimer.stop();
    removeBootPort();
    // Empty leaves the configured version as it was.
    const QString version = boot.imageVersion();
    if (!version.isEmpty())
        firmware.configuration().fw = version;
    mode = Mode::Firmware;
    list(portDescription());
}

void SimulatedUnit::removeBootPort() {
    if (!bootEndpoint)
        return;
    unlist(bootEndpoint->portPath());
    // The outlet goes before its endpoint, whose destructor may still emit drained().
    bootOutlet.reset();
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

// Bytes that come while the unit is off leave no trace. Those that come during a restart are kept
// in input but not acted on, and the bootloader's go to bootInput instead.
void SimulatedUnit::take(const QByteArray &bytes) {
    if (mode == Mode::Bootloader) {
        takeForBootloader(&endpoint, bytes);
        return;
    }
    if (mode == Mode::Off)
        return;
    input += bytes;
    // Whatever follows a held escape byte shows that it was not alone, so the wait ends before the
    // new bytes are fed.
    loneEscapeTimer.stop();
    if (isRestarting())
        return;
    protocol.feed(bytes);
    // The bytes just fed may have held the command that starts a restart.
    watchRestart();
    // Only a unit that stops its output on an escape byte needs to know at once.
    if (behaviour().escapeStopsOutput && isAnswering() && protocol.holdsEscape())
        loneEscapeTimer.start(kLoneEscapeSettleMs);
}

// Each frame is answered as the protocol takes it, so that a lone escape byte after it in the
// same bytes finds its reply already on its way.
Reply SimulatedUnit::answer(const QString &line) {
    // The handler runs before the signal, so receivers see the unit as the command left it, and
    // the reply is sent only after them. The delay is added to every chunk, which keeps the pauses
    // between them: 0 and 50 ms with a delay of 200 become 200 and 250.
    Reply reply = handler(line);
    emit commandReceived(line);
    for (ReplyChunk &chunk : reply)
        chunk.atMs += behaviour().replyDelayMs;
    send(&endpoint, reply);
    return reply;
}

// Cuts off the chunks still to come and the bytes not yet taken; what the terminal already holds
// still reaches the tool.
void SimulatedUnit::takeEscape() {
    if (behaviour().escapeStopsOutput && isAnswering())
        outlet.dropPending();
}

// The factory configuration takes effect when the restart ends, whether or not bytes come.
void SimulatedUnit::watchRestart() {
    // Asked again at each timeout: if the timer fired a little early, the remainder is waited for
    // as well.
    const int leftMs = firmware.restartLeftMs();
    if (leftMs > 0)
        restartEndTimer.start(leftMs);
}

// Removing the boot port is left to the event loop, because this may be running inside that port's
// own received() signal, and deleting the sender there would pull it away in the middle of its
// call.
void SimulatedUnit::takeForBootloader(PtyEndpoint *from, const QByteArray &bytes) {
    bootInput += bytes;
    send(from, boot.feed(bytes));
    // After the acknowledgement has gone out.
    if (boot.vanishing() && from == bootEndpoint.get())
        QTimer::singleShot(0, this, [this] { removeBootPort(); });
    // Bytes arriving after the request do not push the start back, since a running timer is left
    // alone.
    if (boot.restartRequested() && !firmwareStartTimer.isActive())
        firmwareStartTimer.start(kFirmwareStartMs);
}

// The port is told by its address. A reply for a boot port that is gone is dropped.
void SimulatedUnit::send(PtyEndpoint *to, const Reply &reply) {
    if (to == &endpoint)
        outlet.send(reply);
    else if (bootOutlet && to == bootEndpoint.get())
        bootOutlet->send(reply);
}
