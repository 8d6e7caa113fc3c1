"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const { loadPage, pageScripts, settle } = require("./harness");
const { loadModel } = require("./fixtures/tr850");

const BUSY = "An another command is already in progress";
const STORED = JSON.stringify({
    speed: "Baud9600", parity: "NoParity", dataBits: "Data8", stopBits: "OneStop", portName: "/dev/ttyS1", isUSB: false,
});
const PORTS = [{ location: "/dev/ttyS1", name: "ttyS1" }, { location: "/dev/ttyUSB0", name: "ttyUSB0" }];

function stored(window) {
    return JSON.parse(window.localStorage.getItem("serialPortConf"));
}

function transactions(serial) {
    return serial.calls.filter((c) => c[0] === "transaction");
}

// Records the outcome of a promise: [state, value] or progress values.
function watch(promise) {
    const seen = { state: "pending", value: undefined, args: [], progress: [] };
    promise.done((v, ...more) => Object.assign(seen, { state: "resolved", value: v, args: [v, ...more] }));
    promise.fail((v) => Object.assign(seen, { state: "rejected", value: v }));
    promise.progress((v) => seen.progress.push(v));
    return seen;
}

test("send passes the stored port, the wait timeout and the text to the worker", async () => {
    const { window, serial } = await loadPage({ storage: { serialPortConf: STORED } });
    window.SL.send("DEVCONF $$$$");
    assert.deepEqual(transactions(serial), [["transaction", "/dev/ttyS1", 5000, "DEVCONF $$$$"]]);
});

test("a second send while one is pending fails at once and sends nothing", async () => {
    const { window, serial } = await loadPage({ storage: { serialPortConf: STORED } });
    const first = watch(window.SL.send("A"));
    const pending = window.SL._d;
    const second = watch(window.SL.send("B"));
    assert.deepEqual([second.state, second.value], ["rejected", BUSY]);
    assert.equal(transactions(serial).length, 1);
    assert.equal(window.SL._d, pending);
    assert.equal(window.$("#serial_busy").css("width"), "100%", "the overlay stays for the first");
    serial.response.emit("OK");
    assert.deepEqual([first.state, first.value], ["resolved", "OK"]);
});

const SETTLING = [
    { signal: "response", text: "OK\r\n", state: "resolved" },
    { signal: "timeout", text: "Timeout", state: "rejected" },
    { signal: "error", text: "Can't open /dev/ttyS1", state: "rejected" },
];

for (const { signal, text, state } of SETTLING) {
    test(`${signal} settles the pending exchange (${state}) and a later send starts anew`, async () => {
        const { window, serial } = await loadPage({ storage: { serialPortConf: STORED } });
        const seen = watch(window.SL.send("A"));
        serial[signal].emit(text);
        assert.deepEqual([seen.state, seen.value], [state, text]);
        serial.response.emit("late");
        assert.deepEqual([seen.state, seen.value], [state, text], "a settled exchange does not change");
        const next = watch(window.SL.send("B"));
        assert.equal(next.state, "pending");
        assert.equal(transactions(serial).length, 2);
    });
}

