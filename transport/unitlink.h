#pragma once

#include "linesettings.h"
#include "upgrade/firmwareupgrade.h"
#include "upgrade/upgraderequest.h"

#include <QString>

// What carries one exchange to a unit and back: a serial port (SerialLink) or a unit inside the
// tool (InProcessLink). The worker decides what runs and when, on its own thread; a link does
// the exchange and reports its outcome, on that thread, through the worker's signals
// (SerialSignals). Each exchange ends with exactly one response, error or timeout.
class UnitLink {
public:
    virtual ~UnitLink() = default;

    // Before the exchange is told to have begun: waits while the unit may still be busy with
    // the last one.
    virtual void waitUntilReady() {}
    // Lets go of what the link holds between exchanges: the next one goes through another.
    virtual void release() {}

    // One text transaction: the request framed, the reply collected.
    virtual void sendCommand(const QString &portName, const QString &request,
                             const LineSettings &settings) = 0;
    // Whether the unit on the line is in its bootloader (MasterThread::kBootloaderProbe).
    virtual void probeForBootloader(const QString &portName, const LineSettings &settings) = 0;
    // Whether firmware can go to a unit through this link at all.
    virtual bool takesFirmware() const = 0;
    // One whole firmware upgrade, told through `reports`.
    virtual void upgradeFirmware(const QString &portName, const UpgradeRequest &request,
                                 const LineSettings &settings,
                                 FirmwareUpgrade::Reports reports) = 0;
};
