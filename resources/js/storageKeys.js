// The names under which the pages keep their state in the web engine's storage, shared by
// both windows. Every page script names a key through this object, and reaches storage only
// through PageStorage below. The texts are what stored data is found by: a changed text loses
// what earlier runs stored.

var StorageKeys = {
    // The port settings (JSON).
    serialPortConf: "serialPortConf",
    // The interface language the user chose last, e.g. "it-IT"; absent until one is chosen.
    language: "language",
    // Present while the main window's communication alerts stay hidden.
    disableCommAlert: "disableCommAlert",
    // The configuration model (JSON). Dropped at the start of each run.
    tr850: "tr850",
    // When the unit's configuration was last read (ISO time); dropped with the model.
    lastRead: "lastRead",
    // "true" once an exchange with a unit has worked: the port dialog no longer opens by itself.
    connectionWorked: "connectionWorked",
    // Present in the window's session once the port dialog opened by itself in this run.
    portDialogShown: "portDialogShown",
    // The unit's password, in session storage only: it never reaches the disk.
    password: "password",
    // The firmware image file last chosen for an upgrade.
    lastFilePath: "lastFilePath",
    // The user the user page edits; absent for a new user.
    currentUserNumber: "currentUserNumber",
    // The analog input being configured, and whether as thermostat ("true" or "false").
    currentAi: "currentAi",
    isTermostato: "isTermostato",
    // Which alarm of the analog input is edited: "A" or "B".
    currentAB: "currentAB",
    // The digital input being configured, and which of its alarms is edited: "H" or "L".
    currentDi: "currentDi",
    currentHL: "currentHL",
    // The digital output being configured.
    currentDo: "currentDo",
    // The expansion module being edited: its address and type, both "0" for a new one.
    currentExpansionSlaveID: "currentExpansionSlaveID",
    currentExpansionType: "currentExpansionType",
    // The name of the backup the upgrade page took, which the Backup tab offers to put back.
    upgradeBackup: "upgradeBackup",
    // Present in the window's session from leaving offline editing until the next page starts,
    // which reads the unit on the cable.
    leftOffline: "leftOffline",
    // Present in the window's session once the unit was seen in this run: only then can it be
    // unplugged.
    unitSeen: "unitSeen",
    // The unit's password while the pages work offline on a stand-in unit, in session storage
    // only: it is the pages' password again when they leave.
    passwordBeforeOffline: "passwordBeforeOffline"
};

// The pages' one way to their storage: `local` outlives the run, `session` lasts as long as
// the window. Each keeps texts as they are and records as JSON.
var PageStorage = (function () {
    // What each area already told unreadable, by key: the stored text. A page reads the same
    // record many times and tells it once.
    var told = {};

    function area(name) {
        var storage = function () {
            return window[name];
        };
        return {
            // The text stored under `key`, or null.
            text: function (key) {
                return storage().getItem(key);
            },
            has: function (key) {
                return storage().getItem(key) !== null;
            },
            setText: function (key, text) {
                storage().setItem(key, text);
            },
            remove: function (key) {
                storage().removeItem(key);
            },
            // The record stored under `key`; undefined when none is stored, and when the text
            // is no JSON or not what `fits` (if given) accepts. Such a text is told on the
            // console, "The stored " and then `problem` ("configuration is not readable"), and
            // left as it is, so that nothing stored is lost.
            json: function (key, problem, fits) {
                var text = storage().getItem(key);
                if (text === null) {
                    return undefined;
                }
                try {
                    var value = JSON.parse(text);
                    if (fits === undefined || fits(value)) {
                        return value;
                    }
                } catch (e) {
                    // told below
                }
                var where = name + " " + key;
                if (told[where] !== text) {
                    told[where] = text;
                    console.error("The stored " + problem + ": " + text);
                }
                return undefined;
            },
            setJson: function (key, value) {
                storage().setItem(key, JSON.stringify(value));
            }
        };
    }

    return { local: area("localStorage"), session: area("sessionStorage") };
})();
