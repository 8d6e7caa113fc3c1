/*
 * Builds a page harness for the benchmarks, started and connected before it is handed over, with
 * the port listing chosen from the arguments.
 */
#include "benchharness.h"

#include <QLoggingCategory>
#include <QTextStream>

bool listsSystemPorts(const QStringList &arguments) {
    return !arguments.contains(QStringLiteral("--unit-only"));
}

std::unique_ptr<PageHarness> connectedBenchHarness(const QStringList &arguments) {
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    PageHarness::Options options;
    options.screenshotEachPage = false;
    options.systemPorts = listsSystemPorts(arguments);
    auto harness = std::make_unique<PageHarness>(options);
    // The connection is tried only once the start has succeeded; either failure returns null.
    if (!harness->start() || !harness->connect()) {
        QTextStream(stderr) << "the general page did not read the simulated unit\n";
        return nullptr;
    }
    return harness;
}
