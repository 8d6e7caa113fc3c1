#pragma once

#include "portenumerator.h"

#include <QList>
#include <QString>
#include <QStringList>

// What the system shows of the way to the unit, as observed once: the input of the
// connection diagnosis. Every field that a platform has no notion of stays empty or false,
// and the flags say which groups of checks apply.
struct ConnectionFacts {
    // A process that holds the unit's port: through an open file or a lock file.
    struct Holder {
        qint64 pid = 0;
        QString program;     // empty when its name could not be read
        QString lockFile;    // empty for an open file
        bool running = true; // false for a lock file left by a process that has ended
    };

    bool posixSystem = false; // device nodes with owner, group and mode; users in groups
    bool linuxSystem = false; // udev rules, ModemManager, brltty, processes under /proc

    QList<PortDescription> ports;
    bool usb = true;        // the unit is looked up by its USB identifiers
    QString configuredPort; // the port a serial line was set to, when not USB

    // The device node of the unit's port.
    bool nodeExists = false;
    QString nodeOwner;
    QString nodeGroup;
    uint nodeMode = 0;          // permission bits
    bool nodeReadWrite = false; // whether this user may open it for reading and writing

    QString user;
    QStringList sessionGroups; // the groups this process runs with
    QStringList accountGroups; // the groups the user database gives the user now

    QString udevRulePath; // the package's rule in force, empty when none is installed
    bool udevRuleIgnoresModemManager = false;
    bool modemManagerRunning = false;
    bool brlttyInstalled = false;

    QList<Holder> holders;
    int unreadableProcesses = 0; // processes whose open files could not be read
};
