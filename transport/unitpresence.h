#pragma once

#include "portenumerator.h"

#include <QList>
#include <QString>

// Where the unit is, as the port list shows it: on its USB port (found by the unit's USB
// identifiers), on its bootloader's USB port, on the configured serial line's port, or not
// there. It decides from the list alone and reads nothing.
struct UnitSighting {
    enum class State { Absent, Present, Bootloader };
    State state = State::Absent;
    QString location; // the port's system location; empty when absent
    QString portName; // the short name the user sees

    bool operator==(const UnitSighting &other) const {
        return state == other.state && location == other.location && portName == other.portName;
    }
    bool operator!=(const UnitSighting &other) const { return !(*this == other); }
};

// In USB mode the unit's own identity wins over a bootloader's; on a serial line the
// configured port is the unit's when the list has it.
UnitSighting sightUnit(const QList<PortDescription> &ports, bool usb,
                       const QString &serialLinePort);
