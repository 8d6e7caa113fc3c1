#include "masterthread.h"

#include "diagnostics.h"
#include "linkfailure.h"
#include "portio.h"
#include "protocoltimings.h"
#include "replycollector.h"
#include "requestmask.h"
#include "upgrade/firmwareupgrade.h"

#include <QElapsedTimer>
#include <QMutexLocker>
#include <QSerialPort>
#include <QTime>
#include <QVariantMap>

const QString MasterThread::kUpgradePrefix = UpgradeRequest::checkedPrefix();
const QString MasterThread::kUncheckedUpgradePrefix = UpgradeRequest::uncheckedPrefix();
const QString MasterThread::kBootloaderProbe = QStringLiteral("_probe_bootloader");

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

// A text that names no choice leaves the setting as it was.
template <typename T, size_t N>
void applyChoice(const Choice<T> (&choices)[N], const QString &text, T &setting) {
    for (const Choice<T> &choice : choices) {
        if (text == QLatin1String(choice.text)) {
            setting = choice.value;
            return;
        }
    }
}

// How a reply ended, as the pages are told it.
QString endName(ReplyEnding ending) {
    switch (ending) {
    case ReplyEnding::Completion:
        return QStringLiteral("completion");
    case ReplyEnding::Window:
        return QStringLiteral("window");
    case ReplyEnding::Ceiling:
        return QStringLiteral("ceiling");
    case ReplyEnding::Limit:
        return QStringLiteral("limit");
    }
    return QString();
}

// The unit's bytes as text, up to and not including the first NUL byte.
QString textUpToNul(const QByteArray &bytes) {
    const int nul = bytes.indexOf('\0');
    return QString::fromUtf8(nul >= 0 ? bytes.left(nul) : bytes);
}

} // namespace

MasterThread::MasterThread(QObject *parent)
    : MasterThread(std::make_shared<SystemPortEnumerator>(), parent) {}

MasterThread::MasterThread(std::shared_ptr<const PortEnumerator> ports, QObject *parent)
    : QThread(parent), discovery(std::move(ports)) {
    discovery.setChangeListener([this] { publishStatus(); });
    // The first look before any page asks: the exchanges and the pages find the list filled.
    discovery.look();
    publishStatus();
    start(QThread::InheritPriority);
}

MasterThread::~MasterThread() {
    {
        QMutexLocker lock(&mutex);
        quit = true;
        cond.wakeOne();
    }
    wait();
}

int MasterThread::transaction(const QString &portName, int waitTimeout, const QString &request) {
    qCDebug(lcSerial) << "transaction" << portName << waitTimeout << maskPassword(request);
    discovery.look();
    QMutexLocker lock(&mutex);
    Exchange exchange{++lastExchange, portName, waitTimeout, request, offlineUnit};
    if (UpgradeRequest::parse(request)) {
        exchange.upgradeBehindAnother = upgradesAsked > 0;
        ++upgradesAsked;
    }
    if (offlineUnit) {
        exchange.portName = offlineUnit->port().systemLocation;
    } else if (isUSB) {
        exchange.portName = watchedUnitPort();
        emit outcomes.signalSetPortName(exchange.portName);
    }
    requests.enqueue(exchange);
    if (!isRunning())
        start(QThread::InheritPriority);
    else
        cond.wakeOne();
    qCDebug(lcSerial) << "---end transaction";
    return exchange.number;
}

void MasterThread::configurePort(const QString &baudRate, const QString &parity,
                                 const QString &dataBits, const QString &stopBits, bool isUSB) {
    discovery.look();
    {
        QMutexLocker lock(&mutex);
        applyLine(baudRate, parity, dataBits, stopBits, isUSB);
    }
    publishStatus();
}

