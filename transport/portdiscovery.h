#pragma once

#include "portenumerator.h"

#include <QMutex>
#include <QStringList>
#include <functional>
#include <memory>

// Finds ports by system location or USB identifiers. Every listing of the system's ports is
// kept as the watched list: a port's name and the unit's port for an exchange are answered
// from it, so filling a port list of N ports costs one enumeration, not N + 1, and looking the
// unit up costs none. A watch keeps the list fresh with look(), which lists the ports only
// when the enumerator's change mark says they may have changed. A location the list lacks is
// looked for in a fresh listing. Safe to use from any thread.
class PortDiscovery {
public:
    explicit PortDiscovery(std::shared_ptr<const PortEnumerator> enumerator);

    QStringList availablePorts() const;
    // The ports present now, with everything known of them.
    QList<PortDescription> ports() const;
    QString portNameBySystemLocation(const QString &systemLocation) const;
    // Lists the ports anew and looks the identifiers up in them.
    QString systemLocationByIds(int vendorId, int productId) const;

    // The watched list, as the last listing left it.
    QList<PortDescription> watchedPorts() const;
    // The identifiers looked up in the watched list, listing nothing.
    QString watchedLocationByIds(int vendorId, int productId) const;
    // The watch's look: lists the ports when they may have changed since the last look.
    void look() const;
    // Called after a listing that changed the watched list, on the thread that listed.
    void setChangeListener(std::function<void()> listener);

private:
    QList<PortDescription> enumerate() const;

    std::shared_ptr<const PortEnumerator> enumerator;
    mutable QMutex mutex;
    mutable QList<PortDescription> snapshot; // guarded by mutex
    mutable QByteArray lastMark;             // guarded by mutex
    mutable bool looked = false;             // guarded by mutex
    std::function<void()> changed;
};
