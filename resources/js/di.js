// One digital input: normal (two state texts, alarms high and low), counter (count, end
// count, sending period in minutes, the output driven at the end count) or reset.

var DigitalInput = {
    counterFields: ["etichetta", "inizio", "fine_conteggio", "invio"],
    otherFields: ["etichetta", "mnem0", "mnem1"],

    start: function () {
        $("#modo").on("change", DigitalInput.showMode);
        $("#formDi").on("submit", DigitalInput.save);
        $("#confAlarmH").on("click", function () {
            DigitalInput.openAlarm("H");
        });
        $("#confAlarmL").on("click", function () {
            DigitalInput.openAlarm("L");
        });
        TR850.init().progress(DigitalInput.fill);
    },

    number: function () {
        return PageStorage.local.text(StorageKeys.currentDi);
    },

    isCounter: function () {
        return $("#modo").val() === "1";
    },

    showMode: function () {
        var counter = DigitalInput.isCounter();
        $("#formDi .counterOnly").toggle(counter);
        $("#formDi .notCounter").toggle(!counter);
    },

    // The alarm buttons follow the stored mode, not the one chosen before a save.
    fill: function () {
        var model = TR850.tr850;
        var out = $("#out");
        out.children("option").slice(1).remove();
        out.append(Dravik.numberedOptions(model.dos));
        var n = DigitalInput.number();
        var di = TR850._findByN(model.dis, n);
        if (di === undefined) {
            return;
        }
        $("#etichetta").val(di.etichetta);
        $("#modo").val(String(di.modo));
        DigitalInput.showMode();
        $.each(["mnem0", "mnem1", "inizio", "fine_conteggio", "invio"], function (i, field) {
            Dravik.byId(field).val(di[field] === undefined || di[field] === null ? "" : String(di[field]));
        });
        out.val(di.out === undefined ? "" : String(di.out));
        $("#alarmButtons").toggle(di.modo != 1);
    },

    // A counter takes two commands: the mode and texts, then the counter's values; each goes
    // only when its fields differ from the input the unit reported, and the unit's own texts
    // go back unchecked. The form is refilled from the model only when every command went
    // through.
    save: function (event) {
        event.preventDefault();
        var counter = DigitalInput.isCounter();
        var n = DigitalInput.number();
        var held = TR850._findByN(TR850.tr850.dis, n);
        if (!FieldCheck.accepts(counter ? DigitalInput.counterFields : DigitalInput.otherFields, held)) {
            return;
        }
        var names = [];
        var args = [];
        var input = {
            n: n,
            etichetta: $("#etichetta").val(),
            modo: $("#modo").val(),
            mnem0: $("#mnem0").val(),
            mnem1: $("#mnem1").val()
        };
        if (!Dravik.sameRecord(input, held, ["etichetta", "modo", "mnem0", "mnem1"])) {
            names.push("confDi");
            args.push([input]);
        }
        var values = {
            n: n,
            inizio: $("#inizio").val(),
            fine_conteggio: $("#fine_conteggio").val(),
            invio: $("#invio").val(),
            out: $("#out").val()
        };
        if (counter && !Dravik.sameRecord(values, held, ["inizio", "fine_conteggio", "invio", "out"])) {
            names.push("contatore");
            args.push([values]);
        }
        PageMessage.save(names, args).done(DigitalInput.fill);
    },

    openAlarm: function (hl) {
        PageStorage.local.setText(StorageKeys.currentHL, hl);
        Dravik.go("di_alarm.html");
    }
};

$(DigitalInput.start);
