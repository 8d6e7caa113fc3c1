/*
 * Turns an argument list into a ProgramOptions and builds the texts that answer help, version and
 * refused command lines. Both list functions take element 0 to be the program's name:
 * withoutQtOptions keeps it and fromArguments skips it, so the output of the first can be fed
 * straight to the second. Parsing writes nothing to the terminal; a refusal travels as text in the
 * result, and refusalText later wraps it with the usage line. Apart from the option lists, built
 * once on first use, no state is kept between calls.
 */
#include "commandline.h"

#include "unitconfiguration.h"

namespace {

// These two also have a form with "=", so their lengths serve to cut the value out of the
// argument.
const QString kSimulate = QStringLiteral("--simulate");
const QString kOffline = QStringLiteral("--offline");

// Qt 5's own options, as its application object and the platform plugins take them: those
// followed by a value, and those without one.
const QStringList &qtOptionsWithValue() {
    // Entries carry a single dash because withoutQtOptions reduces a double dash before looking
    // them up. Separate them by exactly one space, since split would turn a doubled one into an
    // empty entry.
    static const QStringList options =
        QStringLiteral("-platform -platformpluginpath -platformtheme -plugin -qwindowgeometry "
                       "-geometry -qwindowtitle -title -qwindowicon -icon -session -style "
                       "-stylesheet -display -name -visual -qmljsdebugger")
            .split(QLatin1Char(' '));
    return options;
}

const QStringList &qtOptionsWithoutValue() {
    static const QStringList options =
        QStringLiteral("-reverse -testability -widgetcount -sync -nograb -dograb -qdevel -qdebug")
            .split(QLatin1Char(' '));
    return options;
}

// Qt takes its value joined, too, from these; the style from any argument that holds "-style=".
bool isJoinedQtOption(const QString &name) {
    // A joined value sits in the same argument, so a match here drops one argument and leaves the
    // next alone.
    return name.contains(QLatin1String("-style=")) ||
           name.startsWith(QLatin1String("-stylesheet=")) ||
           name.startsWith(QLatin1String("-qmljsdebugger="));
}

QString refusalOf(const QString &argument) {
    // Has to precede the dash test, which would otherwise call this an unknown option.
    // fromArguments has already accepted IT and EN, in capitals, so "--simulate=it" ends here and
    // is quoted as "it": 10 characters of option and the "=" are cut.
    if (argument.startsWith(kSimulate + QLatin1Char('=')))
        return QStringLiteral("the simulated unit's firmware is IT or EN, not %1")
            .arg(argument.mid(kSimulate.size() + 1));
    if (argument.startsWith(QLatin1Char('-')))
        return QStringLiteral("unknown option %1").arg(argument);
    return QStringLiteral("unexpected argument %1: a file to edit offline goes after --offline")
        .arg(argument);
}

} // namespace

ProgramOptions ProgramOptions::fromArguments(const QStringList &arguments) {
    ProgramOptions options;
    const QStringList given = arguments.mid(1);
    for (int i = 0; i < given.size(); ++i) {
        const QString &argument = given.at(i);
        // Returning at once leaves the rest unread: "--help --bogus" shows the help, while
        // "--bogus --help" is refused.
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            options.request = Request::Help;
            return options;
        }
        if (argument == QLatin1String("--version")) {
            options.request = Request::Version;
            return options;
        }
        // The language is reset explicitly so that the last option wins: "--simulate=EN
        // --simulate" ends up Italian.
        if (argument == kSimulate || argument == kSimulate + QLatin1String("=IT")) {
            options.simulate = true;
            options.simulateEnglish = false;
        } else if (argument == kSimulate + QLatin1String("=EN")) {
            options.simulate = true;
            options.simulateEnglish = true;
        } else if (argument == QLatin1String("--verbose")) {
            options.verbose = true;
        } else if (argument == kOffline || argument.startsWith(kOffline + QLatin1Char('='))) {
            // The separate form consumes the next argument whatever it looks like, so "--offline
            // --help" names a file called "--help". At the end of the list value() yields an empty
            // string instead of failing.
            options.offlineFile =
                argument == kOffline ? given.value(++i) : argument.mid(kOffline.size() + 1);
            // Catches a missing file name, an empty one and a bare "--offline=" alike.
            if (options.offlineFile.isEmpty()) {
                options.request = Request::Refused;
                options.refusal = QStringLiteral("--offline needs the backup file to edit");
                return options;
            }
        } else {
            options.request = Request::Refused;
            options.refusal = refusalOf(argument);
            return options;
        }
    }
    return options;
}

