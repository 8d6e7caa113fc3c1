#include "firmwareupgrade.h"

#include "diagnostics.h"
#include "firmwareimage.h"
#include "portio.h"
#include "protocoltimings.h"

#include <QDeadlineTimer>
#include <QThread>

using Step = BootloaderDownload::Step;
using Outcome = BootloaderDownload::Outcome;

// The port and the discovery are held by reference and must outlive this object. Of the callbacks,
// `failure` alone is tested before its call, so the others must be set.
FirmwareUpgrade::FirmwareUpgrade(QSerialPort &port, const PortDiscovery &discovery,
                                 const Identities &identities, Reports reports)
    : port(port), discovery(discovery), identities(identities), reports(std::move(reports)) {}

void FirmwareUpgrade::run(const UpgradeRequest &request, const QString &portName, bool usb) {
    qCDebug(lcSerial) << "upgradeFirmware";
    qCDebug(lcSerial) << "Open file";
    FirmwareImage image;
    const QString openError = image.open(request.path);
    if (!openError.isEmpty()) {
        qCDebug(lcSerial) << openError;
        tellFailure(request.path.isEmpty() ? LinkFailure{QStringLiteral("upgrade_no_file"), {}}
                                           : LinkFailure{QStringLiteral("upgrade_file_not_opened"),
                                                         {{QStringLiteral("path"), request.path}}});
        reports.error(openError);
        return;
    }
    // Nothing reaches the unit, not even the power-cycle request, for an image it cannot
    // take whole, or one the technician did not choose to send as it is.
    if (const std::optional<UpgradeRequest::Refusal> refusal = request.refusal(image.content())) {
        qCDebug(lcSerial) << refusal->text;
        tellFailure(refusal->failure);
        reports.error(refusal->text);
        return;
    }
    const ProtocolTimings timings = protocolTimings();
    writeDrainLimitMs = timings.writeDrainLimitMs;
    BootloaderDownload download(usb ? BootloaderDownload::Link::Usb
                                    : BootloaderDownload::Link::Serial,
                                image, portName, timings.upgrade);
    clock.start();
    Step step = download.start();
    for (;;) {
        if (download.canStop() && reports.stopRequested())
            step = download.stop();
        const Outcome outcome = perform(step);
        if (step.kind == Step::Kind::Succeed) {
            restorePort(portName);
            return;
        }
        if (step.kind == Step::Kind::Fail)
            return;
        step = download.next(outcome);
    }
}

void FirmwareUpgrade::tellFailure(const LinkFailure &failure) {
    // An empty code means the cause is unknown. Calling an empty std::function would throw, hence
    // the second test.
    if (!failure.code.isEmpty() && reports.failure)
        reports.failure(failure.record());
}

Outcome FirmwareUpgrade::perform(const Step &step) {
    Outcome outcome;
    switch (step.kind) {
    case Step::Kind::Report:
        reports.progress(step.text);
        break;
    case Step::Kind::ConfigureLink:
        configureLink();
        break;
    case Step::Kind::LookForBootloader:
        outcome.location = findBootloader();
        break;
    case Step::Kind::Pause:
        QThread::msleep(ulong(step.ms));
        break;
    case Step::Kind::OpenPort:
        outcome.opened = open(step.location, outcome);
        break;
    case Step::Kind::Write:
        outcome.written = write(step.bytes);
        break;
    case Step::Kind::Read:
        outcome.chunk = read(step.maxBytes, step.ms);
        break;
    case Step::Kind::Discard:
        discard();
        break;
    case Step::Kind::Succeed:
        reports.response(step.text);
        break;
    case Step::Kind::Fail:
        tellFailure(step.failure);
        reports.error(step.text);
        break;
    }
    // Taken after the step, so the time includes however long it blocked; 2,500,000 ns becomes
    // 2500 us.
    outcome.nowUs = clock.nsecsElapsed() / 1000;
    return outcome;
}

// The bootloader's line settings, whatever the configured ones are; the next text
// transaction applies those again.
void FirmwareUpgrade::configureLink() {
    // Settings made on a closed port take effect at the next open, so this step has to come before
    // OpenPort.
    port.close();
    port.clearError();
    port.setBaudRate(QSerialPort::Baud38400);
    port.setParity(QSerialPort::NoParity);
    port.setFlowControl(QSerialPort::NoFlowControl);
    port.setDataBits(QSerialPort::Data8);
    port.setStopBits(QSerialPort::OneStop);
}

QString FirmwareUpgrade::findBootloader() const {
    const QString first = lookUp(identities.bootA);
    return first.isEmpty() ? lookUp(identities.bootB) : first;
}

QString FirmwareUpgrade::lookUp(const UsbIdentity &identity) const {
    const QString location = discovery.systemLocationByIds(identity.vendorId, identity.productId);
    qCDebug(lcSerial) << location;
    return location;
}

bool FirmwareUpgrade::open(const QString &location, Outcome &outcome) {
    port.setPortName(location);
    // Clears any earlier error, so the code reported below belongs to this attempt.
    port.clearError();
    if (port.open(QIODevice::ReadWrite))
        return true;
    outcome.portName = discovery.portNameBySystemLocation(location);
    outcome.errorCode = uint(port.error());
    return false;
}

// Takes what has come, waiting on the port (not spinning) up to `waitMs` when nothing has.
QByteArray FirmwareUpgrade::read(int maxBytes, int waitMs) {
    // With no port to wait on, the full wait is slept, so a counted series of polls does not run
    // out at once.
    if (!port.isOpen()) {
        QThread::msleep(ulong(waitMs));
        return QByteArray();
    }
    if (port.bytesAvailable() == 0) {
        // Started before the wait, so the time left is known if the device vanishes midway: with
        // 100 ms asked and the loss seen after 30, the sleep below lasts 70.
        QDeadlineTimer deadline(waitMs);
        // A false result covers both a timeout and an error. After a plain timeout the code falls
        // through and returns an empty chunk.
        if (!port.waitForReadyRead(waitMs) && deviceLost(port)) {
            // The device went away: nothing more can come, but the wait keeps its length.
            qCDebug(lcSerial) << "Port error" << uint(port.error()) << port.errorString();
            port.close();
            // A deadline that never expires reports -1, which the cast would turn into an enormous
            // sleep; qMax makes it 0.
            QThread::msleep(ulong(qMax<qint64>(0, deadline.remainingTime())));
            return QByteArray();
        }
    }
    // Bytes beyond `maxBytes` stay in the port's buffer for the next read.
    return maxBytes > 0 ? port.read(maxBytes) : port.readAll();
}

// Drops what the port holds and what the system has received for it.
void FirmwareUpgrade::discard() {
    if (!port.isOpen())
        return;
    // readAll() empties only the port object's own buffer; the zero wait first moves in what the
    // system holds, without blocking.
    port.waitForReadyRead(0);
    port.readAll();
}

// A port closed since (its device went away) takes nothing.
bool FirmwareUpgrade::write(const QByteArray &bytes) {
    return port.isOpen() && writeAndDrain(port, bytes, writeDrainLimitMs);
}

// After the restart command: the port goes back to the unit's own name and is closed, and
// the unit's port is looked up for the log.
void FirmwareUpgrade::restorePort(const QString &savedPortName) {
    port.setPortName(savedPortName);
    if (port.isOpen()) {
        // Hands over bytes still buffered before the port closes.
        port.flush();
        port.close();
    }
    lookUp(identities.unit);
}