// What the worker says about an exchange that reached no unit, and the text the exchange
// then fails with, in each language: the port library's code stays in it.
const FAILURES = [
    { signal: "error", text: "Can't open , error code 11", failure: { code: "usb_unit_missing", parameters: { port: "", code: 11 } },
        en: "No TR850 found on USB: check the cable and that the unit is powered (error code 11).",
        it: "Nessun TR850 trovato su USB: controllare il cavo e che l'unità sia alimentata (codice di errore 11).",
        de: "Kein TR850 an USB gefunden: Kabel prüfen und ob das Gerät eingeschaltet ist (Fehlercode 11)." },
    { signal: "timeout", text: "Wait read response timeout 16:07:50.", failure: { code: "no_answer", parameters: { port: "/dev/ttyUSB0", time: "16:07:50" } },
        en: "No answer on /dev/ttyUSB0 at 16:07:50: check the cable, the unit's power and the port settings.",
        it: "Nessuna risposta su /dev/ttyUSB0 alle 16:07:50: controllare il cavo, l'alimentazione dell'unità e le impostazioni della porta.",
        de: "Keine Antwort auf /dev/ttyUSB0 um 16:07:50: Kabel, Stromversorgung des Geräts und Port-Einstellungen prüfen." },
    { signal: "error", text: "Can't open , error code 1", failure: { code: "port_missing", parameters: { port: "/dev/ttyS1", code: 1 } },
        en: "/dev/ttyS1 is not there: check the cable, or choose another port in the port settings (error code 1).",
        it: "/dev/ttyS1 non c'è: controllare il cavo o scegliere un'altra porta nelle impostazioni della porta (codice di errore 1).",
        de: "/dev/ttyS1 ist nicht vorhanden: Kabel prüfen oder in den Port-Einstellungen einen anderen Port wählen (Fehlercode 1)." },
    { signal: "error", text: "Can't open ttyS1, error code 2", failure: { code: "port_denied", parameters: { port: "/dev/ttyS1", code: 2 } },
        en: "No permission to open /dev/ttyS1: Diagnose connection in the port settings tells how to get it (error code 2).",
        it: "Nessun permesso per aprire /dev/ttyS1: Diagnosi della connessione nelle impostazioni della porta spiega come ottenerlo (codice di errore 2).",
        de: "Keine Berechtigung, /dev/ttyS1 zu öffnen: Verbindung prüfen in den Port-Einstellungen sagt, wie man sie erhält (Fehlercode 2)." },
    { signal: "error", text: "The port ttyS1 is in use by another program", failure: { code: "port_in_use", parameters: { port: "/dev/ttyS1", code: 2 } },
        en: "/dev/ttyS1 is in use by another program: close it and try again (error code 2).",
        it: "/dev/ttyS1 è in uso da un altro programma: chiuderlo e riprovare (codice di errore 2).",
        de: "/dev/ttyS1 wird von einem anderen Programm benutzt: es schließen und erneut versuchen (Fehlercode 2)." },
    { signal: "error", text: "Can't open , error code 3", failure: { code: "no_port_chosen", parameters: { port: "", code: 3 } },
        en: "No port is chosen for the serial line: choose one in the port settings (error code 3).",
        it: "Nessuna porta scelta per la linea seriale: sceglierne una nelle impostazioni della porta (codice di errore 3).",
        de: "Für die serielle Leitung ist kein Port gewählt: einen in den Port-Einstellungen wählen (Fehlercode 3)." },
    { signal: "error", text: "Can't open ttyS1, error code 3", failure: { code: "port_not_opened", parameters: { port: "/dev/ttyS1", code: 3 } },
        en: "/dev/ttyS1 does not open (error code 3).", it: "/dev/ttyS1 non si apre (codice di errore 3).", de: "/dev/ttyS1 lässt sich nicht öffnen (Fehlercode 3)." },
    { signal: "error", text: "Sync failed", failure: { code: "upgrade_sync_failed", parameters: {} },
        en: "No contact with the unit's bootloader (Sync failed): check the cable, power-cycle the unit when asked and run the upgrade again.",
        it: "Nessun contatto con il bootloader dell'unità (Sync failed): controllare il cavo, spegnere e riaccendere l'unità quando richiesto e ripetere l'aggiornamento.",
        de: "Keine Verbindung zum Bootloader des Geräts (Sync failed): Kabel prüfen, das Gerät auf Aufforderung aus- und einschalten und das Update wiederholen." },
    { signal: "error", text: "Communication error", failure: { code: "upgrade_line_refused", parameters: { line: 37 } },
        en: "The unit did not take line 37 of the image after several tries (Communication error): check the cable and run the upgrade again.",
        it: "L'unità non ha accettato la riga 37 dell'immagine dopo vari tentativi (Communication error): controllare il cavo e ripetere l'aggiornamento.",
        de: "Das Gerät hat Zeile 37 des Abbilds nach mehreren Versuchen nicht angenommen (Communication error): Kabel prüfen und das Update wiederholen." },
    { signal: "error", text: "Firmware upgrade stopped", failure: { code: "upgrade_stopped", parameters: {} },
        en: "Firmware upgrade stopped: the program is closing.", it: "Aggiornamento del firmware interrotto: il programma si sta chiudendo.",
        de: "Firmware-Update abgebrochen: das Programm wird beendet." },
    { signal: "error", text: "Can't open ttyS1, error code 12", failure: { code: "a_code_of_a_later_worker", parameters: { code: 12 } },
        en: "Can't open ttyS1, error code 12", it: "Can't open ttyS1, error code 12", de: "Can't open ttyS1, error code 12" },
    { signal: "timeout", text: "Wait read response timeout 16:07:50.", failure: undefined,
        en: "Wait read response timeout 16:07:50.", it: "Wait read response timeout 16:07:50.", de: "Wait read response timeout 16:07:50." },
];

for (const { signal, text, failure, ...languages } of FAILURES) {
    test(`a ${signal} told as ${failure ? failure.code : "nothing"} fails the exchange in the page's language`, async () => {
        for (const [language, expected] of Object.entries(languages)) {
            const { window, serial } = await loadPage({ language, storage: { serialPortConf: STORED } });
            const seen = watch(window.SL.send("A"));
            if (failure !== undefined) {
                serial.failure.emit(failure);
            }
            serial[signal].emit(text);
            assert.deepEqual([seen.state, seen.value], ["rejected", expected], language);
            // The failure belongs to its exchange: the next one fails with its own text.
            const next = watch(window.SL.send("B"));
            serial.timeout.emit("Wait read response timeout 16:08:00.");
            assert.equal(next.value, "Wait read response timeout 16:08:00.", language);
        }
    });
}

test("a failure of the other window's exchange is not this page's", async () => {
    const { window, serial } = await loadPage({ storage: { serialPortConf: STORED } });
    serial.transaction("/dev/ttyS1", 5000, "from the console");
    const seen = watch(window.SL.send("A"));
    serial.failure.emit({ code: "no_answer", parameters: { port: "/dev/ttyS1", time: "10:00:00" } });
    serial.timeout.emit("Wait read response timeout 10:00:00.");
    assert.equal(seen.state, "pending");
    serial.timeout.emit("Wait read response timeout 10:00:03.");
    assert.equal(seen.value, "Wait read response timeout 10:00:03.");
});

