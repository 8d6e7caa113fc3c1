#pragma once

#include "dumpwriter.h"
#include "unitconfiguration.h"

#include <QHash>
#include <functional>

// The simulated unit's command language: reads one command line in the unit's firmware
// language, checks the password of configuration commands, applies the command to the
// configuration and answers as the unit does.
class UnitFirmware {
public:
    UnitFirmware(UnitLanguage language, LineBreaks breaks);

    Reply handle(const QString &commandLine);
    // Off, the unit prints no completion texts, as some firmware does not.
    void setCompletionTexts(bool on) { completionTexts = on; }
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
    using Report = std::function<QString(const UnitFirmware &)>;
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
    QString execute(const QString &word, const QStringList &tokens, int argumentsFrom);
    QString km740Report() const;
    QString completion(const QString &word) const;
    QString text(const char *italian, const char *english) const;
    QString statusReport() const;
    QString eol() const;

    UnitLanguage language;
    LineBreaks breaks;
    UnitConfiguration config;
    QHash<QString, Command> commands;
    QString selectedExpansion; // the module that KM740REQCFG asked
    bool completionTexts = true;
};
