// CPU of the port dialog and of one configuration read through the page, in the real web
// engine (offscreen) against the simulated unit, with the program's protocol waits. The
// general page runs as in use: port settings and model stored, the system's serial ports
// listed next to the unit's (only the unit's with --unit-only); the program's debug lines
// are dropped.
//
// The dialog: the wrench opens it, the cross closes it, as the user does; prints the CPU of
// each open-and-close pair (process and GUI thread) and the resident memory before the first
// pair, after it and after the last. The read: the wrench, Connect, and the read until the
// page is idle again; prints its CPU seconds per wall second.
#include "benchharness.h"
#include "measure.h"
#include "testsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>

namespace {
constexpr int kDialogPairs = 5;
constexpr int kReads = 3;
const QString kDialog = QStringLiteral("#serialPortModal");
} // namespace

int main(int argc, char *argv[]) {
    linkBundle();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    IsolatedEnvironment environment;
    QApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    const std::unique_ptr<PageHarness> harness = connectedBenchHarness(app.arguments());
    if (!harness)
        return 1;
    if (!harness->open(QStringLiteral("general_basic.html"))) {
        err << "the general page did not load\n";
        return 1;
    }

    const double residentBefore = residentMb();
    double residentAfterFirst = 0;
    QList<double> processCpu;
    QList<double> guiCpu;
    for (int i = 0; i < kDialogPairs; ++i) {
        const double process = processCpuSeconds();
        const double gui = threadCpuSeconds();
        if (!harness->click(QStringLiteral("#openSerialPortModal")) ||
            !harness->waitForDialog(kDialog) ||
            !harness->click(kDialog + QStringLiteral(" .close")) ||
            !harness->waitForDialogClosed(kDialog)) {
            err << "the port dialog did not open and close\n";
            return 1;
        }
        processCpu << processCpuSeconds() - process;
        guiCpu << threadCpuSeconds() - gui;
        if (i == 0)
            residentAfterFirst = residentMb();
    }
    out << QStringLiteral("port dialog, open and close: median %1 s CPU (GUI thread %2 s), "
                          "first %3 s, over %4 pairs\n")
               .arg(median(processCpu), 0, 'f', 3)
               .arg(median(guiCpu), 0, 'f', 3)
               .arg(processCpu.first(), 0, 'f', 3)
               .arg(kDialogPairs);
    out << QStringLiteral("  resident memory: %1 MB before, %2 MB after the first pair, %3 MB "
                          "after the last\n")
               .arg(residentBefore, 0, 'f', 1)
               .arg(residentAfterFirst, 0, 'f', 1)
               .arg(residentMb(), 0, 'f', 1);

    QList<double> perWall;
    QList<double> walls;
    for (int i = 0; i < kReads; ++i) {
        const double process = processCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        if (!harness->connect()) {
            err << "the configuration read failed\n";
            return 1;
        }
        const double seconds = wall.nsecsElapsed() / 1e9;
        walls << seconds;
        perWall << (processCpuSeconds() - process) / seconds;
    }
    out << QStringLiteral("configuration read through the page (wrench, Connect, read): median "
                          "%1 CPU s per wall s over %2 s, of %3 reads\n")
               .arg(median(perWall), 0, 'f', 3)
               .arg(median(walls), 0, 'f', 2)
               .arg(kReads);
    return 0;
}
