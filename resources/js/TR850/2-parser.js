// The configuration dump: the unit's reply to DEVCONF read into a fresh model.

$.extend(TR850, {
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
    }
});
