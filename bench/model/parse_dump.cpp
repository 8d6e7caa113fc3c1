// Parse time of the largest configuration dump in the real web engine (offscreen): the general
// page loads the device model, and each run times TR850._parseConfiguration through
// evaluateJavaScript. Prints the median of 100 runs for each kind of line break, timed on the
// native side (the page's own clock ticks in whole milliseconds). Run by hand; needs node for
// the dump.
#include "main_window.h"
#include "simulatedportenumerator.h"
#include "testsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTextStream>
#include <QVariant>
#include <algorithm>

namespace {
constexpr int kRuns = 100;
constexpr int kWarmUp = 100;

// The same dump as the node benchmark's, from the same generator.
QString maximalDump(const QString &breaks) {
    QProcess node;
    node.start(QStringLiteral("node"),
               {QStringLiteral(TR850_SOURCE_DIR "/bench/model/maximal_dump.js"), breaks});
    if (!node.waitForFinished(60000) || node.exitCode() != 0)
        return QString();
    return QString::fromUtf8(node.readAllStandardOutput());
}

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return (values[kRuns / 2 - 1] + values[kRuns / 2]) / 2;
}
} // namespace

int main(int argc, char *argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    IsolatedEnvironment environment;
    QApplication app(argc, argv);
    skipTutorialOnStart();
    const std::unique_ptr<MainWindow> opened =
        openMainWindow(std::make_shared<SimulatedPortEnumerator>());
    if (!opened) {
        QTextStream(stderr) << "the general page did not load\n";
        return 1;
    }
    MainWindow &window = *opened;
    if (!waitUntil([&window] {
            return evaluate(&window, QStringLiteral("typeof TR850 === 'object'")).toBool();
        })) {
        QTextStream(stderr) << "the page did not load the device model\n";
        return 1;
    }

    QTextStream out(stdout);
    for (const QString &breaks : {QStringLiteral("lf"), QStringLiteral("crlf")}) {
        const QString dump = maximalDump(breaks);
        if (dump.isEmpty()) {
            QTextStream(stderr) << "node did not give the benchmark dump\n";
            return 1;
        }
        const QByteArray literal = QJsonDocument(QJsonArray{dump}).toJson(QJsonDocument::Compact);
        evaluate(&window,
                 QStringLiteral("window.benchDump = %1[0];").arg(QString::fromUtf8(literal)));
        const QString parse = QStringLiteral("TR850._parseConfiguration(benchDump)");

        QList<double> outside;
        for (int i = 0; i < kWarmUp + kRuns; ++i) {
            QElapsedTimer clock;
            clock.start();
            const bool read = evaluate(&window, parse).toBool();
            const double ms = clock.nsecsElapsed() / 1e6;
            if (!read) {
                QTextStream(stderr) << "the benchmark dump did not parse\n";
                return 1;
            }
            if (i >= kWarmUp)
                outside << ms;
        }
        const int users = evaluate(&window, QStringLiteral("TR850.tr850.utenti.length")).toInt();
        std::sort(outside.begin(), outside.end());
        out << QStringLiteral(
                   "%1: %2 characters, %3 users: median %4 ms per parse through evaluateJavaScript "
                   "over %5 parses (min %6 ms, max %7 ms)\n")
                   .arg(breaks == QLatin1String("lf") ? QStringLiteral("LF")
                                                      : QStringLiteral("CR LF"))
                   .arg(dump.size())
                   .arg(users)
                   .arg(median(outside), 0, 'f', 3)
                   .arg(kRuns)
                   .arg(outside.first(), 0, 'f', 3)
                   .arg(outside.last(), 0, 'f', 3);
    }
    return 0;
}
