"use strict";

// The unit beside every field that has one, in each language: delays and pulse durations in
// seconds, the counter's sending period in minutes, an analog alarm's threshold in its
// input's unit, a thermostat's in degrees, the signal on the modem's scale.
const test = require("node:test");
const assert = require("node:assert/strict");
const { openPage } = require("./fixtures/pages");

const SECONDS = ["seconds", "Secondi", "Sekunden"];
const UNITS = [
    { page: "do.html", storage: { currentDo: "1" }, field: "ritardo", units: SECONDS },
    { page: "do.html", storage: { currentDo: "1" }, field: "impulso", units: SECONDS },
    { page: "di_alarm.html", storage: { currentDi: "1", currentHL: "H" }, field: "ritardo", units: SECONDS },
    { page: "ai_alarm.html", storage: { currentAi: "1", currentAB: "A" }, field: "ritardo", units: SECONDS },
    { page: "ai_alarm.html", storage: { currentAi: "1", currentAB: "A" }, field: "valore", units: ["m", "m", "m"] },
    { page: "ai_alarm.html", storage: { currentAi: "2", currentAB: "A" }, field: "valore", units: ["bar", "bar", "bar"] },
    { page: "di.html", storage: { currentDi: "2" }, field: "invio", units: ["minutes", "minuti", "Minuten"] },
    { page: "ai.html", storage: { currentAi: "3", isTermostato: "true" }, field: "soglia", units: ["°C", "°C", "°C"] },
    { page: "info.html", storage: {}, field: "segnale", units: ["/ 31", "/ 31", "/ 31"] },
];

for (const { page: name, storage, field, units } of UNITS) {
    test(`${name}: ${field} shows its unit beside it`, async () => {
        for (const [i, language] of ["en-US", "it-IT", "de-DE"].entries()) {
            const { $ } = await openPage(name, { storage, language });
            const unit = $(`#${field}`).next(".fieldUnit, #segnaleScale");
            assert.equal(unit.text(), units[i], `${language}`);
        }
    });
}

test("a refused key is told after the field's unit, which stays beside the field", async () => {
    const { $, window } = await openPage("do.html", { storage: { currentDo: "1" } });
    const field = $("#ritardo");
    field.trigger(window.jQuery.Event("keypress", { which: "x".charCodeAt(0) }));
    assert.deepEqual(Array.from(field.nextAll("span"), (span) => span.textContent), ["seconds", 'Not taken here: "x"']);
    field.trigger(window.jQuery.Event("keypress", { which: "1".charCodeAt(0) }));
    assert.deepEqual(Array.from(field.nextAll("span"), (span) => span.textContent), ["seconds"]);
});
