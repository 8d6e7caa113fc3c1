// The configuration a commissioning job brings one unit to: the template's, with the unit's own
// identity and users unless the technician chose to take the template's, and the values of the
// unit's row of the per-unit table on top.

var CommissioningTarget = {
    // Why a template cannot be used for a unit, as a translation key; null when it can.
    refusal: function (template, unit) {
        var templateLang = String(template.unit.lang || "IT");
        var unitLang = String((unit.versione || {}).lang || "IT");
        return templateLang === unitLang ? null : "job_template_other_language";
    },

    // The target configuration for `unit` (a model read from it). `row` is the table's row
    // for it or null; options: { identity, users } say which of the template's the job takes.
    make: function (template, unit, row, options) {
        var target = $.extend(true, {}, template.configuration);
        var own = BackupFile._withoutLive($.extend(true, {}, unit));
        if (!options.identity) {
            target.nome = own.nome;
            target.numero = own.numero;
        }
        if (!options.users) {
            CommissioningTarget._keepUnitsUsers(target, own);
        }
        var users = {};
        $.each(row === null ? {} : row.cells, function (column, value) {
            var field = CommissioningTable.field(column, template.configuration);
            if (field.user) {
                users[field.key] = $.extend(users[field.key] || {}, CommissioningTarget._entry(field.field, value));
            } else if (field.key !== undefined) {
                CommissioningTable.record(target, field.list, field.key)[field.field] = value;
            } else if (field.list === field.field) {
                target[field.field] = value;
            } else {
                target[field.list][field.field] = value;
            }
        });
        $.each(Object.keys(users).sort(function (a, b) {
            return Number(a) - Number(b);
        }), function (i, place) {
            CommissioningTarget._putUser(target, Number(place), users[place], options.users);
        });
        return target;
    },

    _entry: function (name, value) {
        var entry = {};
        entry[name] = value;
        return entry;
    },

    // The unit keeps its users, their ring assignments and, when the template's names a user
    // the unit lacks, its own rule.
    _keepUnitsUsers: function (target, own) {
        target.utenti = own.utenti || [];
        $.each(target.dos, function (i, output) {
            var ownOutput = (own.dos || []).find(function (d) {
                return String(d.n) === String(output.n);
            });
            output.squilli = ownOutput === undefined ? [] : ownOutput.squilli;
        });
        var rule = target.eseguiComando;
        if (String(rule.n) !== "" && BackupFile._unknownUser(target, rule.utente)) {
            target.eseguiComando = own.eseguiComando || TR850._initialModel().eseguiComando;
        }
        BackupFile._withoutStrayRule(target);
    },

    // A table's user: with the template's users the one at its place in them, and otherwise
    // the unit's user with its number; a new user when there is none.
    _putUser: function (target, place, values, templatesUsers) {
        var user = templatesUsers ? target.utenti[place - 1] : target.utenti.find(function (u) {
            return String(u.numero) === String(values.numero);
        });
        if (user === undefined) {
            user = { numero: "", nome: "", livello: "1", allarmi: "0", ring: "0", abilitazioni: [] };
            target.utenti.push(user);
        }
        var before = String(user.numero);
        $.extend(user, values);
        if (before !== "" && before !== String(user.numero)) {
            CommissioningTarget._renumber(target, before, String(user.numero));
        }
    },

    // Ring assignments and the rule follow a user whose number the table changes.
    _renumber: function (target, before, after) {
        $.each(target.dos, function (i, output) {
            $.each(output.squilli, function (j, ring) {
                if (String(ring.numero) === before) {
                    ring.numero = after;
                }
            });
        });
        if (String(target.eseguiComando.utente) === before) {
            target.eseguiComando.utente = after;
        }
    }
};
