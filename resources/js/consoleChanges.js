// The offer to read the unit again after the console sent it a command that may have changed
// its configuration: until then the page and the window's title show the values read before.
// The main window keeps those commands for the whole run (mainWindow.consoleChanges), so a
// page loaded later offers it too; a reading of the configuration that began after them, in
// any page, ends the offer. The offer is a standing notice of the page's alerts (#pageAlerts):
// an outcome shows in its place for a while, and it holds until the unit is read or it is
// closed.

var ConsoleChanges = {
    // The window's mark when this page's reading of the configuration began, or null.
    _readMark: null,
    // The most command words the offer names; it says that there are more.
    maxWords: 5,

    start: function () {
        if (typeof mainWindow === "undefined" || !mainWindow || typeof mainWindow.consoleChanges !== "function") {
            return;
        }
        $(TR850).on("readstarting", function () {
            ConsoleChanges._readMark = mainWindow.consoleChanges().mark;
        });
        $(TR850).on("modeltaken", function () {
            if (ConsoleChanges._readMark !== null) {
                mainWindow.unitReadSince(ConsoleChanges._readMark);
                ConsoleChanges._readMark = null;
            }
        });
        // A new command shows the offer again, also after the user closed it; a reading
        // taking some in, here or in the other window's page, only updates or ends it.
        mainWindow.consoleChangedConfig.connect(function () {
            ConsoleChanges.show(true);
        });
        mainWindow.consoleChangesChanged.connect(function () {
            ConsoleChanges.show(false);
        });
        $(Translation).on("changed", function () {
            ConsoleChanges.show(false);
        });
        ConsoleChanges.show(true);
    },

    // Reads the unit as Connect in the port dialog does, so that the page fills its form;
    // edits the unit does not hold yet are asked about first.
    readAgain: function () {
        SL.readAgain("read");
    },

    _offer: function () {
        var offer = $(document.getElementById("consoleChanges"));
        if (offer.length === 0) {
            offer = $("<div class='alert alert-info pageAlertKept' id='consoleChanges' style='display: none'>" +
                "<button type='button' class='close'>&times;</button><span></span> " +
                "<button type='button' class='btn btn-small btn-primary' id='consoleChangesRead'></button></div>");
            offer.find("#consoleChangesRead").on("click", ConsoleChanges.readAgain);
            Alerts._alertArea().append(offer);
        }
        return offer;
    },

    // Shows the offer when there are changes and takes it away when there are none; `reveal`
    // false only puts its texts and the title in the page's language.
    show: function (reveal) {
        var words = mainWindow.consoleChanges().words;
        var note = words.length === 0 ? "" : i18n.t("console_changes_title");
        if (note !== TR850.titleNote || reveal === false) {
            TR850.titleNote = note;
            TR850._showUnitName();
        }
        if (words.length === 0) {
            $(document.getElementById("consoleChanges")).data("standing", false).hide();
            return;
        }
        var named = words.slice(0, ConsoleChanges.maxWords).join(", ") + (words.length > ConsoleChanges.maxWords ? ", \u2026" : "");
        var offer = ConsoleChanges._offer();
        offer.children("span").text(i18n.t("console_changes_offer", { commands: named }));
        offer.find("#consoleChangesRead").text(i18n.t("console_changes_read"));
        if (reveal !== false) {
            offer.data("standing", true);
            Alerts.showAlert(offer);
        }
    }
};

$(ConsoleChanges.start);
