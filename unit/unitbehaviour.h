#pragma once

#include <QString>
#include <QStringList>

// How the simulated unit behaves where units may differ: whether and how it completes a
// command, how its configuration dump comes out, how fast it answers. The defaults are the
// strict unit: a completion text after every command it takes, the whole dump at once with
// every field, a line break after every line, expansion modules and restarts that answer at
// once.
struct UnitBehaviour {
    enum class Completion {
        EveryCommand, // after every command the unit takes
        DumpOnly,     // after the configuration dump alone
        None,         // never
    };
    // An English unit's completion text; an Italian one prints " COMANDO [WORD] ESEGUITO".
    enum class EnglishCompletion {
        Bracketed,  // " COMMAND [WORD] OK"
        CommandEnd, // "COMMAND END"
    };

    static constexpr int kAllIdentityFields = 13;
    // Name, number and firmware version with its language: a shorter line names no unit.
    static constexpr int kFewestIdentityFields = 3;

    Completion completion = Completion::EveryCommand;
    EnglishCompletion englishCompletion = EnglishCompletion::Bracketed;
    // Each page of the dump after the first goes out this long after the one before it.
    int pagePauseMs = 0;
    // The second half of each page's text goes out this long after its first half.
    int inPagePauseMs = 0;
    // Before each page marker after the first, the unit prints "USB VCOMM Reconnected" on a
    // line of its own, as a unit whose USB link comes back between pages.
    bool noticesBetweenPages = false;
    // The identity line's first fields alone (with 12, no signal strength).
    int identityFields = kAllIdentityFields;
    // Off, the dump leaves out the fields that end some records: a digital output's pulse, a
    // thermostat's current temperature, a counter's enable.
    bool optionalFields = true;
    // Off, the last line of a reply has no line break after it.
    bool finalLineBreak = true;
    // A KM740 module's configuration byte reaches the unit this long after KM740REQCFG asked.
    int moduleAnswerMs = 0;
    // After DEFAULT the unit restarts: this long it takes no bytes at all.
    int restartMs = 0;
    // On, a lone escape byte that comes while a reply is still going out drops the rest of it.
    bool escapeStopsOutput = false;
    // Replies leave at the speed of the serial line the tool set, as over RS-232.
    bool linePaced = false;
    // Every reply begins this much later than at once, as from a slow unit.
    int replyDelayMs = 0;
    // On, SETTERM takes the analog input with that number off the measuring inputs, so that
    // the dump lists it once, as a thermostat. Off, the input stays, with the thermostat's
    // label and range and the unit "C".
    bool thermostatDropsInput = false;
    // On, CANCELLA drops the deleted user's ring assignments too; off, they stay.
    bool deletionDropsRings = false;
    // On, ESEGUICOMANDO takes the rule's user by name only: a phone number is refused.
    bool ruleUserByNameOnly = false;

    // identityFields within the fields the identity line has.
    int identityFieldCount() const;

    // The record of a named profile ("strict", "paged-slow", "terse", "command-end",
    // "other-readings"); an unknown name gives the strict record and sets *known to false.
    static UnitBehaviour profile(const QString &name, bool *known = nullptr);
    static QStringList profileNames();
};