QStringList withoutQtOptions(const QStringList &arguments) {
    // Gives an empty list, not an error, when there are no arguments at all.
    QStringList kept = arguments.mid(0, 1);
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // Qt looks only at what starts with "-", and reads "--platform" as "-platform".
        const QString name = argument.startsWith(QLatin1String("--")) ? argument.mid(1) : argument;
        // The shortened name serves for the comparisons alone; what is kept is the argument as
        // typed, so "--verbose" still reaches fromArguments with both dashes.
        if (!name.startsWith(QLatin1Char('-')))
            kept << argument;
        else if (qtOptionsWithValue().contains(name))
            ++i;
        else if (!qtOptionsWithoutValue().contains(name) && !isJoinedQtOption(name))
            kept << argument;
    }
    return kept;
}

// Ends with a newline, which the help and the refusal rely on when they append their next line
// directly.
QString usageText() {
    return QStringLiteral("Usage: pelinor3 [--simulate[=IT|=EN]] [--offline FILE] [--verbose] "
                          "[-h|--help] [--version]\n");
}

QString helpText() {
    // The arg() call binds to the second literal alone, where %1 is the password; any further
    // percent sign added there must not form another place marker.
    return usageText() +
           QStringLiteral(
               "Configures a TR850 GSM telemetry unit connected over USB or RS-232.\n"
               "\n"
               "  --simulate, --simulate=IT  talk to a simulated TR850 instead of a real one\n"
               "  --simulate=EN              the same, with the unit's English firmware\n"
               "  --offline FILE             edit the backup FILE offline, without a unit\n"
               "  --verbose                  print the diagnostic lines (the exchanges with the\n"
               "                             unit, the pages' navigation and script console)\n"
               "                             on standard error\n"
               "  -h, --help                 print this help and exit\n"
               "  --version                  print the version and exit\n"
               "\n"
               "The simulated unit is a stand-in for a TR850 that runs inside the tool: it\n"
               "answers the unit's command language, with Italian or English command words as\n"
               "a real unit's firmware does, from a configuration kept in memory while the tool\n"
               "runs. It shows up as a USB unit, so the tool finds it with no set-up, and its\n"
               "password is the factory one, %1. At start the tool prints the pseudo-terminal\n"
               "the simulated unit listens on.\n"
               "\n"
               "With --offline the pages work on a stand-in unit inside the tool, brought to the\n"
               "configuration of FILE (a backup saved on the Backup tab); nothing reaches a unit\n"
               "on the cable. The banner's Save to file writes the edited configuration back to\n"
               "FILE; Restore on the Backup tab applies it to a unit later.\n"
               "\n"
               "Without --simulate the tool finds a TR850 on USB by its USB identifiers; for an\n"
               "RS-232 line choose the port in the port settings dialog. Qt's own options\n"
               "(-platform, -style, ...) are accepted as well. Without --verbose only warnings\n"
               "and errors are printed, unless QT_LOGGING_RULES gives rules of its own.\n")
               .arg(QLatin1String(UnitConfiguration::kFactoryPassword));
}

QString refusalText(const QString &refusal) {
    // The refusal is joined by concatenation, so a "%1" typed by the user comes out unchanged.
    return QStringLiteral("pelinor3: ") + refusal + QLatin1Char('\n') + usageText() +
           QStringLiteral("Try 'pelinor3 --help' for more.\n");
}

QString versionText() {
    // The macro must expand to a string literal, as it is merged with its neighbours at compile
    // time.
    return QStringLiteral("pelinor3 " PELINOR3_VERSION "\n");
}
