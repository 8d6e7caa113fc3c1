// A commissioning job of ten units on the simulated unit over its pseudo-terminal, with the
// documented protocol timings: the tool's own time per unit (read, backup, apply, read-back),
// from the click on "Next unit" until the page waits for the next one, against the floor of
// the same exchanges by a bare client. The template is a unit with its service centre and an
// output set up; each row of the table gives a unit its name, number and one user. Each unit
// starts from the factory configuration. Prints medians. Run by hand.
#include "bareclient.h"
#include "benchharness.h"
#include "measure.h"
#include "protocoltimings.h"
#include "scripteddialogs.h"
#include "testsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

namespace {
constexpr int kUnits = 10;
constexpr int kFloorRuns = 3;
constexpr int kUnitLimitMs = 120000;

QByteArray table() {
    QByteArray text = "nome,numero,utenti[1].numero,utenti[1].nome\n";
    for (int i = 1; i <= kUnits; ++i)
        text += QStringLiteral("SITE_%1,+3900%1,+3930%1,GUARD_%1\n").arg(i).toUtf8();
    return text;
}

// Sets the job up through the page as a technician does: the template read from the unit, the
// table from a file, applied without asking. False, with the reason, when it would not start.
bool startJob(PageHarness &harness, const QString &tablePath) {
    harness.js(QStringLiteral(
        "TR850.batch(['setCentro', 'confDo'], [['+39111'], [{n: '1', etichetta: 'POMPA', modo: "
        "'0', mnem0: 'Off', mnem1: 'On', ritardo: '7', impulso: '0'}]])"));
    if (!harness.waitForIdle() || !harness.open(QStringLiteral("commissioning.html")))
        return false;
    auto dialogs = std::make_shared<ScriptedFileDialogs>();
    dialogs->answer = tablePath;
    harness.window().setFileDialogs(dialogs);
    harness.click(QStringLiteral("#jobTemplateUnit"));
    if (!harness.waitForIdle() ||
        !harness.waitFor(QStringLiteral("$('#jobTemplateName').text() !== ''")))
        return false;
    harness.click(QStringLiteral("#jobTableFile"));
    harness.click(QStringLiteral("#jobAskNo"));
    harness.click(QStringLiteral("#jobStart"));
    return harness.waitFor(QStringLiteral("$('#jobRun').is(':visible')"));
}

// Milliseconds for one unit, from the click until the page waits again with the unit done;
// the frames it sent in `sent`. -1 when the unit did not end done.
double timedUnit(PageHarness &harness, int done, QStringList &sent) {
    harness.resetUnit();
    harness.takeCommands();
    QElapsedTimer clock;
    clock.start();
    harness.click(QStringLiteral("#jobNext"));
    const QString finished =
        QStringLiteral("!$('#jobNext').prop('disabled') && $('#jobReport tbody tr').length === %1")
            .arg(done);
    if (!harness.waitFor(finished, kUnitLimitMs))
        return -1;
    const double elapsed = clock.nsecsElapsed() / 1e6;
    sent = harness.takeCommands();
    const bool wasDone =
        harness.js(QStringLiteral("CommissioningPage._job.units[%1].outcome").arg(done - 1)) ==
        QStringLiteral("done");
    return wasDone ? elapsed : -1;
}
} // namespace

int main(int argc, char *argv[]) {
    linkBundle();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    IsolatedEnvironment environment;
    QApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir folder;
    const QString tablePath = folder.filePath(QStringLiteral("units.csv"));
    QFile file(tablePath);
    if (!file.open(QIODevice::WriteOnly) || file.write(table()) < 0)
        return 1;
    file.close();

    auto harness = connectedBenchHarness(app.arguments());
    if (!harness || !startJob(*harness, tablePath)) {
        QTextStream(stderr) << "the job did not start\n";
        return 1;
    }
    QList<double> units;
    QStringList frames;
    for (int i = 1; i <= kUnits; ++i) {
        QStringList sent;
        units << timedUnit(*harness, i, sent);
        if (units.last() < 0) {
            QTextStream(stderr) << "unit " << i << " did not end done\n";
            return 1;
        }
        if (i == 1)
            frames = sent;
    }

    // The floor: the first unit's frames, on a twin of the unit in the factory configuration.
    QList<double> floor;
    for (int i = 0; i < kFloorRuns; ++i) {
        SimulatedUnit twin;
        if (!twin.start())
            return 1;
        floor << bareClientMs(twin.portPath(), frames);
        if (floor.last() < 0) {
            QTextStream(stderr) << "the bare client did not see a completion text\n";
            return 1;
        }
    }
    // The protocol's own waits (the completion gap after every reply, the pause after the
    // closing escape before every next request) belong to the floor of any client that keeps
    // the protocol.
    const double withWaits =
        median(floor) + frames.size() * kCompletionQuietMs + (frames.size() - 1) * kDiscardPauseMs;
    const double perUnit = median(units);
    out << QStringLiteral("%1 units, %2 frames each (%3)\n")
               .arg(kUnits)
               .arg(frames.size())
               .arg(frames.join(QStringLiteral(", ")))
        << QStringLiteral("per unit (median): %1 ms; slowest %2 ms\n")
               .arg(perUnit, 0, 'f', 0)
               .arg(*std::max_element(units.begin(), units.end()), 0, 'f', 0)
        << QStringLiteral("bare client floor: %1 ms (ratio %2); floor with the protocol's waits: "
                          "%3 ms (ratio %4)\n")
               .arg(median(floor), 0, 'f', 0)
               .arg(perUnit / median(floor), 0, 'f', 2)
               .arg(withWaits, 0, 'f', 0)
               .arg(perUnit / withWaits, 0, 'f', 2);
    return 0;
}
