/*
 * Turns the program's argument list into a ProgramOptions value and builds the texts that answer
 * it. Arguments are read left to right: help, version or a refusal returns at once, while the
 * simulate and offline options fill fields and let the loop go on, so a list read to its end
 * leaves the request at Run. A refused argument is worded by a file-local helper, and refusalText
 * later wraps that wording with the usage line. Nothing here prints or exits; the functions only
 * return values.
 */
#include "commandline.h"

#include "unitconfiguration.h"

namespace {

const QString kSimulate = QStringLiteral("--simulate");
const QString kOffline = QStringLiteral("--offline");

QString refusalOf(const QString &argument) {
    // This test has to come before the one for a leading dash, or --simulate=FR would be reported
    // as an unknown option. The prefix is 10 characters plus the equals sign, so mid(11) leaves FR
    // for the message.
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
    // Drops the program's own name; an empty list stays empty and gives the default options.
    const QStringList given = arguments.mid(1);
    for (int i = 0; i < given.size(); ++i) {
        const QString &argument = given.at(i);
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            options.request = Request::Help;
            return options;
        }
        if (argument == QLatin1String("--version")) {
            options.request = Request::Version;
            return options;
        }
        // Both fields are set each time, so the last form wins: --simulate=EN followed by
        // --simulate ends with Italian.
        if (argument == kSimulate || argument == kSimulate + QLatin1String("=IT")) {
            options.simulate = true;
            options.simulateEnglish = false;
        } else if (argument == kSimulate + QLatin1String("=EN")) {
            options.simulate = true;
            options.simulateEnglish = true;
        } else if (argument == kOffline || argument.startsWith(kOffline + QLatin1Char('='))) {
            // In the two-word form ++i consumes the file name, so the loop does not read it again
            // as an argument. When --offline comes last, value() gives an empty string for the
            // index past the end, and the check below refuses it.
            options.offlineFile =
                argument == kOffline ? given.value(++i) : argument.mid(kOffline.size() + 1);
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

QString usageText() {
    return QStringLiteral(
        "Usage: pelinor3 [--simulate[=IT|=EN]] [--offline FILE] [-h|--help] [--version]\n");
}

QString helpText() {
    // The arg() call applies to the long literal alone, not to the usage line joined in front of
    // it.
    return usageText() +
           QStringLiteral(
               "Configures a TR850 GSM telemetry unit connected over USB or RS-232.\n"
               "\n"
               "  --simulate, --simulate=IT  talk to a simulated TR850 instead of a real one\n"
               "  --simulate=EN              the same, with the unit's English firmware\n"
               "  --offline FILE             edit the backup FILE offline, without a unit\n"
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
               "(-platform, -style, ...) are accepted as well.\n")
               .arg(QLatin1String(UnitConfiguration::kFactoryPassword));
}

QString refusalText(const QString &refusal) {
    return QStringLiteral("pelinor3: ") + refusal + QLatin1Char('\n') + usageText() +
           QStringLiteral("Try 'pelinor3 --help' for more.\n");
}

QString versionText() {
    // PELINOR3_VERSION must be a string literal, since it is joined to its neighbours at compile
    // time.
    return QStringLiteral("pelinor3 " PELINOR3_VERSION "\n");
}
