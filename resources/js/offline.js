// Offline editing: the pages work on a stand-in unit inside the tool, brought to a backup
// file's configuration by the Backup tab's own restore commands, instead of a unit on the
// cable. The shell runs the unit and knows the file (mainWindow.startOffline and the rest);
// the pages keep in the session's record the file's unit identity and the configuration saved
// last, which tells whether there are changes to save. While offline every page shows the
// banner, and what only a real unit can do is disabled with the reason.

var Offline = {
    // What "leave" or "close" the unsaved-changes question answers for.
    _asking: null,

    // Pages whose window offers no offline editing (the console's) show nothing of it.
    start: function () {
        if (typeof mainWindow === "undefined" || mainWindow === null || typeof mainWindow.takeOfflineStartFile !== "function") {
            return;
        }
        if (Offline.active()) {
            Offline._showBanner();
            Offline.withBackupFile();
        }
        Offline._disableOnlineOnly();
        // After the page's own start, which reads the stored model.
        $(function () {
            var file = mainWindow.takeOfflineStartFile();
            if (file.path || file.error) {
                // Asked for on the command line: how that went is what to see, not the port
                // dialog a first start opens.
                $("#serialPortModal").modal("hide");
                Offline._openFile(file);
            }
        });
    },

    // The backup file code (BackupFile) comes with the pages that read or write backups; the
    // others load it only for offline editing, which reads and writes them, so that no other
    // page load pays for it. Done once it is there, at once on the pages that have it.
    _backupFileLoad: null,

    withBackupFile: function () {
        if (typeof BackupFile !== "undefined") {
            return $.Deferred().resolve().promise();
        }
        if (Offline._backupFileLoad === null) {
            var loaded = $.Deferred();
            var script = document.createElement("script");
            script.onload = function () {
                loaded.resolve();
            };
            script.onerror = function () {
                loaded.reject(i18n.t("script_not_loaded", { file: script.getAttribute("src") }));
            };
            script.src = "js/backupFile.js";
            document.head.appendChild(script);
            Offline._backupFileLoad = loaded.promise();
        }
        return Offline._backupFileLoad;
    },

    active: function () {
        return typeof mainWindow !== "undefined" && mainWindow !== null && mainWindow.offline === true;
    },

    // Asks for a backup file and edits it offline. Nothing starts for a file refused.
    editFile: function () {
        var file = mainWindow.openOfflineFile();
        if (!file.path && !file.error) {
            return $.Deferred().reject("").promise();
        }
        return Offline._openFile(file);
    },

    // A new configuration: the stand-in unit's factory one, in the firmware language given.
    newConfiguration: function (language) {
        return Offline.withBackupFile().then(function () {
            return Offline._begin(language, null);
        }, Offline._loadFailed);
    },

    _loadFailed: function (message) {
        PageMessage.show(message);
        return $.Deferred().reject(message).promise();
    },

    // The checks of the Backup tab's Restore, with its messages, and the firmware language
    // the stand-in unit needs: { backup } or { problem }.
    check: function (file) {
        if (file.error) {
            return { problem: file.error };
        }
        var read = BackupFile.read(file.text);
        if (read.problem !== undefined) {
            return { problem: file.path + ": " + read.problem };
        }
        var plan = BackupFile.plan(TR850._initialModel(), read.backup.configuration, false, true);
        if (plan.problem !== null) {
            return { problem: i18n.t("backup_not_sendable", { problem: plan.problem }) };
        }
        if (TR850._languages.indexOf(read.backup.unit.lang) < 0) {
            return { problem: file.path + ": " + i18n.t("offline_no_language") };
        }
        return { backup: read.backup };
    },

    _openFile: function (file) {
        return Offline.withBackupFile().then(function () {
            return Offline._openChecked(file);
        }, Offline._loadFailed);
    },

    _openChecked: function (file) {
        var checked = Offline.check(file);
        if (checked.problem !== undefined) {
            PageMessage.show(checked.problem);
            return $.Deferred().reject(checked.problem).promise();
        }
        return Offline._begin(checked.backup.unit.lang, checked.backup);
    },

    // Starts the stand-in unit and brings it to the backup's configuration, removing what the
    // file does not hold, then reads it: that reading is the model the pages edit.
    _begin: function (language, backup) {
        var d = $.Deferred();
        var started = mainWindow.startOffline(language, backup !== null, backup === null ? {} : Offline._hardware(backup.configuration));
        if (started.error) {
            PageMessage.show(started.error);
            return d.reject(started.error).promise();
        }
        $("#serialPortModal").modal("hide");
        if (!PageStorage.session.has(StorageKeys.passwordBeforeOffline)) {
            PageStorage.session.setText(StorageKeys.passwordBeforeOffline, TR850.password);
        }
        TR850.password = started.password;
        TR850.dropModel();
        TR850.tr850 = $.extend(TR850._initialModel(), { versione: { hw: "", fw: "", lang: language } });
        var fail = function (message) {
            Offline._stop();
            PageMessage.show(i18n.t("offline_not_loaded") + " " + message);
            d.reject(message);
        };
        TR850.readConfiguration()
            .done(function (unit) {
                TR850._takeModel(unit);
                var plan = backup === null ? { names: [], args: [] } : BackupFile.plan(unit, backup.configuration, false, true);
                PageMessage.save(plan.names, plan.args)
                    .done(function () {
                        TR850.loadConfiguration()
                            .done(function () {
                                Offline._setRecord({
                                    identity: backup === null ? Offline._identity(TR850.tr850) : backup.unit,
                                    saved: Offline._configurationText(TR850.tr850),
                                    order: backup === null ? null : Offline._listOrder(backup.configuration)
                                });
                                TR850._save();
                                TR850._notifyLoaded(true);
                                Offline._showBanner();
                                Offline._disableOnlineOnly();
                                d.resolve();
                            })
                            .fail(fail);
                    })
                    .fail(function () {
                        fail(PageMessage.box().text());
                    });
            })
            .fail(fail);
        return d.promise();
    },

    // The inputs, outputs and alarms the file names: the hardware the stand-in unit is made
    // with, which no command adds.
    _hardware: function (configuration) {
        var keys = function (list, fields) {
            return $.map(configuration[list] || [], function (record) {
                return BackupFile._key(record, fields);
            });
        };
        return {
            ais: keys("ais", ["n"]), termostato: keys("termostato", ["n"]), dis: keys("dis", ["n"]), dos: keys("dos", ["n"]),
            allarmiAi: keys("allarmiAi", ["n", "AB"]), allarmiDi: keys("allarmiDi", ["n", "HL"])
        };
    },

    _identity: function (model) {
        return { nome: model.nome, numero: model.numero, fw: model.versione.fw, hw: model.versione.hw, lang: model.versione.lang };
    },

    _record: function () {
        try {
            var record = JSON.parse(mainWindow.offlineRecord);
            return record !== null && typeof record === "object" ? record : {};
        } catch (e) {
            return {};
        }
    },

    _setRecord: function (record) {
        mainWindow.offlineRecord = JSON.stringify(record);
    },

    // The configuration as a backup holds it, as one text to compare.
    _configurationText: function (model) {
        return JSON.stringify(BackupFile.make(model, new Date(0)).configuration);
    },

    // Whether the configuration holds changes that no file holds. Without a model (a failed
    // save dropped it) nothing tells, so there may be.
    unsaved: function () {
        if (!Offline.active()) {
            return false;
        }
        var saved = Offline._record().saved;
        var model = PageStorage.local.json(StorageKeys.tr850, "configuration is not readable");
        if (typeof saved !== "string" || model === undefined) {
            return true;
        }
        try {
            return Offline._configurationText(model) !== saved;
        } catch (e) {
            return true;
        }
    },

    // Reads the stand-in unit afresh and writes its configuration in the backup format, with
    // the file's unit identity and the time of the save; to the file being edited, or (`as`,
    // or for a configuration without a file) to one chosen in the save dialog.
    save: function (as) {
        return Offline.withBackupFile().then(function () {
            return Offline._write(as);
        }, Offline._loadFailed);
    },

    _write: function (as) {
        var d = $.Deferred();
        PageMessage.hide();
        $("#offlineSaved").text("");
        TR850.loadConfiguration()
            .done(function () {
                var now = new Date();
                var record = Offline._record();
                var backup = BackupFile.make(TR850.tr850, now);
                if (record.identity) {
                    backup.unit = record.identity;
                }
                backup.configuration = Offline._inFilesOrder(backup.configuration, record.order);
                var text = BackupFile.text(backup);
                var written = as === true || !mainWindow.offlineFile
                    ? mainWindow.saveOfflineFileAs(BackupFile.fileName(TR850.tr850, now), text)
                    : mainWindow.saveOfflineFile(text);
                if (written.changed === true) {
                    // Another program changed the file meanwhile: replaced only when told so.
                    Offline._askReplace(text, d);
                    return;
                }
                if (written.error) {
                    PageMessage.show(written.error);
                    d.reject(written.error);
                } else if (!written.path) {
                    d.reject("");
                } else {
                    Offline._written(written.path, d);
                }
            })
            .fail(function (message) {
                PageMessage.show(message);
                d.reject(message);
            });
        return d.promise();
    },

    _written: function (path, d) {
        var record = Offline._record();
        record.saved = Offline._configurationText(TR850.tr850);
        Offline._setRecord(record);
        Offline._showBanner();
        $("#offlineSaved").text(i18n.t("offline_saved") + " " + path);
        d.resolve(path);
    },

    // The text waiting for the technician's answer, and the save it finishes.
    _replacing: null,

    _askReplace: function (text, d) {
        Offline._replacing = { text: text, done: d };
        var dialog = $("#offlineChangedModal");
        dialog.find("#offlineChangedFile").text(Offline._fileName());
        dialog.modal("show");
    },

    _answerReplace: function (replace) {
        var waiting = Offline._replacing;
        Offline._replacing = null;
        $("#offlineChangedModal").modal("hide");
        if (waiting === null) {
            return;
        }
        if (!replace) {
            waiting.done.reject("");
            return;
        }
        var written = mainWindow.replaceOfflineFile(waiting.text);
        if (written.error) {
            PageMessage.show(written.error);
            waiting.done.reject(written.error);
            return;
        }
        Offline._written(written.path, waiting.done);
    },

    // The lists of the file's configuration in the file's order: a list that holds the same
    // records as the file's keeps the file's order, so that a save with nothing changed gives
    // back what the file held. `order` maps a list to its records' texts in the file.
    _inFilesOrder: function (configuration, order) {
        if (order === null || typeof order !== "object") {
            return configuration;
        }
        $.each(order, function (list, texts) {
            var records = configuration[list];
            if (!Array.isArray(records) || !Array.isArray(texts) || records.length !== texts.length) {
                return;
            }
            var byText = {};
            $.each(records, function (i, record) {
                byText[Offline._recordText(record)] = record;
            });
            var ordered = $.map(texts, function (text) {
                return byText.hasOwnProperty(text) ? [byText[text]] : [];
            });
            if (ordered.length === records.length) {
                configuration[list] = ordered;
            }
        });
        return configuration;
    },

    // A record as a text that does not depend on the order of its fields.
    _recordText: function (record) {
        var sorted = function (value) {
            if (Array.isArray(value)) {
                return $.map(value, function (item) {
                    return [sorted(item)];
                });
            }
            if (value === null || typeof value !== "object") {
                return value;
            }
            var copy = {};
            $.each(Object.keys(value).sort(), function (i, key) {
                copy[key] = sorted(value[key]);
            });
            return copy;
        };
        return JSON.stringify(sorted(record));
    },

    // Each list of a configuration as its records' texts, in order.
    _listOrder: function (configuration) {
        var order = {};
        $.each(configuration, function (name, value) {
            if (Array.isArray(value)) {
                order[name] = $.map(value, function (record) {
                    return Offline._recordText(record);
                });
            }
        });
        return order;
    },

    // Leaving with unsaved changes asks first: a form's edits, then the file's.
    leave: function () {
        UnsavedWork.ask("leave", function () {
            if (Offline.unsaved()) {
                Offline._ask("leave");
                return;
            }
            Offline._leave();
        });
    },

    // Called by the window as it is about to close: true when it asks instead.
    askBeforeClosing: function () {
        if (!Offline.unsaved()) {
            return false;
        }
        Offline._ask("close");
        return true;
    },

    _stop: function () {
        mainWindow.leaveOffline();
        var password = PageStorage.session.text(StorageKeys.passwordBeforeOffline);
        PageStorage.session.remove(StorageKeys.passwordBeforeOffline);
        TR850.password = password !== null ? password : SL._defaultPassword();
        PageStorage.session.setText(StorageKeys.password, TR850.password);
        TR850.dropModel();
    },

    // Back to the unit on the cable: the page opens again without a model, and reads the unit
    // found on USB or says it is to be read.
    _leave: function () {
        Offline._stop();
        PageStorage.session.setText(StorageKeys.leftOffline, "true");
        location.reload();
    },

    _ask: function (what) {
        Offline._asking = what;
        var dialog = $("#offlineUnsavedModal");
        dialog.find("#offlineUnsavedFile").text(Offline._fileName());
        dialog.modal("show");
    },

    // The answer to the question: the changes saved first, or let go.
    _answer: function (save) {
        var what = Offline._asking;
        $("#offlineUnsavedModal").modal("hide");
        var go = function () {
            if (what === "close") {
                mainWindow.closeWithoutSaving();
            } else {
                Offline._leave();
            }
        };
        if (save) {
            Offline.save(false).done(go);
        } else {
            go();
        }
    },

    _fileName: function () {
        var path = mainWindow.offlineFile;
        return path ? Dravik.fileName(path) : i18n.t("offline_new_name");
    },

    _button: function (id, key, style) {
        return $("<button type='button' class='btn btn-small'></button>").attr("id", id).addClass(style || "")
            .attr("data-i18n", key).text(i18n.t(key));
    },

    // Above the page's heading: the file, "Offline", and the session's buttons.
    _showBanner: function () {
        var banner = $("#offlineBanner");
        if (banner.length === 0) {
            banner = $("<div id='offlineBanner' class='alert alert-info'></div>").append(
                $("<strong data-i18n='offline'></strong>").text(i18n.t("offline")), " ",
                $("<span id='offlineFileName'></span>"), " ",
                Offline._button("offlineSave", "offline_save", "btn-primary").on("click", function () {
                    Offline.save(false);
                }), " ",
                Offline._button("offlineSaveAs", "offline_save_as").on("click", function () {
                    Offline.save(true);
                }), " ",
                Offline._button("offlineLeave", "offline_leave").on("click", Offline.leave), " ",
                $("<span id='offlineUnsavedMarker' class='label label-warning' data-i18n='offline_unsaved_changes'></span>")
                    .text(i18n.t("offline_unsaved_changes")), " ",
                $("<span id='offlineSaved'></span>"));
            $("#mainContent").prepend(banner);
            $("body").append(Offline._dialog(), Offline._changedDialog());
            $(TR850).on("modelchanged", Offline._showUnsaved);
        }
        Offline._showUnsaved();
        if (typeof UnitStatus !== "undefined") {
            UnitStatus.show(UnitStatus.status);
        }
        // A new configuration's name follows the page's language; a file's is the file's.
        var name = $("#offlineFileName").text(Offline._fileName());
        if (mainWindow.offlineFile) {
            name.removeAttr("data-i18n");
        } else {
            name.attr("data-i18n", "offline_new_name");
        }
    },

    // Changes the file does not hold yet are marked in the banner, as a page marks its forms'.
    _showUnsaved: function () {
        $("#offlineUnsavedMarker").css("visibility", Offline.active() && Offline.unsaved() ? "visible" : "hidden");
    },

    _dialog: function () {
        var text = function (element, key) {
            return $(element).attr("data-i18n", key).text(i18n.t(key));
        };
        return $("<div id='offlineUnsavedModal' class='modal hide' tabindex='-1' role='dialog'></div>").append(
            $("<div class='modal-header'></div>").append(text("<h3>", "offline_unsaved_title")),
            $("<div class='modal-body'></div>").append($("<p></p>").append(
                text("<span>", "offline_unsaved_question"), " ", $("<strong id='offlineUnsavedFile'></strong>"))),
            $("<div class='modal-footer'></div>").append(
                Offline._button("offlineUnsavedCancel", "cancel").attr("data-dismiss", "modal"),
                Offline._button("offlineUnsavedDiscard", "offline_discard").on("click", function () {
                    Offline._answer(false);
                }),
                Offline._button("offlineUnsavedSave", "offline_save", "btn-primary").on("click", function () {
                    Offline._answer(true);
                })));
    },

    _changedDialog: function () {
        return $("<div id='offlineChangedModal' class='modal hide' tabindex='-1' role='dialog'></div>").append(
            $("<div class='modal-header'></div>").append($("<h3>").attr("data-i18n", "offline_changed_title").text(i18n.t("offline_changed_title"))),
            $("<div class='modal-body'></div>").append($("<p></p>").append(
                $("<span>").attr("data-i18n", "offline_changed_question").text(i18n.t("offline_changed_question")), " ",
                $("<strong id='offlineChangedFile'></strong>"))),
            $("<div class='modal-footer'></div>").append(
                Offline._button("offlineChangedKeep", "offline_changed_keep").on("click", function () {
                    Offline._answerReplace(false);
                }),
                Offline._button("offlineChangedReplace", "offline_changed_replace", "btn-danger").on("click", function () {
                    Offline._answerReplace(true);
                })));
    },

    // What only a unit on the cable can do (data-online-only names the reason's text) is
    // disabled offline, the reason beside it.
    _disableOnlineOnly: function () {
        if (!Offline.active()) {
            return;
        }
        $("[data-online-only]").each(function () {
            var element = $(this);
            var controls = element.is("input, button, select") ? element : element.find("input, button, select");
            controls.prop("disabled", true);
            if (element.next(".offlineReason").length === 0) {
                var key = element.attr("data-online-only");
                element.after($("<p class='offlineReason help-block'></p>").attr("data-i18n", key).text(i18n.t(key)));
            }
        });
    }
};

$(Offline.start);
