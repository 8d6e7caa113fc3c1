// Parse time in the real web engine (offscreen): the general page loads the device model, and
// each run times a parse through evaluateJavaScript, on the native side (the page's own clock
// ticks in whole milliseconds). Prints the median of 100 parses of the largest configuration
// dump for each kind of line break, then of 5 parses of each reply of about 1 MiB in awkward
// shapes (bench/model/long_replies.js). Run by hand; needs node for the replies.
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
#include <functional>

namespace {
// Must stay even and at least 2, because median() averages the two middle values.
constexpr int kRuns = 100;
// Parses run before the kept ones, whose times are thrown away.
constexpr int kWarmUp = 100;
// Odd, so the sorted times have one middle value, at index 2.
constexpr int kLongRuns = 5;

// What a script of bench/model prints, from the same generators as the node benchmark's.
QByteArray fromNode(const QString &script, const QStringList &arguments = {}) {
    QProcess node;
    node.start(QStringLiteral("node"),
               QStringList{QStringLiteral(TR850_SOURCE_DIR "/bench/model/") + script} + arguments);
    // A node that cannot start, runs over a minute or exits with an error gives an empty result,
    // which the callers test for.
    if (!node.waitForFinished(60000) || node.exitCode() != 0)
        return QByteArray();
    return node.readAllStandardOutput();
}

QString maximalDump(const QString &breaks) {
    return QString::fromUtf8(fromNode(QStringLiteral("maximal_dump.js"), {breaks}));
}

// Puts a text into the page as window.benchText.
void handOver(MainWindow &window, const QString &text) {
    // QJsonDocument holds an array or an object, not a bare string, so the text travels as a
    // one-element array and the page takes element 0. The JSON quoting also escapes quotes and
    // line breaks, which would otherwise end the script's string literal.
    const QByteArray literal = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    evaluate(&window, QStringLiteral("window.benchText = %1[0];").arg(QString::fromUtf8(literal)));
}

// The action must do its work before it returns, as the clock is read right after it.
double msOf(const std::function<void()> &action) {
    QElapsedTimer clock;
    clock.start();
    action();
    return clock.nsecsElapsed() / 1e6;
}

// Takes the list by value, so the caller's order is kept. The indices come from kRuns, not from
// the list's size: it needs exactly 100 values and averages those at 49 and 50 once sorted. The
// five long-reply times therefore do not go through it.
double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return (values[kRuns / 2 - 1] + values[kRuns / 2]) / 2;
}
} // namespace

int main(int argc, char *argv[]) {
    linkBundle();
    // Has to be set before the QApplication is constructed, which picks its platform plugin then.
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
    // The parses below call TR850, so they wait until the page has defined it; typeof gives a
    // string even for an undeclared name, where a plain reference would throw.
    if (!QTest::qWaitFor(
            [&window] {
                return evaluate(&window, QStringLiteral("typeof TR850 === 'object'")).toBool();
            },
            kConditionLimitMs)) {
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
        // Handed over once, ahead of the timing, so the runs do not include moving the text into
        // the page.
        handOver(window, dump);
        const QString parse = QStringLiteral("TR850._parseConfiguration(benchText)");

        QList<double> outside;
        // Runs 0 to 99 warm up and runs 100 to 199 are kept, which leaves exactly the kRuns values
        // median() needs.
        for (int i = 0; i < kWarmUp + kRuns; ++i) {
            bool read = false;
            const double ms = msOf([&] { read = evaluate(&window, parse).toBool(); });
            // A failed parse ends the benchmark, even during warm-up, so no printed figure covers
            // a rejected dump.
            if (!read) {
                QTextStream(stderr) << "the benchmark dump did not parse\n";
                return 1;
            }
            if (i >= kWarmUp)
                outside << ms;
        }
        const int users = evaluate(&window, QStringLiteral("TR850.tr850.utenti.length")).toInt();
        // Sorted for the minimum and maximum printed below, taken from the two ends.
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

    // Empty output or invalid JSON gives a null document, whose array is empty, so one check
    // covers both a failed script and unreadable output.
    const QJsonArray replies =
        QJsonDocument::fromJson(fromNode(QStringLiteral("long_replies.js"))).array();
    if (replies.isEmpty()) {
        QTextStream(stderr) << "node did not give the long replies\n";
        return 1;
    }
    // Each reply is a pair: its name, then its text.
    for (const QJsonValue &reply : replies) {
        const QString name = reply.toArray().at(0).toString();
        const QString text = reply.toArray().at(1).toString();
        handOver(window, text);
        QList<double> times;
        // Keeps the problem text of the last run. Unlike with the dumps, a refusal here is a
        // result to print, not a reason to stop: an empty text is shown as "whole", anything else
        // as "refused".
        QString outcome;
        for (int i = 0; i < kLongRuns; ++i) {
            times << msOf([&] {
                outcome =
                    evaluate(&window, QStringLiteral("TR850._readConfiguration(benchText).problem"))
                        .toString();
            });
        }
        std::sort(times.begin(), times.end());
        out << QStringLiteral("%1: %2 characters: median %3 ms over %4 parses, max %5 ms (%6)\n")
                   .arg(name)
                   .arg(text.size())
                   .arg(times.at(kLongRuns / 2), 0, 'f', 1)
                   .arg(kLongRuns)
                   .arg(times.last(), 0, 'f', 1)
                   .arg(outcome.isEmpty() ? QStringLiteral("whole") : QStringLiteral("refused"));
        // Shows each result as soon as it is ready, before the next reply's parses begin.
        out.flush();
    }
    return 0;
}
