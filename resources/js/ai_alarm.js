// Alarm A or B of a measuring analog input: threshold, condition, delay, the output it acts
// on and how, and the message. The threshold goes to the unit as typed, not scaled by the
// input's decimals, so no unit of the input stands beside it: the page says so, with the
// input's range as the unit holds it. The unit holds it as the page's filter does: a whole
// number from -32767 to 32767.

var AnalogAlarm = {
    start: function () {
        $("#AB").val(PageStorage.local.text(StorageKeys.currentAB));
        $("#AB").on("change", function () {
            PageStorage.local.setText(StorageKeys.currentAB, $(this).val());
        });
        $("#formAiAlarm").on("submit", AnalogAlarm.save);
        $(Translation).on("changed", AnalogAlarm.showInputRange);
        TR850.init().progress(AnalogAlarm.fill);
    },

    input: function () {
        var n = PageStorage.local.text(StorageKeys.currentAi);
        return TR850.tr850.ais.find(function (a) {
            return a.n == n;
        });
    },

    showInputRange: function () {
        var input = AnalogAlarm.input();
        $("#valoreRange").text(input === undefined ? "" : i18n.t("alarm_threshold_input_range", {
            min: TR850._raw(input.min, input.decimali), max: TR850._raw(input.max, input.decimali)
        }));
    },

    // Without a stored alarm the fields keep what they hold.
    fill: function () {
        var model = TR850.tr850;
        var out = $("#out").empty();
        out.append($("<option value='0' data-i18n='no_one'></option>"));
        out.append(Dravik.numberedOptions(model.dos));
        out.i18n();
        var n = PageStorage.local.text(StorageKeys.currentAi);
        var ab = PageStorage.local.text(StorageKeys.currentAB);
        AnalogAlarm.showInputRange();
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

    // A threshold without digits (a sign alone) is refused, not sent as some other number, and
    // one the unit cannot hold is refused naming the range, also when it came pasted. The
    // unit's own texts go back unchecked; an alarm saved unchanged sends nothing.
    save: function (event) {
        event.preventDefault();
        var alarm = {
            n: PageStorage.local.text(StorageKeys.currentAi),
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
        if (!FieldCheck.filled(["valore", "ritardo", "messaggio"])) {
            return;
        }
        if (!/^[+-]?\d+$/.test(alarm.valore)) {
            FieldCheck.refuse("valore", i18n.t("field_no_number", { field: FieldCheck.label("valore"), value: alarm.valore }));
            return;
        }
        if (!FieldCheck.signed16.test(alarm.valore)) {
            FieldCheck.refuse("valore", i18n.t("alarm_threshold_out_of_range", { value: alarm.valore }));
            return;
        }
        if (!FieldCheck.allowed(["ritardo", "messaggio"], held)) {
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
