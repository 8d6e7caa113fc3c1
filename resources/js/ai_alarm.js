// Alarm A or B of a measuring analog input: threshold, condition, delay, the output it acts
// on and how, and the message. The threshold goes to the unit as typed.

var AnalogAlarm = {
    start: function () {
        $("#AB").val(localStorage.getItem(StorageKeys.currentAB));
        $("#AB").on("change", function () {
            localStorage.setItem(StorageKeys.currentAB, $(this).val());
        });
        $("#formAiAlarm").on("submit", AnalogAlarm.save);
        TR850.init().progress(AnalogAlarm.fill);
    },

    // Without a stored alarm the fields keep what they hold.
    fill: function () {
        var model = TR850.tr850;
        var out = $("#out").empty();
        out.append($("<option value='0' data-i18n='no_one'></option>"));
        out.append(Dravik.numberedOptions(model.dos));
        out.i18n();
        var n = localStorage.getItem(StorageKeys.currentAi);
        var ab = localStorage.getItem(StorageKeys.currentAB);
        // The threshold is in the input's own unit.
        var input = model.ais.find(function (a) {
            return a.n == n;
        });
        $("#valoreUnit").text(input === undefined || input.um === undefined ? "" : String(input.um));
        var alarm = model.allarmiAi.find(function (a) {
            return a.n == n && a.AB == ab;
        });
        if (alarm === undefined) {
            return;
        }
        $("#AB").val(alarm.AB);
        $("#valore").val(alarm.valore);
        $("#HL").val(alarm.HL);
        $("#ritardo").val(alarm.ritardo);
        out.val(String(alarm.out));
        $("#modo").val(String(alarm.modo));
        $("#messaggio").val(alarm.messaggio);
    },

    // A threshold without digits (a sign alone) is refused, not sent as some other number.
    // The unit's own texts go back unchecked; an alarm saved unchanged sends nothing.
    save: function (event) {
        event.preventDefault();
        var alarm = {
            n: localStorage.getItem(StorageKeys.currentAi),
            AB: $("#AB").val(),
            valore: $("#valore").val(),
            HL: $("#HL").val(),
            ritardo: $("#ritardo").val(),
            out: $("#out").val(),
            modo: $("#modo").val(),
            messaggio: $("#messaggio").val()
        };
        var held = TR850.tr850.allarmiAi.find(function (a) {
            return a.n == alarm.n && a.AB == alarm.AB;
        });
        if (!FieldCheck.accepts(["valore", "ritardo", "messaggio"], held)) {
            return;
        }
        if (!FieldCheck.signed16.test(alarm.valore)) {
            FieldCheck.refuse("valore", i18n.t("field_no_number", { field: FieldCheck.label("valore"), value: alarm.valore }));
            return;
        }
        if (alarm.out === null) {
            $("#out").focus();
            return;
        }
        var same = Dravik.sameRecord(alarm, held, ["valore", "HL", "ritardo", "out", "modo", "messaggio"]);
        PageMessage.save(same ? [] : ["allarmeai"], same ? [] : [[alarm]]);
    }
};

$(AnalogAlarm.start);
