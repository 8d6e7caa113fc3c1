#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

// The configuration backups that the upgrade page takes before it replaces a unit's firmware,
// kept in a folder of the per-user data folder. The folder and the file names belong to this
// class alone: a page hands over the unit's name and the text, gets back the name the backup
// was written under, and reads it back by that name only, so no page ever names a path.
// Results cross to the page as maps of texts: `name`, `path`, `error` (empty on success) and,
// for a read, `text`.
class UpgradeBackups {
public:
    explicit UpgradeBackups(const QString &folder = defaultFolder());

    // "upgrade-backups" in the per-user data folder; empty when the platform names none.
    static QString defaultFolder();
    // The unit's name kept to letters, digits, "_" and "-", then the local date and time,
    // e.g. "CASA_7_2026-12-15_10-30-05.json".
    static QString fileName(const QString &unitName, const QDateTime &when);

    // Writes `text` as UTF-8 under a name no other backup of the folder has, making the
    // folder when it is missing.
    QVariantMap save(const QString &unitName, const QString &text, const QDateTime &when) const;
    // Reads back a backup by a name that save gave; anything else is refused, as is a file
    // larger than a backup can be.
    QVariantMap open(const QString &name) const;

private:
    QString folder;
};
