// The user page: a new user, or the user whose number the users list left under
// StorageKeys.currentUserNumber, with the inputs and outputs a standard user may use, the
// ring behaviour of one output for this user and the status reply to a ring.
//
// The unit changes a user only by deleting and adding it again. When a save fails after the
// deletion went through, the user is gone from the unit: the form keeps what was typed and
// the next save adds the user without deleting anything first.

var User = {
    filled: false,
    ringFilled: false,

    start: function () {
        if (getOS() === OS_MAC) {
            checkboxToSelect("ring");
        }
        User.showVariables();
        Dravik.byId("livello").on("change", User.showVariables);
        $("#formUtente").on("submit", User.save);
        TR850.init().progress(User.fillOnce);
    },

    // Only standard users have a list of variables.
    showVariables: function () {
        $(".fHook_abilitazioni").toggle(Dravik.byId("livello").val() === "2");
    },

    // The form is filled from the first model the page gets; a later reload of the model
    // leaves what the user may have typed.
    fillOnce: function (ready) {
        if (ready !== true || User.filled) {
            return;
        }
        User.filled = true;
        User.fill(TR850.tr850);
    },

    fill: function (model) {
        User.fillChoices(model);
        var numero = PageStorage.local.text(StorageKeys.currentUserNumber);
        var utente = null;
        $.each(model.utenti, function (i, candidate) {
            if (numero !== null && candidate.numero == numero) {
                utente = candidate;
            }
        });
        if (utente === null) {
            return;
        }
        $("#nome").val(utente.nome);
        $("#numero").val(utente.numero);
        User.choose("allarmi", utente.allarmi);
        User.choose("livello", utente.livello);
        User.showVariables();
        setCheckbox("ring", utente.ring);
        User.selectVariables(utente.abilitazioni || []);
        User.showRing(model, utente.numero);
    },

    // Inputs and outputs as variables, outputs also as the ring's output; the texts are the
    // labels the unit gave them. An input the unit lists both as a measuring input and as a
    // thermostat is one variable.
    fillChoices: function (model) {
        var available = Dravik.byId("availableInputs").empty();
        var outputs = Dravik.byId("squillo_n").empty();
        var option = function (list, value, text) {
            $("<option></option>").val(value).text(text).appendTo(list);
        };
        $.each(model.ais, function (i, input) {
            option(available, "AI" + input.n, input.etichetta);
        });
        $.each(model.termostato, function (i, thermostat) {
            if (TR850._findByN(model.ais, thermostat.n) === undefined) {
                option(available, "AI" + thermostat.n, thermostat.etichetta);
            }
        });
        $.each(model.dis, function (i, input) {
            option(available, "DI" + input.n, input.etichetta);
        });
        $.each(model.dos, function (i, output) {
            option(available, "DO" + output.n, output.etichetta);
            option(outputs, output.n, output.etichetta);
        });
    },

    // A value the list does not offer leaves the list as it was.
    choose: function (id, value) {
        var list = Dravik.byId(id);
        var offered = list.children("option").filter(function () {
            return this.value === String(value);
        });
        if (offered.length > 0) {
            list.val(String(value));
        }
    },

    // The user's variables move to the right list in text order (AI10 before AI2).
    selectVariables: function (abilitazioni) {
        var available = Dravik.byId("availableInputs");
        var selected = Dravik.byId("abilitazioni");
        $.each($.map(abilitazioni, String).sort(), function (i, identifier) {
            available.children("option").filter(function () {
                return this.value === identifier;
            }).first().appendTo(selected);
        });
    },

    showRing: function (model, numero) {
        var ring = User.ringOf(model, numero);
        if (ring !== null) {
            User.choose("squillo_modo", ring.modo);
            User.choose("squillo_n", ring.n);
            User.ringFilled = true;
        }
    },

    collectUser: function () {
        var livello = Dravik.byId("livello").val();
        return {
            nome: $("#nome").val(),
            numero: $("#numero").val(),
            allarmi: Dravik.byId("allarmi").val(),
            livello: livello,
            ring: getCheckboxVal("ring"),
            abilitazioni: livello === "2"
                ? Dravik.byId("abilitazioni").children("option").map(function () {
                    return this.value;
                }).get()
                : []
        };
    },

    holds: function (numero) {
        return User.userOf(numero) !== undefined;
    },

    userOf: function (numero) {
        return TR850.tr850.utenti.find(function (utente) {
            return utente.numero == numero;
        });
    },

    // The first ring assignment of a number, outputs in model order, or null.
    ringOf: function (model, numero) {
        var found = null;
        $.each(model.dos, function (i, output) {
            $.each(output.squilli || [], function (j, squillo) {
                if (squillo.numero == numero) {
                    found = { n: output.n, modo: squillo.modo };
                    return false;
                }
                return true;
            });
            return found === null;
        });
        return found;
    },

    // The ring assignment a save sends, or null. It goes with the user when the form was
    // filled with the user's ring or the technician picked one: the lists' first options are
    // no assignment the unit reported.
    ringSent: function (numero) {
        var output = Dravik.byId("squillo_n").val();
        var picked = Dravik.edited("squillo_modo") || Dravik.edited("squillo_n");
        if (output === null || output === undefined || !(picked || User.ringFilled)) {
            return null;
        }
        return { n: output, numero: numero, modo: Dravik.byId("squillo_modo").val() };
    },

    // The steps of a save. The stored number is deleted first only while the unit still
    // holds it. A unit may drop a deleted user's ring assignments with it: a user added again
    // under its number gets those of the other outputs again, as the unit held them.
    steps: function (stored, utente) {
        var names = [];
        var args = [];
        var deleted = stored !== null && User.holds(stored);
        if (deleted) {
            names.push("deleteUser");
            args.push([stored]);
        }
        names.push("addUser");
        args.push([utente]);
        var ring = User.ringSent(utente.numero);
        if (ring !== null) {
            names.push("setSquillo");
            args.push([ring]);
        }
        if (deleted && stored == utente.numero) {
            $.each(TR850.tr850.dos, function (i, output) {
                $.each(output.squilli || [], function (j, squillo) {
                    if (squillo.numero == stored && (ring === null || String(output.n) !== String(ring.n))) {
                        names.push("setSquillo");
                        args.push([{ n: output.n, numero: utente.numero, modo: squillo.modo }]);
                    }
                });
            });
        }
        names.push("setRing");
        args.push([utente]);
        return { names: names, args: args };
    },

    // Whether a save would only write again what the unit holds for the stored user and
    // its ring.
    unchanged: function (stored, utente) {
        var held = stored === null ? undefined : User.userOf(stored);
        if (!Dravik.sameRecord(utente, held, ["numero", "nome", "allarmi", "livello", "ring"])
                || User.variables(utente) !== User.variables(held)) {
            return false;
        }
        var ring = User.ringSent(utente.numero);
        var heldRing = User.ringOf(TR850.tr850, utente.numero);
        return ring === null || (heldRing !== null && Dravik.sameRecord(ring, heldRing, ["n", "modo"]));
    },

    // A user's variables in text order, as one text; the unit reports none as one empty text.
    variables: function (utente) {
        return $.grep($.map(utente.abilitazioni || [], String), Boolean).sort().join(" ");
    },

    // The user's name and number as the unit holds them are taken unchecked; a number that
    // belongs to another user is refused, since the unit would put this user in its place.
    // A user saved as the unit holds it sends nothing.
    save: function (event) {
        event.preventDefault();
        var utente = User.collectUser();
        var stored = PageStorage.local.text(StorageKeys.currentUserNumber);
        if (!FieldCheck.accepts(["nome", "numero"], stored === null ? undefined : User.userOf(stored))) {
            return;
        }
        var holder = User.userOf(utente.numero);
        if (holder !== undefined && holder.numero != stored) {
            FieldCheck.refuse("numero", i18n.t("user_number_taken", { nome: holder.nome, numero: holder.numero }));
            return;
        }
        if (User.unchanged(stored, utente)) {
            PageMessage.save([], []);
            return;
        }
        var held = stored !== null && User.holds(stored);
        var steps = User.steps(stored, utente);
        PageMessage.save(steps.names, steps.args)
            .done(function () {
                PageStorage.local.setText(StorageKeys.currentUserNumber, utente.numero);
            })
            .fail(function () {
                User.failed(stored, held, utente);
            });
    },

    // After a failed save the model holds what the unit holds (the check of a save makes
    // it the unit's when they differ). Once the unit holds the user under the new number,
    // the next save replaces that one; when it holds the user under neither number, the
    // message says so and the next save only adds.
    failed: function (stored, held, utente) {
        if (User.holds(utente.numero)) {
            PageStorage.local.setText(StorageKeys.currentUserNumber, utente.numero);
        } else if (held && !User.holds(stored)) {
            PageMessage.show(PageMessage.box().text() + " " + i18n.t("user_not_on_unit", { numero: stored }));
        }
    }
};

$(User.start);