// How the worker said a reply ended goes with the reply, to its own exchange only.
test("a reply settles its exchange with how it ended, the other window's end aside", async () => {
    const { window, serial } = await loadPage({ storage: { serialPortConf: STORED } });
    serial.transaction("/dev/ttyS1", 5000, "from the console");
    const seen = watch(window.SL.send("A"));
    serial.replyEnd.emit({ end: "unplugged" });
    serial.response.emit("CONSOLE");
    serial.response.emit("MINE");
    assert.deepEqual([seen.state, seen.args], ["resolved", ["MINE", undefined]]);
    const next = watch(window.SL.send("B"));
    serial.replyEnd.emit({ end: "window" });
    serial.response.emit("WHOLE");
    assert.deepEqual(JSON.parse(JSON.stringify(next.args)), ["WHOLE", { end: "window" }]);
});

test("progress notifies the pending exchange without settling it", async () => {
    const { window, serial } = await loadPage({ storage: { serialPortConf: STORED } });
    const seen = watch(window.SL.send("_upgrade_fw /tmp/a.mhx"));
    serial.progress.emit("Erasing______0.1");
    serial.progress.emit("Writing______0.5");
    assert.deepEqual(seen.progress, ["Erasing______0.1", "Writing______0.5"]);
    assert.equal(seen.state, "pending");
    serial.response.emit("Rebooting");
    assert.equal(seen.state, "resolved");
});

test("signals that arrive before the page sent anything are ignored", async () => {
    const { window, serial, errors } = await loadPage({ storage: { serialPortConf: STORED } });
    for (const signal of ["response", "progress", "timeout", "error"]) {
        serial[signal].emit("stray");
    }
    assert.equal(window.SL._d, undefined);
    assert.deepEqual(errors, []);
});

// The other window's page shares the worker: its exchanges run in turn with this page's, and
// their signals reach this page too.
for (const { signal, text } of SETTLING) {
    test(`${signal} of the other page's exchange leaves this page's pending; its own settles it`, async () => {
        const { window, serial } = await loadPage({ storage: { serialPortConf: STORED } });
        serial.transaction("", 5000, "OTHER");
        const seen = watch(window.SL.send("A"));
        serial.sending.emit("OTHER");
        serial.progress.emit("Erasing______0.1");
        serial[signal].emit(text);
        assert.deepEqual([seen.state, seen.progress], ["pending", []]);
        assert.equal(window.SL.send("B").state(), "rejected", "still one pending exchange");
        serial.response.emit("OWN");
        assert.deepEqual([seen.state, seen.value], ["resolved", "OWN"]);
    });
}

test("the other page's exchange queued after this one's does not settle this page's next", async () => {
    const { window, serial } = await loadPage({ storage: { serialPortConf: STORED } });
    const first = watch(window.SL.send("A"));
    serial.transaction("", 5000, "OTHER");
    serial.response.emit("FOR A");
    assert.deepEqual([first.state, first.value], ["resolved", "FOR A"]);
    const second = watch(window.SL.send("B"));
    serial.response.emit("FOR OTHER");
    assert.equal(second.state, "pending");
    serial.timeout.emit("Timeout");
    assert.deepEqual([second.state, second.value], ["rejected", "Timeout"]);
});

test("a batch whose steps run in turn with the other page's commands gets each step's own reply", async () => {
    const { window, serial } = await loadModel({ storage: { serialPortConf: STORED } });
    const T = window.TR850;
    T.tr850 = T._initialModel();
    T.password = "1234";
    const batch = watch(T.batch(["setNome", "setNumero"], [["HOME"], ["+39555"]]));
    serial.transaction("", 5000, "STATO");
    serial.response.emit("COMANDO [NOME] ESEGUITO");
    serial.response.emit("STATO: OK");
    assert.equal(batch.state, "pending");
    serial.timeout.emit("Timeout");
    assert.equal(batch.state, "rejected");
    assert.deepEqual(JSON.parse(JSON.stringify(batch.value)), { 1: "Timeout" }, "the second step got no answer");
    assert.deepEqual([T.tr850.nome, T.tr850.numero], ["HOME", ""]);
});

for (const outcome of ["response", "timeout"]) {
    test(`the overlay is hidden before the caller's handlers run (${outcome})`, async () => {
        const { window, serial, $ } = await loadPage({ storage: { serialPortConf: STORED } });
        const widths = [];
        const promise = window.SL.send("A");
        widths.push($("#serial_busy").css("width"));
        promise.always(() => widths.push($("#serial_busy").css("width")));
        serial[outcome].emit("x");
        assert.deepEqual(widths, ["100%", "0px"]);
    });
}

test("a send that the bridge refuses fails and leaves the link free", async () => {
    const { window, serial } = await loadPage({ storage: { serialPortConf: STORED } });
    serial.transaction = () => {
        throw new TypeError("bad argument");
    };
    const seen = watch(window.SL.send("A"));
    assert.deepEqual([seen.state, seen.value], ["rejected", "bad argument"]);
    serial.transaction = () => {};
    assert.equal(watch(window.SL.send("B")).state, "pending");
});

