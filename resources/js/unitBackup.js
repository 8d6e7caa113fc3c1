// Saves a backup of the unit as it is now: the unit is read first (the stored model may be
// older than the unit), then its backup goes to the file the technician chooses. Used by the
// Backup tab and by the factory reset's "Back up first".

var UnitBackup = {
    // Done with the model read and the path written ("" when the technician cancelled the
    // file dialog), failed with why not.
    save: function () {
        var saved = $.Deferred();
        PageMessage.readUnit()
            .done(function (model) {
                var now = new Date();
                var written = mainWindow.saveTextFile(BackupFile.fileName(model, now), BackupFile.text(BackupFile.make(model, now)));
                if (written.error) {
                    saved.reject(written.error);
                } else {
                    saved.resolve(model, written.path || "");
                }
            })
            .fail(function (message) {
                saved.reject(message);
            });
        return saved.promise();
    }
};
