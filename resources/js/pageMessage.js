// The page's own message box, above its forms, and the saves that the unit is asked to
// confirm. The box says why a save did not go through (a field the unit cannot take, the
// link's failure, a value the unit did not take) or why the unit's configuration could not
// be read. Messages are shown as text.
//
// Every page saves with PageMessage.save(names, args): the names of TR850 operations and
// their argument lists, as for TR850.batch; a single command is a list of one, e.g.
//     PageMessage.save(["setport"], [["rs232", port]]);
// It sends the operations, then reads the unit's configuration and compares it with what
// the operations wrote. The alerts stay hidden until then: the success alert shows when the
// unit holds what was sent; otherwise the box names the fields it did not take. Fields the
// save did not write that the unit holds otherwise are named apart. Either way the unit's
// configuration then becomes the model and the page's init listeners refill the form. A
// batch that fails midway leaves the model the unit's again, read once more, or none.
// The returned promise is done when the unit took everything and fails otherwise, with the
// fields the unit did not take as a second argument when it answered. Send only
// what the user changed (Dravik.changed, Dravik.sameRecord), so that an empty list sends
// nothing and only takes away the alert of an earlier save.
// Quick actions (outputs, counters, thermostat) and the factory reset are not saves: they
// change states the unit changes by itself, and go through PageMessage.follow.

