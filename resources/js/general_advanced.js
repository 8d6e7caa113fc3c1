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
    // unit) or as a name (saved from this page), so either preselects the user. Users who
    // share a name show their numbers too; the chosen option's place is the user's place in
    // the model.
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
            var text = GeneralAdvanced.namesakes(model, user).length > 1 ? user.nome + " (" + user.numero + ")" : user.nome;
            users.append($("<option></option>").val(user.nome).text(text));
            if (chosen === null && (user.numero == rule.utente || user.nome == rule.utente)) {
                chosen = i;
            }
        });
        users.prop("selectedIndex", chosen === null ? 0 : chosen);
        $("#eseguiComando_HL").val(rule.HL);
        $("#eseguiComando_comando").val(rule.comando);
    },

    namesakes: function (model, user) {
        return $.grep(model.utenti, function (other) {
            return other.nome == user.nome;
        });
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

    // The command names the user, and the unit takes the first user whose name or number is
    // that name: a save that would reach another user is refused. Unchanged, nothing goes.
    saveExecuteCommand: function (event) {
        event.preventDefault();
        var model = TR850.tr850;
        var user = model.utenti[$("#eseguiComando_utente").prop("selectedIndex")];
        var rule = {
            n: $("#eseguiComando_n").val(),
            HL: $("#eseguiComando_HL").val(),
            comando: $("#eseguiComando_comando").val(),
            utente: user === undefined ? null : user.nome
        };
        if (!FieldCheck.accepts(["eseguiComando_comando"], { eseguiComando_comando: model.eseguiComando.comando })) {
            return;
        }
        if (!rule.n || !rule.HL || !rule.utente) {
            return;
        }
        var reached = model.utenti.find(function (candidate) {
            return candidate.nome == rule.utente || candidate.numero == rule.utente;
        });
        if (reached !== user) {
            FieldCheck.refuse("eseguiComando_utente", i18n.t("rule_user_ambiguous", { nome: user.nome, other: reached.numero }));
            return;
        }
        var held = model.eseguiComando;
        var same = rule.n == held.n && rule.HL == held.HL && rule.comando == held.comando
            && (held.utente == user.numero || held.utente == user.nome);
        PageMessage.save(same ? [] : ["eseguicomando"], same ? [] : [[rule]]);
    },

    // The port command goes out when a selector differs from the port the unit reported.
    savePort: function (event, name) {
        event.preventDefault();
        var port = {};
        $.each(GeneralAdvanced.portFields, function (i, field) {
            port[field] = Dravik.byId(name + "_" + field).val();
        });
        var same = Dravik.sameRecord(port, TR850.tr850[name], GeneralAdvanced.portFields);
        PageMessage.save(same ? [] : ["setport"], same ? [] : [[name, port]]);
    }
};

$(GeneralAdvanced.start);