const ALERTS = [
    { suppressed: false, signal: "response", ok: true, error: false },
    { suppressed: false, signal: "timeout", ok: false, error: true },
    { suppressed: false, signal: "error", ok: false, error: true },
    { suppressed: true, signal: "response", ok: false, error: false },
    { suppressed: true, signal: "timeout", ok: false, error: false },
    { suppressed: true, signal: "error", ok: false, error: false },
];

for (const { suppressed, signal, ok, error } of ALERTS) {
    test(`alerts after ${signal}${suppressed ? " with disableCommAlert" : ""}`, async () => {
        const { window, serial, $ } = await loadPage({ storage: { serialPortConf: STORED } });
        if (suppressed) {
            window.SL.disableCommAlert();
        }
        serial[signal].emit("x");
        assert.equal($("#command_sent_ok").css("display") !== "none", ok, "success alert");
        assert.equal($("#command_sent_error").css("display") !== "none", error, "error alert");
    });
}

for (const suppressed of [false, true]) {
    test(`sending hides both alerts${suppressed ? " also with disableCommAlert" : ""}`, async () => {
        const { window, serial, $ } = await loadPage({ storage: { serialPortConf: STORED } });
        $("#command_sent_ok, #command_sent_error").show();
        if (suppressed) {
            window.SL.disableCommAlert();
        }
        serial.sending.emit("A");
        assert.equal($("#command_sent_ok").css("display"), "none");
        assert.equal($("#command_sent_error").css("display"), "none");
    });
}

test("disableCommAlert and enableCommAlert set and remove the key", async () => {
    const { window } = await loadPage({ storage: { serialPortConf: STORED } });
    window.SL.disableCommAlert();
    assert.equal(window.localStorage.getItem("disableCommAlert"), "true");
    window.SL.enableCommAlert();
    assert.equal(window.localStorage.getItem("disableCommAlert"), null);
});

test("a dismissed alert shows again on the next reply", async () => {
    const { serial, $ } = await loadPage({ storage: { serialPortConf: STORED } });
    serial.response.emit("OK");
    $("#command_sent_ok .close").trigger("click");
    assert.equal($("#command_sent_ok").css("display"), "none");
    serial.response.emit("OK");
    assert.notEqual($("#command_sent_ok").css("display"), "none");
});

test("getPortConf gives the defaults without storing them", async () => {
    const { window } = await loadPage();
    assert.deepEqual(JSON.parse(JSON.stringify(window.SL.getPortConf())), {
        speed: "Baud9600", parity: "NoParity", dataBits: "Data8", stopBits: "OneStop", portName: "COM1", isUSB: true,
    });
    window.SL.send("A");
    assert.equal(window.localStorage.getItem("serialPortConf"), null);
});

test("a stored record is used unchanged, even without some keys", async () => {
    const { window, serial } = await loadPage({ storage: { serialPortConf: '{"portName":"/dev/ttyS3"}' } });
    assert.deepEqual(JSON.parse(JSON.stringify(window.SL.getPortConf())), { portName: "/dev/ttyS3" });
    window.SL.send("A");
    assert.equal(transactions(serial)[0][1], "/dev/ttyS3");
});

for (const bad of ["{not json", "null", "42"]) {
    test(`an unreadable stored record (${bad}) gives the defaults, is reported and kept`, async () => {
        const { window, errors } = await loadPage({ storage: { serialPortConf: bad } });
        assert.equal(window.SL.getPortConf().speed, "Baud9600");
        assert.equal(window.localStorage.getItem("serialPortConf"), bad);
        assert.ok(errors.some((e) => String(e).includes("port settings are not readable")));
    });
}

test("configurePort merges the record over the stored one after the native call", async () => {
    const { window, serial } = await loadPage({ storage: { serialPortConf: STORED }, serial: { usbPort: "/dev/ttyACM0" } });
    window.SL.configurePort({ speed: "Baud19200", isUSB: true });
    assert.deepEqual(serial.calls.at(-2), ["configurePort", "Baud19200", undefined, undefined, undefined, true]);
    assert.deepEqual(serial.calls.at(-1), ["setLine", true, ""]);
    assert.deepEqual(stored(window), {
        speed: "Baud19200", parity: "NoParity", dataBits: "Data8", stopBits: "OneStop", portName: "/dev/ttyACM0", isUSB: true,
    });
});

// "Wait the full reply window": off unless stored, shown in the dialog, stored with the
// other port settings, and given to the worker at each page load and at each apply.
const FULL_WINDOW = [
    { storedFull: undefined, shown: false, checked: true },
    { storedFull: false, shown: false, checked: true },
    { storedFull: true, shown: true, checked: false },
];

