// Inputs and outputs overview: every analog input, thermostat, digital output and digital
// input with its current value, the quick actions, and the way to each item's own page.

var IoOverview = {
    // Where a click on a row of each class leads, and what it leaves for that page: values
    // under StorageKeys members, "n" standing for the row's number.
    targets: {
        ai: { page: "ai.html", keys: { currentAi: "n", isTermostato: "false" } },
        termostato: { page: "ai.html", keys: { currentAi: "n", isTermostato: "true" } },
        di: { page: "di.html", keys: { currentDi: "n" } },
        do: { page: "do.html", keys: { currentDo: "n" } }
    },

    start: function () {
        var table = $("#tableIo");
        table.on("click", "tr", IoOverview.openRow);
        table.on("click", "input.termostato", function () {
            IoOverview.switchThermostat(this, "termostato");
        });
        table.on("click", "input.messterm", function () {
            IoOverview.switchThermostat(this, "messterm");
        });
        IoOverview.bindButton(table, "start", "start");
        IoOverview.bindButton(table, "stop", "stop");
        IoOverview.bindButton(table, "mnem0", "off");
        IoOverview.bindButton(table, "mnem1", "on");
        $("#stato").on("click", IoOverview.refresh);
        TR850.init().progress(function () {
            IoOverview.build();
            IoOverview.refresh();
        });
    },

    bindButton: function (table, buttonClass, operation) {
        table.on("click", "button." + buttonClass, function () {
            IoOverview.quick(TR850[operation](IoOverview.rowNumber(this)));
        });
    },

    rowNumber: function (element) {
        return $(element).closest("tr").attr("data-n");
    },

    // A quick command's effect shows at once: once the unit took it, the table is read
    // again from the unit, the command's success alert staying. A failed one changes nothing.
    quick: function (promise) {
        PageMessage.follow(promise, "alert_done");
        promise.done(function () {
            IoOverview.refresh(true);
        });
        return promise;
    },

    // A box whose command failed shows again what the unit has.
    switchThermostat: function (box, operation) {
        var on = box.checked;
        IoOverview.quick(TR850[operation](IoOverview.rowNumber(box), on ? "ON" : "OFF")).fail(function () {
            box.checked = !on;
        });
    },

    // A click on a row's own controls (or their labels) stays on this page.
    openRow: function (event) {
        if ($(event.target).closest("input, button, label").length > 0) {
            return;
        }
        var row = $(this);
        var n = row.attr("data-n");
        $.each(IoOverview.targets, function (rowClass, target) {
            if (!row.hasClass(rowClass)) {
                return true;
            }
            $.each(target.keys, function (name, value) {
                PageStorage.local.setText(StorageKeys[name], value === "n" ? n : value);
            });
            Dravik.go(target.page);
            return false;
        });
    },

    // A failed reading leaves the table as it was, and says why. After a command, a reading
    // that succeeds leaves the command's alert.
    refresh: function (afterCommand) {
        var release = afterCommand === true ? Alerts.hold() : function () {};
        var reading = TR850.loadConfiguration();
        PageMessage.follow(reading);
        reading.done(IoOverview.build)
            .done(function () {
                release();
            })
            .fail(function () {
                release(SL.lastExchangeFailed() ? false : undefined);
            });
    },

    // Offline the states are a stand-in unit's, which measures and switches nothing: each
    // shows as unknown, with no unit of measure and no output state marked. The rows are put
    // together off the page with the plain document calls and go in at once: the page is
    // built on every load, with the engine still cold.
    build: function () {
        var model = TR850.tr850;
        var offline = Offline.active();
        var rows = document.createDocumentFragment();
        var state = offline ? function () {
            return "---";
        } : function (value) {
            return value;
        };
        $.each(model.ais, function (i, ai) {
            rows.appendChild(IoOverview.row("ai", ai, state(ai.stato), null, ai.um));
        });
        $.each(model.termostato, function (i, t) {
            rows.appendChild(IoOverview.row("termostato", t, state(IoOverview.orDashes(t.stato)), [
                IoOverview.box("termostato", t.termostato, "thermostat"), null, IoOverview.box("messterm", t.messterm, "send_sms")],
                IoOverview.thermostatUnit));
        });
        $.each(model.dos, function (i, d) {
            var stato = offline ? undefined : IoOverview.outputState(d);
            rows.appendChild(IoOverview.row("do", d, state(IoOverview.orDashes(d.stato)), [
                IoOverview.button("mnem0", d.mnem0, stato === "0"), null, IoOverview.button("mnem1", d.mnem1, stato === "1")]));
        });
        $.each(model.dis, function (i, di) {
            if (di.modo == 1) {
                rows.appendChild(IoOverview.row("di", di, state(di.stato), [
                    IoOverview.keyedButton("start", di.enable == 1),
                    IoOverview.keyed("span", di.enable == 1 ? "start" : "stop"),
                    IoOverview.keyedButton("stop", di.enable != 1)]));
            } else {
                rows.appendChild(IoOverview.row("di", di, state(IoOverview.orDashes(di.stato == 1 ? di.mnem1 : di.mnem0))));
            }
        });
        var body = document.getElementById("tableIo");
        $(body).empty();
        body.appendChild(rows);
    },

    // The unit reports a thermostat's temperature in degrees Celsius.
    thermostatUnit: "\u00b0C",

    // Which state an output is in, "0" or "1", as far as its state's text tells: undefined
    // when the text is both states' (or neither's).
    outputState: function (output) {
        var text = IoOverview.text(output.stato);
        var open = text === IoOverview.text(output.mnem0);
        var closed = text === IoOverview.text(output.mnem1);
        if (open === closed) {
            return undefined;
        }
        return open ? "0" : "1";
    },

    // An element with a text: values from the unit go in as text.
    element: function (tag, className, text) {
        var element = document.createElement(tag);
        if (className) {
            element.className = className;
        }
        if (text !== undefined) {
            element.textContent = IoOverview.text(text);
        }
        return element;
    },

    // Name, value (with its unit of measure, when the value is known) and three quick cells.
    row: function (rowClass, record, value, quickCells, unit) {
        var row = IoOverview.element("tr", rowClass);
        row.setAttribute("data-n", IoOverview.text(record.n));
        row.appendChild(IoOverview.element("td", "", record.etichetta));
        var valueCell = row.appendChild(IoOverview.element("td", "", value));
        if (IoOverview.text(unit) !== "" && IoOverview.isKnown(value)) {
            valueCell.appendChild(document.createTextNode(" "));
            valueCell.appendChild(IoOverview.element("span", "unit", unit));
        }
        for (var i = 0; i < 3; i++) {
            var cell = row.appendChild(IoOverview.element("td", "quick"));
            if (quickCells && quickCells[i]) {
                cell.appendChild(quickCells[i]);
            }
        }
        return row;
    },

    // "---" stands for no value, "..." for one the unit has not measured yet.
    isKnown: function (value) {
        var text = IoOverview.text(value);
        return text !== "" && text !== "---" && text !== "...";
    },

    box: function (boxClass, value, key) {
        var box = IoOverview.element("input", boxClass);
        box.type = "checkbox";
        box.checked = value == 1;
        var label = IoOverview.element("label", "checkbox inline");
        label.appendChild(box);
        label.appendChild(document.createTextNode(" "));
        label.appendChild(IoOverview.keyed("span", key));
        return label;
    },

    button: function (buttonClass, text, active) {
        var button = IoOverview.element("button", "btn btn-small " + buttonClass, text);
        button.type = "button";
        return IoOverview.markActive(button, active);
    },

    // The translated text has an element of its own, which a change of language rewrites
    // leaving the tick in place.
    keyedButton: function (key, active) {
        var button = IoOverview.element("button", "btn btn-small " + key);
        button.type = "button";
        button.appendChild(IoOverview.keyed("span", key));
        return IoOverview.markActive(button, active);
    },

    // The button of the state the unit is in shows pressed, with a tick before its text, so
    // that it reads without telling shades apart.
    markActive: function (button, active) {
        button.setAttribute("aria-pressed", active ? "true" : "false");
        if (active) {
            $(button).addClass("active");
            button.insertBefore(IoOverview.element("span", "activeMark", "\u2713 "), button.firstChild);
        }
        return button;
    },

    // Translated now, and again by a later change of language.
    keyed: function (tag, key) {
        var element = IoOverview.element(tag, "", i18n.t(key));
        element.setAttribute("data-i18n", key);
        return element;
    },

    text: function (value) {
        return value === undefined || value === null ? "" : String(value);
    },

    orDashes: function (value) {
        var text = IoOverview.text(value);
        return text === "" ? "---" : text;
    }
};

$(IoOverview.start);
