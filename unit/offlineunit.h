#pragma once

#include "inprocessunit.h"
#include "unitfirmware.h"

#include <QMutex>
#include <QStringList>
#include <QVariantMap>

// The stand-in unit that offline editing works on: the simulated unit's firmware inside the
// tool. The worker's thread asks it; anything else reads it through the same lock.
//
// A unit's inputs, outputs and their alarms are its hardware: no command adds or removes them.
// So that a file's configuration can be brought onto it by commands alone, the unit is made
// with the hardware the file names (`hardware`: the lists "ais", "termostato", "dis" and "dos"
// of input and output numbers, "allarmiAi" of "n AB" and "allarmiDi" of "n HL"), and without
// the users, rings, expansion modules and rule that the commands add. Without `hardware` it is
// the unit as it leaves the factory.
class OfflineUnit : public InProcessUnit {
public:
    explicit OfflineUnit(UnitLanguage language, const QVariantMap &hardware = {});

    QByteArray answer(const QString &request) override;
    PortDescription port() const override;

    UnitLanguage language() const { return firmwareLanguage; }
    UnitConfiguration configuration() const;
    // The command lines the unit received, in order.
    QStringList commands() const;

    static const char *const kPortLocation;

private:
    const UnitLanguage firmwareLanguage;
    mutable QMutex mutex;
    UnitFirmware firmware;
    QStringList received;
};
