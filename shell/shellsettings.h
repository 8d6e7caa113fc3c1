#pragma once

#include <QRect>
#include <QSize>
#include <QString>

// The program's own settings, kept by QSettings in the user's settings store (the pages keep
// theirs in the engine's local storage).
class ShellSettings {
public:
    static const QString kOrganisation;
    static const QString kApplication;
    // The unit password the pages start from until the user types the unit's own.
    static const QString kFactoryPassword;

    // Whether the tutorial opens at start; on when the store cannot be read.
    bool showTutorialOnStart() const;
    void setShowTutorialOnStart(bool show);
    QString defaultPassword() const;
    // The main window's size when it was last closed; invalid when none is stored.
    QSize mainWindowSize() const;
    void setMainWindowSize(const QSize &size);
    // The folder a file of a kind ("backups", "firmwareImages", ...) was last opened or saved
    // in; empty when none is stored.
    QString lastFolder(const QString &kind) const;
    void setLastFolder(const QString &kind, const QString &folder);
    // Where the console window was, its frame included, when it was last hidden or closed;
    // invalid when none is stored.
    QRect consoleGeometry() const;
    void setConsoleGeometry(const QRect &frame);
};