for (const { storedFull, shown, checked } of FULL_WINDOW) {
    test(`the full reply window stored as ${storedFull} is shown, given to the worker and changed to ${checked}`, async () => {
        const conf = Object.assign(JSON.parse(STORED), storedFull === undefined ? {} : { fullReplyWindow: storedFull });
        const { window, $, serial } = await loadPage({ storage: { serialPortConf: JSON.stringify(conf) } });
        const given = () => serial.calls.filter((c) => c[0] === "setFullReplyWindow").map((c) => c[1]);
        assert.deepEqual(given(), [shown], "at the page load, before any exchange");
        $("#openSerialPortModal").trigger("click");
        assert.equal($("#serialPortFullReplyWindow").prop("checked"), shown);
        assert.equal($("#serialPortFullReplyWindow").closest("label").text(), "Wait the full reply window");

        $("#serialPortFullReplyWindow").prop("checked", checked);
        $("#serialPortConfConnect").trigger("click");
        assert.equal(stored(window).fullReplyWindow, checked);
        assert.deepEqual(given(), [shown, checked]);
        // A record without the setting leaves the stored one in force.
        window.SL.configurePort({ speed: "Baud9600", isUSB: true });
        assert.deepEqual(given(), [shown, checked, checked]);
    });
}

test("the dialog opens by itself when no port settings are stored", async () => {
    const { window, $ } = await loadPage({ serial: { ports: PORTS } });
    assert.ok($("#serialPortModal").hasClass("in"), "shown by the modal plugin");
    assert.equal(window.localStorage.getItem("serialPortConf"), null);
});

test("the dialog stays closed when port settings are stored", async () => {
    const { $ } = await loadPage({ storage: { serialPortConf: STORED } });
    assert.ok(!$("#serialPortModal").hasClass("in"));
});

// Settings stored by Skip, or by a Connect that reached no unit, do not close the dialog for
// good: it opens once a run until an exchange has worked.
test("with settings stored but no connection that worked, the dialog opens once a run", async () => {
    const { window, $, serial } = await loadPage({ storage: { serialPortConf: STORED, connectionWorked: null } });
    assert.ok($("#serialPortModal").hasClass("in"));
    assert.equal(window.PortDialog._opensItself(), false, "not again in this run");
    window.SL.send("STATO");
    serial.timeout.emit("Wait read response timeout");
    assert.equal(window.localStorage.getItem("connectionWorked"), null);
    window.SL.send("STATO");
    serial.response.emit("OK");
    assert.equal(window.localStorage.getItem("connectionWorked"), "true");
    window.sessionStorage.clear();
    assert.equal(window.PortDialog._opensItself(), false, "nor in a later run");
});

// The worker keeps the mode only while the program runs: each page gives it the stored one,
// and the serial line's port for the unit's status.
for (const { conf, line } of [
    { conf: STORED, line: ["setLine", false, "/dev/ttyS1"] },
    { conf: JSON.stringify({ portName: "/dev/ttyACM0", isUSB: true }), line: ["setLine", true, ""] },
    { conf: undefined, line: ["setLine", true, ""] },
]) {
    test(`a page gives the worker the stored mode: ${JSON.stringify(line)}`, async () => {
        const { serial } = await loadPage({ storage: conf === undefined ? {} : { serialPortConf: conf } });
        assert.deepEqual(serial.calls.filter((call) => call[0] === "setLine"), [line]);
    });
}

// A unit that appears is read through the page's normal load, once, and only when the
// settings say USB, the option is on, and the page is not waiting for the unit already.
for (const { name, conf, busy, reads } of [
    { name: "USB, option on", conf: { isUSB: true }, busy: false, reads: 1 },
    { name: "USB, option stored before it existed", conf: { isUSB: true, plugInRead: undefined }, busy: false, reads: 1 },
    { name: "USB, option off", conf: { isUSB: true, plugInRead: false }, busy: false, reads: 0 },
    { name: "serial line", conf: { isUSB: false, portName: "/dev/ttyS1" }, busy: false, reads: 0 },
    { name: "an exchange pending", conf: { isUSB: true }, busy: true, reads: 0 },
]) {
    test(`plug-in read: ${name}`, async () => {
        const record = { speed: "Baud9600", parity: "NoParity", dataBits: "Data8", stopBits: "OneStop", portName: "", plugInRead: true, ...conf };
        const { window, serial } = await loadPage({ storage: { serialPortConf: JSON.stringify(record) }, serial: { status: { state: "absent", port: "", location: "" } } });
        if (busy) {
            window.SL.send("STATO");
        }
        serial.setStatus("present");
        serial.setStatus("busy");
        serial.setStatus("present");
        assert.equal(serial.sent().filter((request) => request.startsWith("DEVCONF")).length, reads);
    });
}

test("a page load with stored settings builds no dialog and lists no ports until the dialog opens", async () => {
    const { $, serial } = await loadPage({ storage: { serialPortConf: STORED }, serial: { ports: PORTS } });
    assert.deepEqual(serial.calls.filter((call) => call[0] === "portList"), []);
    assert.equal($("#serialPortModal").length, 0);
    $("#openSerialPortModal").trigger("click");
    $("#openSerialPortModal").trigger("click");
    assert.equal($("#serialPortModal").length, 1, "built once");
    assert.equal($("#serialPortConfPortName option").length, PORTS.length);
});

