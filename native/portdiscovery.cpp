/*
 * Answers each lookup by walking the shared enumerator's current list and logging the ports it
 * passes; both searches stop at the first match and return a null string when none fits.
 */
#include "portdiscovery.h"

#include "diagnostics.h"

namespace {
void logPort(const PortDescription &port) {
    qCDebug(lcSerial) << port.systemLocation << port.vendorId << port.productId << port.busy;
}
} // namespace

PortDiscovery::PortDiscovery(std::shared_ptr<const PortEnumerator> enumerator)
    : enumerator(std::move(enumerator)) {}

QStringList PortDiscovery::availablePorts() const {
    QStringList locations;
    for (const PortDescription &port : enumerator->ports()) {
        logPort(port);
        locations << port.systemLocation;
    }
    return locations;
}

QString PortDiscovery::portNameBySystemLocation(const QString &systemLocation) const {
    for (const PortDescription &port : enumerator->ports()) {
        logPort(port);
        if (port.systemLocation == systemLocation)
            return port.portName;
    }
    return QString();
}

QString PortDiscovery::systemLocationByIds(int vendorId, int productId) const {
    for (const PortDescription &port : enumerator->ports()) {
        logPort(port);
        // The ids are cut to 16 bits before comparing, so -1 is compared as 65535 and 0x10403 as
        // 0x0403.
        if (port.vendorId == quint16(vendorId) && port.productId == quint16(productId))
            return port.systemLocation;
    }
    return QString();
}
