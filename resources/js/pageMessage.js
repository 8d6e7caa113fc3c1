// The page's own message box, above its forms, and the saves that the unit is asked to
// confirm. The box says why a save did not go through (a field the unit cannot take, the
// link's failure, a value the unit did not take) or why the unit's configuration could not
// be read. Messages are shown as text.
//
// Every page saves with PageMessage.save(names, args): the names of TR850 operations and
// their argument lists, as for TR850.batch; a single command is a list of one, e.g.
//     PageMessage.save(["setport"], [["rs232", port]]);
// It sends the operations, then reads the unit's configuration and compares it with the
// model the operations left. The alerts stay hidden until then: the success alert shows
// when the unit holds what was sent; otherwise the box names the fields it did not take,
// the unit's configuration becomes the model and the page's init listeners refill the form.
// The returned promise is done when the unit took everything and fails otherwise. Send only
// what the user changed (Dravik.changed, Dravik.sameRecord), so that an empty list sends
// nothing and only takes away the alert of an earlier save.
// Quick actions (outputs, counters, thermostat) and the factory reset are not saves: they
// change states the unit changes by itself, and go through PageMessage.follow.

var PageMessage = {
    _saving: false,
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
        if (typeof failures === "string") {
            PageMessage.show(failures);
            return;
        }
        var messages = [];
        $.each(failures, function (i, message) {
            messages.push(message);
        });
        PageMessage.show(messages.join(" "));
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
                TR850.readConfiguration()
                    .done(function (unit) {
                        var missed = TR850.differences(expected, unit);
                        if (missed.length === 0) {
                            finish(true);
                            outcome.resolve();
                            return;
                        }
                        var problem = TR850.takeConfiguration(unit);
                        var message = PageMessage._notTaken(missed) + (problem === null ? "" : " " + problem);
                        finish(undefined, message);
                        outcome.reject(message);
                    })
                    .fail(function (reason) {
                        var message = "The unit answered, but its configuration could not be read back to check the save: " + reason;
                        finish(SL.lastExchangeFailed() ? false : undefined, message);
                        outcome.reject(message);
                    });
            })
            .fail(function (failures) {
                finish(SL.lastExchangeFailed() ? false : undefined);
                PageMessage.showFailures(failures);
                outcome.reject(failures);
            });
        return outcome.promise();
    },

    _notTaken: function (fields) {
        var shown = fields.slice(0, PageMessage._shownDifferences).join(", ");
        var more = fields.length - PageMessage._shownDifferences;
        return "The unit did not take: " + shown + (more > 0 ? " and " + more + " more" : "")
            + ". Check the unit password in the port settings. The page shows the unit's values.";
    }
};

// Why the configuration could not be read when the port dialog was confirmed.
$(TR850).on("loadfailed", function (event, message) {
    PageMessage.show(message);
});
