/*
 * Turns command-line arguments into a SimulatorOptions in two passes. The first takes the
 * profiles, each replacing the whole behaviour; the second hands the other arguments, in order, to
 * apply(), which tries the tables of flags, durations and choices and then the identity field
 * count. Both passes stop at the first refusal, whose text travels back in the result, so a caller
 * has to look there before using the rest. The usage text is written by hand, so a change to a
 * table needs the same change there.
 */
#include "simulatoroptions.h"

#include <functional>

namespace {

// The "=" belongs to the prefix: a bare --profile is not taken as a profile and ends as an unknown
// option.
const QString kProfileOption = QStringLiteral("--profile=");

// An option without a value: what it switches.
struct Flag {
    // Compared with the whole argument, so --english does not catch
    // --english-completion=bracketed.
    const char *name;
    std::function<void(SimulatorOptions &)> apply;
};

// Where two options write the same field, the later one on the command line wins: --no-completion
// followed by --completion=every leaves EveryCommand.
const Flag kFlags[] = {
    {"--english", [](SimulatorOptions &o) { o.language = UnitLanguage::English; }},
    {"--crlf", [](SimulatorOptions &o) { o.breaks = LineBreaks::CrLf; }},
    {"--maximal", [](SimulatorOptions &o) { o.maximal = true; }},
    {"--paced", [](SimulatorOptions &o) { o.behaviour.linePaced = true; }},
    {"--no-completion",
     [](SimulatorOptions &o) { o.behaviour.completion = UnitBehaviour::Completion::None; }},
    {"--notices-between-pages",
     [](SimulatorOptions &o) { o.behaviour.noticesBetweenPages = true; }},
    {"--no-optional-fields", [](SimulatorOptions &o) { o.behaviour.optionalFields = false; }},
    {"--no-final-line-break", [](SimulatorOptions &o) { o.behaviour.finalLineBreak = false; }},
    {"--escape-stops-output", [](SimulatorOptions &o) { o.behaviour.escapeStopsOutput = true; }},
    {"--thermostat-drops-input",
     [](SimulatorOptions &o) { o.behaviour.thermostatDropsInput = true; }},
    {"--deletion-drops-rings", [](SimulatorOptions &o) { o.behaviour.deletionDropsRings = true; }},
    {"--rule-user-by-name", [](SimulatorOptions &o) { o.behaviour.ruleUserByNameOnly = true; }},
    {"--help", [](SimulatorOptions &o) { o.help = true; }},
};

// A whole number of milliseconds, 0 or more, given to a field of the behaviour.
struct Duration {
    const char *name; // with its "="
    // A pointer to member, tied to no object: apply() joins it to the options it was given, so one
    // loop serves every duration.
    int UnitBehaviour::*field;
};

const Duration kDurations[] = {
    {"--reply-delay-ms=", &UnitBehaviour::replyDelayMs},
    {"--page-pause-ms=", &UnitBehaviour::pagePauseMs},
    {"--in-page-pause-ms=", &UnitBehaviour::inPagePauseMs},
    {"--module-answer-ms=", &UnitBehaviour::moduleAnswerMs},
    {"--restart-ms=", &UnitBehaviour::restartMs},
};

// An option that names one of a few words.
struct Choice {
    const char *name; // with its "="
    // A word's position here is the number passed to apply, so reordering the words changes their
    // meaning.
    QStringList words;
    std::function<void(SimulatorOptions &, int word)> apply;
};

const Choice kChoices[] = {
    {"--completion=",
     {"every", "dump", "none"},
     [](SimulatorOptions &o, int word) {
         // In the order of the words above: "dump" is at index 1 and picks DumpOnly. A word added
         // there needs its entry here, or the index would run past the array.
         const UnitBehaviour::Completion modes[] = {UnitBehaviour::Completion::EveryCommand,
                                                    UnitBehaviour::Completion::DumpOnly,
                                                    UnitBehaviour::Completion::None};
         o.behaviour.completion = modes[word];
     }},
    {"--english-completion=",
     {"bracketed", "command-end"},
     [](SimulatorOptions &o, int word) {
         // Every index but 0 gives CommandEnd, so a third word would need a case of its own.
         o.behaviour.englishCompletion = word == 0 ? UnitBehaviour::EnglishCompletion::Bracketed
                                                   : UnitBehaviour::EnglishCompletion::CommandEnd;
     }},
};

const QString kIdentityOption = QStringLiteral("--identity-fields=");

// Drops the "=" for messages: "--restart-ms=" is named as "--restart-ms".
QString optionName(const char *withEquals) {
    return QString::fromLatin1(withEquals).chopped(1);
}

// Applies one option other than the profile; the refusal's text, or an empty text.
QString apply(SimulatorOptions &options, const QString &argument) {
    for (const Flag &flag : kFlags) {
        if (argument == QLatin1String(flag.name)) {
            flag.apply(options);
            return QString();
        }
    }
    for (const Duration &duration : kDurations) {
        if (!argument.startsWith(QLatin1String(duration.name)))
            continue;
        bool ok = false;
        // toInt clears ok for an empty text, for trailing letters and for a number beyond the
        // range of int, so "--restart-ms=" and "--restart-ms=5s" are refused while
        // "--restart-ms=0" is taken.
        const int ms = argument.mid(int(qstrlen(duration.name))).toInt(&ok);
        if (!ok || ms < 0)
            return optionName(duration.name) +
                   QStringLiteral(" takes a whole number of milliseconds, 0 or more");
        // Member access binds tighter than .*, so this writes the behaviour's field that
        // duration.field points to. A refused value has already returned, leaving the field as it
        // was.
        options.behaviour.*duration.field = ms;
        return QString();
    }
    for (const Choice &choice : kChoices) {
        if (!argument.startsWith(QLatin1String(choice.name)))
            continue;
        // The match is exact and case-sensitive: "--completion=dump" gives 1, while "Dump" or
        // nothing after the "=" gives -1 and a refusal listing the words.
        const int word = choice.words.indexOf(argument.mid(int(qstrlen(choice.name))));
        if (word < 0)
            return optionName(choice.name) + QStringLiteral(" takes ") +
                   choice.words.join(QStringLiteral(", "));
        choice.apply(options, word);
        return QString();
    }
    if (argument.startsWith(kIdentityOption)) {
        bool ok = false;
        const int count = argument.mid(kIdentityOption.size()).toInt(&ok);
        // Both bounds are themselves accepted.
        if (!ok || count < UnitBehaviour::kFewestIdentityFields ||
            count > UnitBehaviour::kAllIdentityFields)
            return kIdentityOption.chopped(1) +
                   QStringLiteral(" takes a whole number from %1 to %2")
                       .arg(UnitBehaviour::kFewestIdentityFields)
                       .arg(UnitBehaviour::kAllIdentityFields);
        options.behaviour.identityFields = count;
        return QString();
    }
    // Reached when nothing above matched, which includes an argument without leading dashes.
    return QStringLiteral("unknown option %1").arg(argument);
}

} // namespace

