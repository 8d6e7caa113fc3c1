// The configuration dump: the unit's reply to DEVCONF read into a fresh model. A reply is
// taken only when it is whole: it ended at its completion text, or the reply window ran out
// with the line quiet, and its last record is not cut short. A reply cut by the line would
// otherwise replace a good model with a poorer one, and the pages would send what it lacks.
// A unit may leave fields out at the end of its identity line and of a record: they stay
// undefined, and nothing is ever sent for them. Every step is linear in the reply's length,
// whatever its shape.

$.extend(TR850, {
    // The identity line's fields; up to the firmware field they are needed to read anything.
    _identityFields: 13,
    _identityLeast: 3,
    _languages: ["IT", "EN"],
    // How the worker says a reply was cut short, by the key of the words for it.
    _cutReplies: { ceiling: "dump_cut_ceiling", limit: "dump_cut_limit", unplugged: "dump_cut_unplugged" },

    // Reads the configuration and puts it in place of the model, stored. A reply that is not
    // a whole dump fails and leaves model and stored copy as they were.
    loadConfiguration: function () {
        var d = $.Deferred();
        var release = Alerts.hold();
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
    // reply, or failed with a message. "readstarting" on TR850 tells that a reading begins,
    // and "modeltaken" that a model read from the unit is in place (_takeModel).
    readConfiguration: function () {
        var d = $.Deferred();
        $(TR850).triggerHandler("readstarting");
        TR850.protocol.send(TR850._c("DEVCONF") + " $$$$")
            .done(function (reply, end) {
                var read = TR850._readConfiguration(reply, end);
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

    // Stores a model read from the unit and puts it in place; a model that cannot be stored is
    // not put in place. Gives null, or why the model was refused.
    _takeModel: function (model) {
        try {
            PageStorage.local.setJson(StorageKeys.tr850, model);
        } catch (e) {
            return i18n.t("configuration_not_stored", { error: String(e && e.message ? e.message : e) });
        }
        TR850.tr850 = model;
        $(TR850).triggerHandler("modeltaken");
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
    // when it is one). The model is read as far as the reply goes, whole or not. `end` is how
    // the worker said the reply ended ({ end }), when it said.
    _readConfiguration: function (text, end) {
        var lines = TR850._replyLines(TR850._withoutPageMarkers(String(text)), TR850._echo);
        var model = TR850._initialModel();
        if (lines.length === 0) {
            return { model: model, problem: i18n.t("dump_no_configuration") };
        }
        var identity = lines[0].split("'");
        var problem = TR850._identityProblem(lines[0], identity, lines.length === 1);
        TR850._readIdentity(model, identity);
        var context = { model: model, outputs: {}, rings: {} };
        var reached = "dump_identity";
        var next = 1;
        while (next < lines.length) {
            var last = next + 1;
            while (last < lines.length && !TR850._tagged(lines[last])) {
                last++;
            }
            var read = TR850._readSection(context, lines.slice(next, last), last === lines.length);
            problem = problem || read.problem;
            reached = read.name || reached;
            next = last;
        }
        var cut = end !== null && typeof end === "object" && TR850._cutReplies.hasOwnProperty(end.end) ? TR850._cutReplies[end.end] : null;
        if (cut !== null) {
            problem = i18n.t(cut, { section: i18n.t(reached) });
        }
        return { model: model, problem: problem };
    },

    // The line must reach the firmware field; alone, with no section after it, it is the last
    // line of the reply and may have been cut: then every field must be there.
    // No field holds an apostrophe: a line with more fields is no identity line.
    _identityProblem: function (line, fields, alone) {
        var least = alone ? TR850._identityFields : TR850._identityLeast;
        var words = { line: TR850._excerpt(line), n: fields.length, all: TR850._identityFields };
        if (fields.length < least) {
            return i18n.t("dump_identity_short", words);
        }
        return fields.length > TR850._identityFields ? i18n.t("dump_identity_long", words) : null;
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
            start = TR850._noticeLineBefore(text, start, kept);
            var end = at + "/$$$$".length;
            if (text.substr(end, 2) === "/1") {
                end += 2;
            }
            end += TR850._lineBreakAt(text, end);
            end = TR850._noticeLineAt(text, end);
            pieces.push(text.substring(kept, start));
            kept = end;
            from = end;
        }
        pieces.push(text.substring(kept));
        return pieces.join("");
    },

    // A notice line the unit prints between pages goes with the marker, and with the line
    // break on its far side: a record the page broke joins up again around both. Gives where
    // the stretch to remove begins.
    _noticeLineBefore: function (text, index, limit) {
        for (var i = 0; i < TR850._notices.length; i++) {
            var notice = TR850._notices[i];
            var from = index - notice.length;
            if (from >= limit && text.substring(from, index) === notice &&
                (from === limit || TR850._lineBreakBefore(text, from, limit) > 0)) {
                return from - TR850._lineBreakBefore(text, from, limit);
            }
        }
        return index;
    },

    // The same after a marker: gives where the stretch to remove ends.
    _noticeLineAt: function (text, index) {
        for (var i = 0; i < TR850._notices.length; i++) {
            var notice = TR850._notices[i];
            var after = index + notice.length;
            if (text.substr(index, notice.length) === notice && (after === text.length || TR850._lineBreakAt(text, after) > 0)) {
                return after + TR850._lineBreakAt(text, after);
            }
        }
        return index;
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
    // The unit's completion texts: a word with a second one after it on the line, or a phrase.
    _completions: [["COMANDO", "ESEGUITO"], ["COMMAND", "OK"], ["COMMAND END"], ["FINE COMANDO"]],
    // Those that name their command in brackets, which may end a record's line.
    _namedCompletions: [["COMANDO", "ESEGUITO"], ["COMMAND", "OK"]],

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

    // Where a completion text that names its command in brackets ends a line, or -1: the
    // unit may print it right after the last record.
    _namedCompletionAt: function (line) {
        var text = TR850._trimEndSpaces(line);
        var close = text.lastIndexOf("]");
        var open = close < 0 ? -1 : text.lastIndexOf("[", close);
        if (open < 0 || text.substring(open, close).indexOf("'") >= 0) {
            return -1;
        }
        var before = TR850._trimEndSpaces(text.substring(0, open));
        var after = text.substring(close + 1);
        for (var i = 0; i < TR850._namedCompletions.length; i++) {
            var words = TR850._namedCompletions[i];
            var first = before.length - words[0].length;
            if (before.length < open && after.length > words[1].length && TR850._trimStartSpaces(after) === words[1] &&
                first >= 0 && before.substring(first) === words[0]) {
                return first;
            }
        }
        return -1;
    },

    // The unit's notices, the echo of the request and its completion texts, removed from a
    // line. A completion text goes only as a line of its own, which no record is (a record
    // holds apostrophes), or in its named form at a line's end: completion words inside a
    // record's text are the user's and stay.
    _cleanLine: function (line, echo) {
        for (var i = 0; i < TR850._notices.length; i++) {
            if (TR850._startsWith(line, TR850._notices[i])) {
                return line.substring(TR850._notices[i].length);
            }
        }
        if (TR850._startsWith(line, "CMD")) {
            return line.replace(echo, "");
        }
        if (line.indexOf("'") < 0 && TR850._completion(line) !== null) {
            return "";
        }
        var named = TR850._namedCompletionAt(line);
        return named < 0 ? line : line.substring(0, named);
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

    // Per section tag: the key of its name in messages; the number of fields that makes a
    // record line complete, so that a record broken by a page is joined with the next line;
    // the most fields a record has (a counter input has more), which a join never exceeds;
    // the fewest a record holds when the reply does not stop inside it (a counter input has
    // more); how a record goes into the model.
    _sections: {
        "0:": { name: "dump_users", complete: 7, most: 7, least: 6, read: "_readUtente" },
        "1:": { name: "dump_analog_inputs", complete: 7, most: 7, least: 7, read: "_readAi" },
        "2:": { name: "dump_analog_alarms", complete: 8, most: 8, least: 8, read: "_readAllarmeAi" },
        "3:": { name: "dump_thermostats", complete: 10, most: 10, least: 9, read: "_readTermostato" },
        "1:3:": { name: "dump_thermostats", complete: 10, most: 10, least: 9, read: "_readTermostato" },
        "4:": { name: "dump_digital_inputs", complete: 6, most: 6, mostCounter: 11, least: 6, leastCounter: 10, read: "_readDi", lastNotEmpty: true },
        "5:": { name: "dump_digital_alarms", complete: 4, most: 4, least: 4, read: "_readAllarmeDi" },
        "6:": { name: "dump_digital_outputs", complete: 6, most: 8, least: 6, read: "_readDo" },
        "7:": { name: "dump_expansions", complete: 2, most: 2, least: 2, read: "_readEspansione" },
        "8:": { name: "dump_execute_command", least: 4 },
        "9:": { name: "dump_serial_ports", complete: 5, most: 5, least: 5, read: "_readPort" },
        "10:": { name: "dump_ring_assignments", complete: 3, most: 3, least: 3, read: "_readSquillo" }
    },

    // Reads one section into the context's model: { name, problem }, the key of the section's
    // name (none for a section of another firmware, or a line without a tag, which is passed
    // over with its lines) and null, or why the reply stops inside its last record. Only the
    // section that ends the reply can be cut: a record the unit printed more lines after is
    // whole, its missing fields left out by the unit.
    _readSection: function (context, lines, endsReply) {
        var tag = TR850._startsWith(lines[0], "1:3:") ? "1:3:" : TR850._tagged(lines[0]) ? lines[0].substring(0, lines[0].indexOf(":") + 1) : "";
        var records = [];
        $.each([lines[0].substring(tag.length)].concat(lines.slice(1)), function (i, line) {
            var trimmed = TR850._trimSpaces(line);
            if (trimmed !== "") {
                records.push(trimmed);
            }
        });
        if (!TR850._sections.hasOwnProperty(tag)) {
            return { name: null, problem: null };
        }
        var section = TR850._sections[tag];
        var problem = null;
        var check = function (fields, n, last) {
            if (problem === null && endsReply && last) {
                problem = TR850._cutShort(section, fields, n);
            }
        };
        if (tag === "8:") {
            $.each(records, function (i, record) {
                check(record.split("'"), i, i === records.length - 1);
            });
            TR850._readEseguiComando(context.model, records);
            return { name: section.name, problem: problem };
        }
        for (var i = 0, n = 0; i < records.length; i++, n++) {
            var fields = records[i].split("'");
            if (TR850._incomplete(section, fields) && i + 1 < records.length) {
                var joined = (records[i] + records[i + 1]).split("'");
                if (joined.length <= TR850._most(section, joined)) {
                    fields = joined;
                    i++;
                }
            }
            check(fields, n, i === records.length - 1);
            TR850[section.read](context, fields);
        }
        return { name: section.name, problem: problem };
    },

    // A page break can split a record over two lines.
    _incomplete: function (section, fields) {
        return fields.length < section.complete || (section.lastNotEmpty === true && fields[fields.length - 1] === "");
    },

    _isCounter: function (section, fields) {
        return section.mostCounter !== undefined && fields[2] === "1";
    },

    _most: function (section, fields) {
        return TR850._isCounter(section, fields) ? section.mostCounter : section.most;
    },

    // Why record n of a section is not whole, or null.
    _cutShort: function (section, fields, n) {
        var least = TR850._isCounter(section, fields) ? section.leastCounter : section.least;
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

    // A field the record leaves out stays undefined; an empty one divides as 0.
    _scaled: function (raw, divisor) {
        return raw === undefined ? undefined : Number(raw) / divisor;
    },

    _readAi: function (context, f) {
        var divisor = Math.pow(10, f[4] === undefined || f[4] === "" ? 0 : Number(f[4]));
        context.model.ais.push({
            n: f[0],
            etichetta: f[1],
            min: TR850._scaled(f[2], divisor),
            max: TR850._scaled(f[3], divisor),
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
            di.invio = f[7] === undefined ? undefined : Math.round(Number(f[7]) / 60);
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
