#pragma once

#include "dumpwriter.h"
#include "unitbehaviour.h"
#include "unitconfiguration.h"

#include <QElapsedTimer>
#include <QHash>
#include <functional>

// The simulated unit's command language: reads one command line in the unit's firmware
// language, with its command words exactly as the unit writes them, checks the password of
// configuration commands, applies the command to the configuration and answers as the unit
// does, in the way its behaviour asks.
//
// What takes the unit time (a module's answer, a restart) is measured on its clock; the unit
// looks at it whenever it handles a command or is told to catch up. Line pacing and the reply
// delay belong to the line, not to the firmware: whoever puts the replies on a line applies
// them.
class UnitFirmware {
public:
    // Milliseconds from any fixed start, never going back.
    using Clock = std::function<qint64()>;

    UnitFirmware(UnitLanguage language, LineBreaks breaks);

    // The unit's answer to one command line; nothing while it restarts.
    Reply handle(const QString &commandLine);
    void setBehaviour(const UnitBehaviour &behaviour) { shape = behaviour; }
    const UnitBehaviour &behaviour() const { return shape; }
    // Off, the unit prints no completion texts, as some firmware does not.
    void setCompletionTexts(bool on);
    // In place of the unit's own steady clock, as a test that moves time on itself.
    void setClock(Clock clock) { this->clock = std::move(clock); }
    // Takes in what has come due by now: module answers, the end of a restart.
    void catchUp();
    // How much longer the restart after DEFAULT lasts; 0 when the unit runs.
    int restartLeftMs();
    // The command words this unit knows in its firmware language: those whose next token is
    // the password, and the others (the dump request's among them).
    QStringList passwordCommands() const { return commandWords(true); }
    QStringList plainCommands() const { return commandWords(false); }
    // The words of the digital input modes in their configuration command, in the firmware
    // language.
    QStringList inputModeWords() const;
    const UnitConfiguration &configuration() const { return config; }
    UnitConfiguration &configuration() { return config; }

private:
    using Arguments = QStringList;
    using Apply = std::function<bool(UnitFirmware &, const Arguments &)>;
    using Report = std::function<QStringList(const UnitFirmware &)>;
    struct Command {
        bool needsPassword;
        int minArguments; // after the password
        Apply apply;
        Report report; // lines the unit prints before its completion text
    };

    void addCommands();
    QStringList commandWords(bool needsPassword) const;
    void add(const char *italian, const char *english, bool needsPassword, int minArguments,
             Apply apply, Report report = {});
    QStringList execute(const QString &word, const QStringList &tokens, int argumentsFrom);
    QByteArray lines(const QStringList &answer) const;
    void askModule(const QString &address);
    void resetToFactory();
    QStringList km740Report() const;
    QString completion(const QString &word) const;
    QString text(const char *italian, const char *english) const;
    QStringList statusReport() const;
    QString eol() const;
    qint64 nowMs() const { return clock ? clock() : steadyClock.elapsed(); }

    UnitLanguage language;
    LineBreaks breaks;
    UnitBehaviour shape;
    QElapsedTimer steadyClock;
    Clock clock; // none: the steady clock
    UnitConfiguration config;
    QHash<QString, Command> commands;
    QString selectedExpansion; // the module that KM740REQCFG asked last
    // The configuration byte each module reported last, by address, and the answers still on
    // their way: when each arrives.
    QHash<QString, QString> reportedBytes;
    QHash<QString, qint64> moduleAnswersAtMs;
    qint64 restartEndsAtMs = -1; // -1: no restart under way
};
