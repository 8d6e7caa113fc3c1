// Loads a page of the bundle into jsdom with the bundle's scripts and fake native
// objects `serial` and `mainWindow` that record calls and emit signals on demand.
"use strict";

const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { spawnSync } = require("node:child_process");
const { JSDOM, VirtualConsole } = require("jsdom");

const ROOT = path.join(__dirname, "..", "..");

const LIBRARIES = [
    "node_modules/jquery/dist/jquery.min.js",
    "node_modules/i18next-client/release/i18next-1.7.4.min.js",
];
// As the bundle's js/bootstrap.js joins them.
const BOOTSTRAP_PLUGINS = [
    "transition", "alert", "button", "carousel", "collapse", "dropdown", "modal",
    "tooltip", "popover", "scrollspy", "tab", "typeahead", "affix",
];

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

// "js/..." names a script of the bundle; anything else is a file of the repository.
function readScript(name) {
    return name.startsWith("js/") ? readBundled(name) : read(name);
}

class FakeSignal {
    constructor() {
        this.handlers = [];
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
        for (const handler of this.handlers.slice()) {
            handler(...args);
        }
    }
}

// Ports: [{ location, name }]; usbPort: what the USB lookup reports in configurePort.
function fakeSerial({ ports = [], usbPort = "" } = {}) {
    const serial = {
        calls: [],
        ports,
        usbPort,
        transaction(portName, waitTimeout, request) {
            serial.calls.push(["transaction", portName, waitTimeout, request]);
        },
        configurePort(speed, parity, dataBits, stopBits, isUSB) {
            serial.calls.push(["configurePort", speed, parity, dataBits, stopBits, isUSB]);
            if (isUSB) {
                serial.signalSetPortName.emit(serial.usbPort);
            }
        },
        availablePorts() {
            return serial.ports.map((p) => p.location);
        },
        getPortNameBySystemLocation(location) {
            const port = serial.ports.find((p) => p.location === location);
            return port ? port.name : "";
        },
    };
    for (const name of ["response", "error", "timeout", "sending", "progress", "signalSetPortName"]) {
        serial[name] = new FakeSignal();
    }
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

// Options: html (page markup, default the general page), scripts (our scripts after the
// libraries, see readScript), storage (initial local storage), serial (fake serial options), mainWindow
// (null for none, else members to override), platform and language (of the navigator), cookieJar (shared by the pages
// of one run).
async function loadPage(options = {}) {
    const errors = [];
    const virtualConsole = new VirtualConsole();
    virtualConsole.on("jsdomError", (e) => errors.push(e));
    virtualConsole.on("error", (...args) => errors.push(args.join(" ")));
    const logs = [];
    virtualConsole.on("log", (...args) => logs.push(args.join(" ")));
    const html = options.html !== undefined ? options.html : read("resources/general_basic.html");
    const dom = new JSDOM(html, {
        url: "https://pages.test/general_basic.html",
        runScripts: "outside-only",
        pretendToBeVisual: true,
        virtualConsole,
        cookieJar: options.cookieJar,
    });
    const window = dom.window;
    for (const [key, value] of Object.entries(options.storage || {})) {
        window.localStorage.setItem(key, value);
    }
    if (options.language) {
        Object.defineProperty(window.navigator, "language", { value: options.language });
    }
    if (options.platform) {
        Object.defineProperty(window.navigator, "platform", { value: options.platform });
    }
    window.serial = fakeSerial(options.serial);
    window.mainWindow = options.mainWindow === null ? undefined : Object.assign(fakeMainWindow(), options.mainWindow);
    const scripts = options.scripts || ["js/translation.js", "js/dravik.js", "js/serialLink.js", "js/TR850.js", "js/general_basic.js"];
    window.eval(read(LIBRARIES[0]));
    window.eval(BOOTSTRAP_PLUGINS.map((p) => read(`node_modules/bootstrap-2.3.2/js/bootstrap-${p}.js`)).join("\n"));
    // jsdom runs no CSS transitions, so the plugins must not wait for their end events.
    window.eval("jQuery(function () { jQuery.support.transition = false; });");
    // The pages load translation.js before the library, as here.
    window.eval(readScript(scripts[0]));
    window.eval(read(LIBRARIES[1]));
    for (const script of scripts.slice(1)) {
        window.eval(readScript(script));
    }
    await settle(window);
    return { dom, window, $: window.jQuery, serial: window.serial, mainWindow: window.mainWindow, errors, logs };
}

// Lets the ready handlers and any timers that they queued run.
function settle(window, ms = 0) {
    return new Promise((resolve) => window.setTimeout(resolve, ms));
}

module.exports = { ROOT, read, bundle, readBundled, loadPage, settle, fakeSerial, FakeSignal };
