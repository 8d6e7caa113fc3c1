// The unit's status at the right of the top bar, on every page that talks to the unit and on
// the console: an icon and a short text (absent, present, busy or in bootloader, with the
// unit's name and firmware once read) and a tooltip with the port and the time of the last
// read. The worker watches the ports and tells each change through `serial`.

var UnitStatus = {
    _icons: {
        absent: "icon-remove-circle",
        present: "icon-ok-circle",
        busy: "icon-refresh",
        bootloader: "icon-download-alt",
        offline: "icon-file"
    },

    // The last status the worker told: { state, port, location }; no state before it told one.
    status: { state: "", port: "", location: "" },

    start: function () {
        var item = $(document.getElementById("unitStatus"));
        if (typeof serial === "undefined" || !serial || typeof serial.unitStatus !== "function") {
            item.remove();
            return;
        }
        item.children("a").on("click", function (event) {
            event.preventDefault();
        }).tooltip({ placement: "bottom", title: UnitStatus.tooltipText });
        serial.unitStatusChanged.connect(UnitStatus.show);
        if (typeof TR850 !== "undefined") {
            $(TR850).on("reloaded", UnitStatus.noteRead);
        }
        UnitStatus.show(serial.unitStatus());
    },

    // Whether the unit was on the line at some time in this run.
    seenThisRun: function () {
        return PageStorage.session.has(StorageKeys.unitSeen);
    },

    // With the plain document calls: it runs on every page load and at every exchange.
    // Offline, the unit in the tool is no unit on the cable: the bar names the file instead.
    show: function (status) {
        UnitStatus.status = status;
        if (status.state === "present" || status.state === "busy" || status.state === "bootloader") {
            if (!UnitStatus.seenThisRun() && !UnitStatus._offline()) {
                PageStorage.session.setText(StorageKeys.unitSeen, "true");
            }
        }
        var item = document.getElementById("unitStatus");
        if (item === null) {
            return;
        }
        if (UnitStatus._offline()) {
            UnitStatus._showOffline(item);
            return;
        }
        var state = UnitStatus._icons.hasOwnProperty(status.state) ? status.state : "absent";
        item.className = "unitStatus-" + state;
        item.getElementsByTagName("i")[0].className = UnitStatus._icons[state] + " icon-white";
        var key = "unit_status_" + state;
        var text = document.getElementById("unitStatusText");
        text.setAttribute("data-i18n", key);
        text.textContent = i18n.t(key);
        // The console's narrow bar keeps to the state; its tooltip names the unit.
        var named = (state === "present" || state === "busy") && !/(^| )consoleBody( |$)/.test(document.body.className);
        document.getElementById("unitStatusUnit").textContent = named ? UnitStatus._unitText() : "";
    },

    _offline: function () {
        return typeof Offline !== "undefined" && Offline.active();
    },

    // "Offline · file name".
    _showOffline: function (item) {
        item.className = "unitStatus-offline";
        item.getElementsByTagName("i")[0].className = UnitStatus._icons.offline + " icon-white";
        var text = document.getElementById("unitStatusText");
        text.setAttribute("data-i18n", "offline");
        text.textContent = i18n.t("offline");
        document.getElementById("unitStatusUnit").textContent = " \u00b7 " + Offline._fileName();
    },

    // " · name · fw version" of the unit last read, or nothing before a read.
    _unitText: function () {
        var model = UnitStatus._model();
        var parts = $.grep([model.nome, model.versione && model.versione.fw ? "fw " + model.versione.fw : ""], function (part) {
            return part;
        });
        return parts.length === 0 ? "" : " · " + parts.join(" · ");
    },

    // The page's model, or on the console (which reads none) the one the main window stored.
    _model: function () {
        if (typeof TR850 !== "undefined" && TR850.tr850 && TR850.tr850.versione && TR850.tr850.versione.fw !== "") {
            return TR850.tr850;
        }
        var stored = PageStorage.local.json(StorageKeys.tr850, "configuration is not readable");
        return stored !== null && typeof stored === "object" ? stored : {};
    },

    noteRead: function () {
        PageStorage.local.setText(StorageKeys.lastRead, new Date().toISOString());
        UnitStatus.show(UnitStatus.status);
    },

    tooltipText: function () {
        if (UnitStatus._offline()) {
            return i18n.t("unit_status_offline", { file: mainWindow.offlineFile || Offline._fileName() });
        }
        var status = UnitStatus.status;
        var conf = SL.getPortConf();
        var where;
        if (status.port) {
            where = i18n.t("unit_status_port", { port: status.port });
        } else if (conf.isUSB === false) {
            where = i18n.t("unit_status_line_missing", { port: String(conf.portName || "") });
        } else {
            where = i18n.t("unit_status_no_port");
        }
        var read = PageStorage.local.text(StorageKeys.lastRead);
        var when = read === null ? i18n.t("unit_status_not_read")
            : i18n.t("unit_status_last_read", { time: new Date(read).toLocaleString() });
        return $.trim(UnitStatus._unitText().replace(/^ · /, "") + " " + where) + " — " + when;
    }
};

$(UnitStatus.start);
