#pragma once

#include "inprocessunit.h"
#include "unitlink.h"

#include <memory>

class SerialSignals;

// The link to a unit inside the tool, such as offline editing's stand-in: it answers at once
// and whole, and its reply ends the exchange as the unit's would on the line. No firmware goes
// to it.
class InProcessLink : public UnitLink {
public:
    InProcessLink(std::shared_ptr<InProcessUnit> unit, SerialSignals &outcomes);

    // How the unit shows in the port list.
    PortDescription port() const { return unit->port(); }

    void sendCommand(const QString &portName, const QString &request,
                     const LineSettings &settings) override;
    void probeForBootloader(const QString &portName, const LineSettings &settings) override;
    bool takesFirmware() const override { return false; }
    void upgradeFirmware(const QString &portName, const UpgradeRequest &request,
                         const LineSettings &settings, FirmwareUpgrade::Reports reports) override;

private:
    void refuseFirmware();

    std::shared_ptr<InProcessUnit> unit;
    SerialSignals &outcomes;
};
