// CPU of the program while idle, with the worker watching the ports: the real main window
// (offscreen) on the general page, the unit read, the console page loaded, the system's serial
// ports listed next to the simulated unit's (only the unit's with --unit-only). Nothing is
// done for kIdleSeconds while the event loop runs; prints the process's CPU seconds per wall
// second, the GUI thread's apart from the other threads' (the worker's watch among them).
// With --watch-rarely the worker looks at the ports once a day instead, for comparison.
#include "benchharness.h"
#include "masterthread.h"
#include "measure.h"
#include "protocoltimings.h"
#include "testsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTextStream>
#include <QTimer>

namespace {
constexpr int kIdleSeconds = 10;
constexpr int kSettleMs = 2000; // the read's and the loads' after-effects die down
constexpr int kRareWatchIntervalMs = 24 * 3600 * 1000;

// Runs the event loop undisturbed, as the program's own does.
void idle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
} // namespace

int main(int argc, char *argv[]) {
    linkBundle();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    IsolatedEnvironment environment;
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const bool watchRarely = app.arguments().contains(QStringLiteral("--watch-rarely"));
    if (watchRarely) {
        ProtocolTimings timings = protocolTimings();
        timings.portWatchIntervalMs = kRareWatchIntervalMs;
        setProtocolTimingsForTesting(timings);
    }

    const std::unique_ptr<PageHarness> harness = connectedBenchHarness(app.arguments());
    if (!harness || !harness->open(QStringLiteral("general_basic.html"))) {
        QTextStream(stderr) << "the general page did not load\n";
        return 1;
    }
    idle(kSettleMs);
    int statusChanges = 0;
    QObject::connect(harness->window().worker(), &MasterThread::unitStatusChanged,
                     [&statusChanges] { ++statusChanges; });

    const double cpuBefore = processCpuSeconds();
    const double guiBefore = threadCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    idle(kIdleSeconds * 1000);
    const double seconds = wall.nsecsElapsed() / 1e9;
    const double cpu = processCpuSeconds() - cpuBefore;
    const double gui = threadCpuSeconds() - guiBefore;
    out << QStringLiteral("idle for %1 s with the port watch %2 (%3 system serial ports "
                          "listed besides the simulated unit; %4 status changes):\n")
               .arg(seconds, 0, 'f', 1)
               .arg(watchRarely ? QStringLiteral("looking once a day")
                                : QStringLiteral("looking every %1 ms").arg(kPortWatchIntervalMs))
               .arg(listsSystemPorts(app.arguments()) ? SystemPortEnumerator().ports().size() : 0)
               .arg(statusChanges);
    out << QStringLiteral("  process %1 CPU s per s (GUI thread %2, other threads %3)\n")
               .arg(cpu / seconds, 0, 'f', 5)
               .arg(gui / seconds, 0, 'f', 5)
               .arg((cpu - gui) / seconds, 0, 'f', 5);
    return 0;
}