test("the dialog shows the stored settings, the ports and the default password, and the fixed line", async () => {
    const { $ } = await loadPage({ storage: { serialPortConf: STORED }, serial: { ports: PORTS } });
    $("#openSerialPortModal").trigger("click");
    assert.deepEqual(["#serialPortConnectionType", "#serialPortConfPortName"].map((id) => $(id).val()), ["0", "/dev/ttyS1"]);
    assert.deepEqual(Array.from($("#serialPortConfPortName option"), (o) => o.textContent), ["ttyS1", "ttyUSB0"]);
    assert.equal($("#tr850password").val(), "1234");
    // The line runs at 9600 8N1 whatever the dialog is given: it offers no choice of it.
    assert.equal($("#serialPortModal select").length, 2);
    assert.equal($("#serialPortLine").text(), "9600 baud, 8 data bits, no parity, 1 stop bit");
});

// Each port with what the system says it is and its USB identifiers, as text.
const PORT_LABELS = [
    { port: { location: "/dev/ttyS0", name: "ttyS0" }, label: "ttyS0" },
    { port: { location: "/dev/ttyUSB0", name: "ttyUSB0", description: "FT232R USB UART", vendorId: 0x0403, productId: 0x6001 }, label: "ttyUSB0 - FT232R USB UART (USB 0403:6001)" },
    { port: { location: "/dev/ttyACM0", name: "ttyACM0", vendorId: 0x1a6a, productId: 0x2001 }, label: "ttyACM0 (USB 1a6a:2001)" },
    { port: { location: "/dev/ttyS4", name: "ttyS4", description: "<b>x</b>" }, label: "ttyS4 - <b>x</b>" },
];

test("each port is listed with its description and USB identifiers", async () => {
    const { $ } = await loadPage({ serial: { ports: PORT_LABELS.map((c) => c.port) } });
    assert.deepEqual(Array.from($("#serialPortConfPortName option"), (o) => o.textContent), PORT_LABELS.map((c) => c.label));
    assert.equal($("#serialPortConfPortName b").length, 0);
});

test("reopening the dialog shows the settings in use, not what was left in it unapplied", async () => {
    const { window, $ } = await loadPage({ storage: { serialPortConf: STORED }, serial: { ports: PORTS } });
    window.TR850.password = "5678";
    $("#openSerialPortModal").trigger("click");
    assert.equal($("#tr850password").val(), "5678");
    $("#serialPortConnectionType").val("1").trigger("change");
    $("#serialPortFullReplyWindow").prop("checked", true);
    $("#tr850password").val("9999");
    $("#serialPortModal .close").trigger("click");
    $("#openSerialPortModal").trigger("click");
    assert.equal($("#serialPortConnectionType").val(), "0");
    assert.notEqual($("#serialPortConfPortName").closest(".control-group").css("display"), "none");
    assert.equal($("#serialPortFullReplyWindow").prop("checked"), false);
    assert.equal($("#tr850password").val(), "5678");
    assert.equal($("#serialPortConfPortName").val(), "/dev/ttyS1");
});

test("port names from the system are shown as text", async () => {
    const ports = [{ location: "/dev/x<b>", name: "<img src=x onerror=alert(1)>" }];
    const { $ } = await loadPage({ serial: { ports } });
    const option = $("#serialPortConfPortName option");
    assert.equal(option.text(), "<img src=x onerror=alert(1)>");
    assert.equal($("#serialPortConfPortName img").length, 0);
});

test("opening the dialog refreshes the port list and keeps the page's preselection", async () => {
    const { $, serial } = await loadPage({ storage: { serialPortConf: STORED }, serial: { ports: PORTS } });
    serial.ports = [{ location: "/dev/ttyUSB0", name: "ttyUSB0" }, { location: "/dev/ttyS1", name: "ttyS1" }, { location: "/dev/ttyS2", name: "ttyS2" }];
    $("#serialPortConfPortName").val("/dev/ttyUSB0");
    $("#openSerialPortModal").trigger("click");
    assert.deepEqual(Array.from($("#serialPortConfPortName option"), (o) => o.value), ["/dev/ttyUSB0", "/dev/ttyS1", "/dev/ttyS2"]);
    assert.equal($("#serialPortConfPortName").val(), "/dev/ttyS1");
});

// A report as the native diagnosis gives it: a USB unit whose node the user may not open.
const DIAGNOSIS = {
    ports: [
        { location: "/dev/ttyACM0", name: "ttyACM0", vendorId: 0x1a6a, productId: 0x2001, description: "TR850", manufacturer: "Dravik" },
        { location: "/dev/ttyS0", name: "ttyS0", vendorId: 0, productId: 0, description: "", manufacturer: "" },
    ],
    findings: [
        { level: "ok", code: "unit_found", parameters: { port: "/dev/ttyACM0" }, fix: "", fixParameters: {} },
        {
            level: "problem", code: "access_denied",
            parameters: { port: "/dev/ttyACM0", user: "<b>ana</b>", owner: "root", group: "dialout", mode: "crw-rw----", groups: "ana" },
            fix: "join_group", fixParameters: { group: "dialout", user: "<b>ana</b>" },
        },
        { level: "note", code: "holders_unknown", parameters: { count: 3 }, fix: "look_as_root", fixParameters: { port: "/dev/ttyACM0" } },
    ],
};

