// Edits the unit does not hold yet. A page's form (one with a submit button, not marked
// data-unsaved="ignore") has unsaved edits while its fields differ from what they held when
// the page last filled them from the model or last saved them. Such a form shows it, and so
// does the page's heading; leaving the page, reading the unit again or closing the window
// asks first: save, discard or stay. "Revert" puts back what the form held.
//
// A page that fills a form later than from the model's load (an answer of its own) takes
// that as the form's saved state with UnsavedWork.baseline(form).

var UnsavedWork = {
    // Per form element (by its index among forms()), the fields' state it is compared with.
    _baselines: [],
    // The form whose submit button was just clicked or which was just submitted.
    _submitting: null,
    // What the open question goes on with, once answered, and what it asked about.
    _pending: null,
    _pendingWhat: null,

    start: function () {
        if ($("body").hasClass("consoleBody")) {
            return;
        }
        document.addEventListener("click", UnsavedWork._noteSubmitClick, true);
        document.addEventListener("submit", UnsavedWork._noteSubmit, true);
        document.addEventListener("click", UnsavedWork._guardLink, true);
        $(document).on("input change", "#content-page form", UnsavedWork.refresh);
        if (typeof TR850 !== "undefined") {
            $(TR850).on("filling", UnsavedWork._beforeFill).on("filled", UnsavedWork._afterFill);
        }
        if (typeof PageMessage !== "undefined") {
            $(PageMessage).on("saving", UnsavedWork._saving);
        }
        UnsavedWork.forms().each(function () {
            UnsavedWork._addRevert(this);
        });
        // After the page's own start, which fills its forms from a stored model.
        $(function () {
            UnsavedWork.baseline();
        });
    },

    forms: function () {
        return $("#content-page form").filter(function () {
            return $(this).attr("data-unsaved") !== "ignore" && $(this).find("input[type=submit]").length > 0;
        });
    },

    // The fields whose values the technician edits.
    _fields: function (form) {
        return $(form).find("input, select, textarea").filter(function () {
            var type = String(this.type).toLowerCase();
            return ["submit", "button", "file", "hidden", "reset", "image"].indexOf(type) < 0 && !this.readOnly;
        });
    },

    // A field's state: its text, whether it is ticked, or for a list that holds a choice
    // (the two-list picker) the options it holds.
    _fieldState: function (field) {
        var type = String(field.type).toLowerCase();
        if (type === "checkbox" || type === "radio") {
            return field.checked ? "1" : "0";
        }
        if (field.tagName === "SELECT" && field.multiple) {
            return $.map($(field).children("option"), function (option) {
                return option.value;
            }).join("\n");
        }
        return String(field.value === null ? "" : field.value);
    },

    _state: function (form) {
        return $.map(UnsavedWork._fields(form), function (field) {
            return UnsavedWork._fieldState(field);
        });
    },

    _indexOf: function (form) {
        return UnsavedWork.forms().index(form);
    },

    // The form's fields as they are now become its saved state; without a form, every form's.
    baseline: function (form) {
        var forms = form === undefined ? UnsavedWork.forms() : $(form);
        forms.each(function () {
            UnsavedWork._baselines[UnsavedWork._indexOf(this)] = UnsavedWork._state(this);
        });
        UnsavedWork.refresh();
    },

    // The fields of a form that differ from its saved state.
    changedFields: function (form) {
        var base = UnsavedWork._baselines[UnsavedWork._indexOf(form)];
        if (base === undefined) {
            return [];
        }
        var fields = UnsavedWork._fields(form);
        if (fields.length !== base.length) {
            return fields.get();
        }
        return $.grep(fields.get(), function (field, i) {
            return UnsavedWork._fieldState(field) !== base[i];
        });
    },

    // With `what` "read" or "pluggedin", only the forms a reading would refill: a form marked
    // data-read="keeps" keeps what was typed over a reading (the user page).
    dirtyForms: function (what) {
        var reading = what === "read" || what === "pluggedin";
        return UnsavedWork.forms().filter(function () {
            return !(reading && $(this).attr("data-read") === "keeps") && UnsavedWork.changedFields(this).length > 0;
        });
    },

    any: function (what) {
        return UnsavedWork.dirtyForms(what).length > 0;
    },

    // The marks: on each form with edits, beside the page's heading, and its Revert button.
    refresh: function () {
        var dirty = false;
        UnsavedWork.forms().each(function () {
            var edited = UnsavedWork.changedFields(this).length > 0;
            dirty = dirty || edited;
            $(this).toggleClass("unsavedForm", edited);
            $(this).find(".revertForm").css("visibility", edited ? "visible" : "hidden");
        });
        var marker = $("#unsavedMarker");
        if (dirty && marker.length === 0) {
            $("#head-content .h3-top").append(" ",
                $("<span id='unsavedMarker' class='label label-warning' data-i18n='unsaved_changes'></span>").text(i18n.t("unsaved_changes")));
        } else if (!dirty) {
            marker.remove();
        }
    },

    // Beside the form's save button, taking its room even while hidden, so nothing moves.
    _addRevert: function (form) {
        var save = $(form).find("input[type=submit]").last();
        $("<button type='button' class='btn revertForm' data-i18n='revert'></button>").text(i18n.t("revert"))
            .css("visibility", "hidden")
            .on("click", function () {
                UnsavedWork.revert(form);
            })
            .insertAfter(save).before(" ");
    },

    // The form's fields back to their saved state, with what depends on them (a switch's
    // period, a list shown for a level).
    revert: function (form) {
        var base = UnsavedWork._baselines[UnsavedWork._indexOf(form)];
        var fields = UnsavedWork._fields(form);
        if (base === undefined || fields.length !== base.length) {
            return;
        }
        var pickerOptions = {};
        fields.filter("select[multiple]").children("option").each(function () {
            pickerOptions[this.value] = this;
        });
        fields.each(function (i, field) {
            if (UnsavedWork._fieldState(field) === base[i]) {
                return;
            }
            var type = String(field.type).toLowerCase();
            if (type === "checkbox" || type === "radio") {
                field.checked = base[i] === "1";
            } else if (field.tagName === "SELECT" && field.multiple) {
                $.each(base[i] === "" ? [] : base[i].split("\n"), function (j, value) {
                    if (pickerOptions.hasOwnProperty(value)) {
                        field.appendChild(pickerOptions[value]);
                    }
                });
            } else {
                $(field).val(base[i]);
            }
            $(field).trigger("change");
        });
        fields.removeData("edited");
        $(form).find(".keyRefused").remove();
        UnsavedWork.refresh();
    },

    // Remembers which form a save comes from: its button's click, or its submission.
    _noteSubmitClick: function (event) {
        var target = event.target;
        if (target && target.form && String(target.type).toLowerCase() === "submit") {
            UnsavedWork._noteForm(target.form);
        }
    },

    _noteSubmit: function (event) {
        UnsavedWork._noteForm(event.target);
    },

    _noteForm: function (form) {
        UnsavedWork._submitting = form;
        setTimeout(function () {
            UnsavedWork._submitting = null;
        }, 0);
    },

    // A save that the unit took whole leaves the form holding what the unit holds.
    _saving: function (event, outcome) {
        var form = UnsavedWork._submitting;
        if (form === null || UnsavedWork._indexOf(form) < 0) {
            return;
        }
        outcome.done(function () {
            UnsavedWork.baseline(form);
        });
        if (UnsavedWork._saveStarted !== null) {
            UnsavedWork._saveStarted(outcome);
        }
    },

    // A reading refills the forms that show the model; a form the page leaves as typed (the
    // user page keeps what was typed) keeps its saved state.
    _statesBeforeFill: null,

    _beforeFill: function () {
        UnsavedWork._statesBeforeFill = UnsavedWork.forms().map(function () {
            return [UnsavedWork._state(this)];
        }).get();
    },

    _afterFill: function () {
        var before = UnsavedWork._statesBeforeFill;
        UnsavedWork._statesBeforeFill = null;
        UnsavedWork.forms().each(function (i) {
            var now = UnsavedWork._state(this);
            if (before === null || before[i] === undefined || before[i].join("\u0000") !== now.join("\u0000")) {
                UnsavedWork._baselines[i] = now;
            }
        });
        UnsavedWork.refresh();
    },

    // A link to another page of the tool, followed only once the question is answered.
    _guardLink: function (event) {
        var link = $(event.target).closest("a[href]");
        if (link.length === 0 || event.defaultPrevented || UnsavedWork._following) {
            return;
        }
        var href = link.attr("href");
        if (href.charAt(0) === "#" || /^[a-z][a-z0-9+.-]*:/i.test(href) || !UnsavedWork.any()) {
            return;
        }
        event.preventDefault();
        event.stopPropagation();
        // Once answered, the same click again, with what the page does on it.
        UnsavedWork.ask("leave", function () {
            UnsavedWork._following = true;
            try {
                link[0].click();
            } finally {
                UnsavedWork._following = false;
            }
        });
    },

    _following: false,

    // Runs `proceed` at once without edits; otherwise after the question: once the edits are
    // saved (Save), or put back (Discard). Stay runs nothing. `what` is "leave", "read",
    // "pluggedin" (a unit just plugged in may be another: its question offers no save) or
    // "close".
    ask: function (what, proceed) {
        if (!UnsavedWork.any(what)) {
            proceed();
            return;
        }
        UnsavedWork._pending = proceed;
        UnsavedWork._pendingWhat = what;
        var dialog = UnsavedWork._dialog();
        dialog.find("#unsavedQuestion").attr("data-i18n", "unsaved_question_" + what).text(i18n.t("unsaved_question_" + what));
        dialog.find("#unsavedFields").text(UnsavedWork.fieldNames(what).join(", "));
        dialog.find("#unsavedSave").toggle(what !== "pluggedin");
        dialog.modal("show");
    },

    // The labels of the fields with edits, as their page shows them.
    fieldNames: function (what) {
        var names = [];
        UnsavedWork.dirtyForms(what).each(function () {
            $.each(UnsavedWork.changedFields(this), function (i, field) {
                var name = UnsavedWork._labelOf(field);
                if (names.indexOf(name) < 0) {
                    names.push(name);
                }
            });
        });
        return names;
    },

    _labelOf: function (field) {
        var label = field.id ? $(document.getElementsByTagName("label")).filter(function () {
            return this.htmlFor === field.id;
        }).first() : $();
        if (label.length === 0) {
            label = $(field).closest(".control-group").find(".control-label").first();
        }
        var text = $.trim(label.text());
        return text === "" ? String(field.id || field.name || "") : text;
    },

    _answer: function (answer) {
        var proceed = UnsavedWork._pending;
        var what = UnsavedWork._pendingWhat;
        UnsavedWork._pending = null;
        $("#unsavedModal").modal("hide");
        if (proceed === null || answer === "stay") {
            return;
        }
        if (answer === "discard") {
            UnsavedWork.dirtyForms(what).each(function () {
                UnsavedWork.revert(this);
            });
            proceed();
            return;
        }
        UnsavedWork.saveAll(what).done(proceed);
    },

    // Called by the save that a form's submission starts, while saveAll waits for it.
    _saveStarted: null,

    // Saves each form with edits in turn: done when the unit took them all; a form that
    // does not start its save (a field the page refuses says why) or a save that fails ends
    // it, the page showing why.
    saveAll: function (what) {
        var done = $.Deferred();
        var forms = UnsavedWork.dirtyForms(what).get();
        var next = function () {
            if (forms.length === 0) {
                done.resolve();
                return;
            }
            var form = forms.shift();
            var started = null;
            UnsavedWork._saveStarted = function (outcome) {
                started = outcome;
            };
            $(form).find("input[type=submit]").last()[0].click();
            UnsavedWork._saveStarted = null;
            if (started === null) {
                done.reject();
                return;
            }
            started.done(next).fail(function () {
                done.reject();
            });
        };
        next();
        return done.promise();
    },

    // Called by the window as it is about to close: true when it asks instead. Offline, the
    // changes the file does not hold are asked about next.
    askBeforeClosing: function () {
        var offlineAsks = function () {
            return typeof Offline !== "undefined" && Offline.askBeforeClosing();
        };
        if (!UnsavedWork.any()) {
            return offlineAsks();
        }
        UnsavedWork.ask("close", function () {
            if (!offlineAsks()) {
                mainWindow.closeWithoutSaving();
            }
        });
        return true;
    },

    _button: function (id, key, style) {
        return $("<button type='button' class='btn'></button>").attr("id", id).addClass(style || "")
            .attr("data-i18n", key).text(i18n.t(key));
    },

    _dialog: function () {
        var dialog = $("#unsavedModal");
        if (dialog.length > 0) {
            return dialog;
        }
        dialog = $("<div id='unsavedModal' class='modal hide' tabindex='-1' role='dialog'></div>").append(
            $("<div class='modal-header'></div>").append($("<h3 data-i18n='unsaved_title'></h3>").text(i18n.t("unsaved_title"))),
            $("<div class='modal-body'></div>").append($("<p id='unsavedQuestion'></p>"), $("<p><strong id='unsavedFields'></strong></p>")),
            $("<div class='modal-footer'></div>").append(
                UnsavedWork._button("unsavedStay", "unsaved_stay").on("click", function () {
                    UnsavedWork._answer("stay");
                }),
                UnsavedWork._button("unsavedDiscard", "unsaved_discard").on("click", function () {
                    UnsavedWork._answer("discard");
                }),
                UnsavedWork._button("unsavedSave", "save", "btn-primary").on("click", function () {
                    UnsavedWork._answer("save");
                })));
        // Closing it with Escape or the backdrop is staying.
        dialog.on("hidden", function () {
            UnsavedWork._pending = null;
        });
        return dialog.appendTo("body");
    }
};

$(UnsavedWork.start);
