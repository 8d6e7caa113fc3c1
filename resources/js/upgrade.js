// Firmware upgrade: the image chosen in the native file dialog goes to the worker, whose
// progress texts show as a status line and a bar, and its final text as the status. The
// page stays loaded for the whole run: a page loaded meanwhile would not get the progress.

var Upgrade = {
    _separator: "______",

    start: function () {
        $("#upgradeForm").on("submit", false);
        $("#upgrade").on("click", Upgrade.run);
        TR850.init();
    },

    run: function () {
        TR850.setLastFilePath($("#file_mhx").val());
        $("#command_sent_ok, #command_sent_error").hide();
        TR850.upgradeFw($("#file_mhxfakefileTxt").val())
            .progress(Upgrade.showProgress)
            .done(Upgrade.showStatus)
            .fail(Upgrade.showStatus);
    },

    // A status text, the separator and a fraction from 0 to 1.
    showProgress: function (text) {
        var at = text.indexOf(Upgrade._separator);
        if (at < 0) {
            Upgrade.showStatus(text);
            return;
        }
        Upgrade.showStatus(text.substring(0, at));
        var fraction = parseFloat(text.substring(at + Upgrade._separator.length));
        if (!isNaN(fraction)) {
            $("#upgradeStatusBar .bar").css("width", Math.round(fraction * 100) + "%");
        }
    },

    // Native texts are shown as they come, untranslated; the bar keeps its width.
    showStatus: function (text) {
        $("#upgradeStatusRow").show();
        $("#upgradeStatus").text(text);
    }
};

$(Upgrade.start);
