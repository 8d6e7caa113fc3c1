// Loads a page of the bundle into jsdom with the bundle's scripts and fake native
// objects `serial` and `mainWindow` that record calls and emit signals on demand.
"use strict";

const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { spawnSync } = require("node:child_process");
const { JSDOM, VirtualConsole } = require("jsdom");

const ROOT = path.join(__dirname, "..", "..");

const { LIBRARY_SCRIPTS } = require("../../resources/tools/libraries.cjs");

// The library scripts of the bundle by their path there, joined from the packages as the asset
// build joins them.
const LIBRARY_TEXTS = Object.fromEntries(Object.values(LIBRARY_SCRIPTS).map(({ path: script, parts }) =>
    [script, () => parts.map((part) => read(`node_modules/${part}`)).join("")]));

function read(relative) {
    return fs.readFileSync(path.join(ROOT, relative), "utf8");
}

let bundleDir;

// Our part of the bundle as the build assembles it, built once per test process.
function bundle() {
    if (bundleDir === undefined) {
        bundleDir = fs.mkdtempSync(path.join(os.tmpdir(), "bundle-"));
        process.on("exit", () => fs.rmSync(bundleDir, { recursive: true, force: true }));
        const result = spawnSync(process.execPath, [path.join(ROOT, "resources", "tools", "build-pages.mjs"), bundleDir], { encoding: "utf8" });
        if (result.status !== 0) {
            throw new Error(`building the pages failed: ${result.stderr}`);
        }
    }
    return bundleDir;
}

// A file of the bundle by its path there ("js/TR850.js").
function readBundled(name) {
    return fs.readFileSync(path.join(bundle(), name), "utf8");
}

// A script by its path in the bundle ("js/TR850.js"), or a file of the repository.
function readScript(name) {
    if (name in LIBRARY_TEXTS) {
        return LIBRARY_TEXTS[name]();
    }
    return name.startsWith("js/") ? readBundled(name) : read(name);
}

function scriptTags(html) {
    return Array.from(html.matchAll(/<script src="([^"]+)"><\/script>/g), (m) => m[1]);
}

// The scripts a page of the bundle loads, in its order; with `upTo`, only those up to that one.
function pageScripts(page, upTo) {
    const scripts = scriptTags(readBundled(page));
    return upTo === undefined ? scripts : scripts.slice(0, scripts.indexOf(upTo) + 1);
}

// `around(deliver)`, when given, runs the delivery to the handlers (the fake worker uses it to
// say which exchange a signal belongs to while it is delivered).
class FakeSignal {
    constructor(around) {
        this.handlers = [];
        this.around = around || ((deliver) => deliver());
    }

    connect(handler) {
        this.handlers.push(handler);
    }

    disconnect(handler) {
        const index = this.handlers.indexOf(handler);
        if (index < 0) {
            throw new Error("disconnect of a handler that is not connected");
        }
        this.handlers.splice(index, 1);
    }

    emit(...args) {
        this.around(() => {
            for (const handler of this.handlers.slice()) {
                handler(...args);
            }
        });
    }
}

// Ports: [{ location, name, description, vendorId, productId }], the last three optional; usbPort: what the USB lookup reports in configurePort;
// status: the unit's status the worker's watch reports ({ state, port, location }), which setStatus changes.
// Like the worker, it numbers the exchanges it is given and runs them in turn: a signal
// belongs to the oldest exchange not yet ended (none when there is none, number 0), and a
// response, timeout or error ends it. A test that calls transaction itself plays the
// other window's page.
function fakeSerial({ ports = [], usbPort = "", status = { state: "present", port: "ttyACM0", location: "/dev/ttyACM0" } } = {}) {
    const serial = {
        calls: [],
        ports,
        usbPort,
        status,
        exchange: 0,
        lastExchange: 0,
        running: [],
        transaction(portName, waitTimeout, request) {
            serial.calls.push(["transaction", portName, waitTimeout, request]);
            serial.lastExchange += 1;
            serial.running.push(serial.lastExchange);
            return serial.lastExchange;
        },
        configurePort(speed, parity, dataBits, stopBits, isUSB) {
            serial.calls.push(["configurePort", speed, parity, dataBits, stopBits, isUSB]);
            if (isUSB) {
                serial.signalSetPortName.emit(serial.usbPort);
            }
        },
        setFullReplyWindow(full) {
            serial.calls.push(["setFullReplyWindow", full]);
        },
        setLine(isUSB, serialLinePort) {
            serial.calls.push(["setLine", isUSB, serialLinePort]);
        },
        unitStatus() {
            return serial.status;
        },
        // The program's upgrade as the worker tells it; a test sets `upgrade` to play one.
        upgrade: { running: false, progress: "", outcome: "" },
        upgradeState() {
            return serial.upgrade;
        },
        setStatus(state, port = state === "absent" ? "" : "ttyACM0") {
            serial.status = { state, port, location: port === "" ? "" : "/dev/" + port };
            serial.unitStatusChanged.emit(serial.status);
        },
        // The requests given to transaction, in order.
        sent() {
            return serial.calls.filter((c) => c[0] === "transaction").map((c) => c[3]);
        },
        availablePorts() {
            serial.calls.push(["availablePorts"]);
            return serial.ports.map((p) => p.location);
        },
        portList() {
            serial.calls.push(["portList"]);
            return serial.ports.map((p) => ({ description: "", vendorId: 0, productId: 0, ...p }));
        },
        getPortNameBySystemLocation(location) {
            const port = serial.ports.find((p) => p.location === location);
            return port ? port.name : "";
        },
    };
    const deliveredAs = (final) => (deliver) => {
        serial.exchange = serial.running.length > 0 ? serial.running[0] : 0;
        deliver();
        if (final) {
            serial.running.shift();
        }
    };
    for (const name of ["response", "error", "timeout"]) {
        serial[name] = new FakeSignal(deliveredAs(true));
    }
    for (const name of ["sending", "progress", "unitText", "failure", "replyEnd"]) {
        serial[name] = new FakeSignal(deliveredAs(false));
    }
    serial.signalSetPortName = new FakeSignal();
    serial.unitStatusChanged = new FakeSignal();
    return serial;
}

