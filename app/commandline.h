#pragma once

#include <QString>
#include <QStringList>

// What the command line asks for. "--simulate" makes the tool talk to a simulated unit started
// inside it, listed with the unit's USB identifiers; "--simulate=EN" gives that unit English
// firmware, Italian being the default. "--offline FILE" opens a backup file for editing
// offline, on a stand-in unit inside the tool. "--verbose" prints the diagnostic lines.
// "--help" and "--version" answer and end the program.
// Qt's own options (-platform, -style, ...) are taken by the application object, before these
// are read; anything else is refused.
struct ProgramOptions {
    enum class Request { Run, Help, Version, Refused };

    Request request = Request::Run;
    bool simulate = false;
    bool simulateEnglish = false;
    bool verbose = false;
    // The backup file to edit offline, or empty.
    QString offlineFile;
    // Why the command line was refused, for the user.
    QString refusal;

    // Reads the arguments after the program's own name, in order: the first --help or
    // --version, or the first argument that is not an option of the tool, decides.
    static ProgramOptions fromArguments(const QStringList &arguments);
};

// The arguments without any that Qt's application object may take as its own (with the value
// that follows an option of Qt's that has one, "--platform" counting as "-platform"), so that a
// command line can be judged before that object exists, with or without a display: what
// fromArguments refuses in what is left is refused whatever Qt takes.
QStringList withoutQtOptions(const QStringList &arguments);

// The one line of the options, which starts the help and follows a refusal.
QString usageText();
QString helpText();
// What stderr says when the command line is refused.
QString refusalText(const QString &refusal);
QString versionText();
