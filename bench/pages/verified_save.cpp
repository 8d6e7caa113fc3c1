// What checking a save against the unit adds: a one-field save on the general page, sent on
// its own (TR850.batch) and as the page saves it (PageMessage.save, which reads the
// configuration back), against the simulated unit with the documented protocol timings.
// Prints the median of 5 of each and the difference. Run by hand.
#include "pageharness.h"
#include "testsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <algorithm>

namespace {
constexpr int kSaves = 5;

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Milliseconds from the call until the page has settled it.
double timedSave(PageHarness &harness, const QString &call) {
    QElapsedTimer clock;
    clock.start();
    harness.js(QStringLiteral("window.saved = false; (%1).always(function () { saved = true; });")
                   .arg(call));
    if (!harness.waitFor(QStringLiteral("saved"), 60000))
        return -1;
    return clock.nsecsElapsed() / 1e6;
}
} // namespace

int main(int argc, char *argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    IsolatedEnvironment environment;
    QApplication app(argc, argv);
    PageHarness harness;
    if (!harness.start() ||
        !harness.waitFor(QStringLiteral("$('#serialPortModal').is(':visible')")) ||
        !harness.click(QStringLiteral("#serialPortConfConnect")) || !harness.waitForModel(30000) ||
        !harness.waitForIdle()) {
        QTextStream(stderr) << "the general page did not read the simulated unit\n";
        return 1;
    }

    QList<double> plain;
    QList<double> checked;
    for (int i = 0; i < kSaves; ++i) {
        plain << timedSave(harness,
                           QStringLiteral("TR850.batch(['setNome'], [['PLAIN_%1']])").arg(i));
        checked << timedSave(
            harness, QStringLiteral("PageMessage.save(['setNome'], [['CHECKED_%1']])").arg(i));
        if (plain.last() < 0 || checked.last() < 0) {
            QTextStream(stderr) << "a save did not end\n";
            return 1;
        }
    }
    if (harness.isVisible(QStringLiteral("#pageError"))) {
        QTextStream(stderr) << "a checked save was not taken: "
                            << harness.text(QStringLiteral("#pageError")) << "\n";
        return 1;
    }
    QTextStream(stdout) << QStringLiteral(
                               "one-field save, median of %1: sent %2 ms, sent and checked %3 ms, "
                               "the check adds %4 ms\n")
                               .arg(kSaves)
                               .arg(median(plain), 0, 'f', 0)
                               .arg(median(checked), 0, 'f', 0)
                               .arg(median(checked) - median(plain), 0, 'f', 0);
    return 0;
}
