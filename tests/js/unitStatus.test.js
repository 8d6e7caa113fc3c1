"use strict";

// The unit's status in the top bar, on the general page with a fake worker: the icon and the
// text of each state, the unit's name and firmware once read, and the tooltip.
const test = require("node:test");
const assert = require("node:assert/strict");
const { loadPage } = require("./harness");
const { FULL_MODEL } = require("./fixtures/tr850");

const USB = JSON.stringify({ portName: "/dev/ttyACM0", isUSB: true });
const LINE = JSON.stringify({ portName: "/dev/ttyS1", isUSB: false });

const STATES = [
    { state: "present", icon: "icon-ok-circle", text: "Unit connected", named: true },
    { state: "busy", icon: "icon-refresh", text: "Busy", named: true },
    { state: "absent", icon: "icon-remove-circle", text: "No TR850 found", named: false },
    { state: "bootloader", icon: "icon-download-alt", text: "In bootloader", named: false },
];

test("each state has its icon and text, with the unit's name and firmware when it can answer", async () => {
    const { $, serial } = await loadPage({ storage: { serialPortConf: USB, tr850: JSON.stringify(FULL_MODEL) } });
    const unit = ` · ${FULL_MODEL.nome} · fw ${FULL_MODEL.versione.fw}`;
    for (const { state, icon, text, named } of STATES) {
        serial.setStatus(state);
        assert.ok($("#unitStatus").hasClass(`unitStatus-${state}`), state);
        assert.ok($("#unitStatus i").hasClass(icon), state);
        assert.equal($("#unitStatus a").text().trim(), text + (named ? unit : ""));
    }
});

test("the tooltip names the port and the last read, or why there is no port", async () => {
    const { window, serial } = await loadPage({ storage: { serialPortConf: USB } });
    const tip = () => window.UnitStatus.tooltipText();
    assert.equal(tip(), "Port: ttyACM0 — Not read yet");
    serial.setStatus("absent");
    assert.equal(tip(), "No port with the unit's USB identifiers — Not read yet");
    window.localStorage.setItem("lastRead", "2026-03-04T05:06:07.000Z");
    assert.match(tip(), /^No port with the unit's USB identifiers — Last read: .*2026/);

    const line = await loadPage({ storage: { serialPortConf: LINE }, serial: { status: { state: "absent", port: "", location: "" } } });
    assert.equal(line.window.UnitStatus.tooltipText(), "The serial port /dev/ttyS1 is not there — Not read yet");
});

test("a unit's name from the unit is shown as text", async () => {
    const model = { ...FULL_MODEL, nome: "<b>x</b>" };
    const { $ } = await loadPage({ storage: { serialPortConf: USB, tr850: JSON.stringify(model) } });
    assert.equal($("#unitStatus b").length, 0);
    assert.ok($("#unitStatus a").text().includes("<b>x</b>"));
});
