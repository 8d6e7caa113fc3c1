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

    // A text as markup that shows it as it is, for pages built as one piece of markup.
    escaped: function (text) {
        return String(text).replace(/[&<>"']/g, function (c) {
            return "&#" + c.charCodeAt(0) + ";";
        });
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
    // A move is an edit of both lists, told as their change.
    moveOptions: function (from, to) {
        var chosen = from.children("option:selected");
        var limit = to.attr("data-limit");
        if (limit !== undefined) {
            var room = parseInt(limit, 10) - to.children("option").length;
            chosen = chosen.slice(0, Math.max(room, 0));
        }
        if (chosen.length === 0) {
            return;
        }
        to.append(chosen);
        from.add(to).trigger("change");
    },

    // Goes to another page of the tool; edits not saved to the unit are asked about first.
    go: function (page) {
        var leave = function () {
            window.location.href = page;
        };
        if (typeof UnsavedWork !== "undefined") {
            UnsavedWork.ask("leave", leave);
        } else {
            leave();
        }
    },

    // Refuses a typed, pasted or dropped text when the text the field would then hold no
    // longer matches the pattern of the field's data-filter attribute: the selection
    // replaced, the text at the caret, cut to the field's maxlength as the field cuts it.
    attachKeyFilter: function (input) {
        var pattern = Dravik.filterPattern(input);
        if (pattern === null) {
            console.error("Key filter of field " + input.id + " is not a valid pattern: " + $(input).attr("data-filter"));
            return;
        }
        $(input).on("keypress", function (event) {
            // Keys without a character of their own (Enter included) and shortcuts pass.
            if (event.which < 32 || event.ctrlKey || event.metaKey) {
                if (event.which === 13) {
                    Dravik.noteRefusedKey(input, null);
                }
                return true;
            }
            return Dravik._filterInsert(input, pattern, String.fromCharCode(event.which));
        });
        // Where a drop lands, or what a paste brings when the engine does not tell, is known
        // only once it landed: a text that does not match then goes back.
        var before = null;
        input.addEventListener("paste", function (event) {
            var data = event.clipboardData || window.clipboardData;
            var text = data ? data.getData("text/plain") || data.getData("Text") : "";
            if (!text) {
                before = input.value;
            } else if (!Dravik._filterInsert(input, pattern, text)) {
                event.preventDefault();
            }
        });
        input.addEventListener("drop", function () {
            before = input.value;
        });
        input.addEventListener("input", function () {
            if (before === null) {
                return;
            }
            var earlier = before;
            before = null;
            if (input.value !== earlier && !pattern.test(input.value)) {
                var landed = input.value;
                input.value = earlier;
                Dravik.noteRefusedKey(input, landed);
            }
        });
    },

    // Whether the field takes `text` in place of its selection; says so beside it otherwise.
    _filterInsert: function (input, pattern, text) {
        var range = Dravik.selectionOf(input);
        var accepted = Dravik.acceptsInsert(pattern, input.value, range.start, range.end, text, Dravik._maxLength(input));
        Dravik.noteRefusedKey(input, accepted ? null : text);
        return accepted;
    },

    // The selection of a text field, the caret an empty one; at the end when the engine
    // does not tell.
    selectionOf: function (input) {
        var length = String(input.value).length;
        var start = typeof input.selectionStart === "number" ? input.selectionStart : length;
        var end = typeof input.selectionEnd === "number" ? input.selectionEnd : start;
        return { start: Math.min(start, end), end: Math.max(start, end) };
    },

    _maxLength: function (input) {
        var limit = parseInt($(input).attr("maxlength"), 10);
        return isNaN(limit) || limit < 0 ? null : limit;
    },

    // The text a field holding `value` would hold once `inserted` replaced the characters from
    // `start` to `end`. A single-line field keeps within its maxlength and drops line breaks,
    // or, pasted in some engines, turns each into a space (`breaks`).
    textAfterInsert: function (value, start, end, inserted, maxLength, breaks) {
        var text = String(value);
        var added = String(inserted).replace(/\r\n|\r|\n/g, breaks === undefined ? "" : breaks);
        if (maxLength !== null && maxLength !== undefined) {
            added = added.substring(0, Math.max(0, maxLength - (text.length - (end - start))));
        }
        return text.substring(0, start) + added + text.substring(end);
    },

    // Taken only when the field holds a good text whichever way the engine puts line breaks.
    acceptsInsert: function (pattern, value, start, end, inserted, maxLength) {
        return pattern.test(Dravik.textAfterInsert(value, start, end, inserted, maxLength)) &&
            (!/[\r\n]/.test(inserted) || pattern.test(Dravik.textAfterInsert(value, start, end, inserted, maxLength, " ")));
    },

    // A text the filter refuses is not dropped without a word: the field says which one it
    // refused until it takes the next one, after the field's unit if it has one.
    noteRefusedKey: function (input, text) {
        var unit = $(input).next(".fieldUnit");
        var anchor = unit.length > 0 ? unit : $(input);
        var note = anchor.next(".keyRefused");
        if (text === null) {
            note.remove();
            return;
        }
        if (note.length === 0) {
            note = $("<span class='help-inline keyRefused text-error'></span>").insertAfter(anchor);
        }
        var shown = text.length > Dravik._refusedShownChars ? text.substring(0, Dravik._refusedShownChars) + "\u2026" : text;
        note.text(i18n.t("key_refused", { character: shown }));
    },

    _refusedShownChars: 24,

    // The whole-text pattern of a field's data-filter, or null when it is no valid pattern.
    filterPattern: function (input) {
        try {
            return new RegExp("^(?:" + $(input).attr("data-filter") + ")$");
        } catch (e) {
            return null;
        }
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