SimulatorOptions SimulatorOptions::fromArguments(const QStringList &arguments) {
    SimulatorOptions options;
    // Profiles come first because each overwrites the whole behaviour: with "--paced
    // --profile=NAME", a single pass in order would lose linePaced. Of two known profiles the
    // later one stays.
    for (const QString &argument : arguments) {
        if (!argument.startsWith(kProfileOption))
            continue;
        const QString name = argument.mid(kProfileOption.size());
        bool known = false;
        options.behaviour = UnitBehaviour::profile(name, &known);
        if (!known) {
            // The two-argument arg() fills both places at once, so a "%2" typed in the name is not
            // replaced in turn.
            options.refusal = QStringLiteral("unknown profile %1: the profiles are %2")
                                  .arg(name, UnitBehaviour::profileNames().join(", "));
            return options;
        }
    }
    for (const QString &argument : arguments) {
        if (argument.startsWith(kProfileOption))
            continue;
        // A success stores an empty text, so the loop goes on. Options before a refused one stay
        // applied, and --help does not end the loop, so help can be set together with a refusal.
        options.refusal = apply(options, argument);
        if (!options.refusal.isEmpty())
            return options;
    }
    return options;
}

QString simulatorUsage() {
    // The profile names fill %1, so that list follows UnitBehaviour by itself.
    return QStringLiteral(
               "Usage: tr850-simulator [OPTION]...\n"
               "  --profile=NAME              start from a profile: %1\n"
               "  --english                   English firmware (Italian without it)\n"
               "  --crlf                      CR LF line breaks (LF without it)\n"
               "  --maximal                   the largest configuration the unit holds\n"
               "  --paced                     replies at the speed of the line the tool set\n"
               "  --reply-delay-ms=N          every reply begins N ms late\n"
               "  --completion=every|dump|none\n"
               "                              completion texts after every command, after the\n"
               "                              configuration dump only, or never\n"
               "  --no-completion             the same as --completion=none\n"
               "  --english-completion=bracketed|command-end\n"
               "                              an English unit completes with \" COMMAND [WORD] "
               "OK\"\n"
               "                              or with \"COMMAND END\"\n"
               "  --page-pause-ms=N           each page of the dump N ms after the one before\n"
               "  --in-page-pause-ms=N        the second half of each page N ms after the first\n"
               "  --notices-between-pages     \"USB VCOMM Reconnected\" before each later page\n"
               "  --identity-fields=N         the identity line's first N fields (3 to 13)\n"
               "  --no-optional-fields        no pulse, current temperature or counter enable\n"
               "  --no-final-line-break       no line break after a reply's last line\n"
               "  --module-answer-ms=N        a KM740 module's byte reaches the unit N ms after\n"
               "                              KM740REQCFG\n"
               "  --restart-ms=N              after DEFAULT the unit takes nothing for N ms\n"
               "  --escape-stops-output       an escape byte stops the reply going out\n"
               "  --thermostat-drops-input    SETTERM lists the input as a thermostat only\n"
               "  --deletion-drops-rings      CANCELLA drops the user's ring assignments too\n"
               "  --rule-user-by-name         ESEGUICOMANDO takes the user's name, not a number\n"
               "  --help                      this text\n")
        .arg(UnitBehaviour::profileNames().join(QStringLiteral(", ")));
}
