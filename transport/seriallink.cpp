#include "seriallink.h"

#include "diagnostics.h"
#include "linkfailure.h"
#include "portio.h"
#include "portwatch.h"
#include "replytext.h"
#include "requestmask.h"
#include "serialsignals.h"
#include "unitinterface.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QThread>
#include <QTime>

SerialLink::SerialLink(PortWatch &watch, SerialSignals &outcomes)
    : watch(watch), outcomes(outcomes) {}

// No exchange starts within the pause after the closing escape: what the unit sends then is
// not part of the next reply. It stays on the line until the next exchange hands it on. Nor
// does one start while the unit may still be busy with the last request.
void SerialLink::waitUntilReady() {
    const qint64 remainingMs = unitSettled.remainingTime();
    if (remainingMs > 0)
        QThread::msleep(ulong(remainingMs));
    unitSettled = QDeadlineTimer();
}

// A serial port still open from before is let go.
void SerialLink::release() {
    if (port && port->isOpen()) {
        handOnLateText();
        port->close();
    }
}

// Opens the exchange's port with its line settings, after handing on what the unit sent
// since the last exchange; when it does not open, tells why and gives false.
bool SerialLink::openForExchange(const QString &portName, const LineSettings &settings) {
    if (port->isOpen()) {
        handOnLateText();
        port->close();
    }
    port->clearError();
    portErrorReported = false;
    port->setBaudRate(settings.baudRate);
    port->setParity(settings.parity);
    port->setDataBits(settings.dataBits);
    port->setStopBits(settings.stopBits);
    port->setPortName(portName);
    qCDebug(lcSerial) << portName;

    if (!port->open(QIODevice::ReadWrite)) {
        // A port that is gone shows in the status before the failure reaches the pages.
        lookAtPorts();
        const QString name = watch.portNameBySystemLocation(portName);
        const bool held = heldByAnotherProgram(*port);
        emit outcomes.failure(
            LinkFailure::portNotOpened(settings.isUSB, portName, port->error(), held).record());
        if (held)
            emit outcomes.error(QStringLiteral("The port %1 is in use by another program")
                                    .arg(name.isEmpty() ? portName : name));
        else
            emit outcomes.error(
                QStringLiteral("Can't open %1, error code %2").arg(name).arg(uint(port->error())));
        return false;
    }
    return true;
}

void SerialLink::sendCommand(const QString &portName, const QString &request,
                             const LineSettings &settings) {
    const ProtocolTimings timings = protocolTimings();
    if (!openForExchange(portName, settings))
        return;

    handOnLateText();
    emit outcomes.sending(maskPassword(request));
    writeToPort(
        (QChar(kEscapeByte) + QLatin1String(kFrameWord) + request + QLatin1String(kFrameLineEnd))
            .toLocal8Bit());
    settleFor(unitBusyMs(request, timings));

    const Collected collected = collectReply(
        timings, request, settings.fullReplyWindow ? ReplyEnd::FullWindow : ReplyEnd::AtCompletion);
    emitUnitText(collected.lateText);
    if (collected.reply.isEmpty()) {
        qCDebug(lcSerial) << "Time out";
        lookAtPorts();
        const QString time = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
        emit outcomes.failure(LinkFailure::noAnswer(portName, time).record());
        emit outcomes.timeout(QStringLiteral("Wait read response timeout %1.").arg(time));
        return;
    }

    // The reply has ended: it goes out at once, while the closing escape settles (see
    // waitUntilReady).
    writeToPort(QByteArray(1, kEscapeByte));
    settleFor(timings.discardPauseMs);
    emit outcomes.replyEnd({{QStringLiteral("end"), collected.end}});
    emit outcomes.response(textUpToNul(collected.reply));
}

// A unit already in its bootloader would take a text frame's escape byte as its own, stop at
// its prompt and take the rest of the frame for a bootloader command: the escape byte goes out
// alone, as after every exchange, and the answer is awaited until the prompt comes or the
// window has passed.
void SerialLink::probeForBootloader(const QString &portName, const LineSettings &settings) {
    if (!openForExchange(portName, settings))
        return;
    handOnLateText();
    qCDebug(lcSerial) << "Bootloader probe";
    writeToPort(QByteArray(1, kEscapeByte));
    const QDeadlineTimer window(protocolTimings().upgrade.bootloaderPromptWindowMs);
    QByteArray received;
    while (!received.contains(kBootloaderPrompt) && !window.hasExpired()) {
        if (port->waitForReadyRead(int(window.remainingTime()))) {
            received += port->readAll();
        } else if (deviceLost(*port)) {
            reportPortError();
            port->close();
            unitGone();
            break;
        }
    }
    const int prompt = received.indexOf(kBootloaderPrompt);
    const QByteArray answer = prompt < 0 ? received : received.left(prompt + 1);
    qCDebug(lcSerial) << (prompt < 0 ? "No bootloader prompt" : "Bootloader prompt");
    emit outcomes.replyEnd({{QStringLiteral("end"),
                             prompt < 0 ? QStringLiteral("window") : QStringLiteral("prompt")}});
    emit outcomes.response(textUpToNul(answer));
}

