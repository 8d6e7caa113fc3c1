// Resident memory of the program in use, in the real web engine (offscreen) against the
// simulated unit: after a configuration read, after a visit of each page, and after 100 and
// 200 further navigations among the pages. The system's serial ports are listed next to the
// unit's (only the unit's with --unit-only); the program's debug lines are dropped.
#include "benchharness.h"
#include "measure.h"
#include "testsupport.h"

#include <QApplication>
#include <QTextStream>

namespace {
constexpr int kNavigations = 100;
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
    const double afterRead = residentMb();

    const QStringList pages = bundlePages();
    int opened = 0;
    auto visit = [&](int count) {
        for (int i = 0; i < count; ++i, ++opened) {
            if (!harness->open(pages.at(opened % pages.size())))
                return false;
        }
        return true;
    };
    if (!visit(pages.size())) {
        err << "a page did not load\n";
        return 1;
    }
    const double afterVisit = residentMb();
    if (!visit(kNavigations)) {
        err << "a page did not load\n";
        return 1;
    }
    const double after100 = residentMb();
    if (!visit(kNavigations)) {
        err << "a page did not load\n";
        return 1;
    }
    const double after200 = residentMb();

    out << QStringLiteral("resident memory: %1 MB after a configuration read, %2 MB after a visit "
                          "of each of the %3 pages\n")
               .arg(afterRead, 0, 'f', 1)
               .arg(afterVisit, 0, 'f', 1)
               .arg(pages.size());
    out << QStringLiteral("  %1 MB after 100 further navigations (%2 %), %3 MB after 200 (%4 %); "
                          "peak %5 MB\n")
               .arg(after100, 0, 'f', 1)
               .arg(100 * (after100 - afterVisit) / afterVisit, 0, 'f', 1)
               .arg(after200, 0, 'f', 1)
               .arg(100 * (after200 - afterVisit) / afterVisit, 0, 'f', 1)
               .arg(peakResidentMb(), 0, 'f', 1);
    return 0;
}
