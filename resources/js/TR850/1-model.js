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

    _modelKey: "tr850",
    _passwordKey: "password",
    _lastFilePathKey: "lastFilePath",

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

    init: function () {
        TR850._protocolInitPromise = TR850.protocol.initWithGui();
        TR850._loadConfigurationDeferred = $.Deferred();
        TR850._protocolInitPromise.progress(TR850._reload);
        if (TR850._load()) {
            TR850._loadConfigurationDeferred.notify(true);
        }
        return TR850._loadConfigurationDeferred.promise();
    },

    // Reads the unit's configuration and tells the pages listening to init how it went. Why a
    // reading failed goes to whoever listens to "loadfailed" on TR850 (the page's message box).
    _reload: function () {
        TR850.loadConfiguration()
            .done(function () {
                TR850._notifyLoaded(true);
            })
            .fail(function (message) {
                TR850._notifyLoaded(false);
                $(TR850).triggerHandler("loadfailed", [message]);
            });
    },

    _notifyLoaded: function (loaded) {
        if (TR850._loadConfigurationDeferred !== undefined) {
            TR850._loadConfigurationDeferred.notify(loaded);
        }
    },

    // The password goes to the window's session storage only, so it never reaches the disk;
    // a copy that an earlier version left in local storage goes.
    _save: function () {
        TR850._storeModel();
        sessionStorage.setItem(TR850._passwordKey, TR850.password);
        localStorage.removeItem(TR850._passwordKey);
    },

    _storeModel: function () {
        localStorage.setItem(TR850._modelKey, JSON.stringify(TR850.tr850));
    },

    // A stored model that cannot be read is reported and left alone; the page then waits for
    // a configuration load as if nothing were stored.
    _load: function () {
        var text = localStorage.getItem(TR850._modelKey);
        if (text === null) {
            return false;
        }
        var model = null;
        try {
            model = JSON.parse(text);
        } catch (e) {
            model = null;
        }
        if (model === null || typeof model !== "object" || Array.isArray(model)) {
            console.error("The stored configuration is not readable: " + text);
            return false;
        }
        TR850.tr850 = model;
        var password = sessionStorage.getItem(TR850._passwordKey);
        TR850.password = password !== null ? password : SL._defaultPassword();
        return true;
    },

    getLastFilePath: function () {
        var path = localStorage.getItem(TR850._lastFilePathKey);
        return path === null ? "" : path;
    },

    setLastFilePath: function (path) {
        localStorage.setItem(TR850._lastFilePathKey, path);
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
