// One analog input, as a measuring input (range, unit, decimals, alarms A and B) or as a
// thermostat (threshold, the output it drives, a digital input). Only inputs 1 and 2 can
// be thermostats.

var AnalogInput = {
    maxThermostatInput: 2,
    decimalNumber: /^[+-]?(\d+\.?\d*|\.\d+)$/,
    // A threshold in the page's units, one decimal at most: the unit holds tenths, 0 to 65535.
    threshold: /^[+-]?\d+(\.\d)?$/,
    thresholdTenths: 65535,

    start: function () {
        if (getOS() === OS_MAC) {
            checkboxToSelect("confTermostato");
        }
        if (Number(AnalogInput.number()) > AnalogInput.maxThermostatInput) {
            $("#confTermostatoGroup").hide();
        }
        $("#formAi").on("change", "#confTermostato", AnalogInput.showForm);
        $("#formAi").on("submit", AnalogInput.save);
        $("#confAlarmA").on("click", function () {
            AnalogInput.openAlarm("A");
        });
        $("#confAlarmB").on("click", function () {
            AnalogInput.openAlarm("B");
        });
        TR850.init().progress(AnalogInput.fill);
    },

    number: function () {
        return PageStorage.local.text(StorageKeys.currentAi);
    },

    isThermostat: function () {
        return getCheckboxVal("confTermostato") == 1;
    },

    showForm: function () {
        var thermostat = AnalogInput.isThermostat();
        $("#formAi .thermostatOnly").toggle(thermostat);
        $("#formAi .measuringOnly").toggle(!thermostat);
    },

    fill: function () {
        var model = TR850.tr850;
        $("#out").empty().append(Dravik.numberedOptions(model.dos));
        $("#ingresso").empty().append(Dravik.numberedOptions(model.dis));
        var n = AnalogInput.number();
        if (PageStorage.local.text(StorageKeys.isTermostato) === "false") {
            setCheckbox("confTermostato", 0);
            AnalogInput.showForm();
            var ai = TR850._findByN(model.ais, n);
            if (ai !== undefined) {
                $("#etichetta").val(ai.etichetta);
                $("#min").val(ai.min);
                $("#max").val(ai.max);
                $("#um").val(ai.um);
                $("#decimali").val(String(ai.decimali));
            }
            return;
        }
        setCheckbox("confTermostato", 1);
        AnalogInput.showForm();
        var term = TR850._findByN(model.termostato, n);
        if (term !== undefined) {
            $("#etichetta").val(term.etichetta);
            $("#soglia").val(AnalogInput.shownThreshold(term.soglia));
            $("#out").val(String(term.out));
            $("#ingresso").val(String(term.ingresso));
        }
    },

    // The unit holds tenths; the page shows them as a number with one decimal at most.
    shownThreshold: function (soglia) {
        var tenths = Number(soglia);
        if (soglia === "" || isNaN(tenths)) {
            return "";
        }
        return String(tenths / 10);
    },

    save: function (event) {
        event.preventDefault();
        if (AnalogInput.isThermostat()) {
            AnalogInput.saveThermostat();
        } else {
            AnalogInput.saveMeasuring();
        }
    },

    // A thermostat keeps the range the unit holds for it; an input that becomes one takes the
    // unit's usual range. Unchanged, nothing goes; a threshold the unit cannot hold is refused,
    // naming the range, also when it came pasted.
    saveThermostat: function () {
        var n = AnalogInput.number();
        var held = TR850._findByN(TR850.tr850.termostato, n);
        if (!FieldCheck.accepts(["etichetta"], held === undefined ? undefined : { etichetta: held.etichetta })
                || !FieldCheck.filled(["soglia"])) {
            return;
        }
        var out = $("#out").val();
        var ingresso = $("#ingresso").val();
        if (out === null || ingresso === null) {
            (out === null ? $("#out") : $("#ingresso")).focus();
            return;
        }
        var typed = $("#soglia").val();
        if (!AnalogInput.threshold.test(typed)) {
            FieldCheck.refuseValue("soglia");
            return;
        }
        var soglia = Math.round(Number(typed) * 10);
        if (soglia < 0 || soglia > AnalogInput.thresholdTenths) {
            FieldCheck.refuse("soglia", i18n.t("threshold_out_of_range", { value: typed }));
            return;
        }
        var range = held !== undefined && held.min !== undefined && held.max !== undefined ? held : { min: "700", max: "-80" };
        var term = {
            n: n,
            etichetta: $("#etichetta").val(),
            min: range.min,
            max: range.max,
            soglia: soglia,
            out: out,
            ingresso: ingresso
        };
        var same = Dravik.sameRecord(term, held, ["etichetta", "soglia", "out", "ingresso"]);
        PageMessage.save(same ? [] : ["setterm"], same ? [] : [[term]]);
    },

    // The range is typed in the input's units and may carry the decimals the model shows,
    // so it is checked as the unit stores it: the value times 10 to the power of the
    // decimals, a signed 16-bit integer.
    saveMeasuring: function () {
        var held = TR850._findByN(TR850.tr850.ais, AnalogInput.number());
        if (!FieldCheck.filled(["etichetta", "min", "max", "um"]) || !FieldCheck.allowed(["etichetta", "um"], held)) {
            return;
        }
        var decimali = $("#decimali").val();
        var limits = ["min", "max"];
        for (var i = 0; i < limits.length; i++) {
            var typed = Dravik.byId(limits[i]).val();
            if (!AnalogInput.decimalNumber.test(typed)) {
                FieldCheck.refuseValue(limits[i]);
                return;
            }
            var raw = TR850._raw(typed, decimali);
            if (!FieldCheck.signed16.test(raw)) {
                FieldCheck.refuse(limits[i], i18n.t("field_out_of_range", {
                    field: FieldCheck.label(limits[i]), value: typed, decimals: decimali, raw: raw
                }));
                return;
            }
        }
        var input = {
            n: AnalogInput.number(),
            etichetta: $("#etichetta").val(),
            min: $("#min").val(),
            max: $("#max").val(),
            um: $("#um").val(),
            decimali: decimali
        };
        var same = Dravik.sameRecord(input, held, ["etichetta", "min", "max", "um", "decimali"]);
        PageMessage.save(same ? [] : ["confAi"], same ? [] : [[input]]);
    },

    openAlarm: function (ab) {
        PageStorage.local.setText(StorageKeys.currentAB, ab);
        Dravik.go("ai_alarm.html");
    }
};

$(AnalogInput.start);
