#pragma once

#include "portenumerator.h"

#include <QStringList>
#include <memory>

// Finds ports by system location or USB identifiers. Enumerates anew on every call and
// keeps no state, so it may be used from any thread.
class PortDiscovery {
public:
    explicit PortDiscovery(std::shared_ptr<const PortEnumerator> enumerator);

    QStringList availablePorts() const;
    QString portNameBySystemLocation(const QString &systemLocation) const;
    QString systemLocationByIds(int vendorId, int productId) const;

private:
    std::shared_ptr<const PortEnumerator> enumerator;
};
