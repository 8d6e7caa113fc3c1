// How long each page of the bundle takes from the start of a navigation until its
// document-ready handlers have run, in the real web engine (offscreen), side by side with a
// bare reference page that loads only jQuery, the Bootstrap sheet and plugins, i18next and the
// translation table, and translates 40 rows. The pages run as in use: the configuration was
// read from the simulated unit (so the model and the port settings are stored) and the
// system's serial ports are listed next to the unit's (only the unit's with --unit-only).
// Loads are interleaved, page after page, round after round; the program's debug lines are
// dropped. Prints each page's median, the reference's, and their ratio.
#include "benchharness.h"
#include "measure.h"
#include "testsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSerialPortInfo>
#include <QTextStream>
#include <QTimer>
#include <QWebFrame>
#include <algorithm>
#include <random>

namespace {

constexpr int kRounds = 20;
constexpr int kLoadLimitMs = 20000;
const QString kReference = QStringLiteral("bench_reference.html");

// Told by the page when DOMContentLoaded reaches the window: jQuery runs the ready handlers
// from its listener on the document, which the event passes first.
class ReadyProbe : public QObject {
    Q_OBJECT

public:
    QElapsedTimer clock;
    qint64 elapsedNs = 0;
    bool handlersRan = false;

public slots:
    void ready(bool ran) {
        elapsedNs = clock.nsecsElapsed();
        handlersRan = ran;
        emit seen();
    }

signals:
    void seen();
};

// Loads the page and returns the milliseconds until its ready handlers had run, or -1. The
// event loop runs undisturbed until the page has both reported ready and finished loading.
double readyMs(MainWindow &window, ReadyProbe &probe, const QString &page) {
    QEventLoop loop;
    bool ready = false;
    bool finished = false;
    const auto readyLink = QObject::connect(&probe, &ReadyProbe::seen, &loop, [&] {
        ready = true;
        if (finished)
            loop.quit();
    });
    const auto loadLink = QObject::connect(&window, &QWebView::loadFinished, &loop, [&] {
        finished = true;
        if (ready)
            loop.quit();
    });
    QTimer::singleShot(kLoadLimitMs, &loop, &QEventLoop::quit);
    probe.handlersRan = false;
    probe.clock.start();
    window.load(QUrl(QStringLiteral("qrc:/") + page));
    loop.exec();
    QObject::disconnect(readyLink);
    QObject::disconnect(loadLink);
    return ready && finished && probe.handlersRan ? probe.elapsedNs / 1e6 : -1;
}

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

    ReadyProbe probe;
    QWebFrame *frame = harness->window().page()->mainFrame();
    QObject::connect(frame, &QWebFrame::javaScriptWindowObjectCleared, &probe, [frame, &probe] {
        frame->addToJavaScriptWindowObject(QStringLiteral("readyProbe"), &probe);
        frame->evaluateJavaScript(
            QStringLiteral("window.addEventListener('DOMContentLoaded', function () {"
                           "  readyProbe.ready(typeof jQuery !== 'undefined' && jQuery.isReady);"
                           "});"));
    });

    QStringList pages = bundlePages();
    pages.removeAll(kReference);
    const QStringList targets = QStringList{kReference} + pages;
    QHash<QString, QList<double>> times;
    // Round 0 warms the engine's caches and is not counted.
    for (int round = 0; round <= kRounds; ++round) {
        // A fresh order each round: no page always follows the same one, and none always
        // falls on the load after which the program empties the engine's caches.
        QStringList order = targets;
        std::shuffle(order.begin(), order.end(), std::mt19937(round));
        for (const QString &page : order) {
            const double ms = readyMs(harness->window(), probe, page);
            if (ms < 0) {
                err << page << ": the page's ready handlers did not run\n";
                return 1;
            }
            if (round > 0)
                times[page] << ms;
        }
    }

    const double reference = median(times.value(kReference));
    out << QStringLiteral("navigation to document ready, median of %1 interleaved loads; %2 system "
                          "serial ports listed besides the simulated unit\n")
               .arg(kRounds)
               .arg(listsSystemPorts(app.arguments()) ? QSerialPortInfo::availablePorts().size()
                                                      : 0);
    out << QStringLiteral("  %1 %2 ms (reference)\n")
               .arg(kReference, -24)
               .arg(reference, 6, 'f', 1);
    for (const QString &page : pages) {
        const double ms = median(times.value(page));
        out << QStringLiteral("  %1 %2 ms  ratio %3\n")
                   .arg(page, -24)
                   .arg(ms, 6, 'f', 1)
                   .arg(ms / reference, 0, 'f', 2);
    }
    return 0;
}

#include "page_ready.moc"
