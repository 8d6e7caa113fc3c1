// The port settings dialog of the pages with the full frame: the connection type, the port of
// a serial line, the unit found on USB, the password, the reply window and plug-in options,
// Connect and Skip, and the connection's diagnosis. It is given the link's settings and the
// device model's password by whoever installs it.

var PortDialog = {
    // What install was given: { conf(), apply(record), connect(), defaultPassword(),
    // password: { shown(), entered(text) } }.
    _link: null,

    // Binds the wrench to the dialog; the dialog is built when it first opens, not on every
    // page load. The wrench's own handler runs before the one that opens the dialog it names.
    install: function (link) {
        PortDialog._link = link;
        $("#openSerialPortModal").on("click", PortDialog._prepare);
    },

    // Until a connection has worked, the dialog opens once a run, or on every page while no
    // settings are stored at all.
    _opensItself: function () {
        return !PageStorage.local.has(StorageKeys.serialPortConf) ||
            (!PageStorage.local.has(StorageKeys.connectionWorked) && !PageStorage.session.has(StorageKeys.portDialogShown));
    },

    // Opens the dialog when the page starts, if it opens by itself now.
    openAtStart: function () {
        if (PortDialog._opensItself()) {
            PageStorage.session.setText(StorageKeys.portDialogShown, "true");
            PortDialog._prepare();
            $("#serialPortModal").modal("show");
        }
    },

    // Builds the dialog if the page has none yet, and shows the settings in use in it.
    _prepare: function () {
        if (document.getElementById("serialPortModal") === null) {
            $("#content-page").append(PortDialog._build(PortDialog._link.conf()));
            // The list is filled whenever the dialog opens: each filling enumerates the
            // system's ports.
            PortDialog._bindConnectionType();
            $("#serialPortConfConnect").on("click", function (event) {
                event.preventDefault();
                PortDialog._apply();
                PortDialog._link.connect();
            });
            $("#serialPortConfSkip").on("click", function (event) {
                event.preventDefault();
                PortDialog._apply();
            });
        }
        PortDialog._showSettingsInUse();
    },

    // Options as [value, translation key].
    _rows: function () {
        return [
            ["connection_type", "serialPortConnectionType", [["1", "USB"], ["0", "serial"]]],
            ["port", "serialPortConfPortName", []]
        ];
    },

    // An element's opening tag ends with its translation key and text; the dialog is built
    // as one piece of markup because it is built on every page load, with the engine still
    // cold, where element-by-element construction costs several times more.
    _translatedContent: function (key) {
        return " data-i18n='" + key + "'>" + Dravik.escaped(i18n.t(key));
    },

    _controlGroup: function (labelKey, controlId, control) {
        return "<div class='control-group'><label class='control-label' for='" + controlId + "'" +
            PortDialog._translatedContent(labelKey) + "</label><div class='controls'>" + control + "</div></div>";
    },

    _build: function (conf) {
        var rows = $.map(PortDialog._rows(), function (row) {
            var options = $.map(row[2], function (option) {
                return "<option value='" + option[0] + "'" + PortDialog._translatedContent(option[1]) + "</option>";
            });
            return PortDialog._controlGroup(row[0], row[1], "<select id='" + row[1] + "'>" + options.join("") + "</select>");
        });
        rows.push(PortDialog._controlGroup("unit_found", "serialPortFound",
            "<span id='serialPortFound' class='help-inline'></span>"));
        rows.push(PortDialog._controlGroup("serial_line", "serialPortLine",
            "<span id='serialPortLine' class='help-inline'" + PortDialog._translatedContent("serial_line_value") + "</span>"));
        rows.push(PortDialog._controlGroup("password", "tr850password", "<input type='password' id='tr850password' class='input-xlarge'>"));
        // For a unit that misbehaves when an exchange ends as soon as its reply is complete.
        rows.push("<div class='control-group'><div class='controls'><label class='checkbox'>" +
            "<input type='checkbox' id='serialPortFullReplyWindow'" + (conf.fullReplyWindow === true ? " checked" : "") + ">" +
            "<span" + PortDialog._translatedContent("full_reply_window") + "</span></label></div></div>");
        rows.push("<div class='control-group'><div class='controls'><label class='checkbox'>" +
            "<input type='checkbox' id='serialPortPlugInRead'" + (conf.plugInRead !== false ? " checked" : "") + ">" +
            "<span" + PortDialog._translatedContent("plug_in_read") + "</span></label></div></div>");
        var dialog = $("<div id='serialPortModal' class='modal hide' tabindex='-1' role='dialog'>" +
            "<div class='modal-header'><button type='button' class='close' data-dismiss='modal' aria-hidden='true'>&times;</button>" +
            "<h3" + PortDialog._translatedContent("serial_port") + "</h3></div>" +
            "<div class='modal-body'><form class='form-horizontal'>" + rows.join("") + "</form>" +
            "<div id='serialPortDiagnosis' style='display: none'>" +
            "<textarea id='serialPortDiagnosisText' readonly rows='12' spellcheck='false'></textarea>" +
            "<button type='button' id='serialPortDiagnosisCopy' class='btn btn-small'" + PortDialog._translatedContent("diag_copy") + "</button></div></div>" +
            "<div class='modal-footer'><a href='#' id='serialPortConfSkip' class='pull-left'" + PortDialog._translatedContent("skip") + "</a>" +
            "<button type='button' id='serialPortDiagnose' class='btn'" + PortDialog._translatedContent("diagnose_connection") + "</button>" +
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
        dialog.find("#serialPortDiagnose").on("click", PortDialog._showDiagnosis);
        dialog.find("#serialPortDiagnosisCopy").on("click", PortDialog._copyDiagnosis);
        dialog.find("#serialPortConnectionType").val(conf.isUSB ? "1" : "0");
        dialog.find("#tr850password").val(PortDialog._link.defaultPassword());
        dialog.find("#serialPortConfConnect").val(i18n.t("connect"));
        return dialog;
    },

    // Runs the native checks for the port the dialog names now and shows their report.
    _showDiagnosis: function () {
        var usb = $("#serialPortConnectionType").val() === "1";
        var result = serial.diagnoseConnection(usb, usb ? "" : String($("#serialPortConfPortName").val() || ""));
        $("#serialPortDiagnosisText").val(PortDialog.diagnosisText(result));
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
                line += " USB " + PortDialog._hex4(port.vendorId) + ":" + PortDialog._hex4(port.productId);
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
            lines.push(PortDialog._levelMarks[finding.level] + " " + i18n.t("diag_" + finding.code, finding.parameters));
            if (finding.fix) {
                lines.push("     " + i18n.t("diag_fix", { fix: i18n.t("diag_fix_" + finding.fix, finding.fixParameters) }));
            }
        });
        return lines.join("\n");
    },

    // Whenever the dialog opens it shows the settings in use, whatever was left in it unapplied.
    _showSettingsInUse: function () {
        var conf = PortDialog._link.conf();
        $("#serialPortConnectionType").val(conf.isUSB ? "1" : "0").trigger("change");
        $("#serialPortFullReplyWindow").prop("checked", conf.fullReplyWindow === true);
        $("#serialPortPlugInRead").prop("checked", conf.plugInRead !== false);
        $("#tr850password").val(PortDialog._link.password.shown());
        PortDialog._fillPortList(conf);
        PortDialog._showUnitFound();
    },

    _fillPortList: function (conf) {
        var list = $("#serialPortConfPortName").empty();
        $.each(serial.portList(), function (i, port) {
            var option = $("<option></option>").val(port.location).text(PortDialog._portLabel(port));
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
            label += " (USB " + PortDialog._hex4(port.vendorId) + ":" + PortDialog._hex4(port.productId) + ")";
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
            $.each(PortDialog._serialModeIds, function (i, id) {
                $(document.getElementById(id)).closest(".control-group").css("display", usb ? "none" : "");
            });
            $.each(PortDialog._usbModeIds, function (i, id) {
                $(document.getElementById(id)).closest(".control-group").css("display", usb ? "" : "none");
            });
            $("#serialPortConfSkip").css("display", usb ? "" : "none");
        };
        type.on("change", apply);
        apply();
        if (typeof serial.unitStatusChanged !== "undefined") {
            serial.unitStatusChanged.connect(PortDialog._showUnitFound);
        }
        // Its text names a port: put together again in a new language.
        if (typeof Translation !== "undefined") {
            $(Translation).on("changed", PortDialog._showUnitFound);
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
        found.text(i18n.t(key, { port: port === null ? "" : PortDialog._portLabel(port) })).toggleClass("text-error", port === null);
    },

    // Connect and Skip both store and apply the dialog's settings and the password.
    _apply: function () {
        var record = {
            isUSB: $("#serialPortConnectionType").val() === "1",
            fullReplyWindow: $("#serialPortFullReplyWindow").prop("checked") === true,
            plugInRead: $("#serialPortPlugInRead").prop("checked") === true
        };
        if (!record.isUSB) {
            record.portName = $("#serialPortConfPortName").val();
        }
        $("#serialPortModal").modal("hide");
        PortDialog._link.apply(record);
        PortDialog._link.password.entered($("#tr850password").val());
    }
};
