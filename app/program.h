#pragma once

#include "commandline.h"

#include <memory>

class MainWindow;
class SimulatedPortEnumerator;
class SimulatedUnit;

// The program put together: the main window, and the simulated unit when asked for.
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

int runProgram(int argc, char *argv[]);
