#pragma once

#include "connectionfacts.h"

#include <QStringList>

// Fills the connection facts from this system: the port list it is given, then the unit's
// device node, this user's groups, the udev rules, the running processes, the lock files and
// the installed packages. It only reads; nothing on the system changes.
class ConnectionFactsReader {
public:
    // Where the facts are read, so that a test can point at a tree of its own.
    struct Places {
        QString proc = QStringLiteral("/proc");
        // The rules of the administrator first: a file there replaces the package's own.
        QStringList udevRuleFolders{
            QStringLiteral("/etc/udev/rules.d"), QStringLiteral("/run/udev/rules.d"),
            QStringLiteral("/lib/udev/rules.d"), QStringLiteral("/usr/lib/udev/rules.d")};
        QStringList lockFolders{QStringLiteral("/run/lock"), QStringLiteral("/var/lock"),
                                QStringLiteral("/tmp")};
        QString dpkgStatus = QStringLiteral("/var/lib/dpkg/status");
        QStringList brlttyPrograms{QStringLiteral("/usr/bin/brltty"),
                                   QStringLiteral("/bin/brltty")};
    };

    ConnectionFactsReader() = default;
    explicit ConnectionFactsReader(const Places &places) : places(places) {}

    ConnectionFacts read(const QList<PortDescription> &ports, bool usb,
                         const QString &configuredPort) const;

private:
    void readNode(ConnectionFacts &facts, const QString &node) const;
    void readUser(ConnectionFacts &facts) const;
    void readUdevRule(ConnectionFacts &facts) const;
    void readProcesses(ConnectionFacts &facts, const QString &node) const;
    void readLocks(ConnectionFacts &facts, const QString &node) const;
    bool brlttyInstalled() const;
    QString programOf(qint64 pid) const;

    Places places;
};
