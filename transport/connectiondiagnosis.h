#pragma once

#include "connectionfacts.h"

#include <QList>
#include <QString>
#include <QVariantMap>

// One thing the diagnosis found: a code that the pages turn into a sentence with its
// parameters, and for a problem the code and parameters of the step that fixes it.
struct ConnectionFinding {
    enum class Level { Ok, Problem, Note };
    Level level = Level::Ok;
    QString code;
    QVariantMap parameters;
    QString fix; // empty when nothing needs doing
    QVariantMap fixParameters;
};

// Turns the observed facts into findings, each problem with its fix. It decides and reads
// nothing itself, so every system state can be tried on it.
class ConnectionDiagnosis {
public:
    // The name of the package's udev rule file, wherever it is installed.
    static const QString kUdevRuleName;

    // The port the unit is on: by its USB identifiers (its bootloader's when only that is
    // there), or the configured serial line.
    static QString unitPort(const QList<PortDescription> &ports, bool usb,
                            const QString &configuredPort);
    static QList<ConnectionFinding> diagnose(const ConnectionFacts &facts);
    // "crw-rw----" for a character device node with mode 0660.
    static QString modeText(uint mode);
};
