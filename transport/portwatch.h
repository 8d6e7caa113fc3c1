#pragma once

#include "portdiscovery.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

// The watch over the system's ports and where the unit is among them. It keeps the watched
// list (PortDiscovery) and the unit's status, { state, port, location }: state "absent",
// "present", "busy" (an exchange is running) or "bootloader", port the name the user sees.
//
// The status is worked out as soon as anything it follows changes, on whichever thread saw
// the change, so unitStatus() is never behind; it is told to the listener only by tell(),
// which the worker calls on its own thread and with no lock held, so every change reaches the
// pages from one thread, in order, and a receiver may call back into the worker. A change seen
// on another thread asks the worker, through the wake-up, to tell it soon.
//
// While a stand-in unit is in use (offline editing), it is the only port the watch shows,
// whatever is plugged in.
class PortWatch {
public:
    explicit PortWatch(std::shared_ptr<const PortEnumerator> ports);

    // Called by tell() with each status that differs from the last one told.
    void setStatusListener(std::function<void(const QVariantMap &)> listener);
    // Called after a change that tell() has not told yet, on the thread that saw it, with no
    // lock of the watch held.
    void setWakeUp(std::function<void()> wakeUp);

    // Lists the ports when they may have changed since the last look; any thread.
    void look();
    // Tells the status if it changed since it was last told. The worker's thread only.
    void tell();
    QVariantMap unitStatus() const;

    // The mode and, on a serial line, the line's port: where the unit is looked for.
    void setLine(bool isUSB, const QString &serialLinePort);
    // The mode alone, the line's port as it was.
    void setUsb(bool isUSB);
    // The stand-in unit's port while one is in use; nothing when the real ports are.
    void setStandIn(std::optional<PortDescription> port);
    // Whether an exchange runs; the end of one also clears the unit's loss.
    void setExchangeRunning(bool running);
    // The running exchange lost the unit's port: absent until the exchange ends.
    void unitLost();

    // The ports present now, with their USB identifiers and descriptions; the stand-in's
    // alone while one is in use.
    QList<PortDescription> ports() const;
    QString portNameBySystemLocation(const QString &systemLocation) const;
    // The port an exchange asked for on `requested` goes to: the stand-in's while one is in
    // use, the unit's USB port in the watched list in USB mode, else the one asked for.
    QString exchangePort(const QString &requested, bool isUSB) const;
    // The unit's USB port in the watched list, which the caller has just looked at.
    QString watchedUnitPort() const;
    const PortDiscovery &discovery() const { return portDiscovery; }

private:
    void update();

    PortDiscovery portDiscovery;
    std::function<void(const QVariantMap &)> listener;
    std::function<void()> wakeUp;
    mutable QMutex mutex;
    bool usb = true;                        // guarded by mutex
    QString linePort;                       // guarded by mutex
    std::optional<PortDescription> standIn; // guarded by mutex
    bool exchangeRunning = false;           // guarded by mutex
    bool lost = false;                      // guarded by mutex
    QVariantMap status;                     // guarded by mutex
    QVariantMap told;                       // guarded by mutex
};
