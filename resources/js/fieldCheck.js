// Checks of the text fields of a form before a save. Key filters see typing only: a pasted
// text can hold what the filter refuses, so the whole text is tested again at save.
//
// The checks tell the page what they found as events on the document, which the message box
// (pageMessage.js, a script below this one) shows: "fieldchecksstart" when a save's checks
// start, "fieldrefused" with the reason when one refuses the save.

var FieldCheck = {
    // Signed 16-bit whole numbers as the unit stores them; -32768 is refused.
    signed16: /^[+-]?(\d{1,4}|[1-2]\d{4}|3[0-1]\d{3}|32[0-6]\d{2}|327[0-5]\d|3276[0-7])$/,

    // Refuses a save: the reason above the form, the field ready to correct.
    refuse: function (id, message) {
        $(document).trigger("fieldrefused", [message]);
        Dravik.byId(id).focus();
        return false;
    },

    refuseValue: function (id) {
        return FieldCheck.refuse(id, i18n.t("field_refused", { field: FieldCheck.label(id), value: Dravik.byId(id).val() }));
    },

    // A field as its page names it: the label of its row in the interface language, or its
    // id when the row has none.
    label: function (id) {
        var label = $("label[for='" + id + "']");
        if (label.length === 0) {
            label = Dravik.byId(id).closest(".control-group").children(".control-label");
        }
        var key = label.first().attr("data-i18n");
        return key === undefined ? id : i18n.t(key);
    },

    // The fields shown (ids, in page order) must be filled; the first empty one gets the
    // focus. A save starts here, so the last save's message goes.
    filled: function (ids) {
        $(document).trigger("fieldchecksstart");
        for (var i = 0; i < ids.length; i++) {
            var field = Dravik.byId(ids[i]);
            if (field.val() === "") {
                field.focus();
                return false;
            }
        }
        return true;
    },

    // Each field's whole text must be one its key filter lets through, and hold no page
    // marker. `held` maps a field's id to the value the model holds for it: a field that still
    // shows that value is the unit's own text, which the technician did not change, and is
    // taken as it is.
    allowed: function (ids, held) {
        for (var i = 0; i < ids.length; i++) {
            var field = Dravik.byId(ids[i]);
            var pattern = Dravik.filterPattern(field);
            if (FieldCheck.unchanged(ids[i], held)) {
                continue;
            }
            if ((pattern !== null && !pattern.test(field.val())) || TR850.pageMarker.test(field.val())) {
                return FieldCheck.refuseValue(ids[i]);
            }
        }
        return true;
    },

    unchanged: function (id, held) {
        var value = held === undefined ? undefined : held[id];
        return value !== undefined && value !== null && String(value) === Dravik.byId(id).val();
    },

    accepts: function (ids, held) {
        return FieldCheck.filled(ids) && FieldCheck.allowed(ids, held);
    }
};
