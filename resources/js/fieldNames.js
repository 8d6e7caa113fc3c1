// How the pages name the fields of the model and show their values, in the interface
// language: the message of a save the unit refused, the Backup tab's diff and the
// field refusals name a field as the technician sees it on its page ("Digital output 2 ·
// Name"), never by its name in the model ("dos[2].etichetta").
//
// A field is given by its path in the model, as TR850.differences writes it: "nome",
// "rs485.baudrate", "utenti[+39340].nome", "dos[1].squilli[+39340].modo", or a whole record
// ("utenti[+39340]"). Records of a list are named by their identity (TR850._recordKeys).

var FieldNames = {
    // Per record of the model: the label key of its title, the page that shows it and what
    // that page takes from local storage (StorageKeys members; a key field's name stands for
    // its value). Lists name one record each; a record's own title may say more (titleOf).
    _records: {
        utenti: { title: "user", page: "user.html", keep: { currentUserNumber: "numero" } },
        ais: { title: "analog_input", page: "ai.html", keep: { currentAi: "n", isTermostato: "false" } },
        termostato: { title: "thermostat", page: "ai.html", keep: { currentAi: "n", isTermostato: "true" } },
        allarmiAi: { title: "analog_input_alarm", page: "ai_alarm.html", keep: { currentAi: "n", currentAB: "AB" } },
        dis: { title: "digital_input", page: "di.html", keep: { currentDi: "n" } },
        allarmiDi: { title: "digital_input_alarm", page: "di_alarm.html", keep: { currentDi: "n", currentHL: "HL" } },
        dos: { title: "digital_output", page: "do.html", keep: { currentDo: "n" } },
        espansioni: { page: "expansions.html", keep: {} },
        eseguiComando: { title: "execute_command" },
        rs232: { text: "RS232" },
        rs485: { text: "RS485" }
    },

    // The pages of the fields outside the lists, with the keys of their heading.
    _pages: {
        basic: { page: "general_basic.html", title: ["general", "basic"] },
        advanced: { page: "general_advanced.html", title: ["general", "advanced"] },
        expansions: { page: "expansions.html", title: ["expansions"] }
    },
    _pageOf: {
        nome: "basic", numero: "basic", centro: "basic", allarmi: "basic", resetAllarmi: "basic", conferma: "basic",
        abilitaTutti: "advanced", statoBoot: "advanced", soloModem: "advanced", eseguiComando: "advanced",
        rs232: "advanced", rs485: "advanced", espansioni: "expansions"
    },

    // Per field, by its path without record identities ("dos.squilli.modo"; both ports as
    // "port"): the label key of the page and how the page shows the value. A display is
    // "flag" (the page's words for on and off), "rate" (the bit rate of an index), "tenths"
    // (the unit's tenths as the page's number), "seconds", "output" or "input" (a number as
    // that record's label), "user", "variables", "modules", or the label keys of the values
    // a list offers.
    _fields: {
        nome: { label: "name" },
        numero: { label: "phone_number" },
        centro: { label: "service_center" },
        allarmi: { label: "alarms", show: "flag" },
        "resetAllarmi.onoff": { label: "send_alarms_periodically", show: "flag" },
        "resetAllarmi.period": { label: "send_alarms_periodically", show: "seconds" },
        conferma: { label: "send_config_messages", show: "flag" },
        abilitaTutti: { label: "enable_all", show: "flag" },
        statoBoot: { label: "send_boot_status", show: "flag" },
        soloModem: { label: "only_modem", show: "flag" },
        "eseguiComando.n": { label: "digital_output", show: "output" },
        "eseguiComando.HL": { label: "condition", show: { H: "high", L: "low" } },
        "eseguiComando.utente": { label: "user", show: "user" },
        "eseguiComando.comando": { label: "command" },
        "port.baudrate": { label: "speed", show: "rate" },
        "port.parit\u00e0": { label: "parity", show: { N: "no_one", E: "even", O: "odd" } },
        "port.bit_dati": { label: "data_bits" },
        "port.bit_stop": { label: "stop_bits" },
        utenti: { label: "name" },
        "utenti.nome": { label: "name" },
        "utenti.numero": { label: "phone_number" },
        "utenti.livello": { label: "privilegies", show: { 1: "read_only", 2: "standard_user", 3: "administrator" } },
        "utenti.allarmi": { label: "alarms", show: { 0: "no_alarms", 1: "only_sms_alarms", 2: "only_ring_alarms", 3: "both_sms_and_ring" } },
        "utenti.ring": { label: "ring_send_status", show: "flag" },
        "utenti.abilitazioni": { label: "variables", show: "variables" },
        ais: { label: "name" },
        "ais.etichetta": { label: "name" },
        "ais.min": { label: "min" },
        "ais.max": { label: "max" },
        "ais.um": { label: "units" },
        "ais.decimali": { label: "decimals" },
        termostato: { label: "name" },
        "termostato.etichetta": { label: "name" },
        "termostato.soglia": { label: "threshold", show: "tenths" },
        "termostato.out": { label: "digital_output", show: "output" },
        "termostato.ingresso": { label: "digital_input", show: "input" },
        "termostato.termostato": { label: "thermostat", show: "flag" },
        "termostato.messterm": { label: "send_sms", show: "flag" },
        allarmiAi: { label: "message" },
        "allarmiAi.valore": { label: "threshold" },
        "allarmiAi.HL": { label: "condition", show: { H: "high", L: "low" } },
        "allarmiAi.ritardo": { label: "delay" },
        "allarmiAi.out": { label: "digital_output", show: "output" },
        "allarmiAi.modo": { label: "mode", show: { 1: "turn_on", 2: "turn_off", 3: "turn_on_if_in_alarm_turn_off_otherwise" } },
        "allarmiAi.messaggio": { label: "message" },
        dis: { label: "name" },
        "dis.etichetta": { label: "name" },
        "dis.modo": { label: "mode", show: { 0: "normal", 1: "counter", 2: "reset" } },
        "dis.mnem0": { label: "label_open" },
        "dis.mnem1": { label: "label_close" },
        "dis.inizio": { label: "current_value" },
        "dis.fine_conteggio": { label: "end" },
        "dis.invio": { label: "sending_frequency" },
        "dis.out": { label: "digital_output", show: "output" },
        allarmiDi: { label: "message" },
        "allarmiDi.ritardo": { label: "delay" },
        "allarmiDi.messaggio": { label: "message" },
        dos: { label: "name" },
        "dos.etichetta": { label: "name" },
        "dos.modo": { label: "mode", show: { 0: "open", 1: "close", 2: "pulse_open", 3: "pulse_close" } },
        "dos.mnem0": { label: "label_open" },
        "dos.mnem1": { label: "label_close" },
        "dos.ritardo": { label: "delay" },
        "dos.impulso": { label: "pulse_duration" },
        "dos.squilli": { label: "ring_mode", show: { 0: "disable", 1: "turn_on", 2: "turn_off", 3: "toggle" } },
        "dos.squilli.modo": { label: "ring_mode", show: { 0: "disable", 1: "turn_on", 2: "turn_off", 3: "toggle" } },
        espansioni: { label: "expansions", show: "modules" },
        "espansioni.hex": { label: "analog_input_configuration" },
        eseguiComando: { label: "execute_command" }
    },

    _separator: " \u00b7 ",
    // The module type that has a configuration page.
    _configurableModule: "10",
    _missing: "\u2014",

    // The steps of a path: [{ name, key }], key undefined outside the lists.
    _steps: function (path) {
        return $.map(String(path).split("."), function (part) {
            var at = part.indexOf("[");
            return at < 0 || part.charAt(part.length - 1) !== "]"
                ? { name: part }
                : { name: part.substring(0, at), key: part.substring(at + 1, part.length - 1) };
        });
    },

    // A record's key text ("1 A") as its key fields.
    _keyFields: function (list, key) {
        var names = TR850._recordKeys[list] || [];
        var values = String(key).split(" ");
        var fields = {};
        $.each(names, function (i, name) {
            fields[name] = i === names.length - 1 ? values.slice(i).join(" ") : values[i];
        });
        return fields;
    },

    // A record as the messages name it: "Digital output 2", "Digital input alarm 1 High".
    _titleOf: function (step) {
        var record = FieldNames._records[step.name];
        if (record.text !== undefined) {
            return record.text;
        }
        var fields = FieldNames._keyFields(step.name, step.key);
        if (step.name === "espansioni") {
            return FieldNames._module(fields.tipo, fields.indirizzo);
        }
        var title = [i18n.t(record.title)];
        if (step.name === "allarmiDi") {
            title.push(fields.n, i18n.t(fields.HL === "L" ? "low" : "high"));
        } else if (step.key !== undefined) {
            title.push(step.key);
        }
        return title.join(" ");
    },

    // A module as the expansions page lists it: its type's name and its address.
    _module: function (tipo, indirizzo) {
        var name = TR850.espTipoToString(tipo);
        return (name === undefined ? String(tipo) : name) + " (" + indirizzo + ")";
    },

    // Where a field is shown and what it is called there, in the interface language:
    // { group, parts, label } where group is { title, page, keep } (keep: the local storage
    // the page takes, by StorageKeys member), parts the record titles and the label, and label
    // the label alone (for a whole record, the label of the value that stands for it). The
    // rings of an output are shown on the user's page.
    describe: function (path) {
        var steps = FieldNames._steps(path);
        var first = steps[0];
        var ring = steps.length > 1 && steps[1].name === "squilli" && steps[1].key !== undefined;
        var owner = ring ? { name: "utenti", key: steps[1].key } : first;
        var parts = [];
        var group;
        if (owner.key !== undefined && FieldNames._records[owner.name] !== undefined) {
            group = FieldNames._recordGroup(owner);
            parts.push(group.title);
            if (ring) {
                parts.push(i18n.t("digital_output") + " " + first.key);
            }
        } else {
            group = FieldNames._pageGroup(first.name);
            if (steps.length > 1 && FieldNames._records[first.name] !== undefined) {
                parts.push(FieldNames._titleOf(first));
            }
        }
        var field = FieldNames._field(steps);
        if (field === undefined) {
            parts.push(String(path));
        } else if (steps[steps.length - 1].key === undefined || ring) {
            parts.push(i18n.t(field.label));
        }
        return { group: group, parts: parts, label: field === undefined ? String(path) : i18n.t(field.label) };
    },

    // The page of a record of a list, titled by the record.
    _recordGroup: function (step) {
        var record = FieldNames._records[step.name];
        var fields = FieldNames._keyFields(step.name, step.key);
        var keep = {};
        $.each(record.keep, function (storageKey, value) {
            keep[storageKey] = fields.hasOwnProperty(value) ? fields[value] : value;
        });
        var page = record.page;
        // Only a module with a configuration has a page of its own.
        if (step.name === "espansioni" && String(fields.tipo) === FieldNames._configurableModule) {
            page = "add_expansion.html";
            keep = { currentExpansionSlaveID: fields.indirizzo, currentExpansionType: fields.tipo };
        }
        return { title: FieldNames._titleOf(step), page: page, keep: keep };
    },

    // The page of the fields outside the lists, titled by its heading.
    _pageGroup: function (name) {
        var shown = FieldNames._pages[FieldNames._pageOf[name]];
        if (shown === undefined) {
            return { title: "", page: null, keep: {} };
        }
        return {
            title: $.map(shown.title, function (key) {
                return i18n.t(key);
            }).join(FieldNames._separator),
            page: shown.page,
            keep: {}
        };
    },

    // The table's entry of a path, or undefined.
    _field: function (steps) {
        var names = $.map(steps, function (step) {
            return step.name === "rs232" || step.name === "rs485" ? "port" : step.name;
        });
        return FieldNames._fields[names.join(".")];
    },

    // The names the command set gives its arguments that no field of the model has.
    _arguments: {
        password: "password", numOrName: "user", port: "port", period: "send_alarms_periodically", indirizzo: "modbus_address",
        tipo: "type"
    },

    // An argument of a command, named by the command set as a field of the model ("nome",
    // "messaggio"), by the label of that field.
    argument: function (name) {
        if (FieldNames._arguments.hasOwnProperty(name)) {
            return i18n.t(FieldNames._arguments[name]);
        }
        var path = Object.keys(FieldNames._fields).find(function (candidate) {
            return candidate.split(".").pop() === name;
        });
        return path === undefined ? String(name) : i18n.t(FieldNames._fields[path].label);
    },

    // A field as the messages name it: "Digital output 2 · Name", "RS232 · Baudrate".
    name: function (path) {
        return FieldNames.describe(path).parts.join(FieldNames._separator);
    },

    // Fields that one control of a page shows (a switch and its period) are named once. Given
    // the page they are named on, a field of another page outside the lists gets that page's
    // heading first ("General › Basic › Name"); a record's title names its page already.
    names: function (paths, onPage) {
        var named = [];
        $.each(paths, function (i, path) {
            var name = onPage === undefined ? FieldNames.name(path) : FieldNames._nameOn(path, onPage);
            if (named.indexOf(name) < 0) {
                named.push(name);
            }
        });
        return named;
    },

    _nameOn: function (path, page) {
        var described = FieldNames.describe(path);
        var name = described.parts.join(FieldNames._separator);
        var shown = FieldNames._pages[FieldNames._pageOf[FieldNames._steps(path)[0].name]];
        if (shown === undefined || described.group.page === page || described.group.page === null) {
            return name;
        }
        var heading = $.map(shown.title, function (key) {
            return i18n.t(key);
        });
        return heading.concat([name]).join(FieldNames._pageSeparator);
    },

    _pageSeparator: " \u203a ",

    // A value of the field as its page shows it; `model` holds the records that numbers
    // stand for (outputs, inputs, users). A value the page has no word for shows as it is.
    value: function (path, value, model) {
        if (value === undefined || value === null || value === FieldNames._missing) {
            return FieldNames._missing;
        }
        var field = FieldNames._field(FieldNames._steps(path));
        var text = String(value);
        if (field === undefined || field.show === undefined) {
            return text;
        }
        var show = field.show;
        if (typeof show === "object") {
            return show.hasOwnProperty(text) ? i18n.t(show[text]) : text;
        }
        return FieldNames._shows[show](text, model || {}, value);
    },

    _shows: {
        flag: function (text) {
            return i18n.t(TR850._toOnOff(text) === "ON" ? "yes" : "no");
        },
        rate: function (text) {
            var rate = /^[0-9]$/.test(text) ? TR850._baudRates[Number(text)] : undefined;
            return rate === undefined ? text : rate + " bit/s";
        },
        tenths: function (text) {
            return text === "" || isNaN(Number(text)) ? text : String(Number(text) / 10);
        },
        seconds: function (text) {
            return text + " s";
        },
        output: function (text, model) {
            return FieldNames._labelOf(model.dos, text);
        },
        input: function (text, model) {
            return FieldNames._labelOf(model.dis, text);
        },
        user: function (text, model) {
            var user = (model.utenti || []).find(function (candidate) {
                return candidate.numero == text || candidate.nome == text;
            });
            return user === undefined ? text : String(user.nome);
        },
        // A list of identifiers, or their text form ("AI1,2 DI3"), by the labels of the
        // inputs and outputs.
        variables: function (text, model, value) {
            var list = Array.isArray(value) ? value : text === "" ? [] : TR850._abilitazioniToArray(text);
            var lists = { AI: (model.ais || []).concat(model.termostato || []), DI: model.dis, DO: model.dos };
            return $.map(list, function (id) {
                var kind = String(id).substring(0, 2);
                return lists.hasOwnProperty(kind) ? FieldNames._labelOf(lists[kind], String(id).substring(2)) : String(id);
            }).join(", ");
        },
        // Modules by type and address ("10 5"), separated by commas.
        modules: function (text) {
            return $.map($.grep(text.split(","), Boolean), function (module) {
                var parts = module.split(" ");
                return FieldNames._module(parts[0], parts[1]);
            }).join(", ");
        }
    },

    // An output's or input's label; "0" or "" is none; a number without a record stays.
    _labelOf: function (records, n) {
        if (n === "" || n === "0") {
            return i18n.t("no_one");
        }
        var record = (records || []).find(function (candidate) {
            return String(candidate.n) === n;
        });
        return record === undefined || String(record.etichetta) === "" ? n : String(record.etichetta);
    }
};

// The model's refusals of a command's arguments name them as the pages do.
TR850.argumentName = FieldNames.argument;
