// Firmware upgrade: the image chosen in the native file dialog goes to the worker, whose
// progress texts show as a status line and a bar, and its final text as the status. The
// page stays loaded for the whole run: a page loaded meanwhile would not get the progress.
//
// An upgrade may leave the unit with another configuration, so a configuration read in this
// run is first kept in a backup in the per-user data folder, in the Backup tab's own format;
// after the upgrade the page offers to put it back through the Backup tab. A backup that
// cannot be written stops the upgrade before anything reaches the unit.

var Upgrade = {
    _separator: "______",
    // Whether the model holds a configuration that was read from the unit in this run.
    _configurationRead: false,
    // The name of the backup taken before the last upgrade that ended well.
    _restorable: "",

    start: function () {
        $("#upgradeForm").on("submit", false);
        $("#upgrade").on("click", Upgrade.run);
        // The Backup tab takes the backup's name from local storage and offers to put it back.
        $("#restoreAfterUpgrade").on("click", function () {
            localStorage.setItem(BackupFile.upgradeBackupKey, Upgrade._restorable);
        });
        TR850.init().progress(function (loaded) {
            Upgrade._configurationRead = Upgrade._configurationRead || loaded === true;
        });
    },

    run: function () {
        TR850.setLastFilePath($("#file_mhx").val());
        $("#command_sent_ok, #command_sent_error").hide();
        var backup = Upgrade._backUp();
        if (backup === null) {
            return;
        }
        TR850.upgradeFw($("#file_mhxfakefileTxt").val())
            .progress(Upgrade.showProgress)
            .done(function (text) {
                Upgrade.showStatus(text);
                if (backup !== "") {
                    Upgrade._restorable = backup;
                    $("#restoreAfterUpgradeRow").show();
                }
            })
            .fail(Upgrade.showStatus);
    },

    // Keeps the model in a backup file before the upgrade. Gives the backup's name, "" when
    // no backup is taken, or null when it could not be written: the upgrade must not start.
    _backUp: function () {
        if (SL.busy()) {
            // The link refuses this upgrade; the backup of the one running stays shown.
            return "";
        }
        $("#upgradeBackupRow").show();
        $("#upgradeBackupSaved, #upgradeBackupNone, #restoreAfterUpgradeRow").hide();
        if (!Upgrade._configurationRead) {
            $("#upgradeBackupNone").show();
            return "";
        }
        var model = TR850.tr850;
        var written = mainWindow.saveUpgradeBackup(String(model.nome), BackupFile.text(BackupFile.make(model, new Date())));
        if (written.error) {
            $("#upgradeBackupRow").hide();
            Upgrade.showStatus(i18n.t("upgrade_backup_failed") + " " + written.error);
            return null;
        }
        $("#upgradeBackupFile").text(written.path);
        $("#upgradeBackupSaved").show();
        return written.name;
    },

    // A status text, the separator and a fraction from 0 to 1.
    showProgress: function (text) {
        var at = text.indexOf(Upgrade._separator);
        if (at < 0) {
            Upgrade.showStatus(text);
            return;
        }
        Upgrade.showStatus(text.substring(0, at));
        var fraction = parseFloat(text.substring(at + Upgrade._separator.length));
        if (!isNaN(fraction)) {
            $("#upgradeStatusBar .bar").css("width", Math.round(fraction * 100) + "%");
        }
    },

    // Native texts are shown as they come, untranslated; the bar keeps its width.
    showStatus: function (text) {
        $("#upgradeStatusRow").show();
        $("#upgradeStatus").text(text);
    }
};

$(Upgrade.start);
