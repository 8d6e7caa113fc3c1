// Without a configuration read from the unit (or a file), a page's forms have nothing to
// compare with and nothing of theirs could be checked: their save buttons wait, with the
// reason beside them, and a page that starts so says the unit is to be read, with the button
// that reads it.

var ModelNeeded = {
    start: function () {
        if (typeof TR850 === "undefined" || typeof UnsavedWork === "undefined" || $("body").hasClass("consoleBody")) {
            return;
        }
        $(TR850).on("modelchanged filled", ModelNeeded.refresh);
        // After the page's own start, which reads the stored model.
        $(function () {
            ModelNeeded.refresh();
            if (!TR850.hasModel() && !SL.readingAtStart && !SL.busy() && UnsavedWork.forms().length > 0) {
                ModelNeeded.showNotice();
            }
        });
    },

    refresh: function () {
        var waiting = !TR850.hasModel();
        UnsavedWork.forms().find("input[type=submit]").each(function () {
            var save = $(this);
            if (waiting && !save.prop("disabled")) {
                save.prop("disabled", true).addClass("waitsForModel");
                save.siblings(".modelNeededNote").remove();
                save.parent().append($("<span class='help-inline modelNeededNote' data-i18n='model_needed_note'></span>")
                    .text(i18n.t("model_needed_note")));
            } else if (!waiting && save.hasClass("waitsForModel")) {
                save.prop("disabled", false).removeClass("waitsForModel");
                save.siblings(".modelNeededNote").remove();
            }
        });
        if (!waiting) {
            $("#modelNotice").remove();
        }
    },

    showNotice: function () {
        var notice = $("#modelNotice");
        if (notice.length === 0) {
            notice = $("<div id='modelNotice' class='alert alert-info'></div>").append(
                $("<span data-i18n='model_needed'></span>").text(i18n.t("model_needed")),
                $("<button type='button' id='modelNeededRead' class='btn btn-small btn-primary' data-i18n='read_unit'></button>")
                    .text(i18n.t("read_unit")).on("click", function () {
                        SL.readAgain("read");
                    }));
            Alerts._alertArea().append(notice);
        }
        Alerts.showAlert(notice);
    }
};

$(ModelNeeded.start);
