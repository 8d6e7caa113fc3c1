#pragma once

#include "commandline.h"

#include <memory>

class MainWindow;
class MasterThread;
class SimulatedPortEnumerator;
class SimulatedUnit;

// The program put together: the main window, and the simulated unit when asked for, which
// then goes through the power cycles that a firmware upgrade asks for by itself.
class Program {
public:
    explicit Program(const ProgramOptions &options);
    ~Program();

    bool start(QString *errorText);
    MainWindow *window() const { return mainWindow.get(); }
    SimulatedUnit *simulatedUnit() const { return unit.get(); }

    static const char *const kStartUrl;

private:
    ProgramOptions options;
    // Declared before the window, so the window's worker stops before the unit goes.
    std::unique_ptr<SimulatedUnit> unit;
    std::unique_ptr<MainWindow> mainWindow;
};

// The simulated unit goes through a power cycle a moment after the worker asks the user for
// one, so that a whole firmware upgrade runs without hardware.
constexpr int kPowerCycleAfterRequestMs = 1500;
void powerCycleOnRequest(MasterThread &worker, SimulatedUnit &unit);

int runProgram(int argc, char *argv[]);
