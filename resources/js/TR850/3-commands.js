// Every command the unit understands, in its Italian or English command words.

$.extend(TR850, {
    // Every command word the pages send, by its Italian form, in each firmware language: the
    // words that open a command and the mode words of the digital input command (CONTATORE is
    // both). No page writes a command word anywhere else.
    _words: {
        ABILITATUTTI: { IT: "ABILITATUTTI", EN: "ALL" },
        ALLARMEAI: { IT: "ALLARMEAI", EN: "ALARMAI" },
        ALLARMEDI: { IT: "ALLARMEDI", EN: "ALARMDI" },
        ALLARMI: { IT: "ALLARMI", EN: "ALARM" },
        CANCELLA: { IT: "CANCELLA", EN: "DELETE" },
        CENTRO: { IT: "CENTRO", EN: "CENTER" },
        "CONF AI": { IT: "CONF AI", EN: "CONF AI" },
        "CONF DI": { IT: "CONF DI", EN: "CONF DI" },
        "CONF DO": { IT: "CONF DO", EN: "CONF DO" },
        CONFERMA: { IT: "CONFERMA", EN: "CONFIRM" },
        CONTATORE: { IT: "CONTATORE", EN: "COUNTER" },
        DEFAULT: { IT: "DEFAULT", EN: "DEFAULT" },
        ESEGUICOMANDO: { IT: "ESEGUICOMANDO", EN: "RUN" },
        ESPADD: { IT: "ESPADD", EN: "EXPADD" },
        ESPDEL: { IT: "ESPDEL", EN: "EXPDEL" },
        MESSTERM: { IT: "MESSTERM", EN: "MESSTHERM" },
        NOME: { IT: "NOME", EN: "NAME" },
        NUMERO: { IT: "NUMERO", EN: "NUMBER" },
        NUOVO: { IT: "NUOVO", EN: "ADD" },
        OFF: { IT: "OFF", EN: "OFF" },
        ON: { IT: "ON", EN: "ON" },
        RESETALLARMI: { IT: "RESETALLARMI", EN: "RESETALARM" },
        RING: { IT: "RING", EN: "RING" },
        SETPORT: { IT: "SETPORT", EN: "SETPORT" },
        SETTERM: { IT: "SETTERM", EN: "SETTHERM" },
        SOLOMODEM: { IT: "SOLOMODEM", EN: "MODEMONLY" },
        SQUILLO: { IT: "SQUILLO", EN: "ONRING" },
        START: { IT: "START", EN: "START" },
        STATO: { IT: "STATO", EN: "STAT" },
        STATOBOOT: { IT: "STATOBOOT", EN: "BOOT" },
        STOP: { IT: "STOP", EN: "STOP" },
        TERMOSTATO: { IT: "TERMOSTATO", EN: "THERM" },
        NORMALE: { IT: "NORMALE", EN: "NORMAL" },
        KM740SETCFG: { IT: "KM740SETCFG", EN: "KM740SETCFG" },
        KM740REQCFG: { IT: "KM740REQCFG", EN: "KM740REQCFG" },
        KM740GETCFG: { IT: "KM740GETCFG", EN: "KM740GETCFG" },
        DEVCONF: { IT: "DEVCONF", EN: "DEVCONF" }
    },

    // The command word in the unit's firmware language, as the last dump reported it; the
    // Italian word for any other language, or none.
    _c: function (word) {
        var lang = TR850.tr850.versione ? TR850.tr850.versione.lang : undefined;
        var forms = TR850._words.hasOwnProperty(word) ? TR850._words[word] : {};
        var form = typeof lang === "string" && forms.hasOwnProperty(lang) ? forms[lang] : "";
        return form ? form : word;
    },

    // The words of the table whose commands leave the configuration as it was: the reads,
    // and the switching of outputs and counters, whose states the unit reports as they are.
    _keepingWords: ["DEVCONF", "STATO", "KM740REQCFG", "KM740GETCFG", "ON", "OFF", "START", "STOP"],

    // The command word of a line as typed, in capitals: its first word, or the table's word of
    // two ("CONF AI") that it starts with.
    commandWordOf: function (line) {
        var text = String(line).replace(/^\s+/, "").toUpperCase();
        var word = text.split(/\s/)[0];
        $.each(TR850._words, function (key, forms) {
            $.each([forms.IT, forms.EN], function (i, form) {
                if (form.indexOf(" ") >= 0 && (text === form || text.indexOf(form + " ") === 0)) {
                    word = form;
                }
            });
        });
        return word;
    },

    // Whether a command line, such as one typed in the console, may change the unit's
    // configuration: any but one of a keeping word, in either language and any case. A word
    // the table does not know may be one of the unit's too, and counts.
    mayChangeConfiguration: function (line) {
        var word = TR850.commandWordOf(line);
        return !TR850._keepingWords.some(function (key) {
            var forms = TR850._words[key];
            return word === forms.IT || word === forms.EN;
        });
    },

    // Arguments come from forms and pasted text. Each is [field name, value] or, for the
    // free text that stands last, [field name, value, "text"]: only that one may hold spaces.
    // None may hold an apostrophe: the unit separates the fields of its dump with it, so a
    // stored one would shift every later field of every dump. Nor may one hold the unit's page
    // marker, digits followed by "/$$$$": every later dump would lose it as a marker and read
    // the records around it cut short. Nor may one end like the unit's completion text that
    // names its command in brackets: printed at the end of a record, the reader of the dump
    // would take it for one. A firmware file's path, [field name, value, "path"], is for the
    // worker, not the unit: it may hold all of these.
    pageMarker: /[0-9]\/\$\$\$\$/,

    // An argument as a refusal names it. The field names, a script above this one, set it to
    // the label the pages show (fieldNames.js); without them the argument keeps its own name.
    argumentName: function (name) {
        return String(name);
    },

    _checkArguments: function (args) {
        for (var i = 0; i < args.length; i++) {
            var text = String(args[i][1]);
            var kind = args[i][2];
            var why = /[\x00-\x1f\x7f-\x9f\u2028\u2029]/.test(text) ? "field_control_character"
                : kind === undefined && text.indexOf(" ") >= 0 ? "field_spaces"
                    : kind !== "path" && text.indexOf("'") >= 0 ? "field_apostrophes"
                        : kind !== "path" && TR850.pageMarker.test(text) ? "field_page_marker"
                            : kind !== "path" && TR850._namedCompletionAt(text) >= 0 ? "field_completion_text" : null;
            if (why !== null) {
                return i18n.t(why, { field: TR850.argumentName(args[i][0]) });
            }
        }
        return null;
    },

    // Sends the command words followed by the arguments, or refuses a bad argument without
    // sending anything. onSuccess runs before the caller's own continuations.
    _send: function (words, args, onSuccess) {
        var problem = TR850._checkArguments(args);
        if (problem !== null) {
            return $.Deferred().reject(problem).promise();
        }
        var tokens = words.slice();
        $.each(args, function (i, arg) {
            tokens.push(String(arg[1]));
        });
        var promise = TR850.protocol.send(tokens.join(" "));
        if (onSuccess) {
            promise.done(onSuccess);
        }
        return promise;
    },

    // A configuration command: its word, the password, then the arguments.
    _configure: function (word, args, onSuccess) {
        return TR850._send([TR850._c(word)], [["password", TR850.password]].concat(args), onSuccess);
    },

    _setField: function (word, field, value) {
        return TR850._configure(word, [[field, value]], function () {
            TR850.tr850[field] = value;
            TR850._save();
        });
    },

    _setFlag: function (word, field, value) {
        return TR850._configure(word, [[field, TR850._toOnOff(value)]], function () {
            TR850.tr850[field] = value;
            TR850._save();
        });
    },

    setNome: function (nome) {
        return TR850._setField("NOME", "nome", nome);
    },

    setNumero: function (numero) {
        return TR850._setField("NUMERO", "numero", numero);
    },

    setCentro: function (centro) {
        return TR850._setField("CENTRO", "centro", centro);
    },

    setAllarmi: function (allarmi) {
        return TR850._setFlag("ALLARMI", "allarmi", allarmi);
    },

    setConferma: function (conferma) {
        return TR850._setFlag("CONFERMA", "conferma", conferma);
    },

    setAbilitaTutti: function (abilitaTutti) {
        return TR850._setFlag("ABILITATUTTI", "abilitaTutti", abilitaTutti);
    },

    setStatoBoot: function (statoBoot) {
        return TR850._setFlag("STATOBOOT", "statoBoot", statoBoot);
    },

    setSoloModem: function (soloModem) {
        return TR850._setFlag("SOLOMODEM", "soloModem", soloModem);
    },

    setResetAllarmi: function (resetAllarmi, period) {
        if (TR850._toOnOff(resetAllarmi) === "ON") {
            return TR850._configure("RESETALLARMI", [["resetAllarmi", "ON"], ["period", period]], function () {
                TR850.tr850.resetAllarmi.onoff = 1;
                TR850.tr850.resetAllarmi.period = period;
                TR850._save();
            });
        }
        return TR850._configure("RESETALLARMI", [["resetAllarmi", "OFF"]], function () {
            TR850.tr850.resetAllarmi.onoff = 0;
            TR850._save();
        });
    },

    eseguicomando: function (ec) {
        var args = [["n", ec.n], ["HL", ec.HL], ["utente", ec.utente], ["comando", ec.comando, "text"]];
        return TR850._configure("ESEGUICOMANDO", args, function () {
            TR850.tr850.eseguiComando = ec;
            TR850._save();
        });
    },

    _baudRates: ["4800", "9600", "19200", "38400", "57600", "115200"],

    setport: function (portName, port) {
        var p = String(portName).indexOf("232") >= 0 ? "232" : "485";
        var index = String(port.baudrate);
        var rate = /^(0|[1-9][0-9]*)$/.test(index) && Number(index) < TR850._baudRates.length
            ? TR850._baudRates[Number(index)] : "9600";
        var args = [["port", p], ["baudrate", rate], ["parità", port["parità"]], ["bit_dati", port.bit_dati], ["bit_stop", port.bit_stop]];
        return TR850._configure("SETPORT", args, function () {
            TR850.tr850["rs" + p] = port;
            TR850._save();
        });
    },

    // After a factory reset the configuration is read again, as after a confirmed port dialog.
    _default: function () {
        return TR850._configure("DEFAULT", [], TR850._reload);
    },

    addUser: function (utente) {
        var list = utente.abilitazioni || [];
        var args = [["numero", utente.numero], ["nome", utente.nome], ["livello", utente.livello], ["allarmi", utente.allarmi]];
        var problem = TR850._checkArguments(args.concat($.map(list, function (id) {
            return [["abilitazioni", id]];
        })));
        if (problem !== null) {
            return $.Deferred().reject(problem).promise();
        }
        args.push(["abilitazioni", TR850._arrayToAbilitazioni(list), "text"]);
        return TR850._configure("NUOVO", args, function () {
            TR850.tr850.utenti.push(utente);
            TR850._save();
        });
    },

    deleteUser: function (numOrName) {
        return TR850._configure("CANCELLA", [["numOrName", numOrName]], function () {
            TR850.tr850.utenti = TR850.tr850.utenti.filter(function (utente) {
                return !(utente.nome == numOrName || utente.numero == numOrName);
            });
            TR850._save();
        });
    },

    setSquillo: function (squillo) {
        var args = [["n", squillo.n], ["numero", squillo.numero], ["modo", squillo.modo]];
        return TR850._configure("SQUILLO", args, function () {
            var output = TR850._findByN(TR850.tr850.dos, squillo.n);
            if (output === undefined) {
                return;
            }
            output.squilli = output.squilli.filter(function (s) {
                return s.numero != squillo.numero;
            });
            output.squilli.push(squillo);
            TR850._save();
        });
    },

    setRing: function (utente) {
        return TR850._configure("RING", [["numero", utente.numero], ["ring", TR850._toOnOff(utente.ring)]], function () {
            var found = TR850._findUtente(utente.numero);
            if (found === undefined) {
                return;
            }
            found.ring = utente.ring;
            TR850._save();
        });
    },

    _findByN: function (list, n) {
        return list.find(function (record) {
            return record.n == n;
        });
    },

    // Quick commands carry no password.
    _quick: function (word, args, onSuccess) {
        return TR850._send([TR850._c(word)], args, onSuccess);
    },

    _switchThermostat: function (word, field, n, onOff) {
        return TR850._quick(word, [["n", n], ["onOff", onOff]], function () {
            var thermostat = TR850._findByN(TR850.tr850.termostato, n);
            if (thermostat === undefined) {
                return;
            }
            thermostat[field] = onOff === "ON" ? "1" : "0";
            TR850._save();
        });
    },

    termostato: function (n, onOff) {
        return TR850._switchThermostat("TERMOSTATO", "termostato", n, onOff);
    },

    messterm: function (n, onOff) {
        return TR850._switchThermostat("MESSTERM", "messterm", n, onOff);
    },

    start: function (n) {
        return TR850._quick("START", [["n", n]]);
    },

    stop: function (n) {
        return TR850._quick("STOP", [["n", n]]);
    },

    on: function (n) {
        return TR850._quick("ON", [["n", n]]);
    },

    off: function (n) {
        return TR850._quick("OFF", [["n", n]]);
    },

    // The unit holds the range as integers: the value times 10 to the power of the decimals.
    // Rounding to 15 significant digits drops the binary fraction error (1.1 * 10 is 11).
    _raw: function (value, decimali) {
        var exponent = parseInt(decimali, 10);
        var raw = Number(value) * Math.pow(10, isNaN(exponent) ? 0 : exponent);
        return String(isFinite(raw) ? Number(raw.toPrecision(15)) : raw);
    },

    confAi: function (ai) {
        var args = [["n", ai.n], ["etichetta", ai.etichetta], ["min", TR850._raw(ai.min, ai.decimali)],
            ["max", TR850._raw(ai.max, ai.decimali)], ["decimali", ai.decimali], ["um", ai.um]];
        // A thermostat set back to measuring becomes one of the unit's measuring inputs.
        return TR850._configure("CONF AI", args, function () {
            var input = TR850._findByN(TR850.tr850.ais, ai.n);
            if (input === undefined) {
                input = { n: ai.n };
                TR850.tr850.ais.push(input);
            }
            input.etichetta = ai.etichetta;
            input.min = ai.min;
            input.max = ai.max;
            input.um = ai.um;
            input.decimali = ai.decimali;
            TR850.tr850.termostato = TR850.tr850.termostato.filter(function (t) {
                return t.n != ai.n;
            });
            TR850._save();
        });
    },

    // Replaces the record that matches on the given fields, or appends it.
    _replaceOrAppend: function (list, record, keys) {
        var index = list.findIndex(function (item) {
            return keys.every(function (key) {
                return item[key] == record[key];
            });
        });
        if (index >= 0) {
            list[index] = record;
        } else {
            list.push(record);
        }
    },

    // What a thermostat's analog input measures in.
    thermostatUnit: "C",

    // The analog input with that number, when there is one, stays: it takes the thermostat's
    // label and range, and degrees as its unit.
    setterm: function (term) {
        var args = [["n", term.n], ["etichetta", term.etichetta], ["min", term.min], ["max", term.max],
            ["soglia", term.soglia], ["out", term.out], ["ingresso", term.ingresso]];
        return TR850._configure("SETTERM", args, function () {
            TR850._replaceOrAppend(TR850.tr850.termostato, term, ["n"]);
            var input = TR850._findByN(TR850.tr850.ais, term.n);
            if (input !== undefined) {
                input.etichetta = term.etichetta;
                input.min = term.min;
                input.max = term.max;
                input.um = TR850.thermostatUnit;
            }
            TR850._save();
        });
    },

    allarmeai: function (alarm) {
        var args = [["n", alarm.n], ["AB", alarm.AB], ["valore", alarm.valore], ["HL", alarm.HL], ["ritardo", alarm.ritardo],
            ["out", alarm.out], ["modo", alarm.modo], ["messaggio", alarm.messaggio, "text"]];
        return TR850._configure("ALLARMEAI", args, function () {
            TR850._replaceOrAppend(TR850.tr850.allarmiAi, alarm, ["n", "AB"]);
            TR850._save();
        });
    },

    _counterFields: ["inizio", "invio", "fine_conteggio", "out", "enable"],

    confDi: function (di) {
        var mode = di.modo == "0" ? TR850._c("NORMALE") : di.modo == "1" ? TR850._c("CONTATORE") : "RESET";
        var args = [["n", di.n], ["etichetta", di.etichetta], ["modo", mode], ["mnem0", di.mnem0], ["mnem1", di.mnem1]];
        return TR850._configure("CONF DI", args, function () {
            var input = TR850._findByN(TR850.tr850.dis, di.n);
            if (input === undefined) {
                return;
            }
            input.etichetta = di.etichetta;
            input.modo = di.modo;
            input.mnem0 = di.mnem0;
            input.mnem1 = di.mnem1;
            // Only a counter has counter values; the unit reports none for another mode.
            if (di.modo != 1) {
                $.each(TR850._counterFields, function (i, field) {
                    delete input[field];
                });
            }
            TR850._save();
        });
    },

    contatore: function (cont) {
        var args = [["n", cont.n], ["inizio", cont.inizio], ["invio", String(Number(cont.invio))],
            ["fine_conteggio", cont.fine_conteggio], ["out", cont.out]];
        return TR850._configure("CONTATORE", args, function () {
            var input = TR850._findByN(TR850.tr850.dis, cont.n);
            if (input === undefined) {
                return;
            }
            input.modo = 1;
            input.inizio = cont.inizio;
            input.invio = cont.invio;
            input.fine_conteggio = cont.fine_conteggio;
            input.out = cont.out;
            TR850._save();
        });
    },

    allarmeDi: function (alarm) {
        var args = [["n", alarm.n], ["HL", alarm.HL], ["ritardo", alarm.ritardo], ["messaggio", alarm.messaggio, "text"]];
        return TR850._configure("ALLARMEDI", args, function () {
            TR850._replaceOrAppend(TR850.tr850.allarmiDi, alarm, ["n", "HL"]);
            TR850._save();
        });
    },

    _outputModes: ["OPEN", "CLOSE", "PULSEO", "PULSEC"],

    confDo: function (d) {
        var index = TR850._outputModes.findIndex(function (mode, i) {
            return d.modo == i;
        });
        var mode = index >= 0 ? TR850._outputModes[index] : "OPEN";
        var args = [["n", d.n], ["etichetta", d.etichetta], ["modo", mode], ["mnem0", d.mnem0], ["mnem1", d.mnem1],
            ["ritardo", d.ritardo], ["impulso", d.impulso]];
        return TR850._configure("CONF DO", args, function () {
            var output = TR850._findByN(TR850.tr850.dos, d.n);
            if (output === undefined) {
                return;
            }
            output.etichetta = d.etichetta;
            output.modo = d.modo;
            output.mnem0 = d.mnem0;
            output.mnem1 = d.mnem1;
            output.ritardo = d.ritardo;
            output.impulso = d.impulso;
            TR850._save();
        });
    },

    // ---- Expansions ----

    addExpansion: function (espansione) {
        return TR850._configure("ESPADD", [["tipo", espansione.tipo], ["indirizzo", espansione.indirizzo]], function () {
            TR850.tr850.espansioni.push(espansione);
            TR850._save();
        });
    },

    deleteAllExpansions: function () {
        return TR850._configure("ESPDEL", [], function () {
            TR850.tr850.espansioni = [];
            TR850._save();
        });
    },

    km740setcfg: function (espansione) {
        return TR850._configure("KM740SETCFG", [["indirizzo", espansione.indirizzo], ["hex", espansione.hex]]);
    },

    km740reqcfg: function (espansione) {
        return TR850._configure("KM740REQCFG", [["indirizzo", espansione.indirizzo]]);
    },

    // The byte read is not stored here; the next save carries it.
    km740getcfg: function () {
        return TR850._configure("KM740GETCFG", [], TR850._parseGetCfg);
    },

    _parseGetCfg: function (text) {
        var hex = TR850._km740Hex(text);
        TR850.tr850.hex = hex === null ? "00" : hex;
    },

    // The configuration byte a KM740GETCFG reply holds, or null for a reply without one.
    _km740Hex: function (text) {
        var lines = TR850._replyLines(text, /^CMD:KM740GETCFG *[0-9]* */);
        var marker = "KM740 CFG:";
        if (lines.length === 0 || lines[0].indexOf(marker) < 0) {
            return null;
        }
        var hex = TR850._trimSpaces(lines[0].split(marker)[1]).toUpperCase();
        return hex.length < 2 ? "0" + hex : hex;
    },

    // The configuration byte of a KM740 from its four 2-bit fields, most significant first.
    km740CfgToHex: function (cfg) {
        var hex = bin2hex(String(cfg.ai4) + cfg.ai3 + cfg.ai2 + cfg.ai1).toUpperCase();
        return hex.length < 2 ? "0" + hex : hex;
    },

    // The fields of a configuration byte; a text that is no hexadecimal number gives none.
    km740HexToCfg: function (hex) {
        if (!/^[0-9A-Fa-f]+$/.test(String(hex))) {
            return { ai4: "", ai3: "", ai2: "", ai1: "" };
        }
        var bits = hex2bin(hex);
        return { ai4: bits.substring(0, 2), ai3: bits.substring(2, 4), ai2: bits.substring(4, 6), ai1: bits.substring(6) };
    },

    _tipi: {
        "1": "16 digital input",
        "2": "8 digital output",
        "3": "8 analog input and 4 digital output",
        "4": "16 digital output",
        "5": "4 analog inputs",
        "6": "4 temperature probes",
        "7": "6 digital inputs and 6 digital outputs",
        "8": "4 analog inputs",
        "9": "4 temperature probes",
        "10": "4 analog inputs black"
    },

    espTipoToString: function (tipo) {
        var code = String(tipo);
        return TR850._tipi.hasOwnProperty(code) ? TR850._tipi[code] : undefined;
    },

    // ---- Status, maintenance ----

    stato: function () {
        return TR850._quick("STATO", [], function (reply) {
            TR850._readStato(reply);
            TR850._save();
        });
    },

    // Lines lose the spaces next to their line breaks; the pieces are trimmed one by one, as a
    // pattern with spaces on both sides of the breaks would go back and forth over long runs.
    _readStato: function (reply) {
        var pieces = String(reply).split(/[\r\n]+/);
        $.each(pieces, function (i, piece) {
            var line = i > 0 ? TR850._trimStartSpaces(piece) : piece;
            line = i < pieces.length - 1 ? TR850._trimEndSpaces(line) : line;
            if (TR850._startsWith(line, "CMD") || TR850._trimSpaces(line) === "") {
                return;
            }
            var parts = line.split(/: */);
            if (parts.length < 2) {
                return;
            }
            TR850._setStato(parts[0].toUpperCase(), parts[1], / C$/.test(line));
        });
    },

    _byEtichetta: function (list, name) {
        return list.find(function (record) {
            return String(record.etichetta).toUpperCase() === name;
        });
    },

    // A temperature ("21.5 C") names a thermostat by its label; "AI1", "DI2", "DO3" name an
    // input or output by number; any other name is a label of an input or output.
    _setStato: function (name, value, celsius) {
        var model = TR850.tr850;
        var record = celsius ? TR850._byEtichetta(model.termostato, name) : undefined;
        if (record === undefined) {
            var numbered = /^(AI|DI|DO)([0-9]+)$/.exec(name);
            if (numbered !== null) {
                record = TR850._findByN({ AI: model.ais, DI: model.dis, DO: model.dos }[numbered[1]], numbered[2]);
            } else {
                record = TR850._byEtichetta(model.ais, name) || TR850._byEtichetta(model.dis, name) || TR850._byEtichetta(model.dos, name);
            }
        }
        if (record !== undefined) {
            record.stato = value;
        }
    },

    upgradeFw: function (path) {
        return TR850._send(["_upgrade_fw"], [["path", path, "path"]]);
    }
});
