// The high or the low alarm of a digital input: a delay and the message.

var DigitalAlarm = {
    start: function () {
        $("#HL").val(PageStorage.local.text(StorageKeys.currentHL));
        $("#formDiAlarm").on("submit", DigitalAlarm.save);
        TR850.init().progress(DigitalAlarm.fill);
    },

    // Without a stored alarm the fields keep what they hold.
    fill: function () {
        var n = PageStorage.local.text(StorageKeys.currentDi);
        var hl = PageStorage.local.text(StorageKeys.currentHL);
        var alarm = TR850.tr850.allarmiDi.find(function (a) {
            return a.n == n && a.HL == hl;
        });
        if (alarm !== undefined) {
            $("#ritardo").val(alarm.ritardo);
            $("#messaggio").val(alarm.messaggio);
        }
    },

    // The unit's own texts go back unchecked; an alarm saved unchanged sends nothing.
    save: function (event) {
        event.preventDefault();
        var alarm = {
            n: PageStorage.local.text(StorageKeys.currentDi),
            HL: PageStorage.local.text(StorageKeys.currentHL),
            ritardo: $("#ritardo").val(),
            messaggio: $("#messaggio").val()
        };
        var held = TR850.tr850.allarmiDi.find(function (a) {
            return a.n == alarm.n && a.HL == alarm.HL;
        });
        if (!FieldCheck.accepts(["ritardo", "messaggio"], held)) {
            return;
        }
        var same = Dravik.sameRecord(alarm, held, ["ritardo", "messaggio"]);
        PageMessage.save(same ? [] : ["allarmeDi"], same ? [] : [[alarm]]);
    }
};

$(DigitalAlarm.start);