var PageMessage = {
    _saving: false,
    // The message of the last failed reading, while it shows.
    _loadMessage: null,
    _shownDifferences: 10,

    // With the alerts, over the top of the page (Alerts.showAlert); on a page without them, above
    // its forms.
    box: function () {
        var box = $("#pageError");
        if (box.length === 0) {
            // Hidden from the start: hide() would read the page's styles first.
            box = $("<div id='pageError' class='alert alert-error' style='display: none'></div>");
            var area = $("#pageAlerts");
            if (area.length > 0) {
                area.append(box);
            } else {
                $("#content-page").prepend(box);
            }
        }
        return box;
    },

    // An earlier success alert no longer tells how the last save went; the error alert of
    // the same outcome stays. Red says that what the technician did failed; `kind` "info"
    // tells something else (the unit differs where the save changed nothing).
    show: function (text, kind) {
        $("#command_sent_ok").hide();
        var box = PageMessage.box().text(text).toggleClass("alert-error", kind !== "info").toggleClass("alert-info", kind === "info");
        if ($("#pageAlerts").length > 0 && $("#command_sent_error").css("display") === "none") {
            Alerts.showAlert(box);
        } else {
            box.show();
        }
    },

    // Every page load hides it: without reading the page's styles first, as hide() would.
    hide: function () {
        PageMessage.box().css("display", "none").text("");
    },

    // A single operation rejects with its message, a batch with its failures (step index
    // to message).
    // A unit unplugged is told by the error alert alone.
    showFailures: function (failures) {
        if (SL.unitUnplugged()) {
            PageMessage.hide();
            return;
        }
        PageMessage.show(PageMessage._failureText(failures));
    },

    // A command that is not verified starts: the last message goes; this one's failure will
    // show, or its success as the translation key successKey says.
    follow: function (promise, successKey) {
        PageMessage.hide();
        var release = Alerts.hold();
        promise
            .done(function () {
                release(true, successKey);
            })
            .fail(function (failures) {
                release(SL.lastExchangeFailed() ? false : undefined);
                PageMessage.showFailures(failures);
            });
    },

    // Reads the unit's configuration afresh (never the stored model, which may be older than
    // the unit or another unit's) and makes it the model: done with it, failed with why not.
    // The page says itself what the reading led to; the link's success alert would only say
    // that the unit answered. A failed exchange still shows the link's error alert.
    readUnit: function () {
        var read = $.Deferred();
        var release = Alerts.hold();
        TR850.readConfiguration()
            .done(function (model) {
                release();
                var problem = TR850.takeConfiguration(model);
                if (problem === null) {
                    read.resolve(model);
                } else {
                    read.reject(problem);
                }
            })
            .fail(function (message) {
                release(SL.lastExchangeFailed() ? false : undefined);
                read.reject(message);
            });
        return read.promise();
    },

    // successKey: the translation key of the success alert, "alert_saved_checked" unless given.
    // holds(unit), when given, names the fields in which the unit as read back still differs
    // from what the save is to leave it holding (a restore: the file's configuration); the
    // unit did not take those either.
    save: function (names, args, successKey, holds) {
        var outcome = $.Deferred();
        // A save still being checked keeps the alerts and the box for its own outcome.
        if (PageMessage._saving) {
            return outcome.reject(SL._busyText).promise();
        }
        PageMessage.hide();
        $(PageMessage).triggerHandler("saving", [outcome.promise()]);
        if (names.length === 0) {
            // The alert of an earlier save says nothing about this one.
            $("#command_sent_ok").hide();
            return outcome.resolve().promise();
        }
        PageMessage._saving = true;
        var release = Alerts.hold();
        var finish = function (ok, message) {
            PageMessage._saving = false;
            SL.showStep("");
            release(ok, successKey || "alert_saved_checked");
            if (message !== undefined) {
                PageMessage.show(message);
            }
        };
        TR850.batch(names, args)
            .progress(function (done) {
                PageMessage._showStep(names, args, done === undefined ? 0 : parseInt(done, 10));
            })
            .done(function () {
                SL.showStep(i18n.t("save_step_check"));
                var expected = JSON.parse(JSON.stringify(TR850.tr850));
                TR850.checkSave(names, args, expected)
                    .done(function (check) {
                        if (holds !== undefined) {
                            var differing = holds(check.unit);
                            // A field of a record already named as not taken is no news.
                            var named = $.map(check.notTaken, function (label) {
                                return { label: label };
                            });
                            check.notTaken = check.notTaken.concat($.grep(differing, function (field) {
                                return !TR850._written(field, named);
                            }));
                            check.elsewhere = $.grep(check.elsewhere, function (field) {
                                return differing.indexOf(field) < 0;
                            });
                        }
                        PageMessage._checked(check, finish, outcome);
                    })
                    .fail(function (reason) {
                        var unplugged = SL.unitUnplugged();
                        var message = unplugged ? i18n.t("unit_unplugged_check", { count: names.length })
                            : i18n.t("save_not_checked", { reason: reason });
                        finish(SL.lastExchangeFailed() && !unplugged ? false : undefined, message);
                        outcome.reject(message);
                    });
            })
            .fail(function (failures, successes) {
                var linkFailed = SL.lastExchangeFailed();
                if (SL.unitUnplugged()) {
                    PageMessage._unplugged(successes, names, args, finish);
                    outcome.reject(failures);
                    return;
                }
                var message = PageMessage._failureText(failures);
                if ($.isEmptyObject(successes)) {
                    finish(linkFailed ? false : undefined, message);
                    outcome.reject(failures);
                    return;
                }
                // The steps before the failed one changed the model; the unit may hold them or
                // not, so the model is the unit's again, or none at all. The form keeps what
                // was typed, for the next save to send.
                TR850.readConfiguration()
                    .done(function (unit) {
                        var problem = TR850._takeModel(unit);
                        finish(linkFailed ? false : undefined, message + " " + (problem === null ? i18n.t("configuration_read_again") : problem));
                        outcome.reject(failures);
                    })
                    .fail(function (reason) {
                        TR850.dropModel();
                        finish(linkFailed ? false : undefined, message + " " + PageMessage._dropped(reason));
                        outcome.reject(failures);
                    });
            });
        return outcome.promise();
    },

    // The unit went away in the middle: nothing more is sent, so that no other failure follows
    // this one. The steps it answered are known; the one that had gone out when the line went
    // may or may not have been taken; the rest were not sent. The read that its return brings
    // tells what the unit holds.
    _unplugged: function (successes, names, args, finish) {
        var taken = 0;
        $.each(successes, function () {
            taken += 1;
        });
        finish(undefined, i18n.t("unit_unplugged_save", { taken: taken, count: names.length, step: taken + 1,
            field: PageMessage.stepField(names[taken], args[taken] || []), left: names.length - taken - 1 }));
    },

    // "3 of 12: User +39340..." under the busy spinner: the step about to go, after `done`
    // steps went.
    _showStep: function (names, args, done) {
        if (done < names.length) {
            SL.showStep(i18n.t("save_step", { k: done + 1, n: names.length, field: PageMessage.stepField(names[done], args[done] || []) }));
        }
    },

    // What a save's operation writes, in the page's words: the label of its field, or of the
    // record it writes with that record's number.
    stepField: function (name, args) {
        var step = PageMessage._steps[name];
        if (step === undefined) {
            return name;
        }
        var record = step.length > 1 ? step[1].apply(null, args) : undefined;
        return i18n.t(step[0]) + (record === undefined || record === null || record === "" ? "" : " " + record);
    },

    // Per operation: its label's translation key, and the record it writes from its arguments.
    _steps: {
        setNome: ["name"],
        setNumero: ["phone_number"],
        setCentro: ["service_center"],
        setAllarmi: ["alarms"],
        setConferma: ["send_config_messages"],
        setAbilitaTutti: ["enable_all"],
        setStatoBoot: ["send_boot_status"],
        setSoloModem: ["only_modem"],
        setResetAllarmi: ["send_alarms_periodically"],
        eseguicomando: ["execute_command"],
        setport: ["serial_port", function (portName) {
            return String(portName).indexOf("232") >= 0 ? "RS-232" : "RS-485";
        }],
        addUser: ["user", function (user) {
            return user.numero;
        }],
        deleteUser: ["delete", function (numOrName) {
            return numOrName;
        }],
        setRing: ["ring_mode", function (user) {
            return user.numero;
        }],
        setSquillo: ["ring_mode", function (ring) {
            return ring.numero;
        }],
        termostato: ["thermostat", function (n) {
            return n;
        }],
        messterm: ["send_sms", function (n) {
            return n;
        }],
        confAi: ["analog_input", function (input) {
            return input.n;
        }],
        setterm: ["thermostat", function (term) {
            return term.n;
        }],
        allarmeai: ["analog_input_alarm", function (alarm) {
            return alarm.n + " " + alarm.AB;
        }],
        confDi: ["digital_input", function (input) {
            return input.n;
        }],
        contatore: ["counter", function (counter) {
            return counter.n;
        }],
        allarmeDi: ["digital_input_alarm", function (alarm) {
            return alarm.n + " " + alarm.HL;
        }],
        confDo: ["digital_output", function (output) {
            return output.n;
        }],
        addExpansion: ["add_expansion", function (expansion) {
            return expansion.indirizzo;
        }],
        deleteAllExpansions: ["delete_all_expansions"],
        km740setcfg: ["expansions", function (expansion) {
            return expansion.indirizzo;
        }]
    },

    // Whether two readings are of the same unit: its name, phone number and firmware version.
    sameUnit: function (a, b) {
        return String(a.nome) === String(b.nome) && String(a.numero) === String(b.numero) &&
            String(a.versione.fw) === String(b.versione.fw);
    },

    // A unit as a message names it: "CASA (+39333) fw 2.1.0".
    unitName: function (unit) {
        return String(unit.nome) + " (" + String(unit.numero) + ") fw " + String(unit.versione.fw);
    },

    _dropped: function (reason) {
        return i18n.t("configuration_dropped_unread", { reason: reason }) + " " + i18n.t("read_configuration_again");
    },

    // The unit read back: the save's fields it does not hold make the save fail; fields the
    // save did not write but the unit holds otherwise are told apart, without the password
    // hint, as the unit changed them itself. Either way the page then shows the unit's values.
    _checked: function (check, finish, outcome) {
        if (check.notTaken.length === 0 && check.elsewhere.length === 0) {
            finish(true);
            outcome.resolve();
            return;
        }
        var problem = TR850.takeConfiguration(check.unit);
        var tail = (check.elsewhere.length === 0 ? "" : " " + PageMessage._elsewhere(check.elsewhere))
            + (problem === null ? "" : " " + problem);
        if (check.notTaken.length > 0) {
            var message = PageMessage._notTaken(check.notTaken) + tail;
            finish(undefined, message);
            outcome.reject(message, check.notTaken);
            return;
        }
        finish(true);
        PageMessage.show(i18n.t("save_taken") + " " + i18n.t("unit_values_shown") + tail, "info");
        outcome.resolve();
    },

    _failureText: function (failures) {
        if (typeof failures === "string") {
            return failures;
        }
        var messages = [];
        $.each(failures, function (i, message) {
            messages.push(message);
        });
        return messages.join(" ");
    },

    // Fields by their pages' names, as many as the box shows; one of another page with that
    // page's name first.
    _fieldList: function (fields) {
        var names = FieldNames.names(fields, Dravik.fileName(window.location.pathname));
        var shown = names.slice(0, PageMessage._shownDifferences).join(", ");
        var more = names.length - PageMessage._shownDifferences;
        return more > 0 ? i18n.t("fields_and_more", { fields: shown, n: more }) : shown;
    },

    _elsewhere: function (fields) {
        return i18n.t("save_differs_elsewhere", { fields: PageMessage._fieldList(fields) });
    },

    _notTaken: function (fields) {
        return i18n.t("save_not_taken", { fields: PageMessage._fieldList(fields) }) + " " + i18n.t("unit_values_shown");
    }
};

// Why the configuration could not be read when the port dialog was confirmed, or why the
// stored one was dropped; told until a reading of the unit succeeds.
$(TR850).on("loadfailed", function (event, message) {
    // The error alert tells a unit unplugged; a read that failed for it says nothing more.
    if (SL.unitUnplugged()) {
        return;
    }
    PageMessage.show(message);
    PageMessage._loadMessage = message;
});
$(TR850).on("reloaded", function () {
    if (PageMessage._loadMessage !== null && PageMessage.box().text() === PageMessage._loadMessage) {
        PageMessage.hide();
    }
    PageMessage._loadMessage = null;
});

// What the field checks of a save found (fieldCheck.js): their start clears the last save's
// message, a refusal shows its reason.
$(document).on("fieldchecksstart", function () {
    PageMessage.hide();
});
$(document).on("fieldrefused", function (event, message) {
    PageMessage.show(message);
});
