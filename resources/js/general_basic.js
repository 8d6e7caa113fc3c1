// General settings, basic page: the unit's name, numbers and alarm behaviour. A save sends
// only what differs from the model, in a fixed order, as one batch.

var GeneralBasic = {
    switches: ["allarmi", "resetAllarmi", "conferma"],

    start: function () {
        if (getOS() === OS_MAC) {
            $.each(GeneralBasic.switches, function (i, id) {
                checkboxToSelect(id);
            });
        }
        Dravik.byId("resetAllarmi").on("change", GeneralBasic.showPeriod);
        $("#formBasic").on("submit", GeneralBasic.save);
        TR850.init().progress(GeneralBasic.fill);
    },

    showPeriod: function () {
        Dravik.byId("resetAllarmiPeriod").toggle(getCheckboxVal("resetAllarmi") === "1");
    },

    fill: function (ready) {
        if (ready !== true) {
            return;
        }
        var model = TR850.tr850;
        $("#nome").val(model.nome);
        $("#numero").val(model.numero);
        $("#centro").val(model.centro);
        setCheckbox("allarmi", model.allarmi);
        setCheckbox("resetAllarmi", model.resetAllarmi.onoff, "resetAllarmiPeriod", model.resetAllarmi.period);
        setCheckbox("conferma", model.conferma);
    },

    // The setters for what the form changed, in the order the unit expects them.
    changes: function () {
        var model = TR850.tr850;
        var names = [];
        var args = [];
        var add = function (name, list) {
            names.push(name);
            args.push(list);
        };
        var nome = $("#nome").val();
        var numero = $("#numero").val();
        var centro = $("#centro").val();
        var allarmi = getCheckboxVal("allarmi");
        var resetAllarmi = getCheckboxVal("resetAllarmi");
        var conferma = getCheckboxVal("conferma");
        if (nome != model.nome && nome !== "") {
            add("setNome", [nome]);
        }
        if (numero != model.numero && numero !== "") {
            add("setNumero", [numero]);
        }
        if (centro != model.centro) {
            add("setCentro", [centro]);
        }
        if (allarmi != model.allarmi) {
            add("setAllarmi", [allarmi]);
        }
        if (resetAllarmi != model.resetAllarmi.onoff) {
            add("setResetAllarmi", [resetAllarmi, $("#resetAllarmiPeriod").val()]);
        }
        if (conferma != model.conferma) {
            add("setConferma", [conferma]);
        }
        return { names: names, args: args };
    },

    // The form stays as typed, whatever the outcome; the page never reloads.
    save: function (event) {
        event.preventDefault();
        var changes = GeneralBasic.changes();
        PageMessage.follow(TR850.batch(changes.names, changes.args));
    }
};

$(GeneralBasic.start);
