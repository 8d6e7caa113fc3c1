// How long a verified save takes, against the simulated unit with the documented protocol
// timings, and how near it comes to the floor: a bare client on the same kind of line that
// writes the same frames and goes on as soon as each completion text is in.
//
// Scenarios: a one-field save on the general page sent on its own (TR850.batch) and as the
// page saves it (PageMessage.save, which reads the configuration back), and a users-page save
// of a new user with rings (add, ring, ring switch, read-back). Each on the USB line, with the
// unit answering 300 ms late, on the 9600-baud paced line, and against a unit that sends its
// dump in paced pages with pauses and prints no completion texts: there every exchange waits
// out the reply window, and the floor is that window with the pause after it, per command.
// Prints medians. Run by hand.
#include "bareclient.h"
#include "pageharness.h"
#include "protocoltimings.h"
#include "simulatedunit.h"
#include "testsupport.h"
#include "unitinterface.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <algorithm>

namespace {
constexpr int kSaves = 5;
constexpr int kUserSaves = 3;
constexpr int kFloorRuns = 3;

// The unit and its line for one run of the scenarios.
struct Condition {
    const char *name;
    UnitBehaviour behaviour;
};

UnitBehaviour delayed(int replyDelayMs) {
    UnitBehaviour behaviour;
    behaviour.replyDelayMs = replyDelayMs;
    return behaviour;
}

UnitBehaviour paced() {
    UnitBehaviour behaviour;
    behaviour.linePaced = true;
    return behaviour;
}

// Made when main runs: the profiles are the simulator's own statics.
QList<Condition> conditions() {
    return {
        {"USB line", UnitBehaviour()},
        {"reply delay 300 ms", delayed(300)},
        {"9600-baud paced line", paced()},
        {"paged, slow, no completion texts", UnitBehaviour::profile(QStringLiteral("paged-slow"))}};
}

bool completes(const Condition &condition) {
    return condition.behaviour.completion == UnitBehaviour::Completion::EveryCommand;
}

// Without completion texts nothing tells a reply whole before its window has run out.
double windowFloorMs(const QStringList &commands) {
    return commands.size() * double(kReplyWindowMs + kDiscardPauseMs);
}

const QStringList kFieldSave = {"NOME 1234 CHECKED", "DEVCONF $$$$"};
const QStringList kUserSave = {"NUOVO 1234 +39333555 ANNA_1 2 3 AI1 DO2",
                               "SQUILLO 1234 4 +39333555 1", "RING 1234 +39333555 ON",
                               "DEVCONF $$$$"};

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? -1 : values.at(values.size() / 2);
}

// Milliseconds from the call until the page has settled it.
double timedSave(PageHarness &harness, const QString &call) {
    QElapsedTimer clock;
    clock.start();
    harness.js(QStringLiteral("window.saved = false; (%1).always(function () { saved = true; });")
                   .arg(call));
    if (!harness.waitFor(QStringLiteral("saved"), 120000))
        return -1;
    return clock.nsecsElapsed() / 1e6;
}

// A new user with rings, as the technician fills the user page; milliseconds from the click
// on Save until the page is idle with the save checked, or -1.
double timedUserSave(PageHarness &harness) {
    harness.resetUnit();
    if (!harness.open(QStringLiteral("users.html")) ||
        !harness.navigate([&] { harness.click(QStringLiteral("#addUtente")); }) ||
        !harness.waitFor(QStringLiteral("User.filled")) ||
        !harness.type(QStringLiteral("#nome"), QStringLiteral("ANNA_1")))
        return -1;
    harness.js(QStringLiteral(
        "$('#numero').val('+39333555'); $('#allarmi').val('3'); $('#livello').val('2').change();"
        "$('#availableInputs').val(['AI1', 'DO2']); $('#squillo_modo').val('1').change(); "
        "$('#squillo_n').val('4').change()"));
    if (!harness.click(QStringLiteral(".multiBoxBody button:first-child")) ||
        !harness.click(QStringLiteral("#ring")))
        return -1;
    harness.takeCommands();
    QElapsedTimer clock;
    clock.start();
    if (!harness.click(QStringLiteral("#saveUtente")) || !harness.waitForIdle(120000))
        return -1;
    const double elapsed = clock.nsecsElapsed() / 1e6;
    if (harness.takeCommands() != kUserSave ||
        !harness.isVisible(QStringLiteral("#command_sent_ok")) ||
        harness.isVisible(QStringLiteral("#pageError")))
        return -1;
    return elapsed;
}

struct Figures {
    double sent = -1;
    double verified = -1;
    double users = -1;
    double fieldFloor = -1;
    double usersFloor = -1;
};