function fakeMainWindow() {
    const mainWindow = {
        calls: [],
        showTutorialOnStart: true,
        defaultPassword: "1234",
        toggleConsole() {
            mainWindow.calls.push(["toggleConsole"]);
        },
        changeLang(code) {
            mainWindow.calls.push(["changeLang", code]);
        },
        consoleOpened: new FakeSignal(),
        consoleClosed: new FakeSignal(),
    };
    return mainWindow;
}

// Options: page (a page of the bundle, default the general page) or html (other markup),
// scripts (paths for readScript; default the page's own <script> tags, in their order),
// storage (initial local storage; stored port settings come with a connection that has
// worked, as on a tool in use, unless connectionWorked is given, null for none), serial (fake serial options), mainWindow (null for none,
// else members to override), platform and language (of the navigator), cookieJar (shared by
// the pages of one run), styleSheets (repository paths of style sheets the page applies;
// jsdom loads none of its own).
async function loadPage(options = {}) {
    const errors = [];
    const virtualConsole = new VirtualConsole();
    virtualConsole.on("jsdomError", (e) => errors.push(e));
    virtualConsole.on("error", (...args) => errors.push(args.join(" ")));
    const logs = [];
    virtualConsole.on("log", (...args) => logs.push(args.join(" ")));
    const page = options.page || "general_basic.html";
    const html = options.html !== undefined ? options.html : readBundled(page);
    const dom = new JSDOM(html, {
        url: `https://pages.test/${page}`,
        runScripts: "outside-only",
        pretendToBeVisual: true,
        virtualConsole,
        cookieJar: options.cookieJar,
    });
    const window = dom.window;
    for (const sheet of options.styleSheets || []) {
        const style = window.document.createElement("style");
        style.textContent = read(sheet);
        window.document.head.appendChild(style);
    }
    const storage = { ...options.storage };
    if (storage.serialPortConf !== undefined && !("connectionWorked" in storage)) {
        storage.connectionWorked = "true";
    }
    for (const [key, value] of Object.entries(storage)) {
        if (value !== null) {
            window.localStorage.setItem(key, value);
        }
    }
    if (options.language) {
        Object.defineProperty(window.navigator, "language", { value: options.language });
    }
    if (options.platform) {
        Object.defineProperty(window.navigator, "platform", { value: options.platform });
    }
    window.serial = fakeSerial(options.serial);
    window.mainWindow = options.mainWindow === null ? undefined : Object.assign(fakeMainWindow(), options.mainWindow);
    for (const script of options.scripts || scriptTags(html)) {
        window.eval(readScript(script));
        if (script === "js/bootstrap.js") {
            // jsdom runs no CSS transitions, so the plugins must not wait for their end events.
            window.eval("jQuery(function () { jQuery.support.transition = false; });");
        }
    }
    await settle(window);
    return { dom, window, $: window.jQuery, serial: window.serial, mainWindow: window.mainWindow, errors, logs };
}

// Lets the ready handlers and any timers that they queued run.
function settle(window, ms = 0) {
    return new Promise((resolve) => window.setTimeout(resolve, ms));
}

module.exports = { ROOT, read, bundle, readBundled, pageScripts, loadPage, settle, fakeSerial, FakeSignal };
