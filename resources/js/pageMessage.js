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

    box: function () {
        var box = $("#pageError");
        if (box.length === 0) {
            box = $("<div id='pageError' class='alert alert-error'></div>").hide();
            $("#content-page").prepend(box);
        }
        return box;
    },

    // An earlier success alert no longer tells how the last save went.
    show: function (text) {
        $("#command_sent_ok").hide();
        PageMessage.box().text(text).show();
    },

    hide: function () {
        PageMessage.box().hide().text("");
    },

    // A single operation rejects with its message, a batch with its failures (step index
    // to message).
    showFailures: function (failures) {
        PageMessage.show(PageMessage._failureText(failures));
    },

    // A command that is not verified starts: the last message goes; this one's failure will show.
    follow: function (promise) {
        PageMessage.hide();
        promise.fail(PageMessage.showFailures);
    },

    save: function (names, args) {
        var outcome = $.Deferred();
        // A save still being checked keeps the alerts and the box for its own outcome.
        if (PageMessage._saving) {
            return outcome.reject(SL._busyText).promise();
        }
        PageMessage.hide();
        if (names.length === 0) {
            // The alert of an earlier save says nothing about this one.
            $("#command_sent_ok").hide();
            return outcome.resolve().promise();
        }
        PageMessage._saving = true;
        var release = SL.holdCommAlerts();
        var finish = function (ok, message) {
            PageMessage._saving = false;
            release(ok);
            if (message !== undefined) {
                PageMessage.show(message);
            }
        };
        TR850.batch(names, args)
            .done(function () {
                var expected = JSON.parse(JSON.stringify(TR850.tr850));
                TR850.checkSave(names, args, expected)
                    .done(function (check) {
                        PageMessage._checked(check, finish, outcome);
                    })
                    .fail(function (reason) {
                        var message = "The unit answered, but its configuration could not be read back to check the save: " + reason;
                        finish(SL.lastExchangeFailed() ? false : undefined, message);
                        outcome.reject(message);
                    });
            })
            .fail(function (failures, successes) {
                var linkFailed = SL.lastExchangeFailed();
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
                        finish(linkFailed ? false : undefined, message + " " + (problem === null ? PageMessage._readAgain : problem));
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

    _unitShown: "The page shows the unit's values.",
    _readAgain: "The unit's configuration was read again; the form keeps what was typed.",

    _dropped: function (reason) {
        return "The unit could not be read to show what it holds now (" + reason + "), so the page no longer holds its "
            + "configuration. " + TR850._readAgainText;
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
        PageMessage.box().text("The unit took the save. " + PageMessage._unitShown + tail).show();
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

    _fieldList: function (fields) {
        var shown = fields.slice(0, PageMessage._shownDifferences).join(", ");
        var more = fields.length - PageMessage._shownDifferences;
        return shown + (more > 0 ? " and " + more + " more" : "");
    },

    _elsewhere: function (fields) {
        return "The unit's configuration also differs in fields this save did not change: " + PageMessage._fieldList(fields) + ".";
    },

    _notTaken: function (fields) {
        return "The unit did not take: " + PageMessage._fieldList(fields) + ". Check the unit password in the port settings. "
            + PageMessage._unitShown;
    }
};

// Why the configuration could not be read when the port dialog was confirmed, or why the
// stored one was dropped; told until a reading of the unit succeeds.
$(TR850).on("loadfailed", function (event, message) {
    PageMessage.show(message);
    PageMessage._loadMessage = message;
});
$(TR850).on("reloaded", function () {
    if (PageMessage._loadMessage !== null && PageMessage.box().text() === PageMessage._loadMessage) {
        PageMessage.hide();
    }
    PageMessage._loadMessage = null;
});
