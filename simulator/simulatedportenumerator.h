#pragma once

#include "portenumerator.h"

#include <QMutex>
#include <atomic>
#include <memory>

// The system's ports (when given) followed by ports that we list ourselves: the simulated
// unit's, or any a test invents. Ports may be added and removed while the tool runs.
class SimulatedPortEnumerator : public PortEnumerator {
public:
    explicit SimulatedPortEnumerator(std::shared_ptr<const PortEnumerator> system = {});

    QList<PortDescription> ports() const override;
    // Changes with every port added or removed here, and with the system's own mark; empty
    // when the system's ports have none.
    QByteArray changeMark() const override;
    // How many listings were asked of this list on the application's main thread.
    int mainThreadListings() const { return mainThreadCalls; }
    void addPort(const PortDescription &port);
    void removePort(const QString &systemLocation);

private:
    std::shared_ptr<const PortEnumerator> system;
    mutable QMutex mutex;
    QList<PortDescription> listed;
    quint64 generation = 0;
    mutable std::atomic<int> mainThreadCalls{0};
};
