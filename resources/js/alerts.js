// The outcome bar's alerts: the success and error alerts of the exchanges with the unit, one
// at a time, and the hold that keeps them back while several exchanges make one outcome.

var Alerts = {
    // Whether the link's failed exchange was lost to an unplugged unit; the link gives it
    // when it adds the alerts.
    _unplugged: function () {
        return false;
    },

    // While the key is stored, no exchange shows an alert: it lives in the storage that every
    // page shares.
    disable: function () {
        PageStorage.local.setText(StorageKeys.disableCommAlert, "true");
    },

    enable: function () {
        PageStorage.local.remove(StorageKeys.disableCommAlert);
    },

    // Holds the alerts back while several exchanges make one outcome. Returns the function
    // that lets them go again and shows that outcome: true the success alert, with the text
    // of the translation key given (what succeeded), false the error alert, nothing neither.
    // Held already, they stay with the outer hold, which shows the outcome of the whole.
    hold: function () {
        if (PageStorage.local.has(StorageKeys.disableCommAlert)) {
            return function () {};
        }
        Alerts.disable();
        var held = true;
        var release = function (ok, successKey) {
            if (!held) {
                return;
            }
            held = false;
            Alerts._heldRelease = null;
            Alerts.enable();
            if (ok === true || ok === false) {
                Alerts.showCommAlert(ok, successKey);
            }
        };
        Alerts._heldRelease = release;
        return release;
    },

    // The release of the hold this page holds, if any.
    _heldRelease: null,

    // The hold lives in the storage that every page shares: a page left in the middle of its
    // exchanges lets it go, or no page of the run would show an alert again.
    releaseHeld: function () {
        if (Alerts._heldRelease) {
            Alerts._heldRelease();
        }
    },

    // The alert that an exchange's signal calls for, unless the alerts are held back. The link
    // follows the signal before the exchange settles, so that the exchange's own continuations
    // (a batch, a save being checked) have the last word on it.
    follow: function (ok) {
        if (!PageStorage.local.has(StorageKeys.disableCommAlert)) {
            Alerts.showCommAlert(ok);
        }
    },

    // Shows the success alert, saying what succeeded (a translation key; a reply to a single
    // command by default), or the error alert, on pages that have them; an unplugged unit's
    // error alert says that. An outcome replaces whatever the alerts showed before.
    showCommAlert: function (ok, successKey) {
        var alert = $(ok ? "#command_sent_ok" : "#command_sent_error");
        if (alert.length === 0) {
            return;
        }
        // An exchange that failed because the unit was unplugged says so in plain words.
        var key = ok ? successKey || "command_sent_ok" : Alerts._unplugged() ? "unit_unplugged" : "command_sent_error";
        alert.children("span").attr("data-i18n", key).text(i18n.t(key));
        Alerts.showAlert(alert);
    },

    // The outcome bar of the frame holds the alerts, one at a time, the latest; a page
    // without it (the console) gets a plain area at the end of its body. A click on the page's
    // message box closes it as the close button does the alerts'. A notice of class
    // pageAlertKept stands while its data "standing" is true: an outcome shows in its place,
    // and once that goes the notice shows again.
    _alertArea: function () {
        var area = $("#pageAlerts");
        if (area.length === 0) {
            area = $("<div id='pageAlerts'></div>").appendTo("body");
        }
        if (area.data("bound") !== true) {
            area.data("bound", true);
            area.on("click", "#pageError", function (event) {
                if (!$(event.target).is("button, a")) {
                    $(this).hide();
                    Alerts._alertGone();
                }
            });
        }
        return area;
    },

    // A success goes by itself after a while; a failure stays until it is closed.
    successShownMs: 6000,
    _successTimer: null,

    showAlert: function (alert) {
        var area = Alerts._alertArea();
        clearTimeout(Alerts._successTimer);
        Alerts._successTimer = null;
        area.children().not(alert).hide();
        alert.show();
        if (alert.is("#command_sent_ok")) {
            Alerts._successTimer = setTimeout(function () {
                Alerts._successTimer = null;
                alert.hide();
                Alerts._alertGone();
            }, Alerts.successShownMs);
        }
    },

    // With no alert left in the bar, the last standing notice shows again.
    _alertGone: function () {
        var area = Alerts._alertArea();
        if (area.children(":visible").length === 0) {
            area.children(".pageAlertKept").filter(function () {
                return $(this).data("standing") === true;
            }).last().show();
        }
    },

    // Hidden until an outcome shows it, and hidden again rather than removed, so that it can
    // show for the next reply; one piece of markup, built on every page load with the engine
    // still cold.
    _alertMarkup: function (id, style, key) {
        return "<div class='alert " + style + "' id='" + id + "' style='display: none'>" +
            "<button type='button' class='close'>&times;</button><span>" + Dravik.escaped(i18n.t(key)) + "</span></div>";
    },

    // `unplugged`: whether a failed exchange was lost to an unplugged unit.
    add: function (unplugged) {
        Alerts._unplugged = unplugged;
        var area = Alerts._alertArea();
        area[0].insertAdjacentHTML("afterbegin", Alerts._alertMarkup("command_sent_ok", "alert-success", "command_sent_ok") +
            Alerts._alertMarkup("command_sent_error", "alert-error", "command_sent_error"));
        var alerts = $(document.getElementById("command_sent_ok")).add(document.getElementById("command_sent_error"));
        area.on("click", ".alert > .close", function () {
            $(this).parent().data("standing", false).hide();
            Alerts._alertGone();
        });
        // Every exchange of a batch hides them: without reading the page's styles first.
        serial.sending.connect(function () {
            alerts.css("display", "none");
        });
    }
};
