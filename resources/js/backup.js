// The Backup tab: saves the unit's configuration to a file, and restores or clones one onto
// the unit after showing what differs. The configuration is always read from the unit first,
// never taken from the stored model, which may be older than the unit.

var BackupPage = {
    _backup: null,
    _path: "",
    _clone: false,
    _plan: null,
    // The review shown: the unit it was made for, as read, and what its Apply would send.
    _reviewed: null,
    // Whether the backup the upgrade page took waits for the unit to be read.
    _awaitingUnit: false,

    start: function () {
        $("#saveBackup").on("click", BackupPage.save);
        $("#restoreBackup").on("click", function () {
            BackupPage.open(false);
        });
        $("#cloneBackup").on("click", function () {
            BackupPage.open(true);
        });
        $("#copyIdentity, #removeUnitOnly").on("change", BackupPage.review);
        $("#applyBackup").on("click", BackupPage.apply);
        $("#cancelBackup").on("click", BackupPage.close);
        $("#backupDiff tbody").on("click", "a[data-keep]", BackupPage._openGroup);
        $("#editOffline").on("click", function () {
            BackupPage.close();
            Offline.editFile();
        });
        $("#newOffline").on("click", function () {
            BackupPage.close();
            Offline.newConfiguration($("#offlineLanguage").val());
        });
        // The stored model is told at once, before the backup is taken: only a reading of
        // the unit after that shows its restore.
        TR850.init().progress(BackupPage._unitRead);
        BackupPage._takeUpgradeBackup();
    },

    // The backup the upgrade page took, when the technician came here to put it back. Its
    // restore shows once the unit has been read again, as after the upgrade it must be.
    _takeUpgradeBackup: function () {
        var name = PageStorage.local.text(StorageKeys.upgradeBackup);
        if (name === null) {
            return;
        }
        var file = mainWindow.openUpgradeBackup(name);
        var read = file.error ? { problem: file.error } : BackupFile.read(file.text);
        if (read.problem !== undefined) {
            PageStorage.local.remove(StorageKeys.upgradeBackup);
            BackupPage.fail(file.error ? file.error : file.path + ": " + read.problem);
            return;
        }
        BackupPage._backup = read.backup;
        BackupPage._path = file.path;
        BackupPage._clone = false;
        BackupPage._awaitingUnit = true;
        $("#upgradeBackupPath").text(file.path);
        $("#upgradeBackupReady").show();
    },

    // A new reading of the unit (plugged in, another unit, Connect) redoes the review shown:
    // its differences are always those of the unit as last read.
    _unitRead: function (loaded) {
        if (!loaded) {
            return;
        }
        if (BackupPage._awaitingUnit) {
            BackupPage._awaitingUnit = false;
            $("#upgradeBackupReady").hide();
            BackupPage._show(TR850.tr850);
        } else if (BackupPage._reviewed !== null) {
            BackupPage._show(TR850.tr850);
        }
    },

    // The upgrade's backup is put back, found the same as the unit, or set aside.
    _doneWithUpgradeBackup: function () {
        BackupPage._awaitingUnit = false;
        PageStorage.local.remove(StorageKeys.upgradeBackup);
        $("#upgradeBackupReady").hide();
    },

    outcome: function (key, detail) {
        PageMessage.hide();
        $("#backupOutcome").text(i18n.t(key) + (detail === undefined ? "" : " " + detail)).show();
    },

    fail: function (message) {
        $("#backupOutcome").hide();
        PageMessage.show(message);
    },

    // Reads the unit's configuration, which becomes the model, and hands it on.
    _readUnit: function (then) {
        $("#backupOutcome").hide();
        PageMessage.hide();
        PageMessage.readUnit().done(then).fail(BackupPage.fail);
    },

    save: function () {
        BackupPage.close();
        $("#backupOutcome").hide();
        PageMessage.hide();
        UnitBackup.save()
            .done(function (model, path) {
                if (path) {
                    BackupPage.outcome("backup_saved", path);
                }
            })
            .fail(BackupPage.fail);
    },

    // A file refused here never reaches the unit: nothing is read or sent for it.
    open: function (clone) {
        BackupPage.close();
        var file = mainWindow.openTextFile();
        if (file.error) {
            BackupPage.fail(file.error);
            return;
        }
        if (!file.path) {
            return;
        }
        var read = BackupFile.read(file.text);
        if (read.problem !== undefined) {
            BackupPage.fail(file.path + ": " + read.problem);
            return;
        }
        BackupPage._backup = read.backup;
        BackupPage._path = file.path;
        BackupPage._clone = clone;
        Dravik.byId("copyIdentity").prop("checked", false);
        Dravik.byId("removeUnitOnly").prop("checked", false);
        BackupPage._readUnit(BackupPage._show);
    },

    review: function () {
        BackupPage._show(TR850.tr850);
    },

    _show: function (unit) {
        var backup = BackupPage._backup;
        var keepIdentity = BackupPage._clone && !Dravik.byId("copyIdentity").prop("checked");
        var plan = BackupFile.plan(unit, backup.configuration, keepIdentity, Dravik.byId("removeUnitOnly").prop("checked"));
        BackupPage._plan = plan;
        BackupPage._reviewed = { unit: $.extend(true, {}, unit), sends: JSON.stringify([plan.names, plan.args]) };
        $("#unitOnlyList").text(FieldNames.names($.map(plan.unitOnly, function (record) {
            return record.field;
        })).join(", "));
        $("#unitOnlyRow").toggle(plan.unitOnly.length > 0);
        $("#removeUnitOnlyRow").toggle(plan.unitOnly.some(function (record) {
            return record.removable;
        }));
        $("#backupSource").text(BackupPage._path + " (" + String(backup.unit.nome) + ", " + String(backup.created) + ")");
        $("#copyIdentityRow").toggle(BackupPage._clone);
        BackupPage._showRows(plan.rows, unit, backup.configuration);
        $("#backupDiff").toggle(plan.names.length > 0);
        $("#applyBackup").toggle(plan.names.length > 0 && plan.problem === null);
        $("#backupReview").show();
        if (plan.problem !== null) {
            BackupPage.fail(i18n.t("backup_not_sendable", { problem: plan.problem }));
        } else if (plan.names.length === 0) {
            BackupPage._doneWithUpgradeBackup();
            BackupPage.outcome("backup_same", BackupPage._staying(plan));
        } else {
            $("#backupOutcome").hide();
        }
    },

    // The rows grouped by the page that shows their fields, in the order each page first
    // comes; a group's heading leads to its page. Fields and values as the pages show them,
    // the unit's values by the unit's records, the file's by the file's.
    _showRows: function (rows, unit, file) {
        var groups = [];
        var byId = {};
        $.each(rows, function (i, row) {
            var described = FieldNames.describe(row.field);
            var id = described.group.title + "\n" + described.group.page;
            if (!byId.hasOwnProperty(id)) {
                byId[id] = { group: described.group, rows: [] };
                groups.push(byId[id]);
            }
            // Within its group a field needs no record's title; a whole record is named by its value.
            var parts = described.parts[0] === described.group.title ? described.parts.slice(1) : described.parts;
            byId[id].rows.push([parts.length === 0 ? described.label : parts.join(FieldNames._separator),
                FieldNames.value(row.field, row.unit, unit),
                FieldNames.value(row.field, row.file, file)]);
        });
        var body = $("#backupDiff tbody").empty();
        $.each(groups, function (i, entry) {
            var heading = $("<th colspan='3'></th>");
            if (entry.group.page === null) {
                heading.text(entry.group.title);
            } else {
                heading.append($("<a></a>").attr("href", entry.group.page).attr("data-keep", JSON.stringify(entry.group.keep))
                    .text(entry.group.title));
            }
            body.append($("<tr class='backupGroup'></tr>").append(heading));
            $.each(entry.rows, function (j, cells) {
                body.append($("<tr></tr>").append($.map(cells, function (cell) {
                    return $("<td></td>").text(cell)[0];
                })));
            });
        });
    },

    // The page of a group opens on the group's record.
    _openGroup: function () {
        $.each(JSON.parse($(this).attr("data-keep")), function (name, value) {
            PageStorage.local.setText(StorageKeys[name], value);
        });
    },

    // The unit is read again first: nothing goes to a unit other than the one reviewed, nor
    // anything the review did not show. Sent as every save is, the unit's configuration is
    // then read back and compared with what was sent and with the file.
    apply: function () {
        var reviewed = BackupPage._reviewed;
        PageMessage.readUnit()
            .done(function (unit) {
                // The reading has redone the review for the unit as it is now.
                if (!PageMessage.sameUnit(reviewed.unit, unit)) {
                    BackupPage.fail(i18n.t("review_other_unit", { now: PageMessage.unitName(unit), reviewed: PageMessage.unitName(reviewed.unit) }));
                } else if (BackupPage._reviewed.sends !== reviewed.sends) {
                    BackupPage.fail(i18n.t("review_unit_changed"));
                } else if (BackupPage._plan.names.length > 0) {
                    BackupPage._send(BackupPage._plan);
                }
            })
            .fail(BackupPage.fail);
    },

    // The fields in which the unit differs from the file still, as the plan would send them.
    _stillDiffering: function (unit) {
        var keepIdentity = BackupPage._clone && !Dravik.byId("copyIdentity").prop("checked");
        return $.map(BackupFile.plan(unit, BackupPage._backup.configuration, keepIdentity, Dravik.byId("removeUnitOnly").prop("checked")).rows,
            function (row) {
                return row.field;
            });
    },

    _send: function (plan) {
        PageMessage.save(plan.names, plan.args, BackupPage._clone ? "alert_cloned" : "alert_restored", BackupPage._stillDiffering)
            .done(function () {
                BackupPage._doneWithUpgradeBackup();
                BackupPage._reviewed = null;
                $("#backupReview").hide();
                BackupPage.outcome("backup_restored", BackupPage._staying(plan));
            })
            .fail(function () {
                // A user sent as a deletion and an addition may have gone with the first. The
                // model tells once it is the unit's; a dropped one tells nothing.
                if (!PageStorage.local.has(StorageKeys.tr850)) {
                    return;
                }
                var lost = $.grep(plan.rewritten, function (user) {
                    return TR850._findUtente(user.numero) === undefined;
                });
                if (lost.length > 0) {
                    PageMessage.show(PageMessage.box().text() + " " + i18n.t("backup_user_lost") + " "
                        + $.map(lost, function (user) {
                            return user.nome + " " + user.numero;
                        }).join(", "));
                }
            });
    },

    // What stays only on the unit after the plan: all it holds that the file does not, but
    // what the plan removes. Undefined when nothing stays.
    _staying: function (plan) {
        var removed = $.map(plan.rows, function (row) {
            return row.field;
        });
        var staying = $.grep(plan.unitOnly, function (record) {
            return removed.indexOf(record.field) < 0 && !(record.removable && plan.names.indexOf("deleteAllExpansions") >= 0
                && record.field.indexOf("espansioni[") === 0);
        });
        if (staying.length === 0) {
            return undefined;
        }
        return i18n.t("backup_unit_only") + " " + FieldNames.names($.map(staying, function (record) {
            return record.field;
        })).join(", ");
    },

    close: function () {
        BackupPage._doneWithUpgradeBackup();
        BackupPage._reviewed = null;
        $("#backupReview").hide();
        $("#backupOutcome").hide();
    }
};

$(BackupPage.start);
