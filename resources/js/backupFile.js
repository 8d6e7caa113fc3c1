// Configuration backups: the file a unit's configuration is kept in, its checks, and the
// commands that bring a unit to a backup's configuration. No file access here: the page
// writes and reads the text through the main window.
//
// The file is JSON: { format, version, created, unit: { nome, numero, fw, hw, lang },
// configuration }. The configuration is the model without what changes by itself (states,
// counts, the signal) and without the firmware version, which no command sets.

var BackupFile = {
    format: "pelinor3-tr850-backup",
    version: 1,

    // Model fields no backup holds: the values that change by themselves, which no save
    // compares either, and the versions, which belong to the unit, not to its configuration.
    _left: $.extend({ versione: true }, TR850._changing),

    make: function (model, now) {
        return {
            format: BackupFile.format,
            version: BackupFile.version,
            created: now.toISOString(),
            unit: {
                nome: model.nome, numero: model.numero,
                fw: model.versione.fw, hw: model.versione.hw, lang: model.versione.lang
            },
            configuration: BackupFile._withoutStrayRule(BackupFile._withoutLive(model))
        };
    },

    // A unit may keep the rule of a user it deleted. The rule goes out with its user's name,
    // which no user of the configuration gives, and a file holding it is refused, so it stays
    // out. Ring assignments name a phone number, whoever it is: they stay as the unit holds them.
    _withoutStrayRule: function (configuration) {
        var rule = configuration.eseguiComando;
        if (rule && String(rule.n) !== "" && BackupFile._unknownUser(configuration, rule.utente)) {
            configuration.eseguiComando = TR850._initialModel().eseguiComando;
        }
        return configuration;
    },

    _unknownUser: function (configuration, user) {
        return BackupFile._userNamed(configuration.utenti, user) === undefined;
    },

    text: function (backup) {
        return JSON.stringify(backup, null, 1) + "\n";
    },

    // The unit's name and the day, e.g. TR850_SIM_2026-12-15.json.
    fileName: function (model, now) {
        var name = String(model.nome || "").replace(/[^A-Za-z0-9_-]/g, "");
        return (name === "" ? "TR850" : name) + "_" + BackupFile.dayText(now) + ".json";
    },

    // A local day as 2026-12-15, and a local time as 2026-12-15 19:42:21.
    dayText: function (when) {
        var two = BackupFile._twoDigits;
        return when.getFullYear() + "-" + two(when.getMonth() + 1) + "-" + two(when.getDate());
    },

    timeText: function (when) {
        var two = BackupFile._twoDigits;
        return BackupFile.dayText(when) + " " + two(when.getHours()) + ":" + two(when.getMinutes()) + ":" +
            two(when.getSeconds());
    },

    _twoDigits: function (n) {
        return (n < 10 ? "0" : "") + n;
    },

    _withoutLive: function (value) {
        if (Array.isArray(value)) {
            return $.map(value, function (item) {
                return [BackupFile._withoutLive(item)];
            });
        }
        if (value === null || typeof value !== "object") {
            return value;
        }
        var copy = {};
        $.each(value, function (name, field) {
            if (!BackupFile._left.hasOwnProperty(name) && field !== undefined) {
                copy[name] = BackupFile._withoutLive(field);
            }
        });
        return copy;
    },

    // What each value of a configuration may be: the values that the command set sends as
    // they stand and the unit takes. A name ending in "?" may be missing (the dump leaves
    // some fields out).
    _kinds: {
        word: /^[^\s']{0,45}$/,
        text: /^[^\x00-\x1f\x7f']{0,160}$/,
        phone: /^\+?[0-9-]{0,20}$/,
        flag: /^[01]?$/,
        number: /^-?[0-9]{1,9}(\.[0-9]{1,6})?$/,
        index: /^(0|[1-9][0-9]{0,4})?$/,
        HL: /^[HL]?$/,
        AB: /^[AB]$/,
        permission: /^((AI|DI|DO)[0-9]{1,3})?$/
    },

    _ranges: {
        delay: [0, 65534], period: [0, 65534], sendEvery: [0, 1092], decimals: [0, 4], level: [1, 3],
        alarms: [0, 3], aiMode: [1, 3], diMode: [0, 2], doMode: [0, 3], ringMode: [0, 3],
        rate: [0, 5], dataBits: [7, 8], stopBits: [1, 2], moduleType: [1, 10], address: [0, 999]
    },

    _shape: {
        nome: "word", numero: "phone", centro: "phone", allarmi: "flag", conferma: "flag",
        abilitaTutti: "flag", statoBoot: "flag", soloModem: "flag",
        resetAllarmi: { onoff: "flag", period: "period" },
        eseguiComando: { n: "index", HL: "HL", utente: "word", comando: "text" },
        rs232: { baudrate: "rate", "parità": /^[NOE]$/, bit_dati: "dataBits", bit_stop: "stopBits" },
        rs485: { baudrate: "rate", "parità": /^[NOE]$/, bit_dati: "dataBits", bit_stop: "stopBits" },
        utenti: [{ numero: "phone", nome: "word", livello: "level", allarmi: "alarms", "loop?": "word",
            ring: "flag", abilitazioni: ["permission"] }],
        ais: [{ n: "index", etichetta: "word", min: "number", max: "number", decimali: "decimals", um: "word" }],
        allarmiAi: [{ n: "index", AB: "AB", valore: "number", HL: "HL", ritardo: "delay", out: "index",
            modo: "aiMode", messaggio: "text" }],
        termostato: [{ n: "index", etichetta: "word", min: "number", max: "number", soglia: "number",
            out: "index", ingresso: "index", termostato: "flag", messterm: "flag" }],
        dis: [{ n: "index", etichetta: "word", modo: "diMode", mnem0: "word", mnem1: "word", "invio?": "sendEvery",
            "fine_conteggio?": "period", "out?": "index", "enable?": "word" }],
        allarmiDi: [{ n: "index", HL: "HL", ritardo: "delay", messaggio: "text" }],
        dos: [{ n: "index", etichetta: "word", modo: "doMode", mnem0: "word", mnem1: "word", ritardo: "delay",
            "impulso?": "delay", squilli: [{ n: "index", numero: "phone", modo: "ringMode" }] }],
        espansioni: [{ tipo: "moduleType", indirizzo: "address" }]
    },

    // The backup a file's text holds, or why it holds none: { backup } or { problem }.
    read: function (text) {
        var data;
        try {
            data = JSON.parse(text);
        } catch (e) {
            var trimmed = String(text).replace(/\s+$/, "");
            if (trimmed.charAt(0) === "{" && trimmed.charAt(trimmed.length - 1) !== "}") {
                return { problem: i18n.t("backup_file_cut_short") };
            }
            return { problem: i18n.t("backup_file_not_json", { error: e.message }) };
        }
        if (data === null || typeof data !== "object" || data.format !== BackupFile.format) {
            return { problem: i18n.t("backup_file_other_format", { format: BackupFile.format }) };
        }
        if (typeof data.version !== "number" || data.version % 1 !== 0 || data.version < 1) {
            return { problem: i18n.t("backup_file_version_damaged") };
        }
        if (data.version > BackupFile.version) {
            return { problem: i18n.t("backup_file_newer", { version: data.version, known: BackupFile.version }) };
        }
        if (data.unit === null || typeof data.unit !== "object") {
            return { problem: i18n.t("backup_file_no_unit") };
        }
        var problem = BackupFile._check(data.configuration, BackupFile._shape, "configuration")
            || BackupFile._countersProblem(data.configuration.dis) || BackupFile._usersProblem(data.configuration);
        if (problem !== null) {
            return { problem: i18n.t("backup_file_unsendable", { problem: problem }) };
        }
        return { backup: data };
    },

    // A counter is sent with every field of a counter save; the dump leaves them out of
    // other inputs only.
    _countersProblem: function (inputs) {
        for (var i = 0; i < inputs.length; i++) {
            for (var j = 0; inputs[i].modo == "1" && j < TR850._counterFields.length; j++) {
                var field = TR850._counterFields[j];
                if (field !== "inizio" && inputs[i][field] === undefined) {
                    return i18n.t("backup_counter_missing", { field: "configuration.dis[" + i + "]." + field });
                }
            }
        }
        return null;
    },

    // The execute-command rule goes out with its user's name: a rule whose user the file does
    // not hold would reach whoever the unit finds, or none.
    _usersProblem: function (configuration) {
        var rule = configuration.eseguiComando;
        if (String(rule.n) !== "" && BackupFile._unknownUser(configuration, rule.utente)) {
            return i18n.t("backup_unknown_user", { field: "configuration.eseguiComando.utente", user: rule.utente });
        }
        return null;
    },

    // The rules of the pages' fields, by list (or record) and field: a value that differs from
    // the unit's is sent only when the page for it would send it. Texts by the pages' key
    // filters and lengths; numbers by their ranges; an analog input's limits as the unit
    // holds them, times ten to the power of the decimals.
    _pageRules: {
        nome: /^[a-zA-Z0-9_]{1,15}$/,
        numero: /^[+0-9]{1,15}$/,
        centro: /^[+0-9]{1,16}$/,
        "resetAllarmi.period": [0, 6553],
        "eseguiComando.comando": /^[ a-zA-Z0-9_]{1,45}$/,
        "utenti.numero": /^[+\-0-9]{1,16}$/,
        "utenti.nome": /^[a-zA-Z0-9_]{1,10}$/,
        "ais.etichetta": /^[a-zA-Z0-9_]{1,15}$/,
        "ais.um": /^[a-zA-Z/]{1,10}$/,
        "ais.min": "limit",
        "ais.max": "limit",
        "termostato.etichetta": /^[a-zA-Z0-9_]{1,15}$/,
        "termostato.soglia": [0, 65535],
        "allarmiAi.valore": "signed",
        "allarmiAi.ritardo": [0, 65534],
        "allarmiAi.messaggio": /^[a-zA-Z0-9_ ]{1,120}$/,
        "dis.etichetta": /^[a-zA-Z0-9_]{1,15}$/,
        "dis.mnem0": /^[a-zA-Z0-9_]{1,15}$/,
        "dis.mnem1": /^[a-zA-Z0-9_]{1,15}$/,
        "dis.invio": [0, 1092],
        "dis.fine_conteggio": [0, 65534],
        "allarmiDi.ritardo": [0, 65534],
        "allarmiDi.messaggio": /^[a-zA-Z0-9_ ]{1,120}$/,
        "dos.etichetta": /^[a-zA-Z0-9_]{1,15}$/,
        "dos.mnem0": /^[a-zA-Z0-9_]{1,15}$/,
        "dos.mnem1": /^[a-zA-Z0-9_]{1,15}$/,
        "dos.ritardo": [0, 65534],
        "dos.impulso": [0, 65534]
    },

    _signed16: /^[+-]?[0-9]{1,5}$/,

    // Whether the page for a field would send the value; fields without a rule are the
    // file check's alone.
    _pageTakes: function (rule, value, record) {
        var text = String(value);
        if (rule instanceof RegExp) {
            return rule.test(text);
        }
        if (Array.isArray(rule)) {
            return /^[0-9]{1,5}$/.test(text) && Number(text) >= rule[0] && Number(text) <= rule[1];
        }
        var number = rule === "limit" ? TR850._raw(text, record.decimali) : text;
        return BackupFile._signed16.test(number) && Number(number) >= -32767 && Number(number) <= 32767;
    },

    // Why the page for a field would not send the value; a range by its ends, as the page
    // shows them.
    _refusal: function (field, rule, value) {
        if (!Array.isArray(rule)) {
            return i18n.t("backup_page_refuses", { field: FieldNames.name(field), value: String(value) });
        }
        var shown = function (number) {
            return FieldNames.value(field, String(number), {});
        };
        return i18n.t("backup_page_range", { field: FieldNames.name(field), value: shown(value), min: shown(rule[0]), max: shown(rule[1]) });
    },

    _check: function (value, shape, path) {
        if (Array.isArray(shape)) {
            if (!Array.isArray(value)) {
                return i18n.t("value_not_list", { field: path });
            }
            for (var i = 0; i < value.length; i++) {
                var problem = BackupFile._check(value[i], shape[0], path + "[" + i + "]");
                if (problem !== null) {
                    return problem;
                }
            }
            return null;
        }
        if (typeof shape === "object" && !(shape instanceof RegExp)) {
            if (value === null || typeof value !== "object" || Array.isArray(value)) {
                return i18n.t("value_missing", { field: path });
            }
            var names = Object.keys(shape);
            for (var j = 0; j < names.length; j++) {
                var optional = names[j].charAt(names[j].length - 1) === "?";
                var name = optional ? names[j].slice(0, -1) : names[j];
                if (value[name] === undefined && optional) {
                    continue;
                }
                var found = BackupFile._check(value[name], shape[names[j]], path + "." + name);
                if (found !== null) {
                    return found;
                }
            }
            return null;
        }
        return BackupFile._checkValue(value, shape, path);
    },

    _checkValue: function (value, kind, path) {
        if (value === undefined) {
            return i18n.t("value_missing", { field: path });
        }
        if (typeof value !== "string" && !(typeof value === "number" && isFinite(value))) {
            return i18n.t("value_not_text", { field: path });
        }
        var text = String(value);
        if (/[\x00-\x1f\x7f]/.test(text)) {
            return i18n.t("backup_control_character", { field: path });
        }
        if (text.indexOf("'") >= 0) {
            return i18n.t("backup_apostrophe", { field: path });
        }
        if (TR850.pageMarker.test(text)) {
            return i18n.t("backup_page_marker", { field: path });
        }
        var range = BackupFile._ranges[kind];
        if (range !== undefined) {
            if (!/^[0-9]{0,6}$/.test(text) || (text !== "" && (Number(text) < range[0] || Number(text) > range[1]))) {
                return i18n.t("backup_out_of_range", { field: path, value: JSON.stringify(text), min: range[0], max: range[1] });
            }
            return null;
        }
        var pattern = kind instanceof RegExp ? kind : BackupFile._kinds[kind];
        if (!pattern.test(text)) {
            return i18n.t("backup_value_refused", { field: path, value: JSON.stringify(text) });
        }
        return null;
    },

    // What differs between the unit's configuration and a backup's, and the operations that
    // bring the unit to the backup, in a safe order: general settings and ports, inputs and
    // outputs, alarms (which drive outputs), users, the rule that names a user, ring
    // assignments (which name users), expansions. With keepIdentity the unit keeps its own
    // name and phone number. Records only the unit holds stay, unless removeUnitOnly and a
    // command removes them. Gives { rows: [{ field, unit, file }], names, args, rewritten,
    // unitOnly: [{ field, unit, removable }], problem } where names and args are as for
    // TR850.batch, rewritten lists the users sent as a deletion and an addition, and problem
    // says why the plan must not be sent (null when it may).
    plan: function (unit, file, keepIdentity, removeUnitOnly) {
        var plan = { rows: [], names: [], args: [], rewritten: [], unitOnly: [], problem: null };
        // A row names a value the plan sends; one the page for it would refuse stops the plan.
        var check = function (field, fileValue, fileRecord) {
            var rule = BackupFile._pageRules[field.replace(/\[[^\]]*\]/g, "")];
            if (plan.problem === null && rule !== undefined && fileValue !== undefined && !BackupFile._pageTakes(rule, fileValue, fileRecord)) {
                plan.problem = BackupFile._refusal(field, rule, fileValue);
            }
        };
        var row = function (field, unitValue, fileValue, fileRecord) {
            plan.rows.push({ field: field, unit: BackupFile._shown(unitValue), file: BackupFile._shown(fileValue) });
            check(field, fileValue, fileRecord);
        };
        var send = function (name, args) {
            plan.names.push(name);
            plan.args.push(args);
        };
        // A record only the unit holds; removed, when it can be and the technician asks.
        var unitOnly = function (field, unitValue, removal, args) {
            plan.unitOnly.push({ field: field, unit: BackupFile._shown(unitValue), removable: removal !== null });
            if (removal !== null && removeUnitOnly === true) {
                row(field, unitValue, undefined);
                send(removal, args);
            }
        };
        // Rows for the named fields that differ; true when one does.
        var compare = function (label, unitRecord, fileRecord, fields) {
            var differs = false;
            $.each(fields, function (i, field) {
                var before = unitRecord === undefined ? undefined : unitRecord[field];
                if (unitRecord === undefined || !BackupFile._same(before, fileRecord[field])) {
                    row(label + "." + field, before, fileRecord[field], fileRecord);
                    differs = true;
                }
            });
            return differs;
        };
        var general = [["nome", "setNome"], ["numero", "setNumero"], ["centro", "setCentro"], ["allarmi", "setAllarmi"],
            ["conferma", "setConferma"], ["abilitaTutti", "setAbilitaTutti"], ["statoBoot", "setStatoBoot"],
            ["soloModem", "setSoloModem"]];
        $.each(general, function (i, entry) {
            var field = entry[0];
            if (keepIdentity && (field === "nome" || field === "numero")) {
                return;
            }
            if (!BackupFile._same(unit[field], file[field])) {
                row(field, unit[field], file[field]);
                send(entry[1], [file[field]]);
            }
        });
        var fileReset = file.resetAllarmi, unitReset = unit.resetAllarmi;
        var resetOn = TR850._toOnOff(fileReset.onoff) === "ON";
        if (compare("resetAllarmi", unitReset, fileReset, resetOn ? ["onoff", "period"] : ["onoff"])) {
            send("setResetAllarmi", [fileReset.onoff, fileReset.period]);
        }
        $.each(["rs232", "rs485"], function (i, port) {
            if (compare(port, unit[port], file[port], ["baudrate", "parità", "bit_dati", "bit_stop"])) {
                send("setport", [port, BackupFile._pick(file[port], ["baudrate", "parità", "bit_dati", "bit_stop"])]);
            }
        });

        var byKey = function (list, keys) {
            var found = {};
            $.each(list || [], function (i, record) {
                found[BackupFile._key(record, keys)] = record;
            });
            return found;
        };
        var unitAis = byKey(unit.ais, ["n"]);
        var fileTerms = byKey(file.termostato, ["n"]);
        // Thermostats set again although the unit holds them as the file does: "whole" after
        // CONF AI made the input a measuring one, "set" for their input's label or range.
        var again = {};
        $.each(file.ais, function (i, ai) {
            var fields = ["etichetta", "min", "max", "decimali", "um"];
            var before = unitAis[ai.n];
            var term = fileTerms[ai.n];
            if (term === undefined) {
                if (compare("ais[" + ai.n + "]", before, ai, fields)) {
                    send("confAi", [BackupFile._pick(ai, ["n"].concat(fields))]);
                }
                return;
            }
            // A thermostat's input takes its label and range from the thermostat's SETTERM; a
            // unit that lists the input as a thermostat only has nothing else to take. CONF AI,
            // which makes the input a measuring one, goes only for its decimals.
            if (before === undefined) {
                return;
            }
            var label = "ais[" + ai.n + "]";
            var wanted = $.extend({}, ai, { etichetta: term.etichetta, min: term.min, max: term.max, um: TR850.thermostatUnit });
            if (!BackupFile._same(before.decimali, wanted.decimali)) {
                $.each(fields, function (j, field) {
                    row(label + "." + field, before[field], wanted[field], wanted);
                });
                send("confAi", [BackupFile._pick(wanted, ["n"].concat(fields))]);
                again[ai.n] = "whole";
                return;
            }
            $.each(["etichetta", "min", "max", "um"], function (j, field) {
                if (!BackupFile._same(before[field], wanted[field])) {
                    plan.rows.push({ field: label + "." + field, unit: BackupFile._shown(before[field]), file: BackupFile._shown(wanted[field]) });
                    again[ai.n] = "set";
                }
            });
        });
        var unitTerms = byKey(unit.termostato, ["n"]);
        $.each(file.termostato, function (i, term) {
            var before = unitTerms[term.n];
            var label = "termostato[" + term.n + "]";
            var fields = ["etichetta", "min", "max", "soglia", "out", "ingresso"];
            var whole = again[term.n] === "whole";
            if (whole) {
                $.each(fields, function (j, field) {
                    row(label + "." + field, before === undefined ? undefined : before[field], term[field], term);
                });
            }
            var differs = whole || compare(label, before, term, fields);
            if (differs || again[term.n] === "set") {
                send("setterm", [BackupFile._pick(term, ["n"].concat(fields))]);
            }
            $.each([["termostato", "termostato"], ["messterm", "messterm"]], function (j, entry) {
                if (whole || before === undefined || !BackupFile._same(before[entry[0]], term[entry[0]])) {
                    if (before !== undefined) {
                        row(label + "." + entry[0], before[entry[0]], term[entry[0]]);
                    }
                    send(entry[1], [term.n, TR850._toOnOff(term[entry[0]])]);
                }
            });
        });
        var unitDis = byKey(unit.dis, ["n"]);
        $.each(file.dis, function (i, di) {
            var before = unitDis[di.n];
            var reconfigured = compare("dis[" + di.n + "]", before, di, ["etichetta", "modo", "mnem0", "mnem1"]);
            if (reconfigured) {
                send("confDi", [BackupFile._pick(di, ["n", "etichetta", "modo", "mnem0", "mnem1"])]);
            }
            if (di.modo == "1" && (compare("dis[" + di.n + "]", before, di, ["invio", "fine_conteggio", "out"]) || reconfigured)) {
                // The count goes on from where the unit is; a backup holds no count.
                var count = before !== undefined && before.modo == "1" && before.inizio !== undefined ? before.inizio : "0";
                send("contatore", [{ n: di.n, inizio: count, invio: di.invio, fine_conteggio: di.fine_conteggio, out: di.out }]);
            }
            // Whether the counter counts is kept too; only its own commands change it, and a
            // new counter stands still.
            var running = { 0: "stop", 1: "start" }[String(di.enable)];
            var counting = before !== undefined && before.modo == "1" ? String(before.enable) : "0";
            if (di.modo == "1" && running !== undefined && counting !== String(di.enable)) {
                row("dis[" + di.n + "].enable", before === undefined ? undefined : before.enable, di.enable);
                send(running, [di.n]);
            }
        });
        var unitDos = byKey(unit.dos, ["n"]);
        $.each(file.dos, function (i, d) {
            var fields = ["etichetta", "modo", "mnem0", "mnem1", "ritardo", "impulso"];
            var wanted = $.extend({}, d, { impulso: d.impulso === undefined ? "0" : d.impulso });
            if (compare("dos[" + d.n + "]", unitDos[d.n], wanted, fields)) {
                send("confDo", [BackupFile._pick(wanted, ["n"].concat(fields))]);
            }
        });

        var unitAiAlarms = byKey(unit.allarmiAi, ["n", "AB"]);
        $.each(file.allarmiAi, function (i, alarm) {
            var fields = ["valore", "HL", "ritardo", "out", "modo", "messaggio"];
            if (compare("allarmiAi[" + alarm.n + " " + alarm.AB + "]", unitAiAlarms[BackupFile._key(alarm, ["n", "AB"])], alarm, fields)) {
                send("allarmeai", [BackupFile._pick(alarm, ["n", "AB"].concat(fields))]);
            }
        });
        var unitDiAlarms = byKey(unit.allarmiDi, ["n", "HL"]);
        $.each(file.allarmiDi, function (i, alarm) {
            if (compare("allarmiDi[" + alarm.n + " " + alarm.HL + "]", unitDiAlarms[BackupFile._key(alarm, ["n", "HL"])], alarm, ["ritardo", "messaggio"])) {
                send("allarmeDi", [BackupFile._pick(alarm, ["n", "HL", "ritardo", "messaggio"])]);
            }
        });

        var fileUsers = byKey(file.utenti, ["numero"]);
        $.each(unit.utenti, function (i, user) {
            if (fileUsers[user.numero] === undefined) {
                unitOnly("utenti[" + user.numero + "]", user.nome, "deleteUser", [user.numero]);
            }
        });
        var unitUsers = byKey(unit.utenti, ["numero"]);
        $.each(file.utenti, function (i, user) {
            var before = unitUsers[user.numero];
            var wanted = $.extend({}, BackupFile._pick(user, ["numero", "nome", "livello", "allarmi", "ring"]),
                { abilitazioni: $.grep(user.abilitazioni, function (id) { return id !== ""; }) });
            if (before === undefined) {
                row("utenti[" + user.numero + "]", undefined, user.nome);
                check("utenti[" + user.numero + "].numero", user.numero);
                check("utenti[" + user.numero + "].nome", user.nome);
                send("addUser", [wanted]);
                send("setRing", [wanted]);
                return;
            }
            var label = "utenti[" + user.numero + "]";
            var rewrite = compare(label, before, user, ["nome", "livello", "allarmi"]);
            var rights = TR850._arrayToAbilitazioni(before.abilitazioni || []);
            var wantedRights = TR850._arrayToAbilitazioni(wanted.abilitazioni);
            if (rights !== wantedRights) {
                row(label + ".abilitazioni", rights, wantedRights);
                rewrite = true;
            }
            if (rewrite) {
                // The unit has no command that changes a user: it is deleted and added again.
                plan.rewritten.push(wanted);
                send("deleteUser", [user.numero]);
                send("addUser", [wanted]);
                send("setRing", [wanted]);
            } else if (compare(label, before, user, ["ring"])) {
                send("setRing", [wanted]);
            }
        });
        BackupFile._planRule(unit, file, removeUnitOnly === true, plan, compare, send);

        // A unit may drop a deleted user's ring assignments with it: those of a user deleted
        // above, to be added again or not, are sent again as the file has them.
        var deleted = {};
        $.each(plan.names, function (i, name) {
            if (name === "deleteUser") {
                deleted[String(plan.args[i][0])] = true;
            }
        });
        $.each(file.dos, function (i, d) {
            var before = unitDos[d.n];
            var unitRings = byKey(before === undefined ? [] : before.squilli, ["numero"]);
            var fileRings = byKey(d.squilli, ["numero"]);
            $.each(d.squilli, function (j, ring) {
                var label = "dos[" + d.n + "].squilli[" + ring.numero + "]";
                var held = unitRings[ring.numero];
                var resent = deleted[String(ring.numero)] === true;
                if (resent) {
                    row(label + ".modo", held === undefined ? undefined : held.modo, ring.modo);
                }
                if (resent || compare(label, held, ring, ["modo"])) {
                    send("setSquillo", [{ n: d.n, numero: ring.numero, modo: ring.modo }]);
                }
            });
            // An assignment the backup lacks is switched off: no command removes one.
            $.each(before === undefined ? [] : before.squilli, function (j, ring) {
                if (fileRings[ring.numero] === undefined && ring.modo != "0") {
                    unitOnly("dos[" + d.n + "].squilli[" + ring.numero + "]", ring.modo, "setSquillo", [{ n: d.n, numero: ring.numero, modo: "0" }]);
                }
            });
        });
        BackupFile._hardwareOnly(unit, file, unitOnly);

        var modules = function (list) {
            return $.map(list || [], function (m) {
                return BackupFile._key(m, ["tipo", "indirizzo"]);
            }).sort();
        };
        var held = modules(unit.espansioni);
        var wanted = modules(file.espansioni);
        var extra = BackupFile._without(held, wanted);
        var missing = BackupFile._without(wanted, held);
        $.each(extra, function (i, key) {
            plan.unitOnly.push({ field: "espansioni[" + key + "]", unit: key, removable: true });
        });
        if (extra.length > 0 && removeUnitOnly === true) {
            // Modules can only be removed all at once.
            row("espansioni", held.join(","), wanted.join(","));
            send("deleteAllExpansions", []);
            missing = wanted;
        } else if (missing.length > 0) {
            row("espansioni", held.join(","), wanted.join(","));
        }
        $.each(missing, function (i, key) {
            var parts = key.split(" ");
            send("addExpansion", [{ tipo: parts[0], indirizzo: parts[1] }]);
        });
        return plan;
    },

    // The execute-command rule goes out with its user's name, as the general page sends it:
    // the dump gives the user's number. The two rules compare by the users they name. A rule
    // whose user the file does not hold, or whose name another user the unit will hold answers
    // to as well, is not sent: the unit could give it to someone else.
    _planRule: function (unit, file, removeUnitOnly, plan, compare, send) {
        var fields = ["n", "HL", "utente", "comando"];
        var rule = file.eseguiComando;
        if (String(rule.n) === "") {
            return;
        }
        var user = BackupFile._userNamed(file.utenti, rule.utente);
        var withNumber = function (record, users) {
            var named = BackupFile._userNamed(users, record.utente);
            return $.extend(BackupFile._pick(record, fields), named === undefined ? {} : { utente: named.numero });
        };
        var held = unit.eseguiComando === undefined ? undefined : withNumber(unit.eseguiComando, unit.utenti);
        if (!compare("eseguiComando", held, withNumber(rule, file.utenti), fields) || plan.problem !== null) {
            return;
        }
        var field = FieldNames.name("eseguiComando.utente");
        if (user === undefined) {
            plan.problem = i18n.t("backup_unknown_user", { field: field, user: String(rule.utente) });
            return;
        }
        var fileNumbers = $.map(file.utenti, function (u) {
            return String(u.numero);
        });
        var staying = removeUnitOnly ? [] : $.grep(unit.utenti || [], function (u) {
            return fileNumbers.indexOf(String(u.numero)) < 0;
        });
        var other = file.utenti.concat(staying).find(function (u) {
            return String(u.numero) !== String(user.numero) && (String(u.nome) === String(user.nome) || String(u.numero) === String(user.nome));
        });
        if (other !== undefined) {
            plan.problem = i18n.t("backup_rule_user_ambiguous", { field: field, nome: String(user.nome), numero: String(user.numero), other: String(other.numero) });
            return;
        }
        send("eseguicomando", [$.extend(BackupFile._pick(rule, fields), { utente: user.nome })]);
    },

    // The first user whose number or name is the text, as the unit finds one.
    _userNamed: function (users, text) {
        return (users || []).find(function (u) {
            return String(u.numero) === String(text) || String(u.nome) === String(text);
        });
    },

    // The keys of `list` that `other` does not hold, each as often as it is missing.
    _without: function (list, other) {
        var left = other.slice();
        return $.grep(list, function (key) {
            var at = left.indexOf(key);
            if (at >= 0) {
                left.splice(at, 1);
            }
            return at < 0;
        });
    },

    // Inputs, outputs and alarms only the unit holds, and its rule when the file has none:
    // no command removes them.
    _hardwareOnly: function (unit, file, unitOnly) {
        var inputs = function (model) {
            return $.map((model.ais || []).concat(model.termostato || []), function (record) {
                return String(record.n);
            });
        };
        var fileInputs = inputs(file);
        $.each((unit.ais || []).concat(unit.termostato || []), function (i, record) {
            if (fileInputs.indexOf(String(record.n)) < 0) {
                unitOnly((record.soglia === undefined ? "ais[" : "termostato[") + record.n + "]", record.etichetta, null);
            }
        });
        var lists = [["dis", ["n"], "etichetta"], ["dos", ["n"], "etichetta"], ["allarmiAi", ["n", "AB"], "messaggio"], ["allarmiDi", ["n", "HL"], "messaggio"]];
        $.each(lists, function (i, entry) {
            var keys = $.map(file[entry[0]] || [], function (record) {
                return BackupFile._key(record, entry[1]);
            });
            $.each(unit[entry[0]] || [], function (j, record) {
                var key = BackupFile._key(record, entry[1]);
                if (keys.indexOf(key) < 0) {
                    unitOnly(entry[0] + "[" + key + "]", record[entry[2]], null);
                }
            });
        });
        if (String(file.eseguiComando.n) === "" && unit.eseguiComando && String(unit.eseguiComando.n) !== "") {
            unitOnly("eseguiComando", unit.eseguiComando.comando, null);
        }
    },

    _same: function (a, b) {
        if (a === undefined || b === undefined || a === null || b === null) {
            return a == b;
        }
        return TR850._trimSpaces(String(a)) == TR850._trimSpaces(String(b))
            || (String(a) !== "" && String(b) !== "" && isFinite(a) && isFinite(b) && Number(a) === Number(b));
    },

    _key: function (record, keys) {
        return $.map(keys, function (key) {
            return String(record[key]);
        }).join(" ");
    },

    _pick: function (record, fields) {
        var picked = {};
        $.each(fields, function (i, field) {
            picked[field] = record[field];
        });
        return picked;
    },

    _shown: function (value) {
        return value === undefined || value === null ? "\u2014" : String(value);
    }
};
