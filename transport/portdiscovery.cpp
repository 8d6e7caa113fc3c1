#include "portdiscovery.h"

#include "diagnostics.h"

#include <QMutexLocker>

namespace {
void logPort(const PortDescription &port) {
    qCDebug(lcSerial) << port.systemLocation << port.vendorId << port.productId << port.busy;
}

// The first port at the location, logging each port visited; null when none is.
const PortDescription *portAt(const QList<PortDescription> &ports, const QString &systemLocation) {
    for (const PortDescription &port : ports) {
        logPort(port);
        if (port.systemLocation == systemLocation)
            return &port;
    }
    return nullptr;
}
} // namespace

PortDiscovery::PortDiscovery(std::shared_ptr<const PortEnumerator> enumerator)
    : enumerator(std::move(enumerator)) {}

QList<PortDescription> PortDiscovery::enumerate() const {
    const QList<PortDescription> ports = enumerator->ports();
    QMutexLocker lock(&mutex);
    snapshot = ports;
    return ports;
}

QList<PortDescription> PortDiscovery::lastSnapshot() const {
    QMutexLocker lock(&mutex);
    return snapshot;
}

QStringList PortDiscovery::availablePorts() const {
    QStringList locations;
    for (const PortDescription &port : enumerate()) {
        logPort(port);
        locations << port.systemLocation;
    }
    return locations;
}

QList<PortDescription> PortDiscovery::ports() const {
    return enumerate();
}

QString PortDiscovery::portNameBySystemLocation(const QString &systemLocation) const {
    const QList<PortDescription> known = lastSnapshot();
    if (const PortDescription *port = portAt(known, systemLocation))
        return port->portName;
    // Plugged in since the snapshot, perhaps.
    const QList<PortDescription> fresh = enumerate();
    const PortDescription *port = portAt(fresh, systemLocation);
    return port ? port->portName : QString();
}

QString PortDiscovery::systemLocationByIds(int vendorId, int productId) const {
    for (const PortDescription &port : enumerate()) {
        logPort(port);
        if (port.vendorId == quint16(vendorId) && port.productId == quint16(productId))
            return port.systemLocation;
    }
    return QString();
}
