// General settings, basic page: the unit's name, numbers and alarm behaviour. A save sends
// only what the user changed, in a fixed order, as one batch that the unit is asked to confirm.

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

    // The setters for what the user changed, in the order the unit expects them. A field
    // whose value the unit did not report goes only when the user edited it.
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
        if (nome !== "" && Dravik.changed("nome", nome, model.nome)) {
            add("setNome", [nome]);
        }
        if (numero !== "" && Dravik.changed("numero", numero, model.numero)) {
            add("setNumero", [numero]);
        }
        if (Dravik.changed("centro", centro, model.centro)) {
            add("setCentro", [centro]);
        }
        if (Dravik.switchChanged("allarmi", model.allarmi)) {
            add("setAllarmi", [getCheckboxVal("allarmi")]);
        }
        if (Dravik.switchChanged("resetAllarmi", model.resetAllarmi.onoff)) {
            add("setResetAllarmi", [getCheckboxVal("resetAllarmi"), $("#resetAllarmiPeriod").val()]);
        }
        if (Dravik.switchChanged("conferma", model.conferma)) {
            add("setConferma", [getCheckboxVal("conferma")]);
        }
        return { names: names, args: args };
    },

    // The form stays as typed, unless the unit did not take the save; the page never reloads.
    save: function (event) {
        event.preventDefault();
        var changes = GeneralBasic.changes();
        PageMessage.save(changes.names, changes.args);
    }
};

$(GeneralBasic.start);
