// Where two models differ: the model that a save's operations left, compared field by field
// with the model that the unit's next dump gives. A save's own fields are the writes' part
// (6-writes.js); the differences elsewhere are what the unit changed by itself meanwhile.

$.extend(TR850, {
    // Values that change by themselves: current states and counts, the signal, and the
    // KM740 byte, which no dump carries.
    _changing: { stato: true, inizio: true, segnale: true, hex: true },

    // Records of these lists are matched by their identity, not by their place: an operation
    // appends a record that the unit may replace where it stands.
    _recordKeys: {
        utenti: ["numero"],
        ais: ["n"],
        allarmiAi: ["n", "AB"],
        termostato: ["n"],
        dis: ["n"],
        allarmiDi: ["n", "HL"],
        dos: ["n"],
        squilli: ["numero"],
        espansioni: ["tipo", "indirizzo"]
    },

    // The fields of `expected` that `unit` does not hold alike, as paths such as "nome",
    // "rs232.baudrate", "utenti[+39340].ring" or, for a record that only one side has,
    // "utenti[+39340]". Only the fields that `expected` holds count (a user added from a page
    // has no "loop"); values compare loosely, texts without the spaces at their ends, which
    // the dump does not keep.
    differences: function (expected, unit) {
        var found = [];
        TR850._compareFields(expected, unit, "", found, unit);
        return found;
    },

    _compareFields: function (expected, actual, path, found, unit) {
        $.each(expected, function (name, value) {
            TR850._compareValue(name, value, actual[name], path === "" ? name : path + "." + name, found, unit);
        });
    },

    _compareValue: function (name, expected, actual, path, found, unit) {
        if (expected === undefined || TR850._changing.hasOwnProperty(name)) {
            return;
        }
        var same;
        if (name === "abilitazioni") {
            same = Array.isArray(actual) && TR850._arrayToAbilitazioni(expected) === TR850._arrayToAbilitazioni(actual);
        } else if (path === "eseguiComando.utente") {
            same = TR850._sameUser(expected, actual, unit);
        } else if (Array.isArray(expected)) {
            if (Array.isArray(actual)) {
                TR850._compareLists(name, expected, actual, path, found, unit);
                return;
            }
            same = false;
        } else if (expected !== null && typeof expected === "object") {
            if (actual !== null && typeof actual === "object") {
                TR850._compareFields(expected, actual, path, found, unit);
                return;
            }
            same = false;
        } else {
            same = TR850._sameValue(expected, actual, name);
        }
        if (!same) {
            found.push(path);
        }
    },

    // Phone numbers are texts: "+0003" is not "3".
    _phoneFields: { numero: true, centro: true, utente: true },
    _decimal: /^[+-]?[0-9]+(\.[0-9]+)?$/,

    // Texts as the unit keeps them, without the spaces at their ends; numbers as numbers, so
    // that "0500" is 500 and "+50" is 50, as the unit stores them.
    _sameValue: function (expected, actual, name) {
        if (typeof expected === "string" && typeof actual === "string") {
            var sent = TR850._trimSpaces(expected);
            var held = TR850._trimSpaces(actual);
            return sent === held || (!TR850._phoneFields.hasOwnProperty(name) && TR850._decimal.test(sent)
                && TR850._decimal.test(held) && Number(sent) === Number(held));
        }
        return expected == actual;
    },

    // The rule's user: a page stores the user's name, the unit reports the user's number.
    _sameUser: function (expected, actual, unit) {
        if (TR850._sameValue(expected, actual, "utente")) {
            return true;
        }
        var named = $.grep(unit.utenti || [], function (user) {
            return user.nome == expected;
        });
        return named.length > 0 && named[0].numero == actual;
    },

    _recordLabel: function (path, keys, record) {
        return path + "[" + $.map(keys, function (key) {
            return String(record[key]);
        }).join(" ") + "]";
    },

    _compareLists: function (name, expected, actual, path, found, unit) {
        var keys = TR850._recordKeys[name];
        if (keys === undefined) {
            if (expected.length !== actual.length) {
                found.push(path);
                return;
            }
            $.each(expected, function (i, value) {
                TR850._compareValue(String(i), value, actual[i], path + "[" + i + "]", found, unit);
            });
            return;
        }
        // The unit's records by identity, in their order, each matched at most once.
        var waiting = {};
        var identity = function (record) {
            return "k" + $.map(keys, function (key) {
                return String(record[key]);
            }).join("'");
        };
        $.each(actual, function (i, record) {
            var key = identity(record);
            if (!waiting.hasOwnProperty(key)) {
                waiting[key] = { next: 0, places: [] };
            }
            waiting[key].places.push(i);
        });
        var matched = [];
        $.each(expected, function (i, record) {
            var label = TR850._recordLabel(path, keys, record);
            var candidates = waiting[identity(record)];
            if (candidates === undefined || candidates.next === candidates.places.length) {
                found.push(label);
                return;
            }
            var j = candidates.places[candidates.next++];
            matched[j] = true;
            TR850._compareFields(record, actual[j], label, found, unit);
        });
        $.each(actual, function (j, record) {
            if (matched[j] !== true) {
                found.push(TR850._recordLabel(path, keys, record));
            }
        });
    }
});
