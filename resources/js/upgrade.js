// Firmware upgrade: the image chosen in the native file dialog goes to the worker, whose
// progress texts show as a status line and a bar, and its final text as the status. The
// page stays loaded for the whole run: a page loaded meanwhile would not get the progress.
//
// An upgrade may leave the unit with another configuration, so the unit being upgraded is
// read first and its configuration kept in a backup in the per-user data folder, in the
// Backup tab's own format, named by the unit it came from and the time it was read; after
// the upgrade the page offers to put it back through the Backup tab. A backup that cannot
// be written stops the upgrade before anything reaches the unit; a unit that does not answer
// is upgraded without one (it may be waiting in its bootloader), and the page says so. So is a
// unit already in its bootloader, which gets no text frame: over USB its port shows the
// bootloader's identity, over RS-232 a lone escape byte goes first and its bootloader answers
// with its prompt.
//
// After "Rebooting" the page waits for the unit to answer again and shows the firmware
// version before and after; a version that did not change is a warning, not a success, and a
// unit that does not answer one outcome: the firmware went out, the unit has not answered.
//
// One upgrade runs at a time in the program: a page opened while one runs shows it, and
// refuses another; leaving the page while it runs asks first. The backup taken before it is
// offered on the Backup tab from the moment it is written until it is used or dismissed.
//
// The image is checked before anything reaches the unit (mainWindow.checkFirmwareImage). One
// of a format the tool cannot check (neither Intel HEX nor Motorola S-records) is sent only
// once the technician has chosen to send it unchecked, by the request form that names the
// digest of the file that was checked: the worker sends no other file under it. The image is
// looked at as soon as it is chosen: its name, size, line count and format show before anything
// starts, and Upgrade stays disabled until an image that can be sent is chosen.
//
// The page shows its own spinner beside the status: the busy overlay's one, in the middle of
// the window, would be drawn over the page's text.

