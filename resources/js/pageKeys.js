// The keyboard of the configuration pages: Ctrl+S saves the page's form, F5 reads the unit
// again, and a dialog takes the focus to its first field when it opens and keeps Tab inside
// itself while it shows. Enter in a form's field saves it by the form's own submission.

var PageKeys = {
    _keyS: 83,
    _keyF5: 116,
    _keyTab: 9,

    start: function () {
        $(document).on("keydown", PageKeys._keyDown);
        $(document).on("shown", ".modal", function (event) {
            if (event.target === this) {
                PageKeys.focusFirst(this);
            }
        });
    },

    _openDialog: function () {
        return $(".modal.in").last();
    },

    _keyDown: function (event) {
        var dialog = PageKeys._openDialog();
        if (event.which === PageKeys._keyTab && dialog.length > 0) {
            PageKeys._keepTabIn(dialog[0], event);
            return;
        }
        if (dialog.length > 0) {
            return;
        }
        if (event.which === PageKeys._keyS && (event.ctrlKey || event.metaKey) && !event.altKey) {
            event.preventDefault();
            PageKeys.saveForm();
        } else if (event.which === PageKeys._keyF5 && !event.ctrlKey && !event.altKey) {
            event.preventDefault();
            if (typeof SL !== "undefined" && typeof SL.readAgain === "function") {
                SL.readAgain("read");
            }
        }
    },

    // The form that Ctrl+S saves: the one holding the focus, else the only one with edits,
    // else the page's only form.
    formToSave: function () {
        var forms = typeof UnsavedWork !== "undefined" ? UnsavedWork.forms() : $("#content-page form");
        var focused = $(document.activeElement).closest("form");
        if (focused.length > 0 && forms.index(focused[0]) >= 0) {
            return focused;
        }
        var edited = typeof UnsavedWork !== "undefined" ? UnsavedWork.dirtyForms() : $();
        if (edited.length === 1) {
            return edited;
        }
        return forms.length === 1 ? forms : $();
    },

    saveForm: function () {
        var save = PageKeys.formToSave().find("input[type=submit]").last();
        if (save.length === 1 && !save.prop("disabled") && PageKeys._shown(save[0])) {
            save[0].click();
        }
    },

    // What Tab reaches in a dialog, in the document's order.
    focusables: function (dialog) {
        return $(dialog).find("input, select, textarea, button, a[href]").filter(function () {
            return !this.disabled && String(this.type).toLowerCase() !== "hidden" && PageKeys._shown(this) &&
                $(this).attr("tabindex") !== "-1";
        });
    },

    // Shown by the page's styles: neither it nor a parent left out, nor it hidden.
    _shown: function (element) {
        if ($(element).css("visibility") === "hidden") {
            return false;
        }
        return $(element).parents().addBack().filter(function () {
            return $(this).css("display") === "none";
        }).length === 0;
    },

    // The first field that takes text or a choice, else the first button (the dialogs put
    // the harmless one first).
    focusFirst: function (dialog) {
        var all = PageKeys.focusables(dialog);
        var field = all.filter("input, select, textarea").filter(function () {
            return !this.readOnly;
        }).first();
        var target = field.length > 0 ? field : all.filter(".modal-footer *").first();
        if (target.length === 0) {
            target = all.first();
        }
        if (target.length > 0) {
            target[0].focus();
        }
    },

    _keepTabIn: function (dialog, event) {
        var all = PageKeys.focusables(dialog);
        if (all.length === 0) {
            event.preventDefault();
            return;
        }
        var at = all.index(document.activeElement);
        var next;
        if (at < 0) {
            next = event.shiftKey ? all.last() : all.first();
        } else if (event.shiftKey && at === 0) {
            next = all.last();
        } else if (!event.shiftKey && at === all.length - 1) {
            next = all.first();
        } else {
            return;
        }
        event.preventDefault();
        next[0].focus();
    }
};

$(PageKeys.start);
