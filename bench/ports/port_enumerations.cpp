// How many times the system's serial ports are enumerated on the GUI thread per page load, in
// the real main window (offscreen) with eight ports listed: a first start (no stored port
// configuration, so the port dialog opens), then each page with a stored configuration, then
// a press of the wrench. The worker's watch of the ports runs on its own thread and is
// counted apart, over the whole run. Also prints what one enumeration of this machine's own
// ports costs, and one look at whether they changed. Run by hand.
#include "main_window.h"
#include "simulatedportenumerator.h"
#include "testsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <QThread>
#include <atomic>

namespace {
constexpr int kListedPorts = 8;
constexpr int kSystemRuns = 20;

// Counts the enumerations asked of the ports it passes on: on the GUI thread, and on others.
class CountingPortEnumerator : public PortEnumerator {
public:
    explicit CountingPortEnumerator(std::shared_ptr<const PortEnumerator> inner)
        : inner(std::move(inner)) {}
    QList<PortDescription> ports() const override {
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            ++count;
        else
            ++otherThreads;
        return inner->ports();
    }
    QByteArray changeMark() const override { return inner->changeMark(); }
    mutable std::atomic<int> count{0};
    mutable std::atomic<int> otherThreads{0};

private:
    std::shared_ptr<const PortEnumerator> inner;
};

PortDescription listedPort(int index) {
    PortDescription port;
    port.systemLocation = QStringLiteral("/dev/ttyUSB%1").arg(index);
    port.portName = QStringLiteral("ttyUSB%1").arg(index);
    return port;
}

// The page has started its link client (which builds the port dialog only when it opens).
bool linkStarted(MainWindow &window) {
    return QTest::qWaitFor(
        [&window] {
            return evaluate(&window, QStringLiteral("typeof jQuery !== 'undefined' && "
                                                    "jQuery('#serial_busy').length === 1"))
                .toBool();
        },
        kConditionLimitMs);
}

bool portListFilled(MainWindow &window) {
    return QTest::qWaitFor(
        [&window] {
            return evaluate(&window,
                            QStringLiteral("typeof jQuery !== 'undefined' && "
                                           "jQuery('#serialPortConfPortName option').length"))
                       .toInt() == kListedPorts;
        },
        kConditionLimitMs);
}
} // namespace

int main(int argc, char *argv[]) {
    linkBundle();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    IsolatedEnvironment environment;
    QApplication app(argc, argv);
    QTextStream out(stdout);

    QElapsedTimer clock;
    clock.start();
    int systemPorts = 0;
    for (int run = 0; run < kSystemRuns; ++run)
        systemPorts = SystemPortEnumerator().ports().size();
    out << "one enumeration of this machine's " << systemPorts
        << " ports: " << QString::number(double(clock.nsecsElapsed()) / kSystemRuns / 1e6, 'f', 2)
        << " ms\n";
    clock.restart();
    for (int run = 0; run < kSystemRuns; ++run)
        SystemPortEnumerator().changeMark();
    out << "one look at whether they changed: "
        << QString::number(double(clock.nsecsElapsed()) / kSystemRuns / 1e6, 'f', 4) << " ms\n";

    auto listed = std::make_shared<SimulatedPortEnumerator>();
    for (int i = 0; i < kListedPorts; ++i)
        listed->addPort(listedPort(i));
    auto counting = std::make_shared<CountingPortEnumerator>(listed);

    skipTutorialOnStart();
    const std::unique_ptr<MainWindow> opened = openMainWindow(counting);
    if (!opened || !portListFilled(*opened)) {
        QTextStream(stderr) << "the general page did not load\n";
        return 1;
    }
    MainWindow &window = *opened;
    out << "enumerations with " << kListedPorts << " ports listed:\n";
    out << "  first start, port dialog open: " << counting->count << '\n';
    evaluate(
        &window,
        QStringLiteral("localStorage.setItem('serialPortConf', JSON.stringify(SL.getPortConf()))"));

    for (const char *page : {"general_basic.html", "general_advanced.html", "info.html",
                             "factory_reset.html", "io.html", "users.html"}) {
        counting->count = 0;
        window.load(QUrl(QStringLiteral("qrc:/") + QLatin1String(page)));
        if (!waitForLoad(&window) || !linkStarted(window)) {
            QTextStream(stderr) << page << " did not load\n";
            return 1;
        }
        out << "  " << page << " load: " << counting->count << '\n';
    }
    counting->count = 0;
    evaluate(&window, QStringLiteral("jQuery('#openSerialPortModal').click()"));
    if (!portListFilled(window)) {
        QTextStream(stderr) << "the wrench did not fill the port list\n";
        return 1;
    }
    out << "  wrench pressed: " << counting->count << '\n';
    out << "on the worker's thread over the whole run: " << counting->otherThreads << '\n';
    return 0;
}