var Upgrade = {
    _separator: "______",
    _arrow: " \u2192 ",
    // How long the unit may take to answer again after its restart, and how often it is
    // tried meanwhile.
    unitReturnLimitMs: 120000,
    unitReturnPollMs: 1000,
    // How often a page that did not start the running upgrade looks at its progress.
    upgradeStatePollMs: 500,
    // The name of the backup taken before the last upgrade that ended well.
    _restorable: "",
    // Counts the upgrades started: a wait for the unit belongs to the last one only.
    _run: 0,

    // The image the technician is asked about: { path, digest }.
    _unchecked: null,

    start: function () {
        $("#upgradeForm").on("submit", false);
        $("#upgrade").on("click", Upgrade.run);
        $("#upgradeSendUnchecked").on("click", Upgrade._sendUnchecked);
        // Another file chosen is asked about anew.
        $("#upgradeCancelUnchecked").on("click", Upgrade._dropUnchecked);
        $("#file_mhx").on("change", Upgrade._dropUnchecked);
        $("#file_mhx").on("change", Upgrade._lookAtImage);
        $("body").addClass("busyShownInPage");
        // The Backup tab takes the backup's name from local storage and offers to put it back.
        $("#restoreAfterUpgrade").on("click", function () {
            PageStorage.local.setText(StorageKeys.upgradeBackup, Upgrade._restorable);
        });
        $(document).on("click", "a[href]", Upgrade._askBeforeLeaving);
        $("#upgradeLeaveYes").on("click", Upgrade._leave);
        // After an upgrade the page waits for the unit and reads it itself.
        SL.readOnPlugIn = false;
        TR850.init();
        Upgrade._followRunning();
    },

    // Whether the program's upgrade is running, this page's or another's.
    _running: function () {
        return serial.upgradeState().running === true;
    },

    // An upgrade another page started: its progress shows here until it ends.
    _followRunning: function () {
        if (!Upgrade._running()) {
            return;
        }
        Upgrade.showStatus(i18n.t("upgrade_already_running"));
        Upgrade._spin(true);
        var look = function () {
            var state = serial.upgradeState();
            if (state.running) {
                if (state.progress !== "") {
                    Upgrade.showProgress(state.progress);
                }
                setTimeout(look, Upgrade.upgradeStatePollMs);
            } else {
                Upgrade._spin(false);
                Upgrade.showStatus(i18n.t("upgrade_ended_meanwhile") + " " + state.outcome);
            }
        };
        look();
    },

    // The link where the technician wanted to go while the upgrade runs.
    _leavingFor: null,

    _askBeforeLeaving: function (event) {
        var href = $(this).attr("href");
        if (!Upgrade._running() || href === undefined || href.charAt(0) === "#") {
            return;
        }
        event.preventDefault();
        event.stopImmediatePropagation();
        Upgrade._leavingFor = href;
        $("#upgradeLeaveModal").modal("show");
    },

    _leave: function () {
        $("#upgradeLeaveModal").modal("hide");
        if (Upgrade._leavingFor !== null) {
            window.location.href = Upgrade._leavingFor;
        }
    },

    run: function () {
        TR850.setLastFilePath($("#file_mhx").val());
        $("#command_sent_ok, #command_sent_error").hide();
        Upgrade._dropUnchecked();
        var path = Dravik.filePath("file_mhx");
        var send = function () {
            return TR850.upgradeFw(path);
        };
        if (SL.busy()) {
            // The link refuses this upgrade; the backup and the spinner of the one running
            // stay shown.
            var release = Alerts.hold();
            send().fail(function (text) {
                release(SL.lastExchangeFailed() ? false : undefined);
                Upgrade.showStatus(text);
            });
            return;
        }
        if (Upgrade._running()) {
            Upgrade.showStatus(i18n.t("upgrade_already_running"));
            return;
        }
        // An image the worker would refuse, or a path that does not open, goes the usual way:
        // the worker says why, before anything reaches the unit.
        var checked = path === "" ? null : mainWindow.checkFirmwareImage(path);
        if (checked !== null && checked.error === "" && checked.refusal === "" && checked.format === "unknown") {
            Upgrade._askUnchecked(path, checked.digest);
            return;
        }
        Upgrade._begin(send);
    },

    // Proper names of the formats the tool checks; any other is one it cannot check.
    _formatNames: { "intel-hex": "Intel HEX", "s-record": "Motorola S-records" },

    // Shows what the chosen image holds, or why it cannot be sent, and lets Upgrade start
    // only for an image that can be sent.
    _lookAtImage: function () {
        var path = Dravik.filePath("file_mhx");
        var image = path === "" ? null : mainWindow.checkFirmwareImage(path);
        var sendable = image !== null && image.error === "" && image.refusal === "";
        $("#upgradeImageRow").toggle(image !== null);
        $("#upgradeImage").toggle(image !== null && image.error === "");
        if (image !== null && image.error === "") {
            $("#upgradeImageName").text(image.name);
            $("#upgradeImageBytes").text(String(image.bytes));
            $("#upgradeImageLines").text(String(image.lines));
            var format = Upgrade._formatNames[image.format];
            $("#upgradeImageFormat").attr("data-i18n", format === undefined ? "upgrade_format_unchecked" : null)
                .text(format === undefined ? i18n.t("upgrade_format_unchecked") : format);
        }
        var problem = image === null || sendable ? "" :
            image.error !== "" ? image.error : i18n.t("upgrade_image_refused") + " " + image.refusal;
        $("#upgradeImageProblem").text(problem).toggle(problem !== "");
        var offline = typeof Offline !== "undefined" && Offline.active();
        $("#upgrade").prop("disabled", !sendable || offline);
    },

    _spin: function (on) {
        $("#upgradeSpinner").toggle(on);
    },

    _askUnchecked: function (path, digest) {
        Upgrade._unchecked = { path: path, digest: digest };
        $("#upgradeStatusRow").hide();
        $("#upgradeUncheckedFile").text(path);
        $("#upgradeUncheckedRow").show();
    },

    _dropUnchecked: function () {
        Upgrade._unchecked = null;
        $("#upgradeUncheckedRow").hide();
    },

    // The technician chose to send the image that was shown unchecked.
    _sendUnchecked: function () {
        var image = Upgrade._unchecked;
        Upgrade._dropUnchecked();
        if (image === null || SL.busy() || Upgrade._running()) {
            return;
        }
        Upgrade._begin(function () {
            return SL.send(Upgrade._uncheckedPrefix + image.digest + " " + image.path);
        });
    },

    _uncheckedPrefix: "_upgrade_fw_unchecked ",

    // `send` sends the upgrade request and gives its promise.
    _begin: function (send) {
        Upgrade._run += 1;
        Upgrade._spin(true);
        $("#upgradeVersionRow, #upgradeBackupRow").hide();
        var withoutBackup = function (key) {
            Upgrade._showBackupRow("#upgradeBackupBootloader");
            $("#upgradeBackupBootloader").attr("data-i18n", key).text(i18n.t(key));
            Upgrade._upgrade(send, "", "");
        };
        // A unit in its bootloader holds no configuration to read, and a text frame would
        // reach its bootloader: its port shows it over USB, its prompt over RS-232.
        if (serial.unitStatus().state === "bootloader") {
            withoutBackup("upgrade_backup_bootloader_port");
            return;
        }
        Upgrade.showStatus(i18n.t("upgrade_reading_unit"));
        Upgrade._bootloaderPrompted()
            .done(function (prompted) {
                if (prompted) {
                    withoutBackup("upgrade_backup_bootloader_prompt");
                    return;
                }
                Upgrade._readUnit()
                    .done(function (model) {
                        var backup = Upgrade._backUp(model, new Date());
                        if (backup !== null) {
                            Upgrade._upgrade(send, backup, String(model.versione.fw));
                        }
                    })
                    .fail(function (message) {
                        Upgrade._withoutAnswer(send, message);
                    });
            })
            .fail(function (message) {
                Upgrade._withoutAnswer(send, message);
            });
    },

    _withoutAnswer: function (send, message) {
        Upgrade._showBackupRow("#upgradeBackupNone");
        $("#upgradeBackupNoneReason").text(message);
        Upgrade._upgrade(send, "", "");
    },

    _probeRequest: "_probe_bootloader",

    // Over RS-232, whether the unit answers a lone escape byte with its bootloader's prompt
    // (the worker tells it as the reply's end): done with true or false, failed with why the
    // line did not open. Over USB the unit's own port is its firmware's: nothing is sent.
    _bootloaderPrompted: function () {
        if (SL.getPortConf().isUSB !== false) {
            return $.Deferred().resolve(false).promise();
        }
        var release = Alerts.hold();
        return SL.send(Upgrade._probeRequest)
            .then(function (reply, end) {
                return end !== undefined && end !== null && end.end === "prompt";
            })
            .always(function () {
                release();
            });
    },

    // Reads the unit: done with its configuration, failed with why not. The alerts show what
    // `outcome(model)` gives (true the success alert, nothing neither) once the unit
    // answered, and neither when it did not.
    _readUnit: function (outcome) {
        var release = Alerts.hold();
        return TR850.readConfiguration()
            .done(function (model) {
                release(outcome === undefined ? undefined : outcome(model), "alert_upgraded");
            })
            .fail(function () {
                release();
            });
    },

    // `send` sends the request, `backup` the name of the backup taken ("" none), `before` the
    // version read ("" none).
    _upgrade: function (send, backup, before) {
        var release = Alerts.hold();
        send()
            .progress(Upgrade.showProgress)
            .done(function () {
                // Not yet a success: the unit has still to answer with its new firmware. Until
                // it does, nothing of its old one shows as connected.
                release();
                Upgrade._spin(false);
                TR850.dropModel();
                if (typeof UnitStatus !== "undefined") {
                    UnitStatus.show(UnitStatus.status);
                }
                Upgrade.showStatus(i18n.t("alert_firmware_sent"));
                if (backup !== "") {
                    Upgrade._restorable = backup;
                    $("#restoreAfterUpgradeRow").show();
                }
                Upgrade._awaitUnit(before);
            })
            .fail(function (text) {
                release(SL.lastExchangeFailed() ? false : undefined);
                Upgrade._spin(false);
                Upgrade.showStatus(text);
            });
    },

    _showBackupRow: function (shown) {
        $("#upgradeBackupRow").show();
        $("#upgradeBackupSaved, #upgradeBackupNone, #upgradeBackupBootloader, #restoreAfterUpgradeRow").hide();
        $(shown).show();
    },

    // Keeps the configuration read from the unit in a backup file before the upgrade. Gives
    // the backup's name, or null when it could not be written: the upgrade must not start.
    _backUp: function (model, when) {
        var written = mainWindow.saveUpgradeBackup(String(model.nome), BackupFile.text(BackupFile.make(model, when)));
        if (written.error) {
            Upgrade._spin(false);
            $("#upgradeBackupRow").hide();
            Upgrade.showStatus(i18n.t("upgrade_backup_failed") + " " + written.error);
            return null;
        }
        $("#upgradeBackupName").text(model.nome);
        $("#upgradeBackupNumber").text(model.numero);
        $("#upgradeBackupFirmware").text(model.versione.fw);
        $("#upgradeBackupTime").text(BackupFile.timeText(when));
        $("#upgradeBackupFile").text(written.path);
        Upgrade._showBackupRow("#upgradeBackupSaved");
        // Offered on the Backup tab from now on, whatever becomes of this page.
        PageStorage.local.setText(StorageKeys.upgradeBackup, written.name);
        return written.name;
    },

    // Tries to read the unit until it answers or the limit has passed. Over USB the unit's
    // port may come back under another name: it is looked up again before each try.
    _awaitUnit: function (before) {
        var started = Date.now();
        var run = Upgrade._run;
        $("#upgradeVersionRow").show();
        $("#upgradeVersions, #upgradeVersionSame, #upgradeUnitGone").hide();
        $("#upgradeVersionWaiting").show();
        var attempt = function () {
            if (run !== Upgrade._run) {
                return;
            }
            var conf = SL.getPortConf();
            if (conf.isUSB) {
                // Without the port's name: the lookup gives it.
                SL.configurePort({ isUSB: true, speed: conf.speed, parity: conf.parity, dataBits: conf.dataBits, stopBits: conf.stopBits });
            }
            Upgrade._readUnit(function (model) {
                return String(model.versione.fw) !== before ? true : undefined;
            })
                .done(function (model) {
                    TR850.takeConfiguration(model);
                    Upgrade._showVersions(before, String(model.versione.fw));
                })
                .fail(function () {
                    if (Date.now() - started + Upgrade.unitReturnPollMs > Upgrade.unitReturnLimitMs) {
                        // One outcome: what is known, and what to do.
                        $("#upgradeVersionWaiting, #upgradeStatusRow").hide();
                        $("#upgradeUnitGone").show();
                        return;
                    }
                    setTimeout(attempt, Upgrade.unitReturnPollMs);
                });
        };
        attempt();
    },

    _showVersions: function (before, after) {
        $("#upgradeVersionWaiting").hide();
        $("#upgradeVersions").text((before === "" ? "?" : before) + Upgrade._arrow + after).show();
        if (before === after) {
            $("#command_sent_ok").hide();
            $("#upgradeVersionSame").show();
        }
    },

    // The worker's last progress step: while it waits before it restarts the unit, the page
    // says what for.
    _endStep: "End",

    // A status text, the separator and a fraction from 0 to 1, shown as a percentage too.
    showProgress: function (text) {
        var at = text.indexOf(Upgrade._separator);
        if (at < 0) {
            Upgrade.showStatus(text);
            return;
        }
        var step = text.substring(0, at);
        Upgrade.showStatus(step);
        var fraction = parseFloat(text.substring(at + Upgrade._separator.length));
        if (!isNaN(fraction)) {
            var percent = Math.round(fraction * 100) + "%";
            $("#upgradeStatusBar .bar").css("width", percent);
            $("#upgradeStatusPercent").text(percent);
        }
        $("#upgradeStatusWait").toggle(step === Upgrade._endStep);
    },

    // Native texts the page has words for, by their translation key.
    _nativeTexts: { "Firmware upgrade stopped": "upgrade_stopped" },

    // Other native texts are shown as they come, untranslated; the bar and its percentage keep
    // their width.
    showStatus: function (text) {
        $("#upgradeStatusRow").show();
        $("#upgradeStatusWait").hide();
        $("#upgradeStatus").text(Upgrade._nativeTexts.hasOwnProperty(text) ? i18n.t(Upgrade._nativeTexts[text]) : text);
    }
};

$(Upgrade.start);
