/*
 * Answers port lookups from a stored snapshot of the last listing. Every new listing passes
 * through enumerate(), which replaces the snapshot under the mutex and then calls the listener if
 * the ports differ. look() reaches it only when the change mark gives cause, and
 * portNameBySystemLocation() only when the snapshot has no match.
 */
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

// Identifiers are cut to 16 bits before comparing, so 0x10483 matches a port with 0x0483. Asking
// for 0 and 0 finds the first port without identifiers. The result is empty when nothing matches.
QString locationByIds(const QList<PortDescription> &ports, int vendorId, int productId) {
    for (const PortDescription &port : ports) {
        logPort(port);
        if (port.vendorId == quint16(vendorId) && port.productId == quint16(productId))
            return port.systemLocation;
    }
    return QString();
}

// Order counts: the same ports listed in another order differ. The busy flag is left out, so
// opening a port is no change.
bool sameList(const QList<PortDescription> &a, const QList<PortDescription> &b) {
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a[i].systemLocation != b[i].systemLocation || a[i].portName != b[i].portName ||
            a[i].vendorId != b[i].vendorId || a[i].productId != b[i].productId)
            return false;
    }
    return true;
}
} // namespace

PortDiscovery::PortDiscovery(std::shared_ptr<const PortEnumerator> enumerator)
    : enumerator(std::move(enumerator)) {}

void PortDiscovery::setChangeListener(std::function<void()> listener) {
    changed = std::move(listener);
}

QList<PortDescription> PortDiscovery::enumerate() const {
    const QList<PortDescription> ports = enumerator->ports();
    bool different;
    {
        QMutexLocker lock(&mutex);
        different = !sameList(snapshot, ports);
        snapshot = ports;
        looked = true;
    }
    // Called with the mutex released, so the listener may read watchedPorts() without deadlocking.
    if (different && changed)
        changed();
    return ports;
}

void PortDiscovery::look() const {
    // Read before listing: a port that appears during the listing changes the mark again, so the
    // next look lists once more.
    const QByteArray mark = enumerator->changeMark();
    {
        QMutexLocker lock(&mutex);
        if (looked && !mark.isEmpty() && mark == lastMark)
            return;
        lastMark = mark;
    }
    enumerate();
}

QList<PortDescription> PortDiscovery::watchedPorts() const {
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
    // Kept in a local because portAt() returns a pointer into the list.
    const QList<PortDescription> known = watchedPorts();
    if (const PortDescription *port = portAt(known, systemLocation))
        return port->portName;
    // Plugged in since the last listing, perhaps.
    const QList<PortDescription> fresh = enumerate();
    const PortDescription *port = portAt(fresh, systemLocation);
    return port ? port->portName : QString();
}

QString PortDiscovery::systemLocationByIds(int vendorId, int productId) const {
    return locationByIds(enumerate(), vendorId, productId);
}

QString PortDiscovery::watchedLocationByIds(int vendorId, int productId) const {
    return locationByIds(watchedPorts(), vendorId, productId);
}