void MasterThread::applyLine(const QString &baudRate, const QString &parity,
                             const QString &dataBits, const QString &stopBits, bool isUSB) {
    qCDebug(lcSerial) << "configurePort";
    qCDebug(lcSerial) << baudRate << parity << dataBits << stopBits << isUSB;
    applyChoice(kBaudRates, baudRate, this->baudRate);
    applyChoice(kParities, parity, this->parity);
    applyChoice(kDataBits, dataBits, this->dataBits);
    applyChoice(kStopBits, stopBits, this->stopBits);
    this->isUSB = isUSB;
    if (isUSB) {
        qCDebug(lcSerial) << "USB mode";
        this->baudRate = QSerialPort::Baud9600;
        this->parity = QSerialPort::NoParity;
        this->dataBits = QSerialPort::Data8;
        this->stopBits = QSerialPort::OneStop;
        emit outcomes.signalSetPortName(watchedUnitPort());
    }
}

void MasterThread::setLine(bool isUSB, const QString &serialLinePort) {
    {
        QMutexLocker lock(&mutex);
        qCDebug(lcSerial) << "setLine" << isUSB << serialLinePort;
        this->isUSB = isUSB;
        this->serialLinePort = serialLinePort;
    }
    publishStatus();
}

void MasterThread::setFullReplyWindow(bool full) {
    QMutexLocker lock(&mutex);
    qCDebug(lcSerial) << "setFullReplyWindow" << full;
    fullReplyWindow = full;
}

MasterThread::LineSettings MasterThread::lineSettings() const {
    QMutexLocker lock(&mutex);
    return LineSettings{baudRate, parity, dataBits, stopBits, isUSB, fullReplyWindow};
}

// The status follows at the worker's next look at the ports, on its own thread: told from
// here it would reach the page in the middle of the script that switched.
void MasterThread::workOffline(std::shared_ptr<InProcessUnit> unit) {
    QMutexLocker lock(&mutex);
    offlineUnit = std::move(unit);
}

void MasterThread::workOnline() {
    QMutexLocker lock(&mutex);
    offlineUnit.reset();
}

bool MasterThread::isOffline() const {
    QMutexLocker lock(&mutex);
    return offlineUnit != nullptr;
}

QList<PortDescription> MasterThread::portDescriptions() const {
    {
        QMutexLocker lock(&mutex);
        if (offlineUnit)
            return {offlineUnit->port()};
    }
    return discovery.ports();
}

QVariantList MasterThread::availablePorts() const {
    QVariantList result;
    for (const PortDescription &port : portDescriptions())
        result << port.systemLocation;
    return result;
}

QVariantList MasterThread::portList() const {
    QVariantList result;
    for (const PortDescription &port : portDescriptions())
        result << portRecord(port);
    return result;
}

QString MasterThread::getPortNameBySystemLocation(const QString &systemLocation) const {
    {
        QMutexLocker lock(&mutex);
        if (offlineUnit)
            return offlineUnit->port().systemLocation == systemLocation
                       ? offlineUnit->port().portName
                       : QString();
    }
    return discovery.portNameBySystemLocation(systemLocation);
}

// The mutex is not held here: transaction() calls this under it.
QString MasterThread::getPortByVendorIdProductId(int vendorId, int productId) const {
    return discovery.systemLocationByIds(vendorId, productId);
}

QString MasterThread::watchedUnitPort() const {
    return discovery.watchedLocationByIds(unitVendorId, unitProductId);
}

QVariantMap MasterThread::unitStatus() const {
    QMutexLocker lock(&statusMutex);
    return status;
}

void MasterThread::lookAtPorts() {
    discovery.look();
    publishStatus();
}

