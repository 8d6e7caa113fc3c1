#pragma once

#include "pageharness.h"

#include <QStringList>
#include <memory>

// Whether a benchmark lists the system's serial ports next to the unit's: unless the arguments
// hold "--unit-only".
bool listsSystemPorts(const QStringList &arguments);

// The page benchmarks' harness on a program in use: the configuration read from the simulated
// unit (model and port settings stored), no screenshots, the program's debug lines dropped, and
// the system's serial ports listed as listsSystemPorts says.
// Null, with the reason on standard error, when the read failed.
std::unique_ptr<PageHarness> connectedBenchHarness(const QStringList &arguments);
