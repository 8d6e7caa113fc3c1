// How long opening a backup file offline takes: from the click on "Edit a file offline" on the
// Backup tab until the banner shows, the stand-in unit brought to the file's configuration by
// the restore's commands and read back. For the simulated unit's own configuration and for the
// densest one (every user, input, output, alarm, expansion and ring in use). Prints the first
// opening of the run (the console's log still short) and the median of all, and the commands
// each opening sent. Run by hand.
#include "measure.h"
#include "offlineediting.h"
#include "offlineunit.h"
#include "pageharness.h"
#include "scripteddialogs.h"
#include "testsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

namespace {
constexpr int kOpenings = 5;
constexpr int kOpeningLimitMs = 120000;
constexpr int kConditionPollMs = 20;

struct Scenario {
    const char *name;
    UnitConfiguration (*configuration)(UnitLanguage);
};
const Scenario kScenarios[] = {
    {"the simulated unit's own configuration", &UnitConfiguration::factory},
    {"the densest configuration", &UnitConfiguration::maximal},
};

// Waits in an event loop of its own, which sleeps until an event comes, as the program's does:
// a wait that polls would add its polling pause to every exchange with the unit.
bool waitInEventLoop(PageHarness &harness, const QString &condition) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (harness.js(condition).toBool())
            loop.quit();
    });
    QTimer::singleShot(kOpeningLimitMs, &loop, [&] { loop.exit(1); });
    poll.start(kConditionPollMs);
    return loop.exec() == 0;
}

// Milliseconds per opening, and the commands one opening sent; false when an opening failed.
bool measure(const Scenario &scenario, QList<double> &times, int &commands) {
    PageHarness::Options options;
    options.screenshotEachPage = false;
    PageHarness harness(options);
    if (!harness.start())
        return false;
    harness.resetUnit(
        [&](UnitConfiguration &c) { c = scenario.configuration(UnitLanguage::Italian); });
    if (!harness.connect() || !harness.open(QStringLiteral("backup.html")))
        return false;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("unit.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(
        harness.js(QStringLiteral("BackupFile.text(BackupFile.make(TR850.tr850, new Date()))"))
            .toString()
            .toUtf8());
    file.close();
    auto dialogs = std::make_shared<ScriptedFileDialogs>();
    dialogs->answer = path;
    harness.window().setFileDialogs(dialogs);
    for (int i = 0; i < kOpenings; ++i) {
        QElapsedTimer clock;
        clock.start();
        harness.click(QStringLiteral("#editOffline"));
        if (!waitInEventLoop(harness, QStringLiteral("$('#offlineBanner').is(':visible') || "
                                                     "$('#pageError').is(':visible')")) ||
            !harness.waitForIdle() || harness.isVisible(QStringLiteral("#pageError"))) {
            QTextStream(stderr) << harness.text(QStringLiteral("#pageError")) << "\n";
            return false;
        }
        times << clock.elapsed();
        commands = harness.window().offlineEditing()->offlineUnit()->commands().size();
        if (!harness.navigate([&] { harness.js(QStringLiteral("Offline._leave()")); }))
            return false;
    }
    return true;
}
} // namespace

int main(int argc, char *argv[]) {
    linkBundle();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    IsolatedEnvironment environment;
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    QTextStream out(stdout);
    out << QStringLiteral("ms: the first of %1 openings, and their median\n").arg(kOpenings);
    for (const Scenario &scenario : kScenarios) {
        QList<double> times;
        int commands = 0;
        if (!measure(scenario, times, commands)) {
            QTextStream(stderr) << "opening " << scenario.name << " offline failed\n";
            return 1;
        }
        out << QStringLiteral("%1: first %2 ms, median %3 ms (%4 commands to the stand-in unit)\n")
                   .arg(QLatin1String(scenario.name))
                   .arg(times.first(), 0, 'f', 0)
                   .arg(median(times), 0, 'f', 0)
                   .arg(commands);
        out.flush();
    }
    return 0;
}
