// The TR850 device model: the unit's configuration as the last configuration dump gave it,
// kept in local storage from page to page, and every command the unit understands, in its
// Italian or English command words.

// The model code searches its lists with find and findIndex, which older engines lack.
if (!Array.prototype.find) {
    Object.defineProperty(Array.prototype, "find", {
        configurable: true,
        writable: true,
        value: function (predicate, thisArg) {
            var index = Array.prototype.findIndex.call(this, predicate, thisArg);
            return index < 0 ? undefined : Object(this)[index];
        }
    });
}
if (!Array.prototype.findIndex) {
    Object.defineProperty(Array.prototype, "findIndex", {
        configurable: true,
        writable: true,
        value: function (predicate, thisArg) {
            if (this === null || this === undefined) {
                throw new TypeError("Array.prototype.findIndex called on null or undefined");
            }
            if (typeof predicate !== "function") {
                throw new TypeError("predicate must be a function");
            }
            var list = Object(this);
            var length = list.length >>> 0;
            for (var i = 0; i < length; i++) {
                if (predicate.call(thisArg, list[i], i, list)) {
                    return i;
                }
            }
            return -1;
        }
    });
}

var TR850 = {
    protocol: SL,
    password: "",
    tr850: null,
    _protocolInitPromise: undefined,
    _loadConfigurationDeferred: undefined,

    _modelKey: "tr850",
    _passwordKey: "password",
    _lastFilePathKey: "lastFilePath",

    // The factory password comes from the native settings; the pages only read it.
    _defaultPassword: function () {
        var published = typeof mainWindow !== "undefined" && mainWindow ? mainWindow.defaultPassword : undefined;
        return typeof published === "string" ? published : "";
    },

    _portRecord: function () {
        return { baudrate: "0", "parità": "E", bit_dati: "8", bit_stop: "0" };
    },

    // The model before any dump was read; every parse starts from it as well.
    _initialModel: function () {
        return {
            nome: "",
            numero: "",
            versione: { hw: "", fw: "", lang: "IT" },
            allarmi: "",
            resetAllarmi: { onoff: "", period: 0 },
            conferma: "",
            abilitaTutti: "",
            statoBoot: "",
            centro: "",
            soloModem: "",
            utenti: [],
            ais: [],
            allarmiAi: [],
            termostato: [],
            dis: [],
            allarmiDi: [],
            dos: [],
            espansioni: [],
            eseguiComando: { n: "", utente: "", comando: "", HL: "H" },
            segnale: "",
            rs232: TR850._portRecord(),
            rs485: TR850._portRecord()
        };
    },

    // ---- Start-up and persistence ----

    init: function () {
        TR850._protocolInitPromise = TR850.protocol.initWithGui();
        TR850._loadConfigurationDeferred = $.Deferred();
        TR850._protocolInitPromise.progress(TR850._reload);
        if (TR850._load()) {
            TR850._loadConfigurationDeferred.notify(true);
        }
        return TR850._loadConfigurationDeferred.promise();
    },

    // Reads the unit's configuration and tells the pages listening to init how it went.
    _reload: function () {
        TR850.loadConfiguration()
            .done(function () {
                TR850._notifyLoaded(true);
            })
            .fail(function () {
                TR850._notifyLoaded(false);
            });
    },

    _notifyLoaded: function (loaded) {
        if (TR850._loadConfigurationDeferred !== undefined) {
            TR850._loadConfigurationDeferred.notify(loaded);
        }
    },

    // The password goes to the window's session storage only, so it never reaches the disk;
    // a copy that an earlier version left in local storage goes.
    _save: function () {
        TR850._storeModel();
        sessionStorage.setItem(TR850._passwordKey, TR850.password);
        localStorage.removeItem(TR850._passwordKey);
    },

    _storeModel: function () {
        localStorage.setItem(TR850._modelKey, JSON.stringify(TR850.tr850));
    },

    // A stored model that cannot be read is reported and left alone; the page then waits for
    // a configuration load as if nothing were stored.
    _load: function () {
        var text = localStorage.getItem(TR850._modelKey);
        if (text === null) {
            return false;
        }
        var model = null;
        try {
            model = JSON.parse(text);
        } catch (e) {
            model = null;
        }
        if (model === null || typeof model !== "object" || Array.isArray(model)) {
            console.error("The stored configuration is not readable: " + text);
            return false;
        }
        TR850.tr850 = model;
        var password = sessionStorage.getItem(TR850._passwordKey);
        TR850.password = password !== null ? password : TR850._defaultPassword();
        return true;
    },

    getLastFilePath: function () {
        var path = localStorage.getItem(TR850._lastFilePathKey);
        return path === null ? "" : path;
    },

    setLastFilePath: function (path) {
        localStorage.setItem(TR850._lastFilePathKey, path);
    },

    // ---- Utilities ----

    _findUtente: function (numOrName) {
        return TR850.tr850.utenti.find(function (utente) {
            return utente.numero == numOrName || utente.nome == numOrName;
        });
    },

    _toOnOff: function (val) {
        return val === 1 || val === "1" || val === "on" || val === "ON" ? "ON" : "OFF";
    },

    _arrayToAbilitazioni: function (list) {
        var groups = { AI: [], DI: [], DO: [] };
        $.each(list, function (i, identifier) {
            var id = String(identifier);
            var type = id.indexOf("DO") >= 0 ? "DO" : id.indexOf("DI") >= 0 ? "DI" : id.indexOf("AI") >= 0 ? "AI" : null;
            if (type !== null) {
                groups[type].push(id.substring(2));
            }
        });
        var text = [];
        $.each(["AI", "DI", "DO"], function (i, type) {
            if (groups[type].length > 0) {
                text.push(type + groups[type].join(","));
            }
        });
        return text.join(" ").trim();
    },

    // "AI1,2 DI3" is AI1, AI2, DI3.
    _abilitazioniToArray: function (text) {
        var list = [];
        $.each(text.split(" "), function (i, group) {
            var type = group.substring(0, 2);
            $.each(group.substring(2).split(","), function (j, number) {
                list.push(type + number);
            });
        });
        return list;
    },

    livelloUtenteToString: function (livello) {
        var names = { "3": "Administrator", "2": "Standard", "1": "Read-only" };
        var key = String(livello);
        return names.hasOwnProperty(key) ? names[key] : livello;
    },

    // ---- Configuration dump ----

    loadConfiguration: function () {
        var d = $.Deferred();
        TR850.protocol.send(TR850._c("DEVCONF") + " $$$$")
            .done(function (reply) {
                if (!TR850._parseConfiguration(reply)) {
                    d.reject("The unit's reply is not a configuration dump: " + TR850._dumpLines(reply)[0]);
                    return;
                }
                TR850._storeModel();
                d.resolve(reply);
            })
            .fail(function (message) {
                d.reject(message);
            });
        return d.promise();
    },

    // A page marker with the line break on each side, "\r\n2/$$$$/1\r\n": the unit puts it
    // anywhere, also inside a record or a field, so the text on both sides joins up again.
    // A CR LF pair counts as one line break, or a record cut by a page in a CR LF reply
    // would stay in two pieces.
    _pageMarker: /(\r\n|[\r\n])?[0-9]+\/\$\$\$\$(\/1)?(\r\n|[\r\n])?/g,

    // The unit's notices, the echo of the request and the completion texts, removed from a line.
    _cleanLine: function (line, echo) {
        var notices = ["USB_Ready", "USB VCOMM Reconnected", "USB VCOMM Connected"];
        for (var i = 0; i < notices.length; i++) {
            if (line.indexOf(notices[i]) === 0) {
                return line.substring(notices[i].length);
            }
        }
        if (line.indexOf("CMD") === 0) {
            return line.replace(echo, "");
        }
        var completions = [/COMANDO.*ESEGUITO/, /COMMAND.*OK/, /COMMAND END/, /FINE COMANDO/];
        for (var j = 0; j < completions.length; j++) {
            if (completions[j].test(line)) {
                return line.replace(completions[j], "");
            }
        }
        return line;
    },

    _trimSpaces: function (text) {
        return text.replace(/^ +| +$/g, "");
    },

    _replyLines: function (text, echo) {
        var lines = [];
        $.each(String(text).split(/[\r\n]+/), function (i, line) {
            var cleaned = TR850._trimSpaces(TR850._cleanLine(line, echo));
            if (cleaned !== "") {
                lines.push(cleaned);
            }
        });
        return lines;
    },

    _dumpLines: function (text) {
        return TR850._replyLines(String(text).replace(TR850._pageMarker, ""), /^CMD:DEVCONF *\$\$\$\$ */);
    },

    // Reads a dump into a fresh model. Returns false, leaving the model as it was, when the
    // text is not a dump (its first line has no firmware field); true otherwise.
    _parseConfiguration: function (text) {
        var lines = TR850._dumpLines(text);
        if (lines.length === 0) {
            return true;
        }
        var identity = lines[0].split("'");
        if (identity.length < 3) {
            return false;
        }
        var model = TR850._initialModel();
        TR850._readIdentity(model, identity);
        var next = 1;
        while (next < lines.length) {
            var end = next + 1;
            while (end < lines.length && !/^[0-9]{1,2}:/.test(lines[end])) {
                end++;
            }
            TR850._readSection(model, lines.slice(next, end));
            next = end;
        }
        TR850.tr850 = model;
        return true;
    },

    _readIdentity: function (model, fields) {
        var version = fields[2].split(" ");
        model.nome = fields[0];
        model.numero = fields[1];
        model.versione = { hw: fields[3], fw: version[0], lang: version[1] };
        model.allarmi = fields[4];
        model.resetAllarmi = { onoff: fields[5], period: fields[6] };
        model.conferma = fields[7];
        model.abilitaTutti = fields[8];
        model.statoBoot = fields[9];
        model.centro = fields[10];
        model.soloModem = fields[11];
        model.segnale = fields[12];
    },

    // Per section tag: the number of fields that makes a record line complete, and how a
    // record is put into the model.
    _sections: {
        "0:": { complete: 7, read: "_readUtente" },
        "1:": { complete: 7, read: "_readAi" },
        "2:": { complete: 8, read: "_readAllarmeAi" },
        "3:": { complete: 10, read: "_readTermostato" },
        "1:3:": { complete: 10, read: "_readTermostato" },
        "4:": { complete: 6, read: "_readDi", lastNotEmpty: true },
        "5:": { complete: 4, read: "_readAllarmeDi" },
        "6:": { complete: 6, read: "_readDo" },
        "7:": { complete: 2, read: "_readEspansione" },
        "9:": { complete: 5, read: "_readPort" },
        "10:": { complete: 3, read: "_readSquillo" }
    },

    // A section of another firmware, or a line without a tag, is passed over with its lines.
    _readSection: function (model, lines) {
        var tag = /^1:3:/.test(lines[0]) ? "1:3:" : (/^[0-9]{1,2}:/.exec(lines[0]) || [""])[0];
        var records = [];
        $.each([lines[0].substring(tag.length)].concat(lines.slice(1)), function (i, line) {
            var trimmed = TR850._trimSpaces(line);
            if (trimmed !== "") {
                records.push(trimmed);
            }
        });
        if (tag === "8:") {
            TR850._readEseguiComando(model, records);
            return;
        }
        if (!TR850._sections.hasOwnProperty(tag)) {
            return;
        }
        var section = TR850._sections[tag];
        for (var i = 0; i < records.length; i++) {
            var fields = records[i].split("'");
            if (TR850._incomplete(section, fields) && i + 1 < records.length) {
                fields = (records[i] + records[i + 1]).split("'");
                i++;
            }
            TR850[section.read](model, fields);
        }
    },

    // A page break can split a record over two lines.
    _incomplete: function (section, fields) {
        return fields.length < section.complete || (section.lastNotEmpty === true && fields[fields.length - 1] === "");
    },

    _readUtente: function (model, f) {
        model.utenti.push({
            numero: f[0],
            nome: f[1],
            livello: f[2],
            allarmi: f[3],
            loop: f[4],
            ring: f[5],
            abilitazioni: TR850._abilitazioniToArray(f[6] === undefined ? "" : f[6])
        });
    },

    _readAi: function (model, f) {
        var divisor = Math.pow(10, f[4] === undefined || f[4] === "" ? 0 : Number(f[4]));
        model.ais.push({
            n: f[0],
            etichetta: f[1],
            min: Number(f[2]) / divisor,
            max: Number(f[3]) / divisor,
            decimali: f[4],
            um: f[5],
            stato: f[6]
        });
    },

    _readAllarmeAi: function (model, f) {
        model.allarmiAi.push({ n: f[0], AB: f[1], valore: f[2], HL: f[3], ritardo: f[4], out: f[5], modo: f[6], messaggio: f[7] });
    },

    _readTermostato: function (model, f) {
        model.termostato.push({
            n: f[0],
            etichetta: f[1],
            min: f[2],
            max: f[3],
            soglia: f[4],
            out: f[5],
            ingresso: f[6],
            termostato: f[7],
            messterm: f[8],
            stato: f[9] === undefined || f[9] === "" ? "..." : f[9]
        });
    },

    _readDi: function (model, f) {
        var di = { n: f[0], etichetta: f[1], modo: f[2], mnem0: f[3], mnem1: f[4], stato: f[5] };
        if (f[2] === "1") {
            di.stato = f[6];
            di.inizio = f[6];
            di.invio = Math.round(Number(f[7]) / 60);
            di.fine_conteggio = f[8];
            di.out = f[9];
            di.enable = f[10];
        }
        model.dis.push(di);
    },

    _readAllarmeDi: function (model, f) {
        model.allarmiDi.push({ n: f[0], HL: f[1], ritardo: f[2], messaggio: f[3] });
    },

    _readDo: function (model, f) {
        model.dos.push({
            n: f[0],
            etichetta: f[1],
            modo: f[2],
            mnem0: f[3],
            mnem1: f[4],
            ritardo: f[5],
            impulso: f[7] === undefined || f[7] === "" ? "0" : f[7],
            stato: f[6] === "0" ? f[3] : f[4],
            squilli: []
        });
    },

    _readEspansione: function (model, f) {
        model.espansioni.push({ tipo: f[0], indirizzo: f[1] });
    },

    // Only a single complete record counts; anything else leaves the rule at its initial value.
    _readEseguiComando: function (model, records) {
        if (records.length !== 1) {
            return;
        }
        var f = records[0].split("'");
        if (f.length >= 4) {
            model.eseguiComando = { n: f[0], HL: f[1], utente: f[2], comando: f[3] };
        }
    },

    _readPort: function (model, f) {
        var port = {
            baudrate: f[1],
            "parità": f[2] === "0" ? "N" : f[2] === "1" ? "O" : "E",
            bit_dati: f[3],
            bit_stop: f[4]
        };
        if (f[0] === "0") {
            model.rs232 = port;
        } else {
            model.rs485 = port;
        }
    },

    // Ring assignments name outputs listed before them; one per phone number and output.
    _readSquillo: function (model, f) {
        var output = model.dos.find(function (d) {
            return d.n === f[0];
        });
        if (output === undefined) {
            return;
        }
        var squillo = { n: f[0], numero: f[1], modo: f[2] };
        var index = output.squilli.findIndex(function (s) {
            return s.numero === f[1];
        });
        if (index >= 0) {
            output.squilli[index] = squillo;
        } else {
            output.squilli.push(squillo);
        }
    },

    // ---- Commands ----

    // English command words; a word without a row here is the same in both languages.
    _words: {
        ABILITATUTTI: { EN: "ALL" },
        ALLARMEAI: { EN: "ALARMAI" },
        ALLARMEDI: { EN: "ALARMDI" },
        ALLARMI: { EN: "ALARM" },
        CANCELLA: { EN: "DELETE" },
        CENTRO: { EN: "CENTER" },
        "CONF AI": { EN: "CONF AI" },
        "CONF DI": { EN: "CONF DI" },
        "CONF DO": { EN: "CONF DO" },
        CONFERMA: { EN: "CONFIRM" },
        CONTATORE: { EN: "COUNTER" },
        DEFAULT: { EN: "DEFAULT" },
        ESEGUICOMANDO: { EN: "RUN" },
        ESPADD: { EN: "EXPADD" },
        ESPDEL: { EN: "EXPDEL" },
        MESSTERM: { EN: "MESSTHERM" },
        NOME: { EN: "NAME" },
        NUMERO: { EN: "NUMBER" },
        NUOVO: { EN: "ADD" },
        OFF: { EN: "OFF" },
        ON: { EN: "ON" },
        RESETALLARMI: { EN: "RESETALARM" },
        RING: { EN: "RING" },
        SETPORT: { EN: "SETPORT" },
        SETTERM: { EN: "SETTHERM" },
        SOLOMODEM: { EN: "MODEMONLY" },
        SQUILLO: { EN: "ONRING" },
        START: { EN: "START" },
        STATO: { EN: "STAT" },
        STATOBOOT: { EN: "BOOT" },
        STOP: { EN: "STOP" },
        TERMOSTATO: { EN: "THERM" },
        NORMALE: { EN: "NORMAL" },
        KM740SETCFG: { EN: "KM740SETCFG" },
        KM740REQCFG: { EN: "KM740REQCFG" },
        KM740GETCFG: { EN: "KM740GETCFG" }
    },

    // The command word in the unit's firmware language, as the last dump reported it.
    _c: function (word) {
        var lang = TR850.tr850.versione ? TR850.tr850.versione.lang : undefined;
        if (lang === "IT" || !TR850._words.hasOwnProperty(word)) {
            return word;
        }
        var forms = TR850._words[word];
        var form = typeof lang === "string" && forms.hasOwnProperty(lang) ? forms[lang] : "";
        return form ? form : word;
    },

    // Arguments come from forms and pasted text. Each is [field name, value] or, for the
    // free text that stands last, [field name, value, true]: only that one may hold spaces.
    _checkArguments: function (args) {
        for (var i = 0; i < args.length; i++) {
            var text = String(args[i][1]);
            if (/[\x00-\x1f\x7f]/.test(text)) {
                return "The field \"" + args[i][0] + "\" holds a control character";
            }
            if (args[i][2] !== true && text.indexOf(" ") >= 0) {
                return "The field \"" + args[i][0] + "\" must not hold spaces";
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
        var args = [["n", ec.n], ["HL", ec.HL], ["utente", ec.utente], ["comando", ec.comando, true]];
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
        args.push(["abilitazioni", TR850._arrayToAbilitazioni(list), true]);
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
        return TR850._configure("CONF AI", args, function () {
            var input = TR850._findByN(TR850.tr850.ais, ai.n);
            if (input !== undefined) {
                input.etichetta = ai.etichetta;
                input.min = ai.min;
                input.max = ai.max;
                input.um = ai.um;
                input.decimali = ai.decimali;
            }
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
                input.um = "C";
            }
            TR850._save();
        });
    },

    allarmeai: function (alarm) {
        var args = [["n", alarm.n], ["AB", alarm.AB], ["valore", alarm.valore], ["HL", alarm.HL], ["ritardo", alarm.ritardo],
            ["out", alarm.out], ["modo", alarm.modo], ["messaggio", alarm.messaggio, true]];
        return TR850._configure("ALLARMEAI", args, function () {
            TR850._replaceOrAppend(TR850.tr850.allarmiAi, alarm, ["n", "AB"]);
            TR850._save();
        });
    },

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
        var args = [["n", alarm.n], ["HL", alarm.HL], ["ritardo", alarm.ritardo], ["messaggio", alarm.messaggio, true]];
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
        TR850.tr850.hex = "00";
        var lines = TR850._replyLines(text, /^CMD:KM740GETCFG *[0-9]* */);
        var marker = "KM740 CFG:";
        if (lines.length === 0 || lines[0].indexOf(marker) < 0) {
            return;
        }
        var hex = TR850._trimSpaces(lines[0].split(marker)[1]).toUpperCase();
        TR850.tr850.hex = hex.length < 2 ? "0" + hex : hex;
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

    // ---- Status, maintenance, batches ----

    stato: function () {
        return TR850._quick("STATO", [], function (reply) {
            TR850._readStato(reply);
            TR850._save();
        });
    },

    _readStato: function (reply) {
        $.each(String(reply).split(/ *[\r\n]+ */), function (i, line) {
            if (line.indexOf("CMD") === 0 || /^ *$/.test(line)) {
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
        return TR850._send(["_upgrade_fw"], [["path", path, true]]);
    },

    // Runs operations one after the other with the alerts held back until the last one, so
    // that the alert shows how the batch ended. A failed step ends the batch.
    batch: function (functions, args) {
        var d = $.Deferred();
        var successes = {};
        var failures = {};
        var count = functions.length;
        if (count === 0) {
            return d.resolve([successes, failures, 0]).promise();
        }
        d.notify();
        TR850.protocol.disableCommAlert();
        var step = function (i) {
            if (i === count - 1) {
                TR850.protocol.enableCommAlert();
            }
            var operation = TR850[functions[i]];
            var promise = typeof operation === "function"
                ? operation.apply(TR850, args[i] || [])
                : $.Deferred().reject("Unknown operation: " + functions[i]).promise();
            promise
                .done(function (reply) {
                    successes[i] = reply;
                    d.notify((i + 1) + "/" + count);
                    if (i + 1 < count) {
                        step(i + 1);
                    } else {
                        d.resolve([successes, failures, count]);
                    }
                })
                .fail(function (message) {
                    failures[i] = message;
                    TR850.protocol.enableCommAlert();
                    d.reject(failures, successes, count);
                });
        };
        step(0);
        return d.promise();
    }
};

TR850.tr850 = TR850._initialModel();
TR850.password = TR850._defaultPassword();
