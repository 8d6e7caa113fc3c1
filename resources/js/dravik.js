// Page preparation shared by every page, and the helpers the pages use for their
// switches, for what a save sends and for the expansion configuration byte.

var Dravik = {
    // Prepares the page when its document is ready, in this order.
    prepare: function () {
        window.OS_OTHER = -1;
        window.OS_MAC = 0;
        window.OS_LINUX = 1;
        // The page starts below the fixed top bar and the content reaches down to the footer
        // by the style sheet (dravik.css), without laying the page out while it loads.
        if ($("body").hasClass("consoleBody")) {
            Dravik.fitTopBar();
        }
        $(window).on("resize", Dravik.fitTopBar);
        $(".tooltipMsg").tooltip();
        $("input[type=file]").each(function () {
            Dravik.prepareFileInput(this);
        });
        $(".multiBoxBody").each(function () {
            Dravik.preparePicker(this);
        });
        $("input[type=text][data-filter]").each(function () {
            Dravik.attachKeyFilter(this);
        });
        $(document).on("input change", "input, select, textarea", Dravik.markEdited);
        Dravik.disableContextMenu();
    },

    byId: function (id) {
        return $(document.getElementById(id));
    },

    // The configuration pages are too wide for their bar to wrap; the console's narrow bar
    // may, and the page then starts lower.
    fitTopBar: function () {
        var bar = $(".navbar-fixed-top");
        if (bar.length > 0) {
            $("body").css("padding-top", bar.outerHeight() + 30);
        }
    },

    disableContextMenu: function () {
        $("body").on("contextmenu", false);
        $(document).on("mousedown", function (event) {
            return event.which !== 3;
        });
    },

    // The file input keeps working (zero width, not hidden) behind a read-only text box
    // for the file the native file dialog chose; the dialog left its full path in
    // QWebPageCustomFilePath.
    prepareFileInput: function (input) {
        var file = $(input);
        var id = file.attr("id");
        var text = $("<input type='text' readonly>").attr("id", id + "fakefileTxt");
        var button = $("<a href='#' class='btn' data-i18n='select_file'></a>")
            .attr("id", id + "fakefileBtn")
            .text(i18n.t("select_file"));
        file.after(text, button);
        file.css("width", 0);
        button.on("click", function (event) {
            event.preventDefault();
            input.click();
        });
        // The box shows the file's name; the full path is its tooltip and what Dravik.filePath gives.
        file.on("change", function () {
            var path = window.QWebPageCustomFilePath;
            path = typeof path === "string" ? path : input.value;
            text.val(Dravik.fileName(path)).attr("title", path).data("path", path);
        });
        if (file.hasClass("withSubmitBtn")) {
            Dravik.prepareFileSubmit(file.parent().children("input[type=submit]").first());
        }
    },

    // The path chosen through the file input with this id, "" before any.
    filePath: function (id) {
        var path = $(document.getElementById(id + "fakefileTxt")).data("path");
        return typeof path === "string" ? path : "";
    },

    // The last part of a path, whichever separator the system uses.
    fileName: function (path) {
        return String(path).replace(/^.*[\\/]/, "");
    },

    prepareFileSubmit: function (submit) {
        var button = $("<a href='#' class='btn'></a>")
            .attr("id", submit.attr("id") + "fakefileSubmit")
            .text(submit.val());
        submit.after(button);
        submit.css({ width: 0, margin: 0, padding: 0, border: 0 });
        button.on("click", function (event) {
            event.preventDefault();
            submit.click();
        });
    },

    // Two lists side by side: the left one offers, the right one holds the choice.
    preparePicker: function (body) {
        var lists = $(body).children("select");
        var left = lists.first();
        var right = lists.last();
        var buttons = $(body).children("div").first().children();
        var toRight = function () {
            Dravik.moveOptions(left, right);
        };
        var toLeft = function () {
            Dravik.moveOptions(right, left);
        };
        left.on("dblclick", toRight);
        right.on("dblclick", toLeft);
        buttons.eq(0).on("click", function (event) {
            event.preventDefault();
            toRight();
        });
        buttons.eq(2).on("click", function (event) {
            event.preventDefault();
            toLeft();
        });
        // The page's own submit handlers are bound later, so this one runs first.
        $("input[type=submit]").on("click", function () {
            right.children("option").prop("selected", true);
        });
    },

    // One option per numbered record of the model (an output, an input), its label as text.
    numberedOptions: function (records) {
        return $.map(records, function (record) {
            return $("<option></option>").val(record.n).text(record.etichetta)[0];
        });
    },

    // Moves the selected options, in their order, as far as the target's data-limit allows.
    moveOptions: function (from, to) {
        var chosen = from.children("option:selected");
        var limit = to.attr("data-limit");
        if (limit !== undefined) {
            var room = parseInt(limit, 10) - to.children("option").length;
            chosen = chosen.slice(0, Math.max(room, 0));
        }
        to.append(chosen);
    },

    // Refuses a typed character when the text it would give no longer matches the
    // pattern of the field's data-filter attribute.
    attachKeyFilter: function (input) {
        var pattern = Dravik.filterPattern(input);
        if (pattern === null) {
            console.error("Key filter of field " + input.id + " is not a valid pattern: " + $(input).attr("data-filter"));
            return;
        }
        $(input).on("keypress", function (event) {
            var accepted = Dravik.acceptsKey(pattern, input.value, event);
            Dravik.noteRefusedKey(input, accepted || event.which === 13 ? null : String.fromCharCode(event.which));
            return accepted;
        });
    },

    // A character the filter refuses is not dropped without a word: the field says which
    // one it refused until it takes the next one, after the field's unit if it has one.
    noteRefusedKey: function (input, character) {
        var unit = $(input).next(".fieldUnit");
        var anchor = unit.length > 0 ? unit : $(input);
        var note = anchor.next(".keyRefused");
        if (character === null) {
            note.remove();
            return;
        }
        if (note.length === 0) {
            note = $("<span class='help-inline keyRefused text-error'></span>").insertAfter(anchor);
        }
        note.text(i18n.t("key_refused", { character: character }));
    },

    // The whole-text pattern of a field's data-filter, or null when it is no valid pattern.
    filterPattern: function (input) {
        try {
            return new RegExp("^(?:" + $(input).attr("data-filter") + ")$");
        } catch (e) {
            return null;
        }
    },

    acceptsKey: function (pattern, current, event) {
        if (event.which === 13) {
            return false;
        }
        // Keys without a character of their own (and shortcuts) pass unfiltered.
        if (event.which < 32 || event.ctrlKey || event.metaKey) {
            return true;
        }
        return pattern.test(current + String.fromCharCode(event.which));
    },

    // A field the user typed, pasted, picked or ticked something in. Filling a form from the
    // model sets values without events, so it marks nothing.
    markEdited: function () {
        $(this).data("edited", true);
    },

    edited: function (id) {
        return Dravik.byId(id).data("edited") === true;
    },

    // Whether a form value goes to the unit: it differs (loosely) from what the model holds,
    // or the model holds nothing for it, because the unit did not report it, and the user
    // edited the field. What the unit did not report is never sent on the form's say-so.
    changed: function (id, value, held) {
        if (held === undefined || held === null) {
            return Dravik.edited(id);
        }
        return value != held;
    },

    // Whether the record a form would send is the one the model holds: the given fields
    // alike (loosely). Without a held record, the form's record is new.
    sameRecord: function (record, held, fields) {
        return held !== undefined && held !== null && fields.every(function (field) {
            return record[field] == held[field];
        });
    },

    // The same for a switch (a checkbox, or its selector on a Mac): a model value that is
    // no flag counts as not reported.
    switchChanged: function (id, held) {
        var flag = held === 0 || held === 1 || held === "0" || held === "1";
        return Dravik.changed(id, getCheckboxVal(id), flag ? held : undefined);
    },

    isOn: function (val) {
        var text = String(val);
        return text.toUpperCase() === "ON" || text === "1";
    }
};

