// Console page: one row per message exchanged with the unit, whichever window's page caused
// it, a command line that sends what the user types and recalls what it sent, and the tools
// around the log: save, copy, clear, find, and a file of commands sent one after another.

var ConsolePage = {
    unitSender: "TR850",
    toolSender: "Pelinor 3",
    scrollPauseMs: 100,
    // The most rows kept: older ones go, so that a long session does not grow without end.
    maxRows: 2000,
    // The most commands a command file may hold.
    maxFileCommands: 1000,

    // The commands typed and sent in this run, oldest first, and the one recalled with Up and
    // Down (history.length when none is).
    history: [],
    recalled: 0,
    // What was in the command line when Up left it.
    draft: "",

    // The command file being sent: { commands: [{ line, text }], next, stopped }, or null.
    run: null,

    start: function () {
        SL.init();
        $("#sendMessageButton").on("click", ConsolePage.send);
        $("#sendMessageText").on("keypress", function (event) {
            if (event.which === 13) {
                event.preventDefault();
                $("#sendMessageButton").click();
            }
        }).on("keydown", ConsolePage.walkHistory);
        $("#consoleSaveLog").on("click", ConsolePage.saveLog);
        $("#consoleCopy").on("click", ConsolePage.copy);
        $("#consoleClear").on("click", ConsolePage.clear);
        $("#consoleRunFile").on("click", ConsolePage.runFile);
        $("#consoleStop").on("click", ConsolePage.stopRun);
        $("#consoleFind").on("input keyup", ConsolePage.applyFilter);
        // The window retires this page's script objects, and these handlers with them, when the
        // page goes. unitText: what the unit sent between exchanges, such as a late notice.
        $.each(["response", "timeout", "error", "unitText"], function (i, signal) {
            serial[signal].connect(function (s) {
                ConsolePage.log(ConsolePage.unitSender, s);
            });
        });
        serial.sending.connect(function (s) {
            ConsolePage.log(ConsolePage.toolSender, s);
            ConsolePage.tellChange(s);
        });
        // Only the console window publishes langChanged; elsewhere the page keeps its language.
        if (typeof mainWindow !== "undefined" && mainWindow && mainWindow.langChanged) {
            mainWindow.langChanged.connect(ConsolePage.changeLanguage);
        }
        if (typeof mainWindow !== "undefined" && mainWindow && mainWindow.opened) {
            mainWindow.opened.connect(ConsolePage.followLastRow);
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
        var problem = ConsolePage.commandProblem(text);
        if (problem !== null) {
            input.val(text);
            ConsolePage.status("alert-error", i18n.t("console_typed_refused", { what: ConsolePage.problemText(problem) }));
            return;
        }
        ConsolePage.remember(text);
        SL.disableCommAlert();
        SL.send(text).always(function () {
            if (SL._d.state() !== "pending") {
                SL.enableCommAlert();
            }
        });
    },

    // The longest command the unit takes, an analog alarm with its 120-character message, is
    // under 200 characters: a longer line is no command of the unit's.
    maxCommandChars: 256,

    // The translation key of what makes a command unfit to send, or null. The unit takes a
    // command as one line, and an apostrophe separates the fields of what it stores. Control
    // characters are those of both ranges and the line and paragraph separators.
    commandProblem: function (text) {
        if (/[\x00-\x1f\x7f-\x9f\u2028\u2029]/.test(text)) {
            return "console_control_character";
        }
        if (text.indexOf("'") >= 0) {
            return "console_apostrophe";
        }
        if (text.length > ConsolePage.maxCommandChars) {
            return "console_too_long";
        }
        return null;
    },

    problemText: function (problem) {
        return i18n.t(problem, { max: ConsolePage.maxCommandChars });
    },

    // A command of ours going to the unit that may change its configuration: the main
    // window's pages offer to read the unit again. Only what goes out counts, refused or not;
    // a command that never left (a port that would not open) changed nothing.
    tellChange: function (request) {
        if (SL.busy() && serial.exchange === SL._exchange && TR850.mayChangeConfiguration(request) &&
                typeof mainWindow !== "undefined" && mainWindow && typeof mainWindow.configurationCommandSent === "function") {
            mainWindow.configurationCommandSent(TR850.commandWordOf(request));
        }
    },

    // A command as the log shows it: its password hidden.
    masked: function (command) {
        return mainWindow.maskedCommand(command);
    },

    // A command sent again right after itself is kept once.
    remember: function (text) {
        var history = ConsolePage.history;
        if (history.length === 0 || history[history.length - 1] !== text) {
            history.push(text);
        }
        ConsolePage.recalled = history.length;
    },

    // Up goes to older commands and stays at the oldest; Down to newer ones and past the
    // newest back to what was being typed before Up.
    walkHistory: function (event) {
        var step = { 38: -1, 40: 1 }[event.which];
        if (step === undefined) {
            return;
        }
        event.preventDefault();
        var history = ConsolePage.history;
        var input = $("#sendMessageText");
        if (ConsolePage.recalled === history.length) {
            ConsolePage.draft = input.val();
        }
        var next = Math.max(0, Math.min(history.length, ConsolePage.recalled + step));
        ConsolePage.recalled = next;
        input.val(next < history.length ? history[next] : ConsolePage.draft);
    },

    // A tool's outcome under the log: style is a Bootstrap alert class.
    status: function (style, text) {
        $("#consoleStatus").removeClass("alert-info alert-success alert-error").addClass(style)
            .text(text).css("display", "");
    },

    // The message's lines as the log shows them, a configuration dump's too.
    messageLines: function (text) {
        var lines = $.grep(text.split(/[\r\n]+/), function (line) {
            return line !== "";
        });
        return lines.length > 0 ? lines : [""];
    },

    // A row as a text: its date and time, sender and the message's first line apart by tabs,
    // its further lines below, indented under the message.
    rowText: function (row) {
        var lines = ConsolePage.messageLines(row.getAttribute("data-message"));
        var text = row.getAttribute("data-time") + "\t" + row.cells[1].textContent + "\t" + lines[0] + "\n";
        for (var i = 1; i < lines.length; i++) {
            text += "\t\t" + lines[i] + "\n";
        }
        return text;
    },

    rowsText: function (rows) {
        return $.map(rows, ConsolePage.rowText).join("");
    },

    // The clock of the rows and of the log's file name; tests set one of their own.
    now: function () {
        return new Date();
    },

    // "2027-01-03 14:05:09": the local date and the time on 24 hours, whatever the locale.
    stamp: function (date) {
        var two = function (n) {
            return (n < 10 ? "0" : "") + n;
        };
        return date.getFullYear() + "-" + two(date.getMonth() + 1) + "-" + two(date.getDate()) + " " +
            two(date.getHours()) + ":" + two(date.getMinutes()) + ":" + two(date.getSeconds());
    },

    // The name offered in the save dialog: the date and time of the save.
    logFileName: function () {
        return "console_" + ConsolePage.stamp(ConsolePage.now()).replace(" ", "_").replace(/:/g, "-") + ".txt";
    },

    // Every row of the log, those the filter hides too.
    saveLog: function () {
        var saved = mainWindow.saveTextFile(ConsolePage.logFileName(), ConsolePage.rowsText($("#serialLogsTable tr").get()));
        if (saved.error) {
            ConsolePage.status("alert-error", i18n.t("console_file_error", { error: saved.error }));
        } else if (saved.path) {
            ConsolePage.status("alert-success", i18n.t("console_log_saved", { path: saved.path }));
        }
    },

    // The shown rows that the text selection touches, or else all the shown rows.
    copy: function () {
        var shown = $("#serialLogsTable tr").filter(function () {
            return this.style.display !== "none";
        }).get();
        var selection = window.getSelection();
        if (selection.rangeCount > 0 && !selection.isCollapsed) {
            var range = selection.getRangeAt(0);
            var touched = $.grep(shown, function (row) {
                return range.intersectsNode(row);
            });
            if (touched.length > 0) {
                shown = touched;
            }
        }
        mainWindow.copyToClipboard(ConsolePage.rowsText(shown));
        ConsolePage.status("alert-info", i18n.t("console_copied", { n: shown.length }));
    },

    clear: function () {
        $("#serialLogsTable").empty();
        ConsolePage._rowCount = 0;
        ConsolePage._matchCount = 0;
        ConsolePage.showFindCount();
        $("#consoleRowsDropped, #consoleStatus").css("display", "none");
    },

    // The find field's text in lower case; empty, every row matches.
    _wanted: function () {
        return $("#consoleFind").val().toLowerCase();
    },

    // Whether a row shows the find field's text in its time, its sender or a line of its
    // message, whatever the case.
    matches: function (row) {
        var wanted = ConsolePage._wanted();
        if (wanted === "") {
            return true;
        }
        var lines = ConsolePage.messageLines(row.getAttribute("data-message"));
        var shown = row.cells[0].textContent + "\t" + row.cells[1].textContent + "\t" + lines.join("\n");
        return shown.toLowerCase().indexOf(wanted) >= 0;
    },

    // The rows that match the find field's text, counted as rows come and go.
    _matchCount: 0,

    // Only the matching rows show, marked, with the text found marked in them.
    applyFilter: function () {
        var wanted = ConsolePage._wanted();
        var count = 0;
        $("#serialLogsTable tr").each(function () {
            ConsolePage._unmark(this);
            var matched = ConsolePage.matches(this);
            this.style.display = matched ? "" : "none";
            if (matched) {
                count += 1;
                ConsolePage._mark(this, wanted);
            }
        });
        ConsolePage._matchCount = count;
        ConsolePage.showFindCount();
    },

    // "3 of 12 rows" beside the find field, or that none matches; nothing while it is empty.
    showFindCount: function () {
        var count = $("#consoleFindCount");
        if (ConsolePage._wanted() === "") {
            count.text("").removeClass("consoleFindNone");
            return;
        }
        var none = ConsolePage._matchCount === 0;
        count.text(none ? i18n.t("console_find_none", { count: ConsolePage._rowCount })
            : i18n.t("console_find_count", { k: ConsolePage._matchCount, count: ConsolePage._rowCount }))
            .toggleClass("consoleFindNone", none);
    },

    // Marks a matching row and each place in its cells' texts that holds `wanted` (lower
    // case); an empty text marks nothing.
    _mark: function (row, wanted) {
        if (wanted === "") {
            return;
        }
        row.className = "consoleMatch";
        $.each(row.cells, function (i, cell) {
            $.each($.grep(cell.childNodes, function (node) {
                return node.nodeType === 3;
            }), function (j, node) {
                ConsolePage._markText(node, wanted);
            });
        });
    },

    _markText: function (node, wanted) {
        var text = node.nodeValue;
        var lower = text.toLowerCase();
        var at = lower.indexOf(wanted);
        if (at < 0) {
            return;
        }
        var pieces = document.createDocumentFragment();
        var from = 0;
        while (at >= 0) {
            pieces.appendChild(document.createTextNode(text.substring(from, at)));
            var hit = document.createElement("mark");
            hit.className = "consoleHit";
            hit.appendChild(document.createTextNode(text.substring(at, at + wanted.length)));
            pieces.appendChild(hit);
            from = at + wanted.length;
            at = lower.indexOf(wanted, from);
        }
        pieces.appendChild(document.createTextNode(text.substring(from)));
        node.parentNode.replaceChild(pieces, node);
    },

    _unmark: function (row) {
        if (row.className !== "consoleMatch") {
            return;
        }
        row.className = "";
        $(row).find("mark.consoleHit").each(function () {
            var cell = this.parentNode;
            cell.replaceChild(document.createTextNode(this.textContent), this);
            cell.normalize();
        });
    },

    // The commands of a command file's text, each with its line number, or the translated
    // reason why the file is refused as a whole. Blank lines and those starting with "#" are
    // skipped; the blanks around a command are not part of it.
    parseCommandFile: function (text) {
        var lines = text.split(/\r\n|\r|\n/);
        var commands = [];
        for (var i = 0; i < lines.length; i++) {
            var command = lines[i].replace(/^[ \t]+|[ \t]+$/g, "");
            if (command === "" || command.charAt(0) === "#") {
                continue;
            }
            var problem = ConsolePage.commandProblem(command);
            if (problem !== null) {
                return { problem: i18n.t("console_line_refused", { line: i + 1, what: ConsolePage.problemText(problem) }) };
            }
            commands.push({ line: i + 1, text: command });
        }
        if (commands.length > ConsolePage.maxFileCommands) {
            return { problem: i18n.t("console_too_many_commands", { n: commands.length, max: ConsolePage.maxFileCommands }) };
        }
        if (commands.length === 0) {
            return { problem: i18n.t("console_no_commands") };
        }
        return { commands: commands };
    },

    // Reads the file the user chooses and, when every line of it is fit to send, sends its
    // commands one after another, each once the previous one has had its reply.
    runFile: function () {
        if (ConsolePage.run !== null) {
            return;
        }
        var opened = mainWindow.openTextFile();
        if (!opened.path) {
            return;
        }
        var parsed = opened.error ? { problem: opened.error } : ConsolePage.parseCommandFile(opened.text);
        if (parsed.problem !== undefined) {
            ConsolePage.status("alert-error", i18n.t("console_file_refused", { reason: parsed.problem }));
            return;
        }
        ConsolePage.run = { commands: parsed.commands, next: 0, stopped: false, unconfirmed: [] };
        $("#consoleStatus").css("display", "none");
        $("#consoleRunFile").prop("disabled", true);
        $("#consoleRun").css("display", "");
        SL.disableCommAlert();
        ConsolePage.sendNext();
    },

    sendNext: function () {
        var run = ConsolePage.run;
        if (run.next === run.commands.length) {
            ConsolePage.endRun.apply(ConsolePage, ConsolePage.runOutcome(run));
            return;
        }
        var command = run.commands[run.next];
        if (run.stopped) {
            ConsolePage.endRun("alert-info", i18n.t("console_run_stopped", { k: run.next, n: run.commands.length, line: command.line }));
            return;
        }
        run.next += 1;
        $("#consoleRunProgress").text(i18n.t("console_run_progress", { k: run.next, n: run.commands.length, line: command.line }));
        SL.send(command.text).done(function (reply, end) {
            if (end === undefined || end === null || end.end !== "completion") {
                run.unconfirmed.push({ line: command.line, command: ConsolePage.masked(command.text), reply: ConsolePage.replyExcerpt(reply) });
            }
            ConsolePage.sendNext();
        }).fail(function (reason) {
            ConsolePage.endRun("alert-error", i18n.t("console_run_failed", { line: command.line, command: ConsolePage.masked(command.text), reason: reason }));
        });
    },

    // What a run that sent every command says: the unit confirmed a command only with its
    // completion text for it (the worker tells when a reply ended at one); a reply alone may
    // be a refusal, which the unit words as it likes. Gives the status's style and text.
    runOutcome: function (run) {
        var n = run.commands.length;
        if (run.unconfirmed.length === 0) {
            return ["alert-success", i18n.t("console_run_confirmed", { n: n })];
        }
        var lines = $.map(run.unconfirmed, function (entry) {
            return i18n.t("console_run_unconfirmed_line", entry);
        });
        return ["alert-info", i18n.t("console_run_unconfirmed", { n: n, k: n - run.unconfirmed.length, lines: lines.join("; ") })];
    },

    // A reply on one line, cut to a readable length.
    replyExcerpt: function (reply) {
        var limit = 80;
        var text = String(reply).replace(/[\x00-\x1f\x7f]+/g, " ").replace(/^ +| +$/g, "");
        return text.length > limit ? text.substring(0, limit) + "..." : text;
    },

    // The command being sent still has its reply; the next one is not sent.
    stopRun: function () {
        if (ConsolePage.run !== null) {
            ConsolePage.run.stopped = true;
        }
    },

    endRun: function (style, text) {
        ConsolePage.run = null;
        $("#consoleRun").css("display", "none");
        $("#consoleRunFile").prop("disabled", false);
        SL.enableCommAlert();
        ConsolePage.status(style, text);
    },

    changeLanguage: function (code) {
        i18n.setLng(code);
        Translation.translatePage();
        ConsolePage.showFindCount();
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

    // The rows in the log, counted here: the table counts them afresh, row by row, whenever
    // it changed, which a long log would pay on every row.
    _rowCount: 0,

    dropOldRows: function (table) {
        if (ConsolePage._rowCount <= ConsolePage.maxRows) {
            return;
        }
        while (ConsolePage._rowCount > ConsolePage.maxRows) {
            if (ConsolePage.matches(table.firstElementChild)) {
                ConsolePage._matchCount -= 1;
            }
            table.removeChild(table.firstElementChild);
            ConsolePage._rowCount -= 1;
        }
        $("#consoleRowsDropped").css("display", "");
    },

    // The row shows the time of day; its date with it are in the saved log and the copies.
    log: function (sender, text) {
        var stamp = ConsolePage.stamp(ConsolePage.now());
        var row = $("<tr></tr>").append(
            $("<td></td>").text(stamp.substring(stamp.indexOf(" ") + 1)).attr("title", stamp),
            $("<td></td>").text(sender),
            ConsolePage.messageCell(String(text))
        );
        // Kept in the row, not on its script object: rows with objects of their own would all
        // stay in the script heap, which every collection of every page walks.
        row[0].setAttribute("data-message", String(text));
        row[0].setAttribute("data-time", stamp);
        if (ConsolePage.matches(row[0])) {
            ConsolePage._matchCount += 1;
            ConsolePage._mark(row[0], ConsolePage._wanted());
        } else {
            row[0].style.display = "none";
        }
        var table = $("#serialLogsTable").append(row);
        ConsolePage._rowCount += 1;
        ConsolePage.dropOldRows(table[0]);
        ConsolePage.showFindCount();
        ConsolePage.followLastRow();
    },

    _scrollDue: null,

    // Only the console window tells whether it is shown; elsewhere the page is.
    _hidden: function () {
        return typeof mainWindow !== "undefined" && mainWindow && mainWindow.shown === false;
    },

    // The log shows its last row; it scrolls on its own, under the top bar and above the
    // command line, which stay. Rows come in bursts (a batch logs two for every exchange)
    // and each scroll lays the whole log out: the scroll waits scrollPauseMs for the rest of
    // the burst, then goes to the end at once. A hidden window's log scrolls when it opens.
    followLastRow: function () {
        if (ConsolePage._scrollDue !== null || ConsolePage._hidden()) {
            return;
        }
        ConsolePage._scrollDue = setTimeout(function () {
            ConsolePage._scrollDue = null;
            var log = document.getElementById("consoleLog");
            log.scrollTop = log.scrollHeight;
        }, ConsolePage.scrollPauseMs);
    }
};

$(ConsolePage.start);
