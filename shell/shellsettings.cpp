/*
 * Reads and writes the program's own settings through QSettings, one key per setting. The object
 * holds no values: each call opens the store under the same organisation and application names, so
 * separate instances see the same settings. Changing either name, or a key, leaves the values
 * already stored unread.
 */
#include "shellsettings.h"

#include <QSettings>

const QString ShellSettings::kOrganisation = QStringLiteral("dravik.tr850");
const QString ShellSettings::kApplication = QStringLiteral("pelinor.3.0");
const QString ShellSettings::kFactoryPassword = QStringLiteral("1234");

namespace {
const QString kTutorialKey = QStringLiteral("showTutorialOnStart");
const QString kPasswordKey = QStringLiteral("defaultPassword");
const QString kMainWindowSizeKey = QStringLiteral("mainWindowSize");
const QString kFolderKeyPrefix = QStringLiteral("fileDialogFolders/");
const QString kConsoleGeometryKey = QStringLiteral("consoleGeometry");
} // namespace

bool ShellSettings::showTutorialOnStart() const {
    QSettings settings(kOrganisation, kApplication);
    if (settings.status() != QSettings::NoError)
        return true;
    // A key that was never written gives true as well, so the tutorial opens until it is turned
    // off.
    return settings.value(kTutorialKey, true).toBool();
}

void ShellSettings::setShowTutorialOnStart(bool show) {
    QSettings(kOrganisation, kApplication).setValue(kTutorialKey, show);
}

QString ShellSettings::defaultPassword() const {
    return QSettings(kOrganisation, kApplication).value(kPasswordKey, kFactoryPassword).toString();
}

QSize ShellSettings::mainWindowSize() const {
    // Without a stored value the empty QVariant turns into QSize(-1, -1), which isValid() rejects;
    // consoleGeometry() relies on the same rule for its QRect.
    return QSettings(kOrganisation, kApplication).value(kMainWindowSizeKey).toSize();
}

void ShellSettings::setMainWindowSize(const QSize &size) {
    QSettings(kOrganisation, kApplication).setValue(kMainWindowSizeKey, size);
}

QString ShellSettings::lastFolder(const QString &kind) const {
    // The slash in the prefix makes a group in the store: the kind "backups" is kept as
    // "fileDialogFolders/backups".
    return QSettings(kOrganisation, kApplication).value(kFolderKeyPrefix + kind).toString();
}

void ShellSettings::setLastFolder(const QString &kind, const QString &folder) {
    QSettings(kOrganisation, kApplication).setValue(kFolderKeyPrefix + kind, folder);
}

QRect ShellSettings::consoleGeometry() const {
    return QSettings(kOrganisation, kApplication).value(kConsoleGeometryKey).toRect();
}

void ShellSettings::setConsoleGeometry(const QRect &frame) {
    QSettings(kOrganisation, kApplication).setValue(kConsoleGeometryKey, frame);
}
