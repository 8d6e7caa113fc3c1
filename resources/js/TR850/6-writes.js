// What a save asked the unit to hold, and whether the unit holds it. The unit answers a
// command it refuses as one it takes, so only its configuration, read after the save, tells.
// Each operation's arguments name the fields it writes; only those are the save's own. Other
// fields in which the unit differs from the page's model changed on the unit meanwhile.

$.extend(TR850, {
    // Per operation, the writes its arguments make. A write is one of
    //   { label, path: [record, field], value }: a field of the model itself;
    //   { label, list, key, fields, whole, ifListed }: a record of a list, found by its key
    //     fields (a record inside a record of a list: also inner, innerKey); whole for a
    //     record written from scratch; ifListed for one the unit may no longer list;
    //   { label, list, match, absent: true }: no record of the list that match accepts;
    //   { label, list, exactly: [records] }: the list holds these records and no others;
    //   { label, km740: address, hex }: the configuration byte of a KM740;
    //   { label, covers }: fields the unit may hold or not, whose labels covers accepts.
    // Labels are those of TR850.differences.
    _writes: {
        setNome: function (nome) {
            return [TR850._fieldWrite("nome", nome)];
        },
        setNumero: function (numero) {
            return [TR850._fieldWrite("numero", numero)];
        },
        setCentro: function (centro) {
            return [TR850._fieldWrite("centro", centro)];
        },
        setAllarmi: function (value) {
            return [TR850._fieldWrite("allarmi", TR850._flag(value))];
        },
        setConferma: function (value) {
            return [TR850._fieldWrite("conferma", TR850._flag(value))];
        },
        setAbilitaTutti: function (value) {
            return [TR850._fieldWrite("abilitaTutti", TR850._flag(value))];
        },
        setStatoBoot: function (value) {
            return [TR850._fieldWrite("statoBoot", TR850._flag(value))];
        },
        setSoloModem: function (value) {
            return [TR850._fieldWrite("soloModem", TR850._flag(value))];
        },
        setResetAllarmi: function (onoff, period) {
            var writes = [TR850._fieldWrite("resetAllarmi.onoff", TR850._flag(onoff))];
            if (TR850._flag(onoff) === "1") {
                writes.push(TR850._fieldWrite("resetAllarmi.period", period));
            }
            return writes;
        },
        eseguicomando: function (ec) {
            return $.map(["n", "HL", "utente", "comando"], function (field) {
                return TR850._fieldWrite("eseguiComando." + field, ec[field]);
            });
        },
        setport: function (portName, port) {
            var p = String(portName).indexOf("232") >= 0 ? "rs232" : "rs485";
            var index = String(port.baudrate);
            var rate = /^[0-5]$/.test(index) ? index : "1";
            return [TR850._fieldWrite(p + ".baudrate", rate), TR850._fieldWrite(p + ".parità", port["parità"]),
                TR850._fieldWrite(p + ".bit_dati", port.bit_dati), TR850._fieldWrite(p + ".bit_stop", port.bit_stop)];
        },
        addUser: function (utente) {
            return [TR850._recordWrite("utenti", { numero: utente.numero },
                TR850._pick(utente, ["nome", "livello", "allarmi"], { abilitazioni: utente.abilitazioni || [] }), true)];
        },
        // A unit may drop the user's ring assignments with it, or keep them: either way they
        // are the deletion's.
        deleteUser: function (numOrName) {
            return [{ label: "utenti[" + numOrName + "]", list: "utenti", absent: true, match: function (user) {
                return user.nome == numOrName || user.numero == numOrName;
            } }, { label: "dos[].squilli[" + numOrName + "]", covers: function (label) {
                var ring = /^dos\[[^\]]*\]\.squilli\[([^\]]*)\]/.exec(label);
                return ring !== null && ring[1] === String(numOrName);
            } }];
        },
        setRing: function (utente) {
            return [TR850._recordWrite("utenti", { numero: utente.numero }, { ring: TR850._flag(utente.ring) })];
        },
        setSquillo: function (squillo) {
            var write = TR850._recordWrite("dos", { n: squillo.n }, { modo: squillo.modo });
            write.inner = "squilli";
            write.innerKey = { numero: squillo.numero };
            write.label += ".squilli[" + squillo.numero + "]";
            return [write];
        },
        termostato: function (n, onOff) {
            return [TR850._recordWrite("termostato", { n: n }, { termostato: TR850._flag(onOff) })];
        },
        messterm: function (n, onOff) {
            return [TR850._recordWrite("termostato", { n: n }, { messterm: TR850._flag(onOff) })];
        },
        confAi: function (ai) {
            return [TR850._recordWrite("ais", { n: ai.n }, TR850._pick(ai, ["etichetta", "min", "max", "decimali", "um"])),
                TR850._absentWrite("termostato", ai.n)];
        },
        // A unit may list the input from then on as a thermostat only; one that lists it still
        // holds in it what the thermostat gave it.
        setterm: function (term) {
            var input = TR850._recordWrite("ais", { n: term.n }, {
                etichetta: term.etichetta, min: term.min, max: term.max, um: TR850.thermostatUnit
            });
            input.ifListed = true;
            return [TR850._recordWrite("termostato", { n: term.n }, TR850._pick(term, ["etichetta", "min", "max", "soglia", "out", "ingresso"]), true),
                input];
        },
        allarmeai: function (alarm) {
            return [TR850._recordWrite("allarmiAi", { n: alarm.n, AB: alarm.AB },
                TR850._pick(alarm, ["valore", "HL", "ritardo", "out", "modo", "messaggio"]), true)];
        },
        confDi: function (di) {
            return [TR850._recordWrite("dis", { n: di.n }, TR850._pick(di, ["etichetta", "mnem0", "mnem1"], {
                modo: di.modo == "0" || di.modo == "1" ? di.modo : "2"
            }))];
        },
        start: function (n) {
            return [TR850._recordWrite("dis", { n: n }, { enable: "1" })];
        },
        stop: function (n) {
            return [TR850._recordWrite("dis", { n: n }, { enable: "0" })];
        },
                contatore: function (cont) {
            return [TR850._recordWrite("dis", { n: cont.n }, TR850._pick(cont, ["fine_conteggio", "out"], {
                modo: "1", invio: Number(cont.invio)
            }))];
        },
        allarmeDi: function (alarm) {
            return [TR850._recordWrite("allarmiDi", { n: alarm.n, HL: alarm.HL }, TR850._pick(alarm, ["ritardo", "messaggio"]), true)];
        },
        confDo: function (d) {
            var mode = TR850._outputModes.findIndex(function (name, i) {
                return d.modo == i;
            });
            return [TR850._recordWrite("dos", { n: d.n }, TR850._pick(d, ["etichetta", "mnem0", "mnem1", "ritardo", "impulso"], {
                modo: String(mode < 0 ? 0 : mode)
            }))];
        },
        addExpansion: function (espansione) {
            return [TR850._recordWrite("espansioni", TR850._pick(espansione, ["tipo", "indirizzo"]), {}, true)];
        },
        deleteAllExpansions: function () {
            return [{ label: "espansioni", list: "espansioni", exactly: [] }];
        },
        km740setcfg: function (espansione) {
            return [{ label: "espansioni[10 " + espansione.indirizzo + "].hex", km740: espansione.indirizzo,
                hex: String(espansione.hex).toUpperCase() }];
        }
    },

    _flag: function (value) {
        return TR850._toOnOff(value) === "ON" ? "1" : "0";
    },

    _pick: function (record, fields, more) {
        var picked = $.extend({}, more);
        $.each(fields, function (i, field) {
            picked[field] = record[field];
        });
        return picked;
    },

    _fieldWrite: function (path, value) {
        return { label: path, path: path.split("."), value: value };
    },

    _recordWrite: function (list, key, fields, whole) {
        return { label: TR850._recordLabel(list, Object.keys(key), key), list: list, key: key, fields: fields, whole: whole === true };
    },

    _absentWrite: function (list, n) {
        return { label: list + "[" + n + "]", list: list, absent: true, match: function (record) {
            return record.n == n;
        } };
    },

    // What the operations named ask the unit to hold, by label: a later write of a record
    // adds to an earlier one (and says whether the unit must still list it), a removal or a
    // whole record replaces it, and modules added after all were removed join the list the
    // removal left.
    writes: function (names, args) {
        var byLabel = {};
        var order = [];
        $.each(names, function (i, name) {
            var make = TR850._writes[name];
            if (make === undefined) {
                return;
            }
            $.each(make.apply(TR850, args[i] || []), function (j, write) {
                var all = byLabel.espansioni;
                if (write.list === "espansioni" && all !== undefined && all.exactly !== undefined && write.key !== undefined) {
                    all.exactly.push(write.key);
                    return;
                }
                var before = byLabel[write.label];
                if (before === undefined) {
                    order.push(write.label);
                } else if (before.fields !== undefined && write.fields !== undefined && !write.whole) {
                    write = $.extend({}, before, { fields: $.extend({}, before.fields, write.fields), ifListed: write.ifListed === true });
                } else if (before.absent === true && write.fields !== undefined && !write.whole) {
                    return;
                }
                byLabel[write.label] = write;
            });
        });
        return $.map(order, function (label) {
            return byLabel[label];
        });
    },

    // The labels of the writes that `unit` does not hold, in the writes' order.
    notTaken: function (writes, unit, km740) {
        var found = [];
        $.each(writes, function (i, write) {
            TR850._checkWrite(write, unit, km740 || {}, found);
        });
        return found;
    },

    _checkWrite: function (write, unit, km740, found) {
        if (write.covers !== undefined) {
            return;
        }
        if (write.km740 !== undefined) {
            if (km740[write.km740] !== write.hex) {
                found.push(write.label);
            }
            return;
        }
        if (write.path !== undefined) {
            var holder = write.path.length === 1 ? unit : unit[write.path[0]];
            var field = write.path[write.path.length - 1];
            var actual = holder !== null && typeof holder === "object" ? holder[field] : undefined;
            var same = write.label === "eseguiComando.utente" ? TR850._sameUser(write.value, actual, unit)
                : TR850._sameValue(write.value, actual, field);
            if (!same) {
                found.push(write.label);
            }
            return;
        }
        var list = unit[write.list] || [];
        if (write.absent === true) {
            if ($.grep(list, write.match).length > 0) {
                found.push(write.label);
            }
            return;
        }
        if (write.exactly !== undefined) {
            TR850._checkExactly(write, list, found);
            return;
        }
        var record = TR850._keyed(list, write.key);
        if (record !== undefined && write.inner !== undefined) {
            record = TR850._keyed(record[write.inner] || [], write.innerKey);
        }
        if (record === undefined) {
            if (write.ifListed !== true) {
                found.push(write.label);
            }
            return;
        }
        $.each(write.fields, function (field, value) {
            var same = field === "abilitazioni"
                ? Array.isArray(record[field]) && TR850._arrayToAbilitazioni(value) === TR850._arrayToAbilitazioni(record[field])
                : TR850._sameValue(value, record[field], field);
            if (!same) {
                found.push(write.label + "." + field);
            }
        });
    },

    _keyed: function (list, key) {
        return list.find(function (record) {
            return Object.keys(key).every(function (field) {
                return String(record[field]) === String(key[field]);
            });
        });
    },

    // Each record of the list once: one that is missing or one too many is not taken.
    _checkExactly: function (write, list, found) {
        var label = function (record) {
            return TR850._recordLabel(write.list, ["tipo", "indirizzo"], record);
        };
        var held = $.map(list, label);
        $.each(write.exactly, function (i, record) {
            var at = held.indexOf(label(record));
            if (at < 0) {
                found.push(label(record));
            } else {
                held.splice(at, 1);
            }
        });
        $.merge(found, held);
    },

    // Whether a label of TR850.differences falls under one of the writes.
    _written: function (label, writes) {
        return writes.some(function (write) {
            var own = write.label;
            return label === own || TR850._startsWith(label, own + ".") || TR850._startsWith(label, own + "[")
                || (write.covers !== undefined && write.covers(label));
        });
    },

    // Reads the unit back after the operations named ran and compares: done with
    // { unit, notTaken, elsewhere }, where notTaken lists the writes the unit does not hold
    // and elsewhere the other fields in which it differs from `expected`, the model the
    // operations left; failed with why the unit could not be read.
    checkSave: function (names, args, expected) {
        var d = $.Deferred();
        var writes = TR850.writes(names, args);
        TR850.readConfiguration()
            .done(function (unit) {
                TR850._readKm740Bytes(writes, {}, 0)
                    .done(function (km740) {
                        var elsewhere = $.grep(TR850.differences(expected, unit), function (label) {
                            return !TR850._written(label, writes);
                        });
                        d.resolve({ unit: unit, notTaken: TR850.notTaken(writes, unit, km740), elsewhere: elsewhere });
                    })
                    .fail(d.reject);
            })
            .fail(d.reject);
        return d.promise();
    },

    // The configuration byte of each KM740 written, by address; null for a module that did
    // not give one. No dump holds the byte: the module is asked for it.
    _readKm740Bytes: function (writes, bytes, from) {
        for (var i = from; i < writes.length; i++) {
            if (writes[i].km740 !== undefined) {
                var address = writes[i].km740;
                return TR850.km740reqcfg({ indirizzo: address })
                    .then(function () {
                        return TR850._configure("KM740GETCFG", []);
                    })
                    .then(function (reply) {
                        bytes[address] = TR850._km740Hex(reply);
                        return TR850._readKm740Bytes(writes, bytes, i + 1);
                    });
            }
        }
        return $.Deferred().resolve(bytes).promise();
    }
});