const DIAGNOSIS_TEXTS = [
    {
        language: "en-US",
        lines: [
            "Serial ports:",
            "    ttyACM0 (/dev/ttyACM0) USB 1a6a:2001 TR850, Dravik",
            "    ttyS0 (/dev/ttyS0)",
            "[OK] The unit is on /dev/ttyACM0.",
            "[!!] <b>ana</b> cannot open /dev/ttyACM0 for reading and writing: it belongs to root and the group dialout, mode crw-rw----; <b>ana</b> is in the groups ana.",
            "     Fix: Run: sudo usermod -aG dialout <b>ana</b> — then log out and log in again.",
            "[??] The open files of 3 processes of other users could not be read.",
            "     Fix: To see them too, run: sudo fuser -v /dev/ttyACM0",
        ],
    },
    {
        language: "it-IT",
        lines: [
            "Porte seriali:",
            "    ttyACM0 (/dev/ttyACM0) USB 1a6a:2001 TR850, Dravik",
            "    ttyS0 (/dev/ttyS0)",
            "[OK] L'unità è su /dev/ttyACM0.",
            "[!!] <b>ana</b> non può aprire /dev/ttyACM0 in lettura e scrittura: appartiene a root e al gruppo dialout, permessi crw-rw----; <b>ana</b> è nei gruppi ana.",
            "     Rimedio: Eseguire: sudo usermod -aG dialout <b>ana</b> — poi uscire dalla sessione e rientrare.",
            "[??] Non è stato possibile leggere i file aperti di 3 processi di altri utenti.",
            "     Rimedio: Per vederli, eseguire: sudo fuser -v /dev/ttyACM0",
        ],
    },
];

for (const { language, lines } of DIAGNOSIS_TEXTS) {
    test(`Diagnose connection shows the report as text in the page language (${language})`, async () => {
        const { $, serial } = await loadPage({ language, storage: { serialPortConf: STORED }, serial: { ports: PORTS } });
        const asked = [];
        serial.diagnoseConnection = (usb, port) => {
            asked.push([usb, port]);
            return DIAGNOSIS;
        };
        $("#openSerialPortModal").trigger("click");
        assert.equal($("#serialPortDiagnosis").css("display"), "none", "no report before the button");
        $("#serialPortDiagnose").trigger("click");
        assert.deepEqual(asked, [[false, "/dev/ttyS1"]], "the serial line's port in the dialog");
        assert.notEqual($("#serialPortDiagnosis").css("display"), "none");
        assert.equal($("#serialPortDiagnosisText").val(), lines.join("\n"));
        assert.equal($("#serialPortDiagnosisText").prop("readOnly"), true);
        assert.equal($("#serialPortModal b").length, 0, "values are text, never markup");
        $("#serialPortConnectionType").val("1").trigger("change");
        $("#serialPortDiagnose").trigger("click");
        assert.deepEqual(asked[1], [true, ""], "a USB unit is looked up by its identifiers");
    });
}

test("a report without ports says so, and Copy selects the report and copies it", async () => {
    const copied = [];
    const { $, serial } = await loadPage({
        language: "en-US",
        mainWindow: {
            copyToClipboard(text) {
                const area = $("#serialPortDiagnosisText")[0];
                copied.push([text, area.value.slice(area.selectionStart, area.selectionEnd)]);
            },
        },
    });
    serial.diagnoseConnection = () => ({ ports: [], findings: [] });
    $("#serialPortDiagnose").trigger("click");
    $("#serialPortDiagnosisCopy").trigger("click");
    const report = "Serial ports:\n    No serial port found.";
    assert.deepEqual(copied, [[report, report]]);
});

const TYPE_ROWS = [
    { type: "1", rowsShown: false, skipShown: true },
    { type: "0", rowsShown: true, skipShown: false },
];

for (const { type, rowsShown, skipShown } of TYPE_ROWS) {
    test(`connection type ${type} ${rowsShown ? "shows" : "hides"} the line settings`, async () => {
        const { $ } = await loadPage({ storage: { serialPortConf: STORED } });
        $("#openSerialPortModal").trigger("click");
        $("#serialPortConnectionType").val(type).trigger("change");
        assert.equal($("#serialPortConfPortName").closest(".control-group").css("display") !== "none", rowsShown);
        assert.equal($("#serialPortConfSkip").css("display") !== "none", skipShown);
    });
}

// Runs the dialog: picks the type and the port, presses a button, reports what happened.
async function runDialog({ type, button, usbPort = "/dev/ttyACM0" }) {
    const page = await loadPage({ serial: { ports: PORTS, usbPort } });
    const { window, $, serial } = page;
    const connected = [];
    // The page's own script already called initWithGui; a second call gives a promise to watch.
    $("#serialPortModal, #serial_busy, #command_sent_ok, #command_sent_error").remove();
    window.SL.initWithGui().progress(() => connected.push("connect"));
    $("#serialPortConnectionType").val(type).trigger("change");
    $("#serialPortConfPortName").val("/dev/ttyUSB0");
    $(button).trigger("click");
    return { window, $, serial, connected, configured: serial.calls.filter((c) => c[0] === "configurePort") };
}

