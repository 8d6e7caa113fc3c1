// One analog input, as a measuring input (range, unit, decimals, alarms A and B) or as a
// thermostat (threshold, the output it drives, a digital input). Only inputs 1 and 2 can
// be thermostats.

var AnalogInput = {
    maxThermostatInput: 2,
    decimalNumber: /^[+-]?(\d+\.?\d*|\.\d+)$/,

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
        return localStorage.getItem("currentAi");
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
        if (localStorage.getItem("isTermostato") === "false") {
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

    // The unit holds tenths; the page shows whole units, the fraction cut toward zero.
    shownThreshold: function (soglia) {
        var tenths = Number(soglia) / 10;
        if (soglia === "" || isNaN(tenths)) {
            return "";
        }
        return String(tenths < 0 ? Math.ceil(tenths) : Math.floor(tenths));
    },

    save: function (event) {
        event.preventDefault();
        if (AnalogInput.isThermostat()) {
            AnalogInput.saveThermostat();
        } else {
            AnalogInput.saveMeasuring();
        }
    },

    // A threshold beyond the filter's range is refused, never replaced by another value.
    saveThermostat: function () {
        if (!FieldCheck.accepts(["etichetta", "soglia"])) {
            return;
        }
        var out = $("#out").val();
        var ingresso = $("#ingresso").val();
        if (out === null || ingresso === null) {
            (out === null ? $("#out") : $("#ingresso")).focus();
            return;
        }
        PageMessage.save(["setterm"], [[{
            n: AnalogInput.number(),
            etichetta: $("#etichetta").val(),
            min: "700",
            max: "-80",
            soglia: Number($("#soglia").val()) * 10,
            out: out,
            ingresso: ingresso
        }]]);
    },

    // The range is typed in the input's units and may carry the decimals the model shows,
    // so it is checked as the unit stores it: the value times 10 to the power of the
    // decimals, a signed 16-bit integer.
    saveMeasuring: function () {
        if (!FieldCheck.filled(["etichetta", "min", "max", "um"]) || !FieldCheck.allowed(["etichetta", "um"])) {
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
                FieldCheck.refuse(limits[i], "The field \"" + limits[i] + "\" is out of range: " + typed + " with " + decimali +
                    " decimals gives " + raw + ", not a whole number from -32767 to 32767");
                return;
            }
        }
        PageMessage.save(["confAi"], [[{
            n: AnalogInput.number(),
            etichetta: $("#etichetta").val(),
            min: $("#min").val(),
            max: $("#max").val(),
            um: $("#um").val(),
            decimali: decimali
        }]]);
    },

    openAlarm: function (ab) {
        localStorage.setItem("currentAB", ab);
        window.location = "ai_alarm.html";
    }
};

$(AnalogInput.start);
