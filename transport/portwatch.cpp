#include "portwatch.h"

#include "diagnostics.h"
#include "unitinterface.h"
#include "unitpresence.h"

#include <QMutexLocker>

PortWatch::PortWatch(std::shared_ptr<const PortEnumerator> ports)
    : portDiscovery(std::move(ports)) {
    portDiscovery.setChangeListener([this] { update(); });
    portDiscovery.look();
    update();
    // Nobody listens yet: the first status is there to be asked for, not told.
    QMutexLocker lock(&mutex);
    told = status;
}

void PortWatch::setStatusListener(std::function<void(const QVariantMap &)> statusListener) {
    listener = std::move(statusListener);
}

void PortWatch::setWakeUp(std::function<void()> worker) {
    wakeUp = std::move(worker);
}

void PortWatch::look() {
    portDiscovery.look();
}

// The status follows the watched list, the mode and whether an exchange runs.
void PortWatch::update() {
    bool changed;
    {
        QMutexLocker lock(&mutex);
        // While offline the unit in the tool is the only one, whatever is plugged in.
        const UnitSighting sighting = standIn
                                          ? sightUnit({*standIn}, false, standIn->systemLocation)
                                          : sightUnit(portDiscovery.watchedPorts(), usb, linePort);
        static const char *const states[] = {"absent", "present", "bootloader"};
        QString state = QLatin1String(states[int(sighting.state)]);
        if (lost)
            state = QStringLiteral("absent");
        else if (exchangeRunning && sighting.state == UnitSighting::State::Present)
            state = QStringLiteral("busy");
        const bool seen = state != QLatin1String("absent");
        const QVariantMap next{{QStringLiteral("state"), state},
                               {QStringLiteral("port"), seen ? sighting.portName : QString()},
                               {QStringLiteral("location"), seen ? sighting.location : QString()}};
        changed = next != status;
        status = next;
    }
    if (changed && wakeUp)
        wakeUp();
}

void PortWatch::tell() {
    QVariantMap next;
    {
        QMutexLocker lock(&mutex);
        if (status == told)
            return;
        told = status;
        next = status;
    }
    qCDebug(lcSerial) << "unit status" << next.value(QStringLiteral("state")).toString()
                      << next.value(QStringLiteral("location")).toString();
    if (listener)
        listener(next);
}

QVariantMap PortWatch::unitStatus() const {
    QMutexLocker lock(&mutex);
    return status;
}

void PortWatch::setLine(bool isUSB, const QString &serialLinePort) {
    {
        QMutexLocker lock(&mutex);
        usb = isUSB;
        linePort = serialLinePort;
    }
    update();
}

void PortWatch::setUsb(bool isUSB) {
    {
        QMutexLocker lock(&mutex);
        usb = isUSB;
    }
    update();
}

void PortWatch::setStandIn(std::optional<PortDescription> port) {
    {
        QMutexLocker lock(&mutex);
        standIn = std::move(port);
    }
    update();
}

void PortWatch::setExchangeRunning(bool running) {
    {
        QMutexLocker lock(&mutex);
        exchangeRunning = running;
        lost = false;
    }
    update();
}

void PortWatch::unitLost() {
    {
        QMutexLocker lock(&mutex);
        lost = true;
    }
    update();
}

QList<PortDescription> PortWatch::ports() const {
    {
        QMutexLocker lock(&mutex);
        if (standIn)
            return {*standIn};
    }
    return portDiscovery.ports();
}

QString PortWatch::portNameBySystemLocation(const QString &systemLocation) const {
    {
        QMutexLocker lock(&mutex);
        if (standIn)
            return standIn->systemLocation == systemLocation ? standIn->portName : QString();
    }
    return portDiscovery.portNameBySystemLocation(systemLocation);
}

QString PortWatch::exchangePort(const QString &requested, bool isUSB) const {
    {
        QMutexLocker lock(&mutex);
        if (standIn)
            return standIn->systemLocation;
    }
    return isUSB ? watchedUnitPort() : requested;
}

QString PortWatch::watchedUnitPort() const {
    return portDiscovery.watchedLocationByIds(kUnitVendorId, kUnitProductId);
}
