// The TR850 device model: the unit's configuration as the last configuration dump gave it,
// kept in local storage from page to page. The build joins the files of this folder in name
// order into js/TR850.js: this model first, then the dump parser, the command set and batches.

// The model code searches its lists with find and findIndex, which older engines lack.
if (!Array.prototype.find) {
    Object.defineProperty(Array.prototype, "find", {
        configurable: true,
        writable: true,
        value: function (predicate, thisArg) {
            var index = Array.prototype.findIndex.call(this, predicate, thisArg);
            return index < 0 ? undefined : Object(this)[index];
        }
    });
}
if (!Array.prototype.findIndex) {
    Object.defineProperty(Array.prototype, "findIndex", {
        configurable: true,
        writable: true,
        value: function (predicate, thisArg) {
            if (this === null || this === undefined) {
                throw new TypeError("Array.prototype.findIndex called on null or undefined");
            }
            if (typeof predicate !== "function") {
                throw new TypeError("predicate must be a function");
            }
            var list = Object(this);
            var length = list.length >>> 0;
            for (var i = 0; i < length; i++) {
                if (predicate.call(thisArg, list[i], i, list)) {
                    return i;
                }
            }
            return -1;
        }
    });
}

var TR850 = {
    protocol: SL,
    password: "",
    tr850: null,
    _protocolInitPromise: undefined,
    _loadConfigurationDeferred: undefined,

    _portRecord: function () {
        return { baudrate: "0", "parità": "E", bit_dati: "8", bit_stop: "0" };
    },

    // The model before any dump was read; every parse starts from it as well.
    _initialModel: function () {
        return {
            nome: "",
            numero: "",
            versione: { hw: "", fw: "", lang: "IT" },
            allarmi: "",
            resetAllarmi: { onoff: "", period: 0 },
            conferma: "",
            abilitaTutti: "",
            statoBoot: "",
            centro: "",
            soloModem: "",
            utenti: [],
            ais: [],
            allarmiAi: [],
            termostato: [],
            dis: [],
            allarmiDi: [],
            dos: [],
            espansioni: [],
            eseguiComando: { n: "", utente: "", comando: "", HL: "H" },
            segnale: "",
            rs232: TR850._portRecord(),
            rs485: TR850._portRecord()
        };
    },

    // ---- Start-up and persistence ----

    // A stored model the pages cannot use is told to whoever listens to "loadfailed" (the
    // page's message box), and the page waits for a reading of the unit.
    init: function () {
        var runStart = TR850._forgetEarlierRun();
        // The run's first page, or the first after offline editing: no configuration yet.
        var leftOffline = PageStorage.session.has(StorageKeys.leftOffline);
        PageStorage.session.remove(StorageKeys.leftOffline);
        TR850._protocolInitPromise = TR850.protocol.initWithGui(runStart || leftOffline, {
            shown: function () {
                return TR850.password;
            },
            entered: function (password) {
                TR850.password = password;
                TR850._save();
            }
        });
        TR850._loadConfigurationDeferred = $.Deferred();
        TR850._protocolInitPromise.progress(TR850._reload);
        if (TR850._load()) {
            TR850._loadConfigurationDeferred.notify(true);
        } else if (TR850._loadProblem !== null) {
            $(TR850).triggerHandler("loadfailed", [TR850._loadProblem]);
        }
        return TR850._loadConfigurationDeferred.promise();
    },

    // Reads the unit's configuration and tells the pages listening to init how it went. Why a
    // reading failed goes to whoever listens to "loadfailed" on TR850 (the page's message box),
    // and "reloaded" tells that a reading succeeded.
    _reload: function () {
        TR850.loadConfiguration()
            .done(function () {
                TR850._notifyLoaded(true);
                $(TR850).triggerHandler("reloaded");
            })
            .fail(function (message) {
                TR850._notifyLoaded(false);
                $(TR850).triggerHandler("loadfailed", [message]);
            });
    },

    // The page's listeners refill its forms; "filling" and "filled" on TR850 come before and
    // after them.
    _notifyLoaded: function (loaded) {
        if (TR850._loadConfigurationDeferred !== undefined) {
            $(TR850).triggerHandler("filling");
            TR850._loadConfigurationDeferred.notify(loaded);
            $(TR850).triggerHandler("filled");
        }
    },

    // Whether the pages hold a configuration read from a unit (or a file), rather than none.
    hasModel: function () {
        var model = TR850.tr850;
        return model !== null && typeof model === "object" && model.versione !== undefined && String(model.versione.fw) !== "";
    },

    // Local storage outlives the run, but the model it holds may be another unit's by the next
    // run: the first page of a run that starts the model drops it and waits for a read. So
    // goes the hold on the alerts, which matters only while exchanges run: a run that ended in
    // the middle of a save would otherwise leave every later save without its outcome.
    // True on the run's first page.
    _forgetEarlierRun: function () {
        if (typeof mainWindow !== "undefined" && mainWindow && typeof mainWindow.takeRunStart === "function" &&
            mainWindow.takeRunStart()) {
            TR850.dropModel();
            PageStorage.local.remove(StorageKeys.password);
            PageStorage.local.remove(StorageKeys.disableCommAlert);
            return true;
        }
        return false;
    },

    // The password goes to the window's session storage only, so it never reaches the disk;
    // a copy that an earlier version left in local storage goes.
    _save: function () {
        TR850._storeModel();
        PageStorage.session.setText(StorageKeys.password, TR850.password);
        PageStorage.local.remove(StorageKeys.password);
    },

    // "modelchanged" on TR850 tells the page's frame (the save buttons, the offline banner).
    _storeModel: function () {
        PageStorage.local.setJson(StorageKeys.tr850, TR850.tr850);
        TR850._showUnitName();
        $(TR850).triggerHandler("modelchanged");
    },

    // What the titles add after the unit's name, such as that the unit may hold other values
    // since it was read (consoleChanges.js); empty for nothing.
    titleNote: "",

    // The windows' titles name the unit whose configuration the page holds.
    _showUnitName: function () {
        var name = TR850.tr850 !== null && TR850.tr850.nome ? String(TR850.tr850.nome) : "";
        var title = name === "" ? "Pelinor 3" : "Pelinor 3 \u2013 " + name;
        document.title = TR850.titleNote === "" ? title : title + " " + TR850.titleNote;
    },

    // Why the last _load found no model the pages can use, or null.
    _loadProblem: null,

    // A stored model that cannot be read is reported and left alone; one that is read but is no
    // model (a page would fail on it) is dropped. Either way the page then waits for a
    // configuration load as if nothing were stored.
    _load: function () {
        TR850._loadProblem = null;
        if (!PageStorage.local.has(StorageKeys.tr850)) {
            return false;
        }
        var model = PageStorage.local.json(StorageKeys.tr850, "configuration is not readable");
        if (model === undefined) {
            TR850._loadProblem = i18n.t("stored_configuration_unreadable") + " " + i18n.t("read_configuration_again");
            return false;
        }
        var problem = TR850._shapeProblem(model);
        if (problem !== null) {
            PageStorage.local.remove(StorageKeys.tr850);
            TR850._loadProblem = i18n.t("stored_configuration_dropped", { problem: problem }) + " " + i18n.t("read_configuration_again");
            return false;
        }
        TR850.tr850 = model;
        TR850._showUnitName();
        var password = PageStorage.session.text(StorageKeys.password);
        TR850.password = password !== null ? password : SL._defaultPassword();
        return true;
    },

    // The records and the lists of records every model has: per list, the field that names a
    // record and the lists each record holds (texts, or records named by a field). Fields that
    // the unit did not report may be missing; what is there has its kind.
    _modelRecords: ["versione", "resetAllarmi", "eseguiComando", "rs232", "rs485"],
    _modelLists: {
        utenti: { key: "numero", lists: { abilitazioni: { key: null } } },
        ais: { key: "n" }, allarmiAi: { key: "n" }, termostato: { key: "n" }, dis: { key: "n" }, allarmiDi: { key: "n" },
        dos: { key: "n", lists: { squilli: { key: "numero" } } },
        espansioni: { key: "indirizzo" }
    },

    // Why a value read from storage is no model, or null.
    _shapeProblem: function (model) {
        if (!TR850._isRecord(model)) {
            return i18n.t("value_not_record", { field: "configuration" });
        }
        var problem = TR850._fieldsProblem(model, "", TR850._modelLists);
        for (var i = 0; problem === null && i < TR850._modelRecords.length; i++) {
            var name = TR850._modelRecords[i];
            problem = TR850._isRecord(model[name]) ? TR850._fieldsProblem(model[name], name + ".", {}) : i18n.t("value_not_record", { field: name });
        }
        return problem;
    },

    _isRecord: function (value) {
        return value !== null && typeof value === "object" && !Array.isArray(value);
    },

    _isScalar: function (value) {
        return value === null || typeof value === "string" || typeof value === "number";
    },

    // The lists named must be there and whole; the record's other fields that are neither
    // named lists nor records of the model are texts or numbers.
    _fieldsProblem: function (record, path, lists) {
        var problem = null;
        $.each(lists, function (name, shape) {
            problem = problem || TR850._listProblem(record[name], path + name, shape);
        });
        $.each(record, function (name, value) {
            if (problem === null && !lists.hasOwnProperty(name) && TR850._modelRecords.indexOf(name) < 0 && !TR850._isScalar(value)) {
                problem = i18n.t("value_not_text", { field: path + name });
            }
        });
        return problem;
    },

    _listProblem: function (list, path, shape) {
        if (!Array.isArray(list)) {
            return i18n.t("value_not_list", { field: path });
        }
        for (var i = 0; i < list.length; i++) {
            var at = path + "[" + i + "]";
            var problem;
            if (shape.key === null) {
                problem = TR850._isScalar(list[i]) ? null : i18n.t("value_not_text", { field: at });
            } else if (!TR850._isRecord(list[i]) || list[i][shape.key] === undefined) {
                problem = i18n.t("value_without_key", { field: at, key: shape.key });
            } else {
                problem = TR850._fieldsProblem(list[i], at + ".", shape.lists || {});
            }
            if (problem !== null) {
                return problem;
            }
        }
        return null;
    },

    // Forgets the model, stored copy included, when it may no longer be the unit's.
    dropModel: function () {
        PageStorage.local.remove(StorageKeys.tr850);
        PageStorage.local.remove(StorageKeys.lastRead);
        TR850.tr850 = TR850._initialModel();
        TR850._showUnitName();
        $(TR850).triggerHandler("modelchanged");
    },

    getLastFilePath: function () {
        var path = PageStorage.local.text(StorageKeys.lastFilePath);
        return path === null ? "" : path;
    },

    setLastFilePath: function (path) {
        PageStorage.local.setText(StorageKeys.lastFilePath, path);
    },

    // ---- Utilities ----

    _findUtente: function (numOrName) {
        return TR850.tr850.utenti.find(function (utente) {
            return utente.numero == numOrName || utente.nome == numOrName;
        });
    },

    _toOnOff: function (val) {
        return val === 1 || val === "1" || val === "on" || val === "ON" ? "ON" : "OFF";
    },

    _arrayToAbilitazioni: function (list) {
        var groups = { AI: [], DI: [], DO: [] };
        $.each(list, function (i, identifier) {
            var id = String(identifier);
            var type = id.indexOf("DO") >= 0 ? "DO" : id.indexOf("DI") >= 0 ? "DI" : id.indexOf("AI") >= 0 ? "AI" : null;
            if (type !== null) {
                groups[type].push(id.substring(2));
            }
        });
        var text = [];
        $.each(["AI", "DI", "DO"], function (i, type) {
            if (groups[type].length > 0) {
                text.push(type + groups[type].join(","));
            }
        });
        return text.join(" ").trim();
    },

    // "AI1,2 DI3" is AI1, AI2, DI3.
    _abilitazioniToArray: function (text) {
        var list = [];
        $.each(text.split(" "), function (i, group) {
            var type = group.substring(0, 2);
            $.each(group.substring(2).split(","), function (j, number) {
                list.push(type + number);
            });
        });
        return list;
    },

    livelloUtenteToString: function (livello) {
        var names = { "3": "Administrator", "2": "Standard", "1": "Read-only" };
        var key = String(livello);
        return names.hasOwnProperty(key) ? names[key] : livello;
    }
};

TR850.tr850 = TR850._initialModel();
TR850.password = SL._defaultPassword();