test("Connect in serial mode gives 9600 8N1 and stores the chosen port", async () => {
    const { window, connected, configured } = await runDialog({ type: "0", button: "#serialPortConfConnect" });
    assert.deepEqual(configured, [["configurePort", "Baud9600", "NoParity", "Data8", "OneStop", false]]);
    assert.deepEqual(stored(window), {
        speed: "Baud9600", parity: "NoParity", dataBits: "Data8", stopBits: "OneStop", portName: "/dev/ttyUSB0", isUSB: false,
        fullReplyWindow: false, plugInRead: true,
    });
    assert.deepEqual(connected, ["connect"]);
});

test("Connect in USB mode gives 9600 8N1 and stores the port that the USB lookup reported", async () => {
    const { window, connected, configured } = await runDialog({ type: "1", button: "#serialPortConfConnect" });
    assert.deepEqual(configured, [["configurePort", "Baud9600", "NoParity", "Data8", "OneStop", true]]);
    assert.deepEqual(stored(window), {
        speed: "Baud9600", parity: "NoParity", dataBits: "Data8", stopBits: "OneStop", portName: "/dev/ttyACM0", isUSB: true,
        fullReplyWindow: false, plugInRead: true,
    });
    assert.deepEqual(connected, ["connect"]);
});

test("Connect in USB mode with no unit present stores an empty port", async () => {
    const { window } = await runDialog({ type: "1", button: "#serialPortConfConnect", usbPort: "" });
    assert.equal(stored(window).portName, "");
});

test("Skip stores and applies the settings but does not notify", async () => {
    const { window, connected, configured } = await runDialog({ type: "1", button: "#serialPortConfSkip" });
    assert.equal(configured.length, 1);
    assert.equal(stored(window).portName, "/dev/ttyACM0");
    assert.deepEqual(connected, []);
});

test("Connect hands the password to the device model when there is one", async () => {
    const page = await loadPage({ storage: { serialPortConf: STORED } });
    const saved = [];
    page.window.TR850._save = () => saved.push(page.window.TR850.password);
    page.$("#openSerialPortModal").trigger("click");
    page.$("#tr850password").val("5678");
    page.$("#serialPortConfConnect").trigger("click");
    assert.deepEqual(saved, ["5678"]);
});

test("Enter in the dialog does not submit its form", async () => {
    const { window, $ } = await loadPage({ storage: { serialPortConf: STORED } });
    $("#openSerialPortModal").trigger("click");
    const event = window.jQuery.Event("submit");
    $("#serialPortModal form").trigger(event);
    assert.ok(event.isDefaultPrevented());
});

test("the console button toggles the console and follows its state", async () => {
    const { $, mainWindow } = await loadPage({ storage: { serialPortConf: STORED } });
    $("#serialConsole").trigger("click");
    assert.deepEqual(mainWindow.calls, [["toggleConsole"]]);
    mainWindow.consoleOpened.emit();
    assert.ok($("#serialConsole i").hasClass("icon-eye-close"));
    mainWindow.consoleClosed.emit();
    assert.ok($("#serialConsole i").hasClass("icon-eye-open"));
    assert.ok(!$("#serialConsole i").hasClass("icon-eye-close"));
});

test("the console page's client works without the page furniture", async () => {
    const html = "<!DOCTYPE html><html class='selectable'><body class='consoleBody'></body></html>";
    const { window, serial } = await loadPage({ html, storage: { serialPortConf: STORED }, scripts: pageScripts("general_basic.html", "js/serialLink.js") });
    window.SL.init();
    const seen = watch(window.SL.send("A"));
    serial.response.emit("OK");
    assert.equal(seen.state, "resolved");
    await settle(window);
});

test("a page left while it holds the alerts back lets them go; another window's hold stays", async () => {
    const held = await loadPage({ storage: { serialPortConf: STORED } });
    held.window.Alerts.hold();
    held.window.dispatchEvent(new held.window.Event("unload"));
    assert.equal(held.window.localStorage.getItem("disableCommAlert"), null);

    const other = await loadPage({ storage: { serialPortConf: STORED, disableCommAlert: "true" } });
    other.window.dispatchEvent(new other.window.Event("unload"));
    assert.equal(other.window.localStorage.getItem("disableCommAlert"), "true");
});

const PASSWORDS = [
    { mainWindow: { defaultPassword: "5555" }, shown: "5555" },
    { mainWindow: { defaultPassword: "" }, shown: "" },
    { mainWindow: { defaultPassword: null }, shown: "" },
];

for (const { mainWindow, shown } of PASSWORDS) {
    test(`the password field starts at "${shown}" with the main window ${JSON.stringify(mainWindow)}`, async () => {
        const { $ } = await loadPage({ mainWindow, storage: { serialPortConf: STORED, password: "9876" } });
        $("#openSerialPortModal").trigger("click");
        assert.equal($("#tr850password").val(), shown);
    });
}
