// Page side of the serial link: one pending exchange per page as a jQuery promise, the
// stored port settings, and on pages with the full frame the busy overlay, with the port
// settings dialog (portDialog.js) and the communication alerts (alerts.js) put in place.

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
        $(window).on("unload", Alerts.releaseHeld);
        serial.response.connect(SL._signalResponse);
        serial.progress.connect(SL._signalProgress);
        serial.timeout.connect(SL._signalTimeout);
        serial.error.connect(SL._signalError);
        serial.failure.connect(SL._signalFailure);
        serial.replyEnd.connect(SL._signalReplyEnd);
        serial.signalSetPortName.connect(SL._signalSetPortName);
    },

    // `readsAtStart`: the page is the run's first, or the first after offline editing, and
    // reads a unit found on USB at once when the settings let it. `password`: the device
    // model's, as the port dialog shows and takes it ({ shown(), entered(text) }); without it
    // the dialog shows the main window's default password and keeps none.
    initWithGui: function (readsAtStart, password) {
        var connected = $.Deferred();
        SL._connected = connected;
        SL.init();
        SL._bindNavBarItems();
        $("body").append("<div id='serial_busy'><img src='img/ajax-loader.gif' width='31' height='31' alt=''>" +
            "<div id='serial_busy_step'></div></div>");
        PortDialog.install({
            conf: SL.getPortConf,
            apply: function (record) {
                SL.configurePort($.extend(SL._line(), record));
            },
            connect: function () {
                SL.readAgain("read");
            },
            defaultPassword: SL._defaultPassword,
            password: password || { shown: SL._defaultPassword, entered: function () {} }
        });
        SL.readingAtStart = readsAtStart === true && SL._readsUnitFound();
        if (SL.readingAtStart) {
            // After the page's own start, which listens to the reading.
            $(function () {
                connected.notify();
            });
        } else {
            PortDialog.openAtStart();
        }
        SL._readWhenPluggedIn();
        Alerts.add(SL.unitUnplugged);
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
        Alerts.disable();
    },

    enableCommAlert: function () {
        Alerts.enable();
    },

    // Whether the link failed the last exchange (an error or a time-out), as opposed to a
    // command refused before it was sent or one still pending.
    lastExchangeFailed: function () {
        return SL._d !== undefined && SL._d.state() === "rejected";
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
        Alerts.follow(true);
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
        Alerts.follow(false);
        if (SL._ownExchange()) {
            SL._d.reject(SL._failureText(s));
        }
    },

    _signalError: function (s) {
        Alerts.follow(false);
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
    }
};
