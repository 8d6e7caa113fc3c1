#pragma once

#include <QStringList>
#include <memory>

class MainWindow;
class SimulatedPortEnumerator;
class SimulatedUnit;

// What the command line asks for. "--simulate" is the one option: the tool then talks to a
// simulated unit started inside it, listed with the unit's USB identifiers. "--simulate=EN"
// gives that unit English firmware; Italian is the default.
struct ProgramOptions {
    bool simulate = false;
    bool simulateEnglish = false;

    static ProgramOptions fromArguments(const QStringList &arguments);
};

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
