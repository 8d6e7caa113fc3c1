// The high or the low alarm of a digital input: a delay and the message.

var DigitalAlarm = {
    start: function () {
        $("#HL").val(localStorage.getItem("currentHL"));
        $("#formDiAlarm").on("submit", DigitalAlarm.save);
        TR850.init().progress(DigitalAlarm.fill);
    },

    // Without a stored alarm the fields keep what they hold.
    fill: function () {
        var n = localStorage.getItem("currentDi");
        var hl = localStorage.getItem("currentHL");
        var alarm = TR850.tr850.allarmiDi.find(function (a) {
            return a.n == n && a.HL == hl;
        });
        if (alarm !== undefined) {
            $("#ritardo").val(alarm.ritardo);
            $("#messaggio").val(alarm.messaggio);
        }
    },

    save: function (event) {
        event.preventDefault();
        if (!FieldCheck.accepts(["ritardo", "messaggio"])) {
            return;
        }
        PageMessage.save(["allarmeDi"], [[{
            n: localStorage.getItem("currentDi"),
            HL: localStorage.getItem("currentHL"),
            ritardo: $("#ritardo").val(),
            messaggio: $("#messaggio").val()
        }]]);
    }
};

$(DigitalAlarm.start);
