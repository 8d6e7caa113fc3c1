// The simulated unit on its own: serves a pseudo-terminal until interrupted, for trying the
// tool or any serial terminal without a TR850. Prints the port to open.
//
// The unit starts as the strict unit, or from a profile (--profile=strict, paged-slow, terse,
// command-end, other-readings); each further option changes one thing: the firmware language
// (--english), CR LF line breaks (--crlf), the largest configuration (--maximal), replies at the
// line's speed
// (--paced) or late (--reply-delay-ms=N), completion texts (--completion=every|dump|none,
// --no-completion, --english-completion=bracketed|command-end), the dump's pages
// (--page-pause-ms=N, --in-page-pause-ms=N, --notices-between-pages), its fields
// (--identity-fields=N, --no-optional-fields), the last line break (--no-final-line-break),
// slow modules and restarts (--module-answer-ms=N, --restart-ms=N), an escape byte that
// stops a reply (--escape-stops-output), and how it reads three commands: SETTERM listing the
// input as a thermostat only (--thermostat-drops-input), CANCELLA dropping the user's rings
// (--deletion-drops-rings) and ESEGUICOMANDO taking the user's name only
// (--rule-user-by-name). --help lists them. A command line it cannot take ends it with code 2.
#include "simulatedunit.h"
#include "simulatoroptions.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const SimulatorOptions options = SimulatorOptions::fromArguments(app.arguments().mid(1));
    if (options.help) {
        QTextStream(stdout) << simulatorUsage();
        return 0;
    }
    if (!options.refusal.isEmpty()) {
        QTextStream(stderr) << "tr850-simulator: " << options.refusal << "\n\n" << simulatorUsage();
        return 2;
    }
    SimulatedUnit unit(options.language, options.breaks);
    if (options.maximal)
        unit.configuration() = UnitConfiguration::maximal(options.language);
    unit.setBehaviour(options.behaviour);
    QString errorText;
    if (!unit.start(&errorText)) {
        QTextStream(stderr) << errorText << '\n';
        return 1;
    }
    QTextStream(stdout) << unit.portPath() << Qt::endl;
    return app.exec();
}