void SerialLink::upgradeFirmware(const QString &portName, const UpgradeRequest &request,
                                 const LineSettings &settings, FirmwareUpgrade::Reports reports) {
    const FirmwareUpgrade::Identities identities{{kUnitVendorId, kUnitProductId},
                                                 {kBootVendorIdA, kBootProductIdA},
                                                 {kBootVendorIdB, kBootProductIdB}};
    FirmwareUpgrade(*port, watch.discovery(), identities, std::move(reports))
        .run(request, portName, settings.isUSB);
}

// The next request waits for the later of the two.
void SerialLink::settleFor(qint64 ms) {
    const QDeadlineTimer deadline(ms, Qt::PreciseTimer);
    if (deadline.deadlineNSecs() > unitSettled.deadlineNSecs())
        unitSettled = deadline;
}

// Collects the reply until the collector says it is complete. The thread sleeps in the
// port's wait instead of polling.
SerialLink::Collected SerialLink::collectReply(const ProtocolTimings &timings,
                                               const QString &request, ReplyEnd end) {
    const QString word = request.section(QLatin1Char(' '), 0, 0);
    ReplyCollector collector(timings, request, end, echoingCommands.contains(word));
    QElapsedTimer clock;
    clock.start();
    bool lost = false;
    qint64 remainingMs;
    while ((remainingMs = collector.endMs() - clock.elapsed()) > 0) {
        if (port->waitForReadyRead(int(remainingMs))) {
            collector.take(port->readAll(), clock.elapsed());
        } else if (deviceLost(*port)) {
            // The device went away: nothing more can come, but the window keeps its length.
            // The pages hear at once that the unit is gone, before the exchange fails.
            lost = true;
            reportPortError();
            port->close();
            unitGone();
            QThread::msleep(ulong(qMax<qint64>(0, collector.endMs() - clock.elapsed())));
        }
    }
    if (collector.droppedBytes() > 0)
        qCDebug(lcSerial) << "Reply limit" << kReplyLimitBytes << "bytes reached,"
                          << collector.droppedBytes() << "bytes dropped";
    if (collector.echoed())
        echoingCommands.insert(word);
    else if (!collector.reply().isEmpty())
        echoingCommands.remove(word);
    // A reply the port lost before its completion text came is cut short.
    const bool cut = lost && collector.ending() != ReplyEnding::Completion;
    return Collected{collector.reply(), collector.lateText(),
                     cut ? QStringLiteral("unplugged") : replyEndName(collector.ending())};
}

// What the unit sent after the last reply ended (a late notice), buffered or still in the
// driver, is its own text: handed on as such, never taken for part of the next reply. Up to
// the reply limit; the rest of a flood is let go.
void SerialLink::handOnLateText() {
    QByteArray late = port->readAll();
    while (late.size() < kReplyLimitBytes && port->waitForReadyRead(0))
        late += port->readAll();
    port->clear(QSerialPort::Input);
    emitUnitText(late.left(kReplyLimitBytes));
}

// Line breaks alone say nothing.
void SerialLink::emitUnitText(const QByteArray &text) {
    if (!text.trimmed().isEmpty())
        emit outcomes.unitText(textUpToNul(text));
}

void SerialLink::writeToPort(const QByteArray &bytes) {
    if (!writeAndDrain(*port, bytes, protocolTimings().writeDrainLimitMs))
        reportPortError();
}

void SerialLink::lookAtPorts() {
    watch.look();
    watch.tell();
}

void SerialLink::unitGone() {
    watch.unitLost();
    lookAtPorts();
}

void SerialLink::reportPortError() {
    if (portErrorReported)
        return;
    portErrorReported = true;
    qCDebug(lcSerial) << "Port error" << uint(port->error()) << port->errorString();
}
