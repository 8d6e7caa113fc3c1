/*
 * Keeps upgrade backups as JSON files in one folder, leaving the actual writing and reading to
 * TextFiles. save builds a name from the unit and the time, makes it unique in the folder and
 * returns it; open accepts only names of that shape and turns them back into a path. The names
 * built by fileName and the pattern checked by open must therefore stay in step. An empty folder
 * means that no place is available, and both calls report it as an error.
 */
#include "upgradebackups.h"

#include "diagnostics.h"
#include "textfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

constexpr int kMaxUnitNameChars = 32;
const QString kSuffix = QStringLiteral(".json");

// The only names save gives: one plain file name of the folder, nothing that leads elsewhere.
const QRegularExpression &backupName() {
    // The limit of 64 leaves room for what save builds: at most 32 characters of unit name, "_"
    // and 19 of date and time make 52, and a copy number such as "_2" makes 54.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{1,64}\\.json$"));
    return pattern;
}

QVariantMap outcome(const QString &name, const QString &path, const QString &error) {
    return {{QStringLiteral("name"), name},
            {QStringLiteral("path"), path},
            {QStringLiteral("error"), error}};
}

} // namespace

UpgradeBackups::UpgradeBackups(const QString &folder) : folder(folder) {}

QString UpgradeBackups::defaultFolder() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return data.isEmpty() ? QString() : QDir(data).filePath(QStringLiteral("upgrade-backups"));
}

QString UpgradeBackups::fileName(const QString &unitName, const QDateTime &when) {
    QString unit = unitName;
    // Characters outside the set are dropped, not replaced: "CASA 7" gives "CASA7". A name with
    // none left falls back to a fixed one below.
    unit.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")));
    unit.truncate(kMaxUnitNameChars);
    if (unit.isEmpty())
        unit = QStringLiteral("TR850");
    return unit + QLatin1Char('_') + when.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) + kSuffix;
}

QVariantMap UpgradeBackups::save(const QString &unitName, const QString &text,
                                 const QDateTime &when) const {
    if (folder.isEmpty())
        return outcome(QString(), QString(),
                       QStringLiteral("The system names no per-user data folder to keep the "
                                      "backup in"));
    const QDir dir(folder);
    // mkpath also makes missing parent folders, and succeeds when the folder is already there.
    if (!dir.mkpath(QStringLiteral(".")))
        return outcome(QString(), folder,
                       QStringLiteral("The folder %1 could not be made").arg(folder));
    // Two backups within one second keep both.
    const QString first = fileName(unitName, when);
    QString name = first;
    // The number is always added to the first name, so a third backup in the same second ends in
    // "_3.json", not "_2_3.json".
    for (int copy = 2; QFileInfo::exists(dir.filePath(name)); ++copy)
        name = first.chopped(kSuffix.size()) + QStringLiteral("_%1").arg(copy) + kSuffix;
    const QString path = dir.filePath(name);
    const QString error = TextFiles::write(path, text);
    if (!error.isEmpty())
        return outcome(QString(), path, error);
    qCDebug(lcPage) << "upgrade backup" << path;
    return outcome(name, path, QString());
}

QVariantMap UpgradeBackups::open(const QString &name) const {
    if (!backupName().match(name).hasMatch())
        return outcome(
            name, QString(),
            QStringLiteral("\"%1\" is not the name of a backup taken before an upgrade").arg(name));
    if (folder.isEmpty())
        return outcome(name, QString(),
                       QStringLiteral("The system names no per-user data folder to read the "
                                      "backup from"));
    QVariantMap result = TextFiles::read(QDir(folder).filePath(name));
    result.insert(QStringLiteral("name"), name);
    return result;
}
