// Page side of the serial link: one pending exchange per page as a jQuery promise, the
// stored port settings, and on pages with the full frame the port settings dialog, the
// busy overlay and the communication alerts.

var SL = {
    waitTimeout: 5000,
    _d: undefined,
    // The worker's number of the exchange that `_d` waits for.
    _exchange: undefined,

    _busyText: "An another command is already in progress",

    // The line to the unit always runs at 9600 8N1: the worker uses it in USB mode whatever it
    // is given, and a serial line to the unit runs at it. The dialog offers no other.
    _line: function () {
        return { speed: "Baud9600", parity: "NoParity", dataBits: "Data8", stopBits: "OneStop" };
    },

    _defaultConf: function () {
        return $.extend(SL._line(), { portName: "COM1", isUSB: true });
    },

    // A record that cannot be read is reported and left in storage untouched, so that
    // nothing the user stored is lost; the defaults stand in for it.
    getPortConf: function () {
        var conf = PageStorage.local.json(StorageKeys.serialPortConf, "port settings are not readable, using the defaults",
            function (value) {
                return value !== null && typeof value === "object";
            });
        return conf === undefined ? SL._defaultConf() : conf;
    },

    configurePort: function (conf) {
        console.log(JSON.stringify(conf));
        serial.setFullReplyWindow(("fullReplyWindow" in conf ? conf : SL.getPortConf()).fullReplyWindow === true);
        serial.configurePort(conf.speed, conf.parity, conf.dataBits, conf.stopBits, conf.isUSB);
        // Read after the native call: in USB mode it has just stored the port it found.
        var stored = SL.getPortConf();
        $.each(conf, function (key, value) {
            stored[key] = value;
        });
        PageStorage.local.setJson(StorageKeys.serialPortConf, stored);
        SL._giveLine(stored);
    },

    // The worker keeps the mode and the serial line's port only while the program runs: each
    // page gives it the remembered ones, and the unit's status is looked for there.
    _giveLine: function (conf) {
        if (typeof serial.setLine === "function") {
            serial.setLine(conf.isUSB !== false, conf.isUSB === false ? String(conf.portName || "") : "");
        }
    },

    // Whether the unit's USB port went away: the worker tells its status before the failure of
    // the exchange that lost it. A unit never seen in this run was not unplugged: it was not
    // found.
    unitUnplugged: function () {
        return typeof UnitStatus !== "undefined" && UnitStatus.status.state === "absent" && UnitStatus.seenThisRun() &&
            SL.getPortConf().isUSB !== false;
    },

    // Pages that read the unit in their own way when it comes back (the upgrade, commissioning)
    // turn this off; they are told "pluggedin" on SL instead.
    readOnPlugIn: true,

    // Whether this page has an exchange pending: send refuses another meanwhile.
    busy: function () {
        return SL._d !== undefined && SL._d.state() === "pending";
    },

    send: function (msg) {
        var d = $.Deferred();
        if (SL.busy()) {
            d.reject(SL._busyText);
            return d.promise();
        }
        SL._d = d;
        d.done(SL._hideSpinner).fail(SL._hideSpinner);
        try {
            SL._exchange = serial.transaction(SL.getPortConf().portName, SL.waitTimeout, msg);
        } catch (e) {
            // A call the bridge refuses would otherwise block every later send of the page.
            d.reject(String(e && e.message ? e.message : e));
            return d.promise();
        }
        SL._showSpinner();
        return d.promise();
    },

    init: function () {
        // The worker keeps this setting only while the program runs: each page gives it the
        // remembered one before its first exchange.
        serial.setFullReplyWindow(SL.getPortConf().fullReplyWindow === true);
        SL._giveLine(SL.getPortConf());
        $(window).on("unload", SL._releaseHeldAlerts);
        serial.response.connect(SL._signalResponse);
        serial.progress.connect(SL._signalProgress);
        serial.timeout.connect(SL._signalTimeout);
        serial.error.connect(SL._signalError);
        serial.failure.connect(SL._signalFailure);
        serial.replyEnd.connect(SL._signalReplyEnd);
        serial.signalSetPortName.connect(SL._signalSetPortName);
    },

    // `readsAtStart`: the page is the run's first, or the first after offline editing, and
    // reads a unit found on USB at once when the settings let it.
    initWithGui: function (readsAtStart) {
        var connected = $.Deferred();
        SL._connected = connected;
        SL.init();
        SL._bindNavBarItems();
        $("body").append("<div id='serial_busy'><img src='img/ajax-loader.gif' width='31' height='31' alt=''>" +
            "<div id='serial_busy_step'></div></div>");
        // The dialog is built when it first opens, not on every page load; the wrench's own
        // handler runs before the one that opens the dialog it names.
        $("#openSerialPortModal").on("click", SL._prepareDialog);
        SL.readingAtStart = readsAtStart === true && SL._readsUnitFound();
        if (SL.readingAtStart) {
            // After the page's own start, which listens to the reading.
            $(function () {
                connected.notify();
            });
        } else if (SL._dialogOpensItself()) {
            PageStorage.session.setText(StorageKeys.portDialogShown, "true");
            SL._prepareDialog();
            $("#serialPortModal").modal("show");
        }
        SL._readWhenPluggedIn();
        SL._addAlerts();
        return connected.promise();
    },

    // Whether the page reads the unit found on USB as soon as it has started.
    readingAtStart: false,

    // Whether a unit is on USB and the settings say to read it as it comes.
    _readsUnitFound: function () {
        var conf = SL.getPortConf();
        return typeof serial.unitStatus === "function" && serial.unitStatus().state === "present" &&
            conf.isUSB !== false && conf.plugInRead !== false;
    },

    // Reads the unit again through the page's normal load (as Connect does); edits the unit
    // does not hold yet are asked about first. `how`: "read", or "pluggedin" for a unit that
    // just came, which may be another.
    readAgain: function (how) {
        if (SL._connected === null) {
            return;
        }
        var read = function () {
            SL._connected.notify();
        };
        if (typeof UnsavedWork !== "undefined") {
            UnsavedWork.ask(how === "pluggedin" ? "pluggedin" : "read", read);
        } else {
            read();
        }
    },

    // The promise of the page's connection: Connect in the port dialog, or a unit plugged in.
    _connected: null,

    // Builds the dialog if the page has none yet, and shows the settings in use in it.
    _prepareDialog: function () {
        if (document.getElementById("serialPortModal") === null) {
            $("#content-page").append(SL._buildDialog(SL.getPortConf()));
            // The list is filled whenever the dialog opens: each filling enumerates the
            // system's ports.
            SL._bindConnectionType();
            $("#serialPortConfConnect").on("click", function (event) {
                event.preventDefault();
                SL._applyDialog();
                SL.readAgain("read");
            });
            $("#serialPortConfSkip").on("click", function (event) {
                event.preventDefault();
                SL._applyDialog();
            });
        }
        SL._showSettingsInUse();
    },

    // Until a connection has worked, the dialog opens once a run, or on every page while no
    // settings are stored at all.
    _dialogOpensItself: function () {
        return !PageStorage.local.has(StorageKeys.serialPortConf) ||
            (!PageStorage.local.has(StorageKeys.connectionWorked) && !PageStorage.session.has(StorageKeys.portDialogShown));
    },

    // A unit that appears while the page shows is read through the page's normal load, when
    // the settings say USB and the technician left the option on; a page that reads it in its
    // own way (readOnPlugIn off) is told "pluggedin" on SL instead.
    _readWhenPluggedIn: function () {
        if (typeof serial.unitStatus !== "function") {
            return;
        }
        var last = serial.unitStatus().state;
        serial.unitStatusChanged.connect(function (status) {
            var appeared = last === "absent" && status.state === "present";
            last = status.state;
            var conf = SL.getPortConf();
            if (!appeared || conf.isUSB === false || conf.plugInRead === false || SL.busy()) {
                return;
            }
            if (SL.readOnPlugIn) {
                SL.readAgain("pluggedin");
            } else {
                $(SL).triggerHandler("pluggedin");
            }
        });
    },

    // The password that the port dialog shows until the user types the unit's own: the main
    // window's default password setting. It is a native setting; no digits are built into the
    // pages.
    _defaultPassword: function () {
        var published = typeof mainWindow !== "undefined" && mainWindow ? mainWindow.defaultPassword : undefined;
        return typeof published === "string" ? published : "";
    },

    disableCommAlert: function () {
        PageStorage.local.setText(StorageKeys.disableCommAlert, "true");
    },

    enableCommAlert: function () {
        PageStorage.local.remove(StorageKeys.disableCommAlert);
    },

    // Holds the alerts back while several exchanges make one outcome. Returns the function
    // that lets them go again and shows that outcome: true the success alert, with the text
    // of the translation key given (what succeeded), false the error alert, nothing neither.
    // Held already, they stay with the outer hold, which shows the outcome of the whole.
    holdCommAlerts: function () {
        if (PageStorage.local.has(StorageKeys.disableCommAlert)) {
            return function () {};
        }
        SL.disableCommAlert();
        var held = true;
        var release = function (ok, successKey) {
            if (!held) {
                return;
            }
            held = false;
            SL._heldAlertsRelease = null;
            SL.enableCommAlert();
            if (ok === true || ok === false) {
                SL._showCommAlert(ok, successKey);
            }
        };
        SL._heldAlertsRelease = release;
        return release;
    },

    // The release of the hold this page holds, if any.
    _heldAlertsRelease: null,

    // The hold lives in the storage that every page shares: a page left in the middle of its
    // exchanges lets it go, or no page of the run would show an alert again.
    _releaseHeldAlerts: function () {
        if (SL._heldAlertsRelease) {
            SL._heldAlertsRelease();
        }
    },

    // Whether the link failed the last exchange (an error or a time-out), as opposed to a
    // command refused before it was sent or one still pending.
    lastExchangeFailed: function () {
        return SL._d !== undefined && SL._d.state() === "rejected";
    },

    // Shows the success alert, saying what succeeded (a translation key; a reply to a single
    // command by default), or the error alert, on pages that have them; an unplugged unit's
    // error alert says that. An outcome replaces whatever the alerts showed before.
    _showCommAlert: function (ok, successKey) {
        var alert = $(ok ? "#command_sent_ok" : "#command_sent_error");
        if (alert.length === 0) {
            return;
        }
        // An exchange that failed because the unit was unplugged says so in plain words.
        var key = ok ? successKey || "command_sent_ok" : SL.unitUnplugged() ? "unit_unplugged" : "command_sent_error";
        alert.children("span").attr("data-i18n", key).text(i18n.t(key));
        SL.showAlert(alert);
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
                    SL._alertGone();
                }
            });
        }
        return area;
    },

    // A success goes by itself after a while; a failure stays until it is closed.
    successShownMs: 6000,
    _successTimer: null,

    showAlert: function (alert) {
        var area = SL._alertArea();
        clearTimeout(SL._successTimer);
        SL._successTimer = null;
        area.children().not(alert).hide();
        alert.show();
        if (alert.is("#command_sent_ok")) {
            SL._successTimer = setTimeout(function () {
                SL._successTimer = null;
                alert.hide();
                SL._alertGone();
            }, SL.successShownMs);
        }
    },

    // With no alert left in the bar, the last standing notice shows again.
    _alertGone: function () {
        var area = SL._alertArea();
        if (area.children(":visible").length === 0) {
            area.children(".pageAlertKept").filter(function () {
                return $(this).data("standing") === true;
            }).last().show();
        }
    },

    // The busy overlay's line under its spinner: what the exchanges under way do, or
    // nothing ("").
    showStep: function (text) {
        $("#serial_busy_step").text(text);
    },

    // Both windows' pages receive every signal of the worker, and the worker runs their
    // requests in turn: a signal settles this page's exchange only when it belongs to it.
    _ownExchange: function () {
        return SL._d !== undefined && serial.exchange === SL._exchange;
    },

    // The reply goes to the exchange's continuations with how it ended ({ end }, as the
    // worker told it just before; undefined from a worker that does not tell).
    _signalResponse: function (s) {
        if (!PageStorage.local.has(StorageKeys.connectionWorked)) {
            PageStorage.local.setText(StorageKeys.connectionWorked, "true");
        }
        SL._followSignal(true);
        if (SL._ownExchange()) {
            var end = SL._replyEnd;
            SL._replyEnd = undefined;
            SL._d.resolve(s, end);
        }
    },

    _replyEnd: undefined,

    _signalReplyEnd: function (end) {
        if (SL._ownExchange()) {
            SL._replyEnd = end;
        }
    },

    _signalProgress: function (s) {
        if (SL._ownExchange()) {
            SL._d.notify(s);
        }
    },

    _signalTimeout: function (s) {
        SL._followSignal(false);
        if (SL._ownExchange()) {
            SL._d.reject(SL._failureText(s));
        }
    },

    _signalError: function (s) {
        SL._followSignal(false);
        if (SL._ownExchange()) {
            SL._d.reject(SL._failureText(s));
        }
    },

    // Why this page's exchange reached no unit, as the worker said just before its error or
    // timeout: { code, parameters }, or null.
    _failure: null,

    _signalFailure: function (failure) {
        if (SL._ownExchange()) {
            SL._failure = failure;
        }
    },

    // The worker's text is English and names the port library's code; the failure it told
    // before says the same in words, in the page's language, the code kept. A failure the
    // table does not know leaves the worker's text.
    _failureText: function (text) {
        var failure = SL._failure;
        SL._failure = null;
        if (failure === null || typeof failure !== "object" || typeof failure.code !== "string") {
            return text;
        }
        var key = "link_" + failure.code;
        var words = i18n.t(key, $.extend({}, failure.parameters));
        return words === key ? text : words;
    },

    // The alert follows the signal before the exchange settles, so that the exchange's own
    // continuations (a batch, a save being checked) have the last word on it.
    _followSignal: function (ok) {
        if (!PageStorage.local.has(StorageKeys.disableCommAlert)) {
            SL._showCommAlert(ok);
        }
    },

    _signalSetPortName: function (s) {
        var conf = SL.getPortConf();
        conf.portName = s;
        conf.isUSB = true;
        PageStorage.local.setJson(StorageKeys.serialPortConf, conf);
    },

    // The overlay is fixed over the window (dravik.css): showing it reads nothing of the
    // page's layout, which would lay the page out for every exchange of a batch.
    _showSpinner: function () {
        $("#serial_busy").css({ width: "100%", height: "100%" });
    },

    _hideSpinner: function () {
        $("#serial_busy").css({ width: 0, height: 0 });
    },

    // The frame has the buttons; their tooltips come with the page's (Dravik.prepare).
    _bindNavBarItems: function () {
        var consoleButton = $("#serialConsole");
        consoleButton.on("click", function (event) {
            event.preventDefault();
            mainWindow.toggleConsole();
        });
        mainWindow.consoleOpened.connect(function () {
            consoleButton.children("i").removeClass("icon-eye-open").addClass("icon-eye-close");
        });
        mainWindow.consoleClosed.connect(function () {
            consoleButton.children("i").removeClass("icon-eye-close").addClass("icon-eye-open");
        });
    },

    // Options as [value, translation key].
    _dialogRows: function () {
        return [
            ["connection_type", "serialPortConnectionType", [["1", "USB"], ["0", "serial"]]],
            ["port", "serialPortConfPortName", []]
        ];
    },

    // An element's opening tag ends with its translation key and text; the dialog is built
    // as one piece of markup because it is built on every page load, with the engine still
    // cold, where element-by-element construction costs several times more.
    _translatedContent: function (key) {
        return " data-i18n='" + key + "'>" + SL._escaped(i18n.t(key));
    },

    _escaped: function (text) {
        return String(text).replace(/[&<>"']/g, function (c) {
            return "&#" + c.charCodeAt(0) + ";";
        });
    },

    _controlGroup: function (labelKey, controlId, control) {
        return "<div class='control-group'><label class='control-label' for='" + controlId + "'" +
            SL._translatedContent(labelKey) + "</label><div class='controls'>" + control + "</div></div>";
    },

    _buildDialog: function (conf) {
        var rows = $.map(SL._dialogRows(), function (row) {
            var options = $.map(row[2], function (option) {
                return "<option value='" + option[0] + "'" + SL._translatedContent(option[1]) + "</option>";
            });
            return SL._controlGroup(row[0], row[1], "<select id='" + row[1] + "'>" + options.join("") + "</select>");
        });
        rows.push(SL._controlGroup("unit_found", "serialPortFound",
            "<span id='serialPortFound' class='help-inline'></span>"));
        rows.push(SL._controlGroup("serial_line", "serialPortLine",
            "<span id='serialPortLine' class='help-inline'" + SL._translatedContent("serial_line_value") + "</span>"));
        rows.push(SL._controlGroup("password", "tr850password", "<input type='password' id='tr850password' class='input-xlarge'>"));
        // For a unit that misbehaves when an exchange ends as soon as its reply is complete.
        rows.push("<div class='control-group'><div class='controls'><label class='checkbox'>" +
            "<input type='checkbox' id='serialPortFullReplyWindow'" + (conf.fullReplyWindow === true ? " checked" : "") + ">" +
            "<span" + SL._translatedContent("full_reply_window") + "</span></label></div></div>");
        rows.push("<div class='control-group'><div class='controls'><label class='checkbox'>" +
            "<input type='checkbox' id='serialPortPlugInRead'" + (conf.plugInRead !== false ? " checked" : "") + ">" +
            "<span" + SL._translatedContent("plug_in_read") + "</span></label></div></div>");
        var dialog = $("<div id='serialPortModal' class='modal hide' tabindex='-1' role='dialog'>" +
            "<div class='modal-header'><button type='button' class='close' data-dismiss='modal' aria-hidden='true'>&times;</button>" +
            "<h3" + SL._translatedContent("serial_port") + "</h3></div>" +
            "<div class='modal-body'><form class='form-horizontal'>" + rows.join("") + "</form>" +
            "<div id='serialPortDiagnosis' style='display: none'>" +
            "<textarea id='serialPortDiagnosisText' readonly rows='12' spellcheck='false'></textarea>" +
            "<button type='button' id='serialPortDiagnosisCopy' class='btn btn-small'" + SL._translatedContent("diag_copy") + "</button></div></div>" +
            "<div class='modal-footer'><a href='#' id='serialPortConfSkip' class='pull-left'" + SL._translatedContent("skip") + "</a>" +
            "<button type='button' id='serialPortDiagnose' class='btn'" + SL._translatedContent("diagnose_connection") + "</button>" +
            "<input type='button' id='serialPortConfConnect' class='btn btn-primary' data-i18n='[value]connect'></div></div>");
        // Enter in the dialog's fields connects.
        dialog.find("form").on("submit", function (event) {
            event.preventDefault();
            $("#serialPortConfConnect").click();
        });
        dialog.on("keydown", "select, input[type=checkbox]", function (event) {
            if (event.which === 13) {
                event.preventDefault();
                $("#serialPortConfConnect").click();
            }
        });
        dialog.find("#serialPortDiagnose").on("click", SL._showDiagnosis);
        dialog.find("#serialPortDiagnosisCopy").on("click", SL._copyDiagnosis);
        dialog.find("#serialPortConnectionType").val(conf.isUSB ? "1" : "0");
        dialog.find("#tr850password").val(SL._defaultPassword());
        dialog.find("#serialPortConfConnect").val(i18n.t("connect"));
        return dialog;
    },

    // Runs the native checks for the port the dialog names now and shows their report.
    _showDiagnosis: function () {
        var usb = $("#serialPortConnectionType").val() === "1";
        var result = serial.diagnoseConnection(usb, usb ? "" : String($("#serialPortConfPortName").val() || ""));
        $("#serialPortDiagnosisText").val(SL.diagnosisText(result));
        $("#serialPortDiagnosis").css("display", "");
        var body = $("#serialPortModal .modal-body");
        body.scrollTop(body.prop("scrollHeight"));
    },

    // Selected too, so that the technician sees what went to the clipboard.
    _copyDiagnosis: function () {
        var text = $("#serialPortDiagnosisText");
        text.focus().select();
        mainWindow.copyToClipboard(text.val());
    },

    _levelMarks: { ok: "[OK]", problem: "[!!]", note: "[??]" },

    _hex4: function (n) {
        return ("000" + Number(n).toString(16)).slice(-4);
    },

    // The report of diagnoseConnection as plain text in the page's language: the ports, then
    // each finding with its fix.
    diagnosisText: function (result) {
        var lines = [i18n.t("diag_ports")];
        $.each(result.ports, function (i, port) {
            var line = "    " + port.name + " (" + port.location + ")";
            if (port.vendorId || port.productId) {
                line += " USB " + SL._hex4(port.vendorId) + ":" + SL._hex4(port.productId);
            }
            var about = $.grep([port.description, port.manufacturer], function (text) {
                return text;
            });
            lines.push(about.length > 0 ? line + " " + about.join(", ") : line);
        });
        if (result.ports.length === 0) {
            lines.push("    " + i18n.t("diag_no_ports"));
        }
        $.each(result.findings, function (i, finding) {
            lines.push(SL._levelMarks[finding.level] + " " + i18n.t("diag_" + finding.code, finding.parameters));
            if (finding.fix) {
                lines.push("     " + i18n.t("diag_fix", { fix: i18n.t("diag_fix_" + finding.fix, finding.fixParameters) }));
            }
        });
        return lines.join("\n");
    },

    // Whenever the dialog opens it shows the settings in use, whatever was left in it unapplied.
    _showSettingsInUse: function () {
        var conf = SL.getPortConf();
        $("#serialPortConnectionType").val(conf.isUSB ? "1" : "0").trigger("change");
        $("#serialPortFullReplyWindow").prop("checked", conf.fullReplyWindow === true);
        $("#serialPortPlugInRead").prop("checked", conf.plugInRead !== false);
        $("#tr850password").val(typeof TR850 !== "undefined" ? TR850.password : SL._defaultPassword());
        SL._fillPortList(conf);
        SL._showUnitFound();
    },

    _fillPortList: function (conf) {
        var list = $("#serialPortConfPortName").empty();
        $.each(serial.portList(), function (i, port) {
            var option = $("<option></option>").val(port.location).text(SL._portLabel(port));
            if (port.location === conf.portName) {
                option.prop("selected", true);
            }
            list.append(option);
        });
    },

    // "ttyUSB0 - FT232R USB UART (USB 0403:6001)": the name, what the system says the port is,
    // and its USB identifiers when it has them.
    _portLabel: function (port) {
        var label = port.name;
        if (port.description) {
            label += " - " + port.description;
        }
        if (port.vendorId || port.productId) {
            label += " (USB " + SL._hex4(port.vendorId) + ":" + SL._hex4(port.productId) + ")";
        }
        return label;
    },

    // The settings that only a serial line has: in USB mode the port is found by its identifiers,
    // and the dialog names the one found.
    _serialModeIds: ["serialPortConfPortName"],
    _usbModeIds: ["serialPortFound"],

    _bindConnectionType: function () {
        var type = $("#serialPortConnectionType");
        // Set straight on the elements: showing and hiding through jQuery reads the computed
        // style first, which makes the engine lay out the page while it is still loading.
        var apply = function () {
            var usb = type.val() === "1";
            $.each(SL._serialModeIds, function (i, id) {
                $(document.getElementById(id)).closest(".control-group").css("display", usb ? "none" : "");
            });
            $.each(SL._usbModeIds, function (i, id) {
                $(document.getElementById(id)).closest(".control-group").css("display", usb ? "" : "none");
            });
            $("#serialPortConfSkip").css("display", usb ? "" : "none");
        };
        type.on("change", apply);
        apply();
        if (typeof serial.unitStatusChanged !== "undefined") {
            serial.unitStatusChanged.connect(SL._showUnitFound);
        }
        // Its text names a port: put together again in a new language.
        if (typeof Translation !== "undefined") {
            $(Translation).on("changed", SL._showUnitFound);
        }
    },

    // "ttyACM0 - TR850 (USB 1a6a:2001)", or that no unit is on USB.
    _showUnitFound: function () {
        var found = $("#serialPortFound");
        if (found.length === 0) {
            return;
        }
        var status = typeof serial.unitStatus === "function" ? serial.unitStatus() : { state: "absent" };
        var port = null;
        if (status.state !== "absent" && status.location) {
            $.each(serial.portList(), function (i, candidate) {
                if (candidate.location === status.location) {
                    port = candidate;
                }
            });
        }
        var key = port === null ? "unit_not_found_usb" : status.state === "bootloader" ? "unit_found_bootloader" : "unit_found_port";
        found.text(i18n.t(key, { port: port === null ? "" : SL._portLabel(port) })).toggleClass("text-error", port === null);
    },

    // Connect and Skip both store and apply the dialog's settings and the password.
    _applyDialog: function () {
        var record = $.extend(SL._line(), {
            isUSB: $("#serialPortConnectionType").val() === "1",
            fullReplyWindow: $("#serialPortFullReplyWindow").prop("checked") === true,
            plugInRead: $("#serialPortPlugInRead").prop("checked") === true
        });
        if (!record.isUSB) {
            record.portName = $("#serialPortConfPortName").val();
        }
        $("#serialPortModal").modal("hide");
        SL.configurePort(record);
        if (typeof TR850 !== "undefined") {
            TR850.password = $("#tr850password").val();
            TR850._save();
        }
    },

    // Hidden until an outcome shows it, and hidden again rather than removed, so that it can
    // show for the next reply; one piece of markup, like the dialog's.
    _alertMarkup: function (id, style, key) {
        return "<div class='alert " + style + "' id='" + id + "' style='display: none'>" +
            "<button type='button' class='close'>&times;</button><span>" + SL._escaped(i18n.t(key)) + "</span></div>";
    },

    _addAlerts: function () {
        var area = SL._alertArea();
        area[0].insertAdjacentHTML("afterbegin", SL._alertMarkup("command_sent_ok", "alert-success", "command_sent_ok") +
            SL._alertMarkup("command_sent_error", "alert-error", "command_sent_error"));
        var alerts = $(document.getElementById("command_sent_ok")).add(document.getElementById("command_sent_error"));
        area.on("click", ".alert > .close", function () {
            $(this).parent().data("standing", false).hide();
            SL._alertGone();
        });
        // Every exchange of a batch hides them: without reading the page's styles first.
        serial.sending.connect(function () {
            alerts.css("display", "none");
        });
    }
};
