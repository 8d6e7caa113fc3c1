// The configuration dump: the unit's reply to DEVCONF read into a fresh model. A reply is
// taken only when it is whole: the unit's identity line with every field and a firmware
// language, and no record cut short. A reply cut by the line or damaged on its way would
// otherwise replace a good model with a poorer one, and the pages would send what it lacks.
// Every step is linear in the reply's length, whatever its shape.

$.extend(TR850, {
    _identityFields: 13,
    _languages: ["IT", "EN"],

    // Reads the configuration and puts it in place of the model, stored. A reply that is not
    // a whole dump fails and leaves model and stored copy as they were.
    loadConfiguration: function () {
        var d = $.Deferred();
        var release = TR850.protocol.holdCommAlerts();
        TR850.readConfiguration()
            .done(function (model, reply) {
                var problem = TR850._takeModel(model);
                release(problem === null ? true : undefined, "alert_read");
                if (problem !== null) {
                    d.reject(problem);
                    return;
                }
                d.resolve(reply);
            })
            .fail(function (message) {
                release(TR850.protocol.lastExchangeFailed() ? false : undefined);
                d.reject(message);
            });
        return d.promise();
    },

    // Reads the configuration without touching the model: done with the model read and the
    // reply, or failed with a message.
    readConfiguration: function () {
        var d = $.Deferred();
        TR850.protocol.send(TR850._c("DEVCONF") + " $$$$")
            .done(function (reply) {
                var read = TR850._readConfiguration(reply);
                if (read.problem !== null) {
                    d.reject(i18n.t("configuration_incomplete", { problem: read.problem }));
                    return;
                }
                d.resolve(read.model, reply);
            })
            .fail(function (message) {
                d.reject(message);
            });
        return d.promise();
    },

    // A configuration that readConfiguration gave becomes the model, stored, and the pages
    // listening to init fill their forms from it. Gives null, or why it could not.
    takeConfiguration: function (model) {
        var problem = TR850._takeModel(model);
        if (problem === null) {
            TR850._notifyLoaded(true);
        }
        return problem;
    },

    // Stores a model and puts it in place; a model that cannot be stored is not put in place.
    // Gives null, or why the model was refused.
    _takeModel: function (model) {
        try {
            localStorage.setItem(StorageKeys.tr850, JSON.stringify(model));
        } catch (e) {
            return i18n.t("configuration_not_stored", { error: String(e && e.message ? e.message : e) });
        }
        TR850.tr850 = model;
        return null;
    },

    // Reads a whole dump into the model. Returns false, leaving the model as it was, when the
    // text is not a whole dump; true otherwise.
    _parseConfiguration: function (text) {
        var read = TR850._readConfiguration(text);
        if (read.problem !== null) {
            return false;
        }
        TR850.tr850 = read.model;
        return true;
    },

    // The model a reply gives, and the first reason why the reply is not a whole dump (null
    // when it is one). The model is read as far as the reply goes, whole or not.
    _readConfiguration: function (text) {
        var dump = TR850._withoutPageMarkers(String(text));
        var lines = TR850._replyLines(dump, TR850._echo);
        var model = TR850._initialModel();
        if (lines.length === 0) {
            return { model: model, problem: i18n.t("dump_no_configuration") };
        }
        var identity = lines[0].split("'");
        var problem = TR850._identityProblem(lines[0], identity);
        TR850._readIdentity(model, identity);
        var context = { model: model, outputs: {}, rings: {} };
        var next = 1;
        while (next < lines.length) {
            var end = next + 1;
            while (end < lines.length && !TR850._tagged(lines[end])) {
                end++;
            }
            var sectionProblem = TR850._readSection(context, lines.slice(next, end));
            problem = problem || sectionProblem;
            next = end;
        }
        if (problem === null && !TR850._endsWithBreak(dump)) {
            problem = i18n.t("dump_last_line_cut");
        }
        return { model: model, problem: problem };
    },

    _identityProblem: function (line, fields) {
        if (fields.length < TR850._identityFields) {
            return i18n.t("dump_identity_short", { line: TR850._excerpt(line), n: fields.length, all: TR850._identityFields });
        }
        var language = fields[2].split(" ")[1];
        if (TR850._languages.indexOf(language) < 0) {
            return i18n.t("dump_language_unknown", { language: TR850._excerpt(String(language)) });
        }
        return null;
    },

    // A text from the unit in a message, cut to a readable length.
    _excerpt: function (text) {
        var limit = 40;
        return text.length > limit ? text.substring(0, limit) + "..." : text;
    },

    _tagged: function (line) {
        var code = line.charCodeAt(0);
        if (!TR850._isDigit(code)) {
            return false;
        }
        return line.charAt(1) === ":" || (TR850._isDigit(line.charCodeAt(1)) && line.charAt(2) === ":");
    },

    _isDigit: function (code) {
        return code >= 48 && code <= 57;
    },

    // A page marker with the line break on each side, "\r\n2/$$$$/1\r\n": the unit puts it
    // anywhere, also inside a record or a field, so the text on both sides joins up again.
    // A CR LF pair counts as one line break, or a record cut by a page in a CR LF reply
    // would stay in two pieces. Markers are found from their "/$$$$" and the digits before
    // it, each character looked at a bounded number of times: a pattern would go back and
    // forth over a long run of digits.
    _withoutPageMarkers: function (text) {
        var pieces = [];
        var kept = 0;
        var from = 0;
        var at;
        while ((at = text.indexOf("/$$$$", from)) >= 0) {
            var start = at;
            while (start > kept && TR850._isDigit(text.charCodeAt(start - 1))) {
                start--;
            }
            if (start === at) {
                from = at + 1;
                continue;
            }
            start -= TR850._lineBreakBefore(text, start, kept);
            var end = at + "/$$$$".length;
            if (text.substr(end, 2) === "/1") {
                end += 2;
            }
            end += TR850._lineBreakAt(text, end);
            pieces.push(text.substring(kept, start));
            kept = end;
            from = end;
        }
        pieces.push(text.substring(kept));
        return pieces.join("");
    },

    _lineBreakAt: function (text, index) {
        if (text.substr(index, 2) === "\r\n") {
            return 2;
        }
        var c = text.charAt(index);
        return c === "\r" || c === "\n" ? 1 : 0;
    },

    // The length of the line break that ends just before index, not reaching before limit.
    _lineBreakBefore: function (text, index, limit) {
        if (index - 2 >= limit && text.substr(index - 2, 2) === "\r\n") {
            return 2;
        }
        var c = text.charAt(index - 1);
        return index - 1 >= limit && (c === "\r" || c === "\n") ? 1 : 0;
    },

    _echo: /^CMD:DEVCONF *\$\$\$\$ */,
    _notices: ["USB_Ready", "USB VCOMM Reconnected", "USB VCOMM Connected"],
    // A word with a second one after it: the stretch from the first of the one to the last
    // of the other goes. A single word: its first occurrence goes.
    _completions: [["COMANDO", "ESEGUITO"], ["COMMAND", "OK"], ["COMMAND END"], ["FINE COMANDO"]],

    _startsWith: function (text, prefix) {
        return text.lastIndexOf(prefix, 0) === 0;
    },

    // Where a completion text stands in a line, as [start, end], or null.
    _completion: function (line) {
        for (var i = 0; i < TR850._completions.length; i++) {
            var words = TR850._completions[i];
            var start = line.indexOf(words[0]);
            if (start < 0) {
                continue;
            }
            if (words.length === 1) {
                return [start, start + words[0].length];
            }
            var last = line.lastIndexOf(words[1]);
            if (last >= start + words[0].length) {
                return [start, last + words[1].length];
            }
        }
        return null;
    },

    // The unit's notices, the echo of the request and the completion texts, removed from a line.
    _cleanLine: function (line, echo) {
        for (var i = 0; i < TR850._notices.length; i++) {
            if (TR850._startsWith(line, TR850._notices[i])) {
                return line.substring(TR850._notices[i].length);
            }
        }
        if (TR850._startsWith(line, "CMD")) {
            return line.replace(echo, "");
        }
        var completion = TR850._completion(line);
        return completion === null ? line : line.substring(0, completion[0]) + line.substring(completion[1]);
    },

    _trimSpaces: function (text) {
        return TR850._trimEndSpaces(TR850._trimStartSpaces(text));
    },

    _trimStartSpaces: function (text) {
        var start = 0;
        while (start < text.length && text.charCodeAt(start) === 32) {
            start++;
        }
        return text.substring(start);
    },

    _trimEndSpaces: function (text) {
        var end = text.length;
        while (end > 0 && text.charCodeAt(end - 1) === 32) {
            end--;
        }
        return text.substring(0, end);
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

    // The unit ends every line, the last record's too; a text that stops inside its last
    // line was cut. A completion text on that line ends the record as well.
    _endsWithBreak: function (text) {
        var tail = text.substring(Math.max(text.lastIndexOf("\n"), text.lastIndexOf("\r")) + 1);
        return TR850._trimSpaces(TR850._cleanLine(tail, TR850._echo)) === "" || TR850._completion(tail) !== null;
    },

    _readIdentity: function (model, fields) {
        var version = fields.length > 2 ? fields[2].split(" ") : [];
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

    // Per section tag: the key of its name in messages; the number of fields that makes a record line
    // complete, so that a record broken by a page is joined with the next line; the fewest
    // fields a whole record has (a counter input has more); how a record goes into the model.
    _sections: {
        "0:": { name: "dump_users", complete: 7, least: 6, read: "_readUtente" },
        "1:": { name: "dump_analog_inputs", complete: 7, least: 7, read: "_readAi" },
        "2:": { name: "dump_analog_alarms", complete: 8, least: 8, read: "_readAllarmeAi" },
        "3:": { name: "dump_thermostats", complete: 10, least: 9, read: "_readTermostato" },
        "1:3:": { name: "dump_thermostats", complete: 10, least: 9, read: "_readTermostato" },
        "4:": { name: "dump_digital_inputs", complete: 6, least: 6, leastCounter: 11, read: "_readDi", lastNotEmpty: true },
        "5:": { name: "dump_digital_alarms", complete: 4, least: 4, read: "_readAllarmeDi" },
        "6:": { name: "dump_digital_outputs", complete: 6, least: 6, read: "_readDo" },
        "7:": { name: "dump_expansions", complete: 2, least: 2, read: "_readEspansione" },
        "8:": { name: "dump_execute_command", least: 4 },
        "9:": { name: "dump_serial_ports", complete: 5, least: 5, read: "_readPort" },
        "10:": { name: "dump_ring_assignments", complete: 3, least: 3, read: "_readSquillo" }
    },

    // Reads one section into the context's model; gives null, or why a record is not whole.
    // A section of another firmware, or a line without a tag, is passed over with its lines.
    _readSection: function (context, lines) {
        var tag = TR850._startsWith(lines[0], "1:3:") ? "1:3:" : TR850._tagged(lines[0]) ? lines[0].substring(0, lines[0].indexOf(":") + 1) : "";
        var records = [];
        $.each([lines[0].substring(tag.length)].concat(lines.slice(1)), function (i, line) {
            var trimmed = TR850._trimSpaces(line);
            if (trimmed !== "") {
                records.push(trimmed);
            }
        });
        if (!TR850._sections.hasOwnProperty(tag)) {
            return null;
        }
        var section = TR850._sections[tag];
        var problem = null;
        if (tag === "8:") {
            $.each(records, function (i, record) {
                problem = problem || TR850._cutShort(section, record.split("'"), i);
            });
            TR850._readEseguiComando(context.model, records);
            return problem;
        }
        for (var i = 0, n = 0; i < records.length; i++, n++) {
            var fields = records[i].split("'");
            if (TR850._incomplete(section, fields) && i + 1 < records.length) {
                fields = (records[i] + records[i + 1]).split("'");
                i++;
            }
            problem = problem || TR850._cutShort(section, fields, n);
            TR850[section.read](context, fields);
        }
        return problem;
    },

    // A page break can split a record over two lines.
    _incomplete: function (section, fields) {
        return fields.length < section.complete || (section.lastNotEmpty === true && fields[fields.length - 1] === "");
    },

    // Why record n of a section is not whole, or null.
    _cutShort: function (section, fields, n) {
        var least = section.leastCounter !== undefined && fields[2] === "1" ? section.leastCounter : section.least;
        var emptyLast = section.lastNotEmpty === true && fields[fields.length - 1] === "";
        if (fields.length >= least && !emptyLast) {
            return null;
        }
        return i18n.t("dump_record_cut_short", { n: n + 1, section: i18n.t(section.name) });
    },

    _readUtente: function (context, f) {
        context.model.utenti.push({
            numero: f[0],
            nome: f[1],
            livello: f[2],
            allarmi: f[3],
            loop: f[4],
            ring: f[5],
            abilitazioni: TR850._abilitazioniToArray(f[6] === undefined ? "" : f[6])
        });
    },

    _readAi: function (context, f) {
        var divisor = Math.pow(10, f[4] === undefined || f[4] === "" ? 0 : Number(f[4]));
        context.model.ais.push({
            n: f[0],
            etichetta: f[1],
            min: Number(f[2]) / divisor,
            max: Number(f[3]) / divisor,
            decimali: f[4],
            um: f[5],
            stato: f[6]
        });
    },

    _readAllarmeAi: function (context, f) {
        context.model.allarmiAi.push({ n: f[0], AB: f[1], valore: f[2], HL: f[3], ritardo: f[4], out: f[5], modo: f[6], messaggio: f[7] });
    },

    _readTermostato: function (context, f) {
        context.model.termostato.push({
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

    _readDi: function (context, f) {
        var di = { n: f[0], etichetta: f[1], modo: f[2], mnem0: f[3], mnem1: f[4], stato: f[5] };
        if (f[2] === "1") {
            di.stato = f[6];
            di.inizio = f[6];
            di.invio = Math.round(Number(f[7]) / 60);
            di.fine_conteggio = f[8];
            di.out = f[9];
            di.enable = f[10];
        }
        context.model.dis.push(di);
    },

    _readAllarmeDi: function (context, f) {
        context.model.allarmiDi.push({ n: f[0], HL: f[1], ritardo: f[2], messaggio: f[3] });
    },

    _readDo: function (context, f) {
        var output = {
            n: f[0],
            etichetta: f[1],
            modo: f[2],
            mnem0: f[3],
            mnem1: f[4],
            ritardo: f[5],
            impulso: f[7] === undefined || f[7] === "" ? "0" : f[7],
            stato: f[6] === "0" ? f[3] : f[4],
            squilli: []
        };
        context.model.dos.push(output);
        var key = "n" + output.n;
        if (!context.outputs.hasOwnProperty(key)) {
            context.outputs[key] = output;
        }
    },

    _readEspansione: function (context, f) {
        context.model.espansioni.push({ tipo: f[0], indirizzo: f[1] });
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

    _readPort: function (context, f) {
        var port = {
            baudrate: f[1],
            "parità": f[2] === "0" ? "N" : f[2] === "1" ? "O" : "E",
            bit_dati: f[3],
            bit_stop: f[4]
        };
        if (f[0] === "0") {
            context.model.rs232 = port;
        } else {
            context.model.rs485 = port;
        }
    },

    // Ring assignments name outputs listed before them; one per phone number and output.
    // The context finds the output and an earlier ring of the phone number without a search.
    _readSquillo: function (context, f) {
        var key = "n" + f[0];
        if (!context.outputs.hasOwnProperty(key)) {
            return;
        }
        var output = context.outputs[key];
        var squillo = { n: f[0], numero: f[1], modo: f[2] };
        var ring = key + "'" + f[1];
        if (context.rings.hasOwnProperty(ring)) {
            output.squilli[context.rings[ring]] = squillo;
        } else {
            context.rings[ring] = output.squilli.length;
            output.squilli.push(squillo);
        }
    }
});
