#include "masterthread.h"

#include "diagnostics.h"
#include "inprocesslink.h"
#include "linkfailure.h"
#include "protocoltimings.h"
#include "requestmask.h"
#include "seriallink.h"

#include <QElapsedTimer>
#include <QMutexLocker>
#include <QSerialPort>

const QString MasterThread::kUpgradePrefix = UpgradeRequest::checkedPrefix();
const QString MasterThread::kUncheckedUpgradePrefix = UpgradeRequest::uncheckedPrefix();
const QString MasterThread::kBootloaderProbe = QStringLiteral("_probe_bootloader");

MasterThread::MasterThread(QObject *parent)
    : MasterThread(std::make_shared<SystemPortEnumerator>(), parent) {}

// The watch takes its first look before any page asks: the exchanges and the pages find the
// list filled.
MasterThread::MasterThread(std::shared_ptr<const PortEnumerator> ports, QObject *parent)
    : QThread(parent), watch(std::move(ports)),
      serialLink(std::make_shared<SerialLink>(watch, outcomes)) {
    watch.setStatusListener([this](const QVariantMap &status) { emit unitStatusChanged(status); });
    watch.setWakeUp([this] { wakeToTell(); });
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

int MasterThread::transaction(const QString &portName, const QString &request) {
    qCDebug(lcSerial) << "transaction" << portName << maskPassword(request);
    if (const std::optional<UpgradeRequest> upgradeRequest = UpgradeRequest::parse(request))
        return upgrade(portName, *upgradeRequest);
    if (request == kBootloaderProbe)
        return probeForBootloader(portName);
    Exchange exchange;
    exchange.request = request;
    return submit(portName, exchange);
}

int MasterThread::upgrade(const QString &portName, const UpgradeRequest &request) {
    Exchange exchange;
    exchange.kind = Exchange::Kind::Upgrade;
    exchange.upgrade = request;
    return submit(portName, exchange);
}

int MasterThread::probeForBootloader(const QString &portName) {
    Exchange exchange;
    exchange.kind = Exchange::Kind::Probe;
    return submit(portName, exchange);
}

// The port name is told once the mutex is let go: a receiver may call the worker again.
int MasterThread::submit(const QString &portName, Exchange exchange) {
    watch.look();
    bool tellPort;
    {
        QMutexLocker lock(&mutex);
        exchange.number = ++lastExchange;
        exchange.link = offlineLink ? std::shared_ptr<UnitLink>(offlineLink)
                                    : std::shared_ptr<UnitLink>(serialLink);
        if (exchange.kind == Exchange::Kind::Upgrade) {
            exchange.upgradeBehindAnother = upgradesAsked > 0;
            ++upgradesAsked;
        }
        exchange.portName = watch.exchangePort(portName, line.isUSB);
        tellPort = !offlineLink && line.isUSB;
        requests.enqueue(exchange);
        if (!isRunning())
            start(QThread::InheritPriority);
        else
            cond.wakeOne();
    }
    if (tellPort)
        emit outcomes.signalSetPortName(exchange.portName);
    qCDebug(lcSerial) << "---end transaction";
    return exchange.number;
}

void MasterThread::configurePort(const QString &baudRate, const QString &parity,
                                 const QString &dataBits, const QString &stopBits, bool isUSB) {
    watch.look();
    {
        QMutexLocker lock(&mutex);
        qCDebug(lcSerial) << "configurePort";
        qCDebug(lcSerial) << baudRate << parity << dataBits << stopBits << isUSB;
        line.apply(baudRate, parity, dataBits, stopBits, isUSB);
    }
    if (isUSB) {
        qCDebug(lcSerial) << "USB mode";
        emit outcomes.signalSetPortName(watch.watchedUnitPort());
    }
    watch.setUsb(isUSB);
}

void MasterThread::setLine(bool isUSB, const QString &serialLinePort) {
    {
        QMutexLocker lock(&mutex);
        qCDebug(lcSerial) << "setLine" << isUSB << serialLinePort;
        line.isUSB = isUSB;
    }
    watch.setLine(isUSB, serialLinePort);
}

void MasterThread::setFullReplyWindow(bool full) {
    QMutexLocker lock(&mutex);
    qCDebug(lcSerial) << "setFullReplyWindow" << full;
    line.fullReplyWindow = full;
}

MasterThread::LineSettings MasterThread::lineSettings() const {
    QMutexLocker lock(&mutex);
    return line;
}

// The status is told from the worker's thread: told from here it would reach the page in the
// middle of the script that switched.
void MasterThread::workOffline(std::shared_ptr<InProcessUnit> unit) {
    auto link = std::make_shared<InProcessLink>(std::move(unit), outcomes);
    const PortDescription port = link->port();
    {
        QMutexLocker lock(&mutex);
        offlineLink = std::move(link);
    }
    watch.setStandIn(port);
}

void MasterThread::workOnline() {
    {
        QMutexLocker lock(&mutex);
        offlineLink.reset();
    }
    watch.setStandIn(std::nullopt);
}

bool MasterThread::isOffline() const {
    QMutexLocker lock(&mutex);
    return offlineLink != nullptr;
}

QList<PortDescription> MasterThread::portDescriptions() const {
    return watch.ports();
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
    return watch.portNameBySystemLocation(systemLocation);
}

QString MasterThread::getPortByVendorIdProductId(int vendorId, int productId) const {
    return watch.discovery().systemLocationByIds(vendorId, productId);
}

QVariantMap MasterThread::unitStatus() const {
    return watch.unitStatus();
}

// A change the watch saw on the worker's thread is told at once (the watch holds no lock when
// it wakes the worker, and neither does this thread); one seen on another thread is told at
// the worker's next turn.
void MasterThread::wakeToTell() {
    if (QThread::currentThread() == this) {
        watch.tell();
        return;
    }
    QMutexLocker lock(&mutex);
    statusToTell = true;
    cond.wakeOne();
}

void MasterThread::lookAtPorts() {
    watch.look();
    watch.tell();
}

// The end of an exchange is a look at the ports: it may have changed them.
void MasterThread::setExchangeRunning(bool running) {
    watch.setExchangeRunning(running);
    if (!running)
        lookAtPorts();
}

void MasterThread::run() {
    // The port is created and destroyed on the worker thread, the only one that touches it.
    QSerialPort serialPort;
    serialLink->usePort(&serialPort);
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
        UnitLink &link = *exchange.link;
        link.waitUntilReady();
        emit exchangeStarted(exchange.number);
        setExchangeRunning(true);
        const std::shared_ptr<UnitLink> previous = lastLink.lock();
        if (previous && previous != exchange.link)
            previous->release();
        lastLink = exchange.link;
        switch (exchange.kind) {
        case Exchange::Kind::Command:
            link.sendCommand(exchange.portName, exchange.request, settings);
            break;
        case Exchange::Kind::Probe:
            link.probeForBootloader(exchange.portName, settings);
            break;
        case Exchange::Kind::Upgrade:
            if (exchange.upgradeBehindAnother && link.takesFirmware())
                refuseSecondUpgrade();
            else
                upgradeFirmware(exchange, settings);
            break;
        }
        setExchangeRunning(false);
        if (exchange.kind == Exchange::Kind::Upgrade) {
            QMutexLocker lock(&mutex);
            --upgradesAsked;
        }
        exchange = Exchange();
        sinceLook.restart();
    }
    serialLink->usePort(nullptr);
}

