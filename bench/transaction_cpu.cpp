// CPU cost of waiting for the unit: runs 10 text transactions against the simulated unit with
// the real protocol waits and prints the process's CPU seconds per wall second meanwhile.
// A reply window that polls the port would cost about one whole core (1.0).
#include "masterthread.h"
#include "simulatedportenumerator.h"
#include "simulatedunit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <QTimer>

#include <sys/resource.h>

namespace {

constexpr int kTransactions = 10;

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    qSetMessagePattern(QString()); // the worker's diagnostic lines are not what we measure
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});

    SimulatedUnit unit;
    QString errorText;
    if (!unit.start(&errorText)) {
        QTextStream(stderr) << errorText << '\n';
        return 1;
    }
    auto ports = std::make_shared<SimulatedPortEnumerator>();
    ports->addPort(unit.portDescription());
    MasterThread worker(ports);

    int finished = 0;
    QElapsedTimer wall;
    double cpuAtStart = 0;
    auto next = [&] { worker.transaction(QString(), QStringLiteral("STATO")); };
    auto done = [&] {
        if (++finished < kTransactions) {
            next();
            return;
        }
        const double cpu = cpuSeconds() - cpuAtStart;
        const double seconds = wall.elapsed() / 1000.0;
        QTextStream(stdout) << kTransactions << " transactions in " << seconds << " s wall, " << cpu
                            << " s CPU: CPU/wall = " << cpu / seconds << Qt::endl;
        app.quit();
    };
    QObject::connect(worker.events(), &SerialSignals::response, &app, done);
    QObject::connect(worker.events(), &SerialSignals::timeout, &app, done);
    QObject::connect(worker.events(), &SerialSignals::error, &app, done);

    QTimer::singleShot(0, &app, [&] {
        cpuAtStart = cpuSeconds();
        wall.start();
        next();
    });
    return app.exec();
}