function getOS() {
    var platform = String(navigator.platform);
    if (platform.indexOf("Mac") === 0) {
        return OS_MAC;
    }
    if (platform.indexOf("Linux") === 0) {
        return OS_LINUX;
    }
    return OS_OTHER;
}

function checkboxToSelect(id) {
    var box = Dravik.byId(id);
    var select = $("<select></select>").attr("id", id);
    $("<option value='0' class='disable' data-i18n='disable' selected></option>").text(i18n.t("disable")).appendTo(select);
    $("<option value='1' class='enable' data-i18n='enable'></option>").text(i18n.t("enable")).appendTo(select);
    box.closest("label").removeClass("checkbox").addClass("checkbox_mac");
    box.replaceWith(select);
}

function setCheckbox(id, val, idOpt, valOpt) {
    var on = Dravik.isOn(val);
    var field = Dravik.byId(id);
    if (getOS() === OS_MAC) {
        field.children("option.enable").prop("selected", on);
        field.children("option.disable").prop("selected", !on);
    } else {
        field.prop("checked", on);
    }
    if (idOpt !== undefined) {
        var companion = Dravik.byId(idOpt);
        if (on) {
            companion.val(valOpt).show();
        } else {
            companion.val("").hide();
        }
    }
}

function getCheckboxVal(id) {
    var field = Dravik.byId(id);
    if (getOS() === OS_MAC) {
        return String(field.val());
    }
    return field.prop("checked") ? "1" : "0";
}

function bin2hex(num) {
    var bits = String(num);
    if (!/^[01]+$/.test(bits)) {
        throw new Error("bin2hex: \"" + bits + "\" is not a binary number");
    }
    while (bits.length % 4 !== 0) {
        bits = "0" + bits;
    }
    var hex = "";
    for (var i = 0; i < bits.length; i += 4) {
        hex += parseInt(bits.substr(i, 4), 2).toString(16);
    }
    return hex.replace(/^0+(?=.)/, "");
}

function hex2bin(num) {
    var hex = String(num);
    if (!/^[0-9a-fA-F]+$/.test(hex)) {
        throw new Error("hex2bin: \"" + hex + "\" is not a hexadecimal number");
    }
    var bits = "";
    for (var i = 0; i < hex.length; i++) {
        bits += ("000" + parseInt(hex.charAt(i), 16).toString(2)).slice(-4);
    }
    bits = bits.replace(/^0+/, "");
    while (bits.length < 8) {
        bits = "0" + bits;
    }
    return bits;
}

$(Dravik.prepare);
