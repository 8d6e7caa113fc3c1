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

    // The setters for what the user changed, in the order the unit expects them, and the text
    // fields they send. A field whose value the unit did not report goes only when the user
    // edited it. The period goes with the switch turned on, or alone when it changed while
    // the switch stays on.
    changes: function () {
        var model = TR850.tr850;
        var changes = { names: [], args: [], fields: [] };
        var add = function (name, list, fields) {
            changes.names.push(name);
            changes.args.push(list);
            changes.fields = changes.fields.concat(fields);
        };
        $.each([["nome", "setNome"], ["numero", "setNumero"], ["centro", "setCentro"]], function (i, entry) {
            var text = Dravik.byId(entry[0]).val();
            // Only the service centre may be emptied.
            if ((text !== "" || entry[0] === "centro") && Dravik.changed(entry[0], text, model[entry[0]])) {
                add(entry[1], [text], text === "" ? [] : [entry[0]]);
            }
        });
        if (Dravik.switchChanged("allarmi", model.allarmi)) {
            add("setAllarmi", [getCheckboxVal("allarmi")], []);
        }
        var periodic = getCheckboxVal("resetAllarmi");
        var period = $("#resetAllarmiPeriod").val();
        if (Dravik.switchChanged("resetAllarmi", model.resetAllarmi.onoff)
                || (periodic === "1" && Dravik.changed("resetAllarmiPeriod", period, model.resetAllarmi.period))) {
            add("setResetAllarmi", [periodic, period], periodic === "1" ? ["resetAllarmiPeriod"] : []);
        }
        if (Dravik.switchChanged("conferma", model.conferma)) {
            add("setConferma", [getCheckboxVal("conferma")], []);
        }
        return changes;
    },

    // The form stays as typed, unless the unit did not take the save; the page never reloads.
    // Only the texts that go out are checked: the unit's own, unchanged, are not sent.
    save: function (event) {
        event.preventDefault();
        var changes = GeneralBasic.changes();
        if (!FieldCheck.accepts(changes.fields)) {
            return;
        }
        PageMessage.save(changes.names, changes.args);
    }
};

$(GeneralBasic.start);
