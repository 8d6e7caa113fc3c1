#pragma once

#include "dumpwriter.h"
#include "unitbehaviour.h"
#include "unitconfiguration.h"

#include <QString>
#include <QStringList>

// What the standalone simulator's command line asks for: the unit's firmware language, its
// line breaks, its configuration and its behaviour. A profile (--profile=NAME) is applied
// first, wherever it stands; every other option then changes one switch, in order.
struct SimulatorOptions {
    UnitLanguage language = UnitLanguage::Italian;
    LineBreaks breaks = LineBreaks::Lf;
    bool maximal = false; // the largest configuration the unit holds
    UnitBehaviour behaviour;
    bool help = false;
    // Why the command line was refused, for the user; empty when it was taken.
    QString refusal;

    // Reads the arguments after the program's own name.
    static SimulatorOptions fromArguments(const QStringList &arguments);
};

// The options, one a line, for --help and after a refusal.
QString simulatorUsage();
