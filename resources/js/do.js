// One digital output: label, mode, the texts of its two states, delay and pulse duration.
// Switching it and the rings that switch it belong to other pages.

var DigitalOutput = {
    fields: ["etichetta", "mnem0", "mnem1", "ritardo", "impulso"],

    start: function () {
        $("#formDo").on("submit", DigitalOutput.save);
        TR850.init().progress(DigitalOutput.fill);
    },

    fill: function () {
        var n = PageStorage.local.text(StorageKeys.currentDo);
        var output = TR850._findByN(TR850.tr850.dos, n);
        if (output === undefined) {
            return;
        }
        $.each(DigitalOutput.fields, function (i, field) {
            Dravik.byId(field).val(output[field]);
        });
        $("#modo").val(String(output.modo));
    },

    // Every field must be filled, the pulse duration too whatever the mode. The unit's own
    // texts go back unchecked; an output saved unchanged sends nothing.
    save: function (event) {
        event.preventDefault();
        var output = { n: PageStorage.local.text(StorageKeys.currentDo), modo: $("#modo").val() };
        var held = TR850._findByN(TR850.tr850.dos, output.n);
        if (!FieldCheck.accepts(DigitalOutput.fields, held)) {
            return;
        }
        $.each(DigitalOutput.fields, function (i, field) {
            output[field] = Dravik.byId(field).val();
        });
        var same = Dravik.sameRecord(output, held, DigitalOutput.fields.concat(["modo"]));
        PageMessage.save(same ? [] : ["confDo"], same ? [] : [[output]]);
    }
};

$(DigitalOutput.start);