// The status follows the watched list, the mode and whether an exchange runs. Never called
// with the worker's mutex held: a receiver on this thread may ask the worker again.
void MasterThread::publishStatus() {
    bool usb;
    QString linePort;
    std::shared_ptr<InProcessUnit> offline;
    {
        QMutexLocker lock(&mutex);
        usb = isUSB;
        linePort = serialLinePort;
        offline = offlineUnit;
    }
    // While offline the unit in the tool is the only one, whatever is plugged in.
    const UnitSighting sighting =
        offline ? sightUnit({offline->port()}, false, offline->port().systemLocation)
                : sightUnit(discovery.watchedPorts(), usb, linePort);
    static const char *const states[] = {"absent", "present", "bootloader"};
    QVariantMap next;
    {
        QMutexLocker lock(&statusMutex);
        QString state = QLatin1String(states[int(sighting.state)]);
        if (unitLost)
            state = QStringLiteral("absent");
        else if (exchangeRunning && sighting.state == UnitSighting::State::Present)
            state = QStringLiteral("busy");
        const bool seen = state != QLatin1String("absent");
        next = {{QStringLiteral("state"), state},
                {QStringLiteral("port"), seen ? sighting.portName : QString()},
                {QStringLiteral("location"), seen ? sighting.location : QString()}};
        if (next == status)
            return;
        status = next;
    }
    qCDebug(lcSerial) << "unit status" << next.value(QStringLiteral("state")).toString()
                      << next.value(QStringLiteral("location")).toString();
    emit unitStatusChanged(next);
}

void MasterThread::setExchangeRunning(bool running) {
    {
        QMutexLocker lock(&statusMutex);
        exchangeRunning = running;
        unitLost = false;
    }
    if (running)
        publishStatus();
    else
        lookAtPorts();
}

void MasterThread::run() {
    // The port is created and destroyed on the worker thread, the only one that touches it.
    QSerialPort serialPort;
    port = &serialPort;
    Exchange exchange;
    LineSettings settings;
    QElapsedTimer sinceLook;
    sinceLook.start();
    for (;;) {
        const Next next = takeNextExchange(exchange, settings, sinceLook.elapsed());
        if (next == Next::Quit)
            break;
        if (next == Next::Look) {
            lookAtPorts();
            sinceLook.restart();
            continue;
        }
        if (!exchange.unit)
            letTheUnitSettle();
        emit exchangeStarted(exchange.number);
        setExchangeRunning(true);
        const std::optional<UpgradeRequest> upgrade = UpgradeRequest::parse(exchange.request);
        const bool probe = exchange.request == kBootloaderProbe;
        if (exchange.unit) {
            exchangeInProcess(exchange, upgrade.has_value() || probe);
        } else if (upgrade && exchange.upgradeBehindAnother) {
            refuseSecondUpgrade();
        } else if (upgrade) {
            qCDebug(lcSerial) << "_upgrade_fw";
            upgradeFirmware(exchange, *upgrade, settings);
        } else if (probe) {
            probeForBootloader(exchange, settings);
        } else {
            sendCommand(exchange, settings);
        }
        setExchangeRunning(false);
        if (upgrade) {
            QMutexLocker lock(&mutex);
            --upgradesAsked;
        }
        sinceLook.restart();
    }
    port = nullptr;
}

// Waits for the next stored request and copies it with the line settings, under the mutex,
// so that calls arriving mid-exchange are neither lost nor disturb it; or, when the watch's
// interval has passed first, says it is time to look at the ports. Quit when quitting: an
// exchange already running finishes, none starts after the quit.
MasterThread::Next MasterThread::takeNextExchange(Exchange &exchange, LineSettings &settings,
                                                  qint64 sinceLookMs) {
    QElapsedTimer waited;
    waited.start();
    const qint64 intervalMs = protocolTimings().portWatchIntervalMs;
    QMutexLocker lock(&mutex);
    while (!quit && requests.isEmpty()) {
        const qint64 remainingMs = intervalMs - sinceLookMs - waited.elapsed();
        if (remainingMs <= 0)
            return Next::Look;
        cond.wait(&mutex, ulong(remainingMs));
    }
    if (quit)
        return Next::Quit;
    exchange = requests.dequeue();
    settings = LineSettings{baudRate, parity, dataBits, stopBits, isUSB, fullReplyWindow};
    return Next::Exchange;
}

