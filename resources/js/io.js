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
                localStorage.setItem(StorageKeys[name], value === "n" ? n : value);
            });
            Dravik.go(target.page);
            return false;
        });
    },

    // A failed reading leaves the table as it was, and says why. After a command, a reading
    // that succeeds leaves the command's alert.
    refresh: function (afterCommand) {
        var release = afterCommand === true ? SL.holdCommAlerts() : function () {};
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
    // shows as unknown. The rows are put together off the page with the plain document
    // calls and go in at once: the page is built on every load, with the engine still cold.
    build: function () {
        var model = TR850.tr850;
        var rows = document.createDocumentFragment();
        var state = Offline.active() ? function () {
            return "---";
        } : function (value) {
            return value;
        };
        $.each(model.ais, function (i, ai) {
            rows.appendChild(IoOverview.row("ai", ai, state(ai.stato)));
        });
        $.each(model.termostato, function (i, t) {
            rows.appendChild(IoOverview.row("termostato", t, state(IoOverview.orDashes(t.stato)), [
                IoOverview.box("termostato", t.termostato, "thermostat"), null, IoOverview.box("messterm", t.messterm, "send_sms")]));
        });
        $.each(model.dos, function (i, d) {
            rows.appendChild(IoOverview.row("do", d, state(IoOverview.orDashes(d.stato)), [
                IoOverview.button("mnem0", d.mnem0), null, IoOverview.button("mnem1", d.mnem1)]));
        });
        $.each(model.dis, function (i, di) {
            if (di.modo == 1) {
                rows.appendChild(IoOverview.row("di", di, state(di.stato), [
                    IoOverview.keyedButton("start"),
                    IoOverview.keyed("span", di.enable == 1 ? "start" : "stop"),
                    IoOverview.keyedButton("stop")]));
            } else {
                rows.appendChild(IoOverview.row("di", di, state(IoOverview.orDashes(di.stato == 1 ? di.mnem1 : di.mnem0))));
            }
        });
        var body = document.getElementById("tableIo");
        $(body).empty();
        body.appendChild(rows);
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

    // Name, value and three quick cells.
    row: function (rowClass, record, value, quickCells) {
        var row = IoOverview.element("tr", rowClass);
        row.setAttribute("data-n", IoOverview.text(record.n));
        row.appendChild(IoOverview.element("td", "", record.etichetta));
        row.appendChild(IoOverview.element("td", "", value));
        for (var i = 0; i < 3; i++) {
            var cell = row.appendChild(IoOverview.element("td", "quick"));
            if (quickCells && quickCells[i]) {
                cell.appendChild(quickCells[i]);
            }
        }
        return row;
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

    button: function (buttonClass, text) {
        var button = IoOverview.element("button", "btn btn-small " + buttonClass, text);
        button.type = "button";
        return button;
    },

    keyedButton: function (key) {
        var button = IoOverview.keyed("button", key);
        button.type = "button";
        button.className = "btn btn-small " + key;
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
