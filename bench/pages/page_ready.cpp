// How long the general page takes from the start of a navigation until its document-ready
// handlers have run, in the real web engine (offscreen). Prints the median of 20 loads.
#include "main_window.h"
#include "simulatedportenumerator.h"
#include "testsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <QWebFrame>
#include <algorithm>

namespace {
constexpr int kLoads = 20;

// Told by the page when DOMContentLoaded reaches the window: jQuery runs the ready handlers
// from its listener on the document, which the event passes first.
class ReadyProbe : public QObject {
    Q_OBJECT

public:
    bool seen = false;
    bool frameBuilt = false;
    qint64 elapsedNs = 0;
    QElapsedTimer clock;

public slots:
    void ready(bool built) {
        elapsedNs = clock.nsecsElapsed();
        frameBuilt = built;
        seen = true;
    }
};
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
    // A stored port configuration, as on every start after the first.
    evaluate(
        &window,
        QStringLiteral("localStorage.setItem('serialPortConf', JSON.stringify(SL.getPortConf()))"));

    ReadyProbe probe;
    QWebFrame *frame = window.page()->mainFrame();
    QObject::connect(frame, &QWebFrame::javaScriptWindowObjectCleared, &probe, [frame, &probe] {
        frame->addToJavaScriptWindowObject(QStringLiteral("readyProbe"), &probe);
        frame->evaluateJavaScript(
            QStringLiteral("window.addEventListener('DOMContentLoaded', function () {"
                           "  readyProbe.ready(typeof jQuery !== 'undefined' && jQuery.isReady"
                           "                   && jQuery('#openSerialPortModal').length === 1);"
                           "});"));
    });

    QList<double> millis;
    for (int i = 0; i <= kLoads; ++i) {
        probe.seen = false;
        QSignalSpy loaded(&window, &QWebView::loadFinished);
        probe.clock.start();
        window.load(QUrl(QStringLiteral("qrc:/general_basic.html")));
        if (!waitUntil([&probe] { return probe.seen; }, 20000) || !probe.frameBuilt) {
            QTextStream(stderr) << "load " << i << ": the page's ready handlers did not run\n";
            return 1;
        }
        if (loaded.isEmpty())
            loaded.wait(20000);
        if (i > 0) // the first load warms the engine's caches
            millis << probe.elapsedNs / 1e6;
    }
    std::sort(millis.begin(), millis.end());
    const double median = (millis[kLoads / 2 - 1] + millis[kLoads / 2]) / 2;
    QTextStream(stdout) << QStringLiteral(
                               "general_basic.html navigation to document ready: median %1 ms "
                               "over %2 loads (min %3 ms, max %4 ms)\n")
                               .arg(median, 0, 'f', 1)
                               .arg(kLoads)
                               .arg(millis.first(), 0, 'f', 1)
                               .arg(millis.last(), 0, 'f', 1);
    return 0;
}

#include "page_ready.moc"
