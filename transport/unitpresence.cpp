/*
 * Picks the unit's port from a given list, by USB identifiers in USB mode and by system location
 * on a serial line. The first match wins, and no match gives the default, absent sighting.
 */
#include "unitpresence.h"

#include "unitinterface.h"

namespace {

bool hasIds(const PortDescription &port, quint16 vendorId, quint16 productId) {
    return port.vendorId == vendorId && port.productId == productId;
}

bool isBootloader(const PortDescription &port) {
    return hasIds(port, kBootVendorIdA, kBootProductIdA) ||
           hasIds(port, kBootVendorIdB, kBootProductIdB);
}

UnitSighting seen(UnitSighting::State state, const PortDescription &port) {
    return UnitSighting{state, port.systemLocation, port.portName};
}

} // namespace

UnitSighting sightUnit(const QList<PortDescription> &ports, bool usb,
                       const QString &serialLinePort) {
    if (!usb) {
        // An empty configured port matches nothing, not even an entry whose location is empty too.
        for (const PortDescription &port : ports)
            if (!serialLinePort.isEmpty() && port.systemLocation == serialLinePort)
                return seen(UnitSighting::State::Present, port);
        return UnitSighting();
    }
    for (const PortDescription &port : ports)
        if (hasIds(port, kUnitVendorId, kUnitProductId))
            return seen(UnitSighting::State::Present, port);
    // A second pass, so that a bootloader listed before the unit does not win.
    for (const PortDescription &port : ports)
        if (isBootloader(port))
            return seen(UnitSighting::State::Bootloader, port);
    return UnitSighting();
}
