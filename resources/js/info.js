// System information: signal and versions as the unit reports them, and a fresh reading.

var Info = {
    cells: { segnale: ["segnale"], versione_hw: ["versione", "hw"], versione_fw: ["versione", "fw"], versione_lang: ["versione", "lang"] },

    start: function () {
        $("#refresh").on("click", Info.refresh);
        TR850.init().progress(Info.fill);
    },

    fill: function () {
        $.each(Info.cells, function (id, path) {
            var value = TR850.tr850;
            $.each(path, function (i, member) {
                value = value === undefined ? undefined : value[member];
            });
            Dravik.byId(id).text(value === undefined ? "" : value);
        });
    },

    // A failed reading leaves the model, and so the cells, as they were, and says why.
    refresh: function () {
        var reading = TR850.loadConfiguration();
        PageMessage.follow(reading);
        reading.done(Info.fill);
    }
};

$(Info.start);
