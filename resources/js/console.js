// Console page: one row per message exchanged with the unit, whichever window's page caused
// it, and a command line that sends what the user types.

var ConsolePage = {
    unitSender: "TR850",
    toolSender: "Pelinor 3",
    scrollMs: 600,
    // The most rows kept: older ones go, so that a long session does not grow without end.
    maxRows: 2000,

    start: function () {
        SL.init();
        $("#sendMessageButton").on("click", ConsolePage.send);
        $("#sendMessageText").on("keypress", function (event) {
            if (event.which === 13) {
                event.preventDefault();
                $("#sendMessageButton").click();
            }
        });
        // The window retires this page's script objects, and these handlers with them, when the
        // page goes. unitText: what the unit sent between exchanges, such as a late notice.
        $.each(["response", "timeout", "error", "unitText"], function (i, signal) {
            serial[signal].connect(function (s) {
                ConsolePage.log(ConsolePage.unitSender, s);
            });
        });
        serial.sending.connect(function (s) {
            ConsolePage.log(ConsolePage.toolSender, s);
        });
        // Only the console window publishes langChanged; elsewhere the page keeps its language.
        if (typeof mainWindow !== "undefined" && mainWindow && mainWindow.langChanged) {
            mainWindow.langChanged.connect(ConsolePage.changeLanguage);
        }
    },

    // The main window's page shows no alert for the console's commands. A send refused
    // because one of ours is still pending leaves the alerts to that one.
    send: function () {
        var input = $("#sendMessageText");
        var text = input.val();
        input.val("");
        if (text === "") {
            return;
        }
        SL.disableCommAlert();
        SL.send(text).always(function () {
            if (SL._d.state() !== "pending") {
                SL.enableCommAlert();
            }
        });
    },

    changeLanguage: function (code) {
        i18n.setLng(code);
        Translation.translatePage();
    },

    // The message as text nodes and line breaks. A configuration dump stays one block; other
    // texts show a line per piece between line ends, without empty lines, except that the
    // last piece always comes.
    messageCell: function (text) {
        var cell = $("<td class='consoleMessage'></td>");
        if (text.indexOf("DEVCONF") >= 0) {
            return cell.addClass("consoleDump").text(text);
        }
        var pieces = text.split(/[\r\n]+/);
        $.each(pieces, function (i, piece) {
            if (i === pieces.length - 1) {
                cell.append(document.createTextNode(piece));
            } else if (piece !== "") {
                cell.append(document.createTextNode(piece), "<br>");
            }
        });
        return cell;
    },

    dropOldRows: function (table) {
        if (table.rows.length <= ConsolePage.maxRows) {
            return;
        }
        while (table.rows.length > ConsolePage.maxRows) {
            table.deleteRow(0);
        }
        $("#consoleRowsDropped").css("display", "");
    },

    // The locale's time of day up to its first blank (so without an AM or PM after it).
    timeOfDay: function () {
        return new Date().toLocaleTimeString().split(/\s/)[0];
    },

    log: function (sender, text) {
        var row = $("<tr></tr>").append(
            $("<td></td>").text(ConsolePage.timeOfDay()),
            $("<td></td>").text(sender),
            ConsolePage.messageCell(String(text))
        );
        var table = $("#serialLogsTable").append(row);
        ConsolePage.dropOldRows(table[0]);
        $("html, body").stop().animate({ scrollTop: $(document).height() }, ConsolePage.scrollMs);
    }
};

$(ConsolePage.start);
