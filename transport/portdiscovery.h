#pragma once

#include "portenumerator.h"

#include <QMutex>
#include <QStringList>
#include <memory>

// Finds ports by system location or USB identifiers. Listing the ports and looking the unit up
// by its identifiers enumerate the system's ports and keep what they saw as the snapshot; a
// port's name is answered from that snapshot, so filling a port list of N ports costs one
// enumeration, not N + 1. A location the snapshot lacks is looked for in a fresh one. Safe
// to use from any thread.
class PortDiscovery {
public:
    explicit PortDiscovery(std::shared_ptr<const PortEnumerator> enumerator);

    QStringList availablePorts() const;
    // The ports present now, with what the system tells of each.
    QList<PortDescription> ports() const;
    QString portNameBySystemLocation(const QString &systemLocation) const;
    QString systemLocationByIds(int vendorId, int productId) const;

private:
    QList<PortDescription> enumerate() const;
    QList<PortDescription> lastSnapshot() const;

    std::shared_ptr<const PortEnumerator> enumerator;
    mutable QMutex mutex;
    mutable QList<PortDescription> snapshot; // guarded by mutex
};
