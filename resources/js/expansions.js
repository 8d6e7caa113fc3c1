// The expansion modules the unit knows. Only a KM740 with four analog inputs (type 10) has
// a configuration, so only its rows open the expansion page; deleting removes every module
// at once, after a confirmation.

var Expansions = {
    configurableType: "10",

    start: function () {
        PageStorage.local.setText(StorageKeys.currentExpansionSlaveID, "0");
        PageStorage.local.setText(StorageKeys.currentExpansionType, "0");
        $("#tableEspansioni").on("click", "tr", Expansions.open);
        $("#deleteAllExpansions").on("click", Expansions.ask);
        $("#modalDeleteAllYes").on("click", Expansions.deleteAll);
        TR850.init().progress(Expansions.build);
    },

    // A type without a description shows its code.
    describe: function (tipo) {
        var text = TR850.espTipoToString(tipo);
        return text === undefined ? String(tipo) : text;
    },

    build: function () {
        var body = $("#tableEspansioni").empty();
        $.each(TR850.tr850.espansioni, function (i, espansione) {
            var configurable = String(espansione.tipo) === Expansions.configurableType;
            $("<tr></tr>")
                .attr("id", "esp" + espansione.indirizzo)
                .attr("data-slave-id", espansione.indirizzo)
                .attr("data-type", espansione.tipo)
                .css("cursor", configurable ? "pointer" : "default")
                .append($("<td></td>").text(Expansions.describe(espansione.tipo)))
                .append($("<td></td>").text(espansione.indirizzo))
                .appendTo(body);
        });
    },

    open: function () {
        var row = $(this);
        if (String(row.attr("data-type")) !== Expansions.configurableType) {
            return;
        }
        PageStorage.local.setText(StorageKeys.currentExpansionSlaveID, row.attr("data-slave-id"));
        PageStorage.local.setText(StorageKeys.currentExpansionType, row.attr("data-type"));
        Dravik.go("add_expansion.html");
    },

    // The question lists the modules that would go.
    ask: function () {
        var list = $("#modalDeleteAllList").empty();
        $.each(TR850.tr850.espansioni, function (i, espansione) {
            $("<li></li>").text(Expansions.describe(espansione.tipo) + " (" + espansione.indirizzo + ")").appendTo(list);
        });
        $("#modalDeleteAll").modal("show");
    },

    deleteAll: function () {
        $("#modalDeleteAll").modal("hide");
        PageMessage.save(["deleteAllExpansions"], [[]]).always(Expansions.build);
    }
};

$(Expansions.start);