// The floor on a twin of the program's unit: the same firmware, configuration and line, on a
// pseudo-terminal of its own (the program's worker holds its port exclusively).
bool measureFloor(const Condition &condition, QList<double> &fieldFloor,
                  QList<double> &usersFloor) {
    if (!completes(condition)) {
        fieldFloor << windowFloorMs(kFieldSave);
        usersFloor << windowFloorMs(kUserSave);
        return true;
    }
    SimulatedUnit twin;
    if (!twin.start())
        return false;
    twin.setBehaviour(condition.behaviour);
    for (int i = 0; i < kFloorRuns; ++i) {
        fieldFloor << bareClientMs(twin.portPath(), kFieldSave);
        usersFloor << bareClientMs(twin.portPath(), kUserSave);
        twin.configuration() = UnitConfiguration::factory(UnitLanguage::Italian);
        if (fieldFloor.last() < 0 || usersFloor.last() < 0)
            return false;
    }
    return true;
}

bool measure(const Condition &condition, Figures &figures) {
    QList<double> fieldFloor;
    QList<double> usersFloor;
    if (!measureFloor(condition, fieldFloor, usersFloor)) {
        QTextStream(stderr) << "the bare client did not see a completion text\n";
        return false;
    }
    PageHarness::Options options;
    options.screenshotEachPage = false;
    options.behaviour = condition.behaviour;
    PageHarness harness(options);
    if (!harness.start() || !harness.connect()) {
        QTextStream(stderr) << "the general page did not read the simulated unit\n";
        return false;
    }

    QList<double> plain;
    QList<double> checked;
    for (int i = 0; i < kSaves; ++i) {
        plain << timedSave(harness,
                           QStringLiteral("TR850.batch(['setNome'], [['PLAIN_%1']])").arg(i));
        checked << timedSave(
            harness, QStringLiteral("PageMessage.save(['setNome'], [['CHECKED_%1']])").arg(i));
        if (plain.last() < 0 || checked.last() < 0 ||
            harness.isVisible(QStringLiteral("#pageError"))) {
            QTextStream(stderr) << "a save did not end, or was not taken\n";
            return false;
        }
    }
    const QStringList fieldCommands = harness.takeCommands().mid(0, 3);
    if (fieldCommands.mid(1) !=
        QStringList{QStringLiteral("NOME 1234 CHECKED_0"), kFieldSave.last()}) {
        QTextStream(stderr) << "the general page sent other frames than the floor: "
                            << fieldCommands.join(", ") << "\n";
        return false;
    }
    QList<double> users;
    for (int i = 0; i < kUserSaves; ++i) {
        users << timedUserSave(harness);
        if (users.last() < 0) {
            QTextStream(stderr) << "the users-page save did not end as the floor's frames\n";
            return false;
        }
    }
    figures = Figures{median(plain), median(checked), median(users), median(fieldFloor),
                      median(usersFloor)};
    return true;
}
} // namespace

int main(int argc, char *argv[]) {
    linkBundle();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    IsolatedEnvironment environment;
    QApplication app(argc, argv);
    QTextStream out(stdout);
    out << QStringLiteral("medians in ms: %1 one-field saves, %2 users-page saves, %3 floor runs\n")
               .arg(kSaves)
               .arg(kUserSaves)
               .arg(kFloorRuns);
    for (const Condition &condition : conditions()) {
        Figures f;
        if (!measure(condition, f))
            return 1;
        // The floor plus the protocol's own waits (the completion gap after every reply, the
        // pause after the closing escape before every next request): what is left above it
        // is the program's.
        const auto withWaits = [&](double floor, const QStringList &commands) {
            if (!completes(condition))
                return floor;
            return floor + commands.size() * kCompletionQuietMs +
                   (commands.size() - 1) * kDiscardPauseMs;
        };
        const double fieldWaits = withWaits(f.fieldFloor, kFieldSave);
        const double usersWaits = withWaits(f.usersFloor, kUserSave);
        out << condition.name << ":\n"
            << QStringLiteral("  one-field save: sent %1, sent and checked %2; floor %3 (ratio "
                              "%4), floor with the protocol's waits %5 (ratio %6)\n")
                   .arg(f.sent, 0, 'f', 0)
                   .arg(f.verified, 0, 'f', 0)
                   .arg(f.fieldFloor, 0, 'f', 0)
                   .arg(f.verified / f.fieldFloor, 0, 'f', 2)
                   .arg(fieldWaits, 0, 'f', 0)
                   .arg(f.verified / fieldWaits, 0, 'f', 2)
            << QStringLiteral("  users-page save of a new user with rings, checked: %1; floor %2 "
                              "(ratio %3), floor with the protocol's waits %4 (ratio %5)\n")
                   .arg(f.users, 0, 'f', 0)
                   .arg(f.usersFloor, 0, 'f', 0)
                   .arg(f.users / f.usersFloor, 0, 'f', 2)
                   .arg(usersWaits, 0, 'f', 0)
                   .arg(f.users / usersWaits, 0, 'f', 2);
        out.flush();
    }
    return 0;
}