// Opens the exchange's port with its line settings, after handing on what the unit sent
// since the last exchange; when it does not open, tells why and gives false.
bool MasterThread::openForExchange(const Exchange &exchange, const LineSettings &settings) {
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
    port->setPortName(exchange.portName);
    qCDebug(lcSerial) << exchange.portName;

    if (!port->open(QIODevice::ReadWrite)) {
        // A port that is gone shows in the status before the failure reaches the pages.
        lookAtPorts();
        const QString name = getPortNameBySystemLocation(exchange.portName);
        const bool held = heldByAnotherProgram(*port);
        emit outcomes.failure(
            LinkFailure::portNotOpened(settings.isUSB, exchange.portName, port->error(), held)
                .record());
        if (held)
            emit outcomes.error(QStringLiteral("The port %1 is in use by another program")
                                    .arg(name.isEmpty() ? exchange.portName : name));
        else
            emit outcomes.error(
                QStringLiteral("Can't open %1, error code %2").arg(name).arg(uint(port->error())));
        return false;
    }
    return true;
}

void MasterThread::sendCommand(const Exchange &exchange, const LineSettings &settings) {
    const ProtocolTimings timings = protocolTimings();
    if (!openForExchange(exchange, settings))
        return;

    handOnLateText();
    emit outcomes.sending(maskPassword(exchange.request));
    writeToPort((QChar(kEscapeByte) + QLatin1String(kFrameWord) + exchange.request +
                 QLatin1String(kFrameLineEnd))
                    .toLocal8Bit());
    settleFor(unitBusyMs(exchange.request, timings));

    const Collected collected =
        collectReply(timings, exchange.request,
                     settings.fullReplyWindow ? ReplyEnd::FullWindow : ReplyEnd::AtCompletion);
    emitUnitText(collected.lateText);
    if (collected.reply.isEmpty()) {
        qCDebug(lcSerial) << "Time out";
        lookAtPorts();
        const QString time = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
        emit outcomes.failure(LinkFailure::noAnswer(exchange.portName, time).record());
        emit outcomes.timeout(QStringLiteral("Wait read response timeout %1.").arg(time));
        return;
    }

    // The reply has ended: it goes out at once, while the closing escape settles (see
    // letTheUnitSettle).
    writeToPort(QByteArray(1, kEscapeByte));
    settleFor(timings.discardPauseMs);
    emit outcomes.replyEnd({{QStringLiteral("end"), collected.end}});
    emit outcomes.response(textUpToNul(collected.reply));
}

// A unit already in its bootloader would take a text frame's escape byte as its own, stop at
// its prompt and take the rest of the frame for a bootloader command: the escape byte goes out
// alone, as after every exchange, and the answer is awaited until the prompt comes or the
// window has passed.
void MasterThread::probeForBootloader(const Exchange &exchange, const LineSettings &settings) {
    if (!openForExchange(exchange, settings))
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

// The in-process unit answers at once and whole: its reply ends the exchange as the
// unit's would. No firmware goes to it. A serial port still open from before is let go.
void MasterThread::exchangeInProcess(const Exchange &exchange, bool upgrade) {
    if (port->isOpen()) {
        handOnLateText();
        port->close();
    }
    if (upgrade) {
        emit outcomes.error(QStringLiteral("No firmware upgrade while working offline"));
        return;
    }
    emit outcomes.sending(maskPassword(exchange.request));
    const QByteArray reply = exchange.unit->answer(exchange.request);
    if (reply.isEmpty()) {
        emit outcomes.timeout(QStringLiteral("Wait read response timeout %1.")
                                  .arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))));
        return;
    }
    // The unit inside the tool answers whole and at once: whether it ended at its completion
    // text is judged as on the line.
    ReplyCollector collector(protocolTimings(), exchange.request);
    collector.take(reply, 0);
    emit outcomes.replyEnd({{QStringLiteral("end"), endName(collector.ending())}});
    emit outcomes.response(textUpToNul(reply));
}

// The next request waits for the later of the two.
void MasterThread::settleFor(qint64 ms) {
    const QDeadlineTimer deadline(ms, Qt::PreciseTimer);
    if (deadline.deadlineNSecs() > unitSettled.deadlineNSecs())
        unitSettled = deadline;
}

