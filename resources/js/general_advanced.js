// General settings, advanced page: three switches, the execute-command rule and the unit's
// own RS-232 and RS-485 ports.

var GeneralAdvanced = {
    switches: ["abilitaTutti", "statoBoot", "soloModem"],
    switchSetters: { abilitaTutti: "setAbilitaTutti", statoBoot: "setStatoBoot", soloModem: "setSoloModem" },
    portFields: ["baudrate", "parit\u00e0", "bit_dati", "bit_stop"],

    start: function () {
        $("#formAdvanced").on("submit", GeneralAdvanced.saveSwitches);
        $("#formExecuteCommand").on("submit", GeneralAdvanced.saveExecuteCommand);
        $("#formRS232").on("submit", function (event) {
            GeneralAdvanced.savePort(event, "rs232");
        });
        $("#formRS485").on("submit", function (event) {
            GeneralAdvanced.savePort(event, "rs485");
        });
        TR850.init().progress(GeneralAdvanced.fill);
    },

    fill: function (ready) {
        if (ready !== true) {
            return;
        }
        var model = TR850.tr850;
        $.each(GeneralAdvanced.switches, function (i, id) {
            if (getOS() === OS_MAC && Dravik.byId(id).is("input")) {
                checkboxToSelect(id);
            }
            setCheckbox(id, model[id]);
        });
        GeneralAdvanced.fillRule(model);
        GeneralAdvanced.fillPort("rs232", model.rs232);
        GeneralAdvanced.fillPort("rs485", model.rs485);
    },

    // Outputs and users as options; the rule's user may be stored as a number (from the
    // unit) or as a name (saved from this page), so either preselects the user.
    fillRule: function (model) {
        var rule = model.eseguiComando;
        var outputs = $("#eseguiComando_n").empty();
        outputs.append(Dravik.numberedOptions(model.dos));
        outputs.val(String(rule.n));
        if (outputs.val() === null) {
            outputs.prop("selectedIndex", 0);
        }
        var users = $("#eseguiComando_utente").empty();
        var chosen = null;
        $.each(model.utenti, function (i, user) {
            users.append($("<option></option>").val(user.nome).text(user.nome));
            if (chosen === null && (user.numero == rule.utente || user.nome == rule.utente)) {
                chosen = i;
            }
        });
        users.prop("selectedIndex", chosen === null ? 0 : chosen);
        $("#eseguiComando_HL").val(rule.HL);
        $("#eseguiComando_comando").val(rule.comando);
    },

    fillPort: function (name, port) {
        $.each(GeneralAdvanced.portFields, function (i, field) {
            Dravik.byId(name + "_" + field).val(String(port[field]));
        });
    },

    saveSwitches: function (event) {
        event.preventDefault();
        var names = [];
        var args = [];
        $.each(GeneralAdvanced.switches, function (i, id) {
            if (Dravik.switchChanged(id, TR850.tr850[id])) {
                names.push(GeneralAdvanced.switchSetters[id]);
                args.push([getCheckboxVal(id)]);
            }
        });
        PageMessage.save(names, args);
    },

    saveExecuteCommand: function (event) {
        event.preventDefault();
        var rule = {
            n: $("#eseguiComando_n").val(),
            HL: $("#eseguiComando_HL").val(),
            comando: $("#eseguiComando_comando").val(),
            utente: $("#eseguiComando_utente").val()
        };
        if (rule.comando === "") {
            $("#eseguiComando_comando").focus();
            return;
        }
        if (!rule.n || !rule.HL || !rule.utente) {
            return;
        }
        PageMessage.save(["eseguicomando"], [[rule]]);
    },

    // The port command goes out even when nothing changed.
    savePort: function (event, name) {
        event.preventDefault();
        var port = {};
        $.each(GeneralAdvanced.portFields, function (i, field) {
            port[field] = Dravik.byId(name + "_" + field).val();
        });
        PageMessage.save(["setport"], [[name, port]]);
    }
};

$(GeneralAdvanced.start);