// Waits for the next stored request and copies it with the line settings, under the mutex,
// so that calls arriving mid-exchange are neither lost nor disturb it; or, when the watch's
// interval has passed first or the watch has a change to tell, says it is time to look at the
// ports. Quit when quitting: an exchange already running finishes, none starts after the quit.
MasterThread::Next MasterThread::takeNextExchange(Exchange &exchange, LineSettings &settings,
                                                  qint64 sinceLookMs) {
    QElapsedTimer waited;
    waited.start();
    const qint64 intervalMs = protocolTimings().portWatchIntervalMs;
    QMutexLocker lock(&mutex);
    while (!quit && requests.isEmpty()) {
        const qint64 remainingMs = intervalMs - sinceLookMs - waited.elapsed();
        if (remainingMs <= 0 || statusToTell) {
            statusToTell = false;
            return Next::Look;
        }
        cond.wait(&mutex, ulong(remainingMs));
    }
    if (quit)
        return Next::Quit;
    exchange = requests.dequeue();
    settings = line;
    return Next::Exchange;
}

// USB or RS-232 as the line settings stood when the exchange began, taken with them.
QVariantMap MasterThread::upgradeState() const {
    QMutexLocker lock(&upgradeMutex);
    return {{QStringLiteral("running"), upgradeRunning},
            {QStringLiteral("progress"), upgradeRunning ? upgradeProgress : QString()},
            {QStringLiteral("outcome"), upgradeOutcome}};
}

// While running, `text` is its last progress; at the end, its outcome.
void MasterThread::noteUpgrade(bool running, const QString &text) {
    QMutexLocker lock(&upgradeMutex);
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

void MasterThread::upgradeFirmware(const Exchange &exchange, const LineSettings &settings) {
    if (!exchange.link->takesFirmware()) {
        exchange.link->upgradeFirmware(exchange.portName, exchange.upgrade, settings, {});
        return;
    }
    qCDebug(lcSerial) << "_upgrade_fw";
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
    exchange.link->upgradeFirmware(exchange.portName, exchange.upgrade, settings,
                                   std::move(reports));
}