// No exchange starts within the pause after the closing escape: what the unit sends then is
// not part of the next reply. It stays on the line until the next exchange hands it on. Nor
// does one start while the unit may still be busy with the last request.
void MasterThread::letTheUnitSettle() {
    const qint64 remainingMs = unitSettled.remainingTime();
    if (remainingMs > 0)
        msleep(ulong(remainingMs));
    unitSettled = QDeadlineTimer();
}

// Collects the reply until the collector says it is complete. The thread sleeps in the
// port's wait instead of polling.
MasterThread::Collected MasterThread::collectReply(const ProtocolTimings &timings,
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
            msleep(ulong(qMax<qint64>(0, collector.endMs() - clock.elapsed())));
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
                     cut ? QStringLiteral("unplugged") : endName(collector.ending())};
}

// What the unit sent after the last reply ended (a late notice), buffered or still in the
// driver, is its own text: handed on as such, never taken for part of the next reply. Up to
// the reply limit; the rest of a flood is let go.
void MasterThread::handOnLateText() {
    QByteArray late = port->readAll();
    while (late.size() < kReplyLimitBytes && port->waitForReadyRead(0))
        late += port->readAll();
    port->clear(QSerialPort::Input);
    emitUnitText(late.left(kReplyLimitBytes));
}

// Line breaks alone say nothing.
void MasterThread::emitUnitText(const QByteArray &text) {
    if (!text.trimmed().isEmpty())
        emit outcomes.unitText(textUpToNul(text));
}

void MasterThread::writeToPort(const QByteArray &bytes) {
    if (!writeAndDrain(*port, bytes, protocolTimings().writeDrainLimitMs))
        reportPortError();
}

void MasterThread::unitGone() {
    {
        QMutexLocker lock(&statusMutex);
        unitLost = true;
    }
    lookAtPorts();
}

void MasterThread::reportPortError() {
    if (portErrorReported)
        return;
    portErrorReported = true;
    qCDebug(lcSerial) << "Port error" << uint(port->error()) << port->errorString();
}

// USB or RS-232 as the line settings stood when the exchange began, taken with them.
QVariantMap MasterThread::upgradeState() const {
    QMutexLocker lock(&statusMutex);
    return {{QStringLiteral("running"), upgradeRunning},
            {QStringLiteral("progress"), upgradeRunning ? upgradeProgress : QString()},
            {QStringLiteral("outcome"), upgradeOutcome}};
}

// While running, `text` is its last progress; at the end, its outcome.
void MasterThread::noteUpgrade(bool running, const QString &text) {
    QMutexLocker lock(&statusMutex);
    upgradeRunning = running;
    if (running)
        upgradeProgress = text;
    else
        upgradeOutcome = text;
}

void MasterThread::refuseSecondUpgrade() {
    qCDebug(lcSerial) << "Upgrade refused: another is running";
    emit outcomes.failure(LinkFailure{QStringLiteral("upgrade_running"), {}}.record());
    emit outcomes.error(QStringLiteral("Another firmware upgrade is running"));
}

void MasterThread::upgradeFirmware(const Exchange &exchange, const UpgradeRequest &upgrade,
                                   const LineSettings &settings) {
    const FirmwareUpgrade::Identities identities{{unitVendorId, unitProductId},
                                                 {bootVendorIdA, bootProductIdA},
                                                 {bootVendorIdB, bootProductIdB}};
    noteUpgrade(true, QString());
    FirmwareUpgrade::Reports reports{
        [this](const QString &s) {
            noteUpgrade(true, s);
            emit outcomes.progress(s);
        },
        [this](const QString &s) {
            noteUpgrade(false, s);
            emit outcomes.response(s);
        },
        [this](const QString &s) {
            noteUpgrade(false, s);
            emit outcomes.error(s);
        },
        [this] {
            QMutexLocker lock(&mutex);
            return quit;
        },
        [this](const QVariantMap &failure) { emit outcomes.failure(failure); }};
    FirmwareUpgrade(*port, discovery, identities, std::move(reports))
        .run(upgrade, exchange.portName, settings.isUSB);
}
