"use strict";

// The unit beside every field that has one, in each language: delays and pulse durations in
// seconds, the counter's sending period in minutes, a thermostat's threshold in degrees, the
// signal on the modem's scale. An analog alarm's threshold has none: it goes to the unit
// unscaled.
const test = require("node:test");
const assert = require("node:assert/strict");
const { openPage } = require("./fixtures/pages");

const SECONDS = ["seconds", "Secondi", "Sekunden"];
const UNITS = [
    { page: "do.html", storage: { currentDo: "1" }, field: "ritardo", units: SECONDS },
    { page: "do.html", storage: { currentDo: "1" }, field: "impulso", units: SECONDS },
    { page: "di_alarm.html", storage: { currentDi: "1", currentHL: "H" }, field: "ritardo", units: SECONDS },
    { page: "ai_alarm.html", storage: { currentAi: "1", currentAB: "A" }, field: "ritardo", units: SECONDS },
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

// No unit of the input beside the alarm's threshold, as if the unit scaled it: the field says
// it goes as typed, with the input's range as the unit holds it, in the page's language.
const ALARM_HELP = [
    { currentAi: "1", help: ["Sent to the unit as typed, not scaled by the input's decimals", "Inviata al TR850 così come è scritta",
        "Wird so an das Gerät gesendet"], range: ["0 to 1000", "da 0 a 1000", "0 bis 1000"] },
    { currentAi: "2", range: ["-250 to 1600", "da -250 a 1600", "-250 bis 1600"] },
    { currentAi: "3", range: ["", "", ""] },
];

for (const { currentAi, help, range } of ALARM_HELP) {
    test(`ai_alarm.html: the threshold of input ${currentAi} has no unit beside it and says it goes unscaled`, async () => {
        for (const [i, language] of ["en-US", "it-IT", "de-DE"].entries()) {
            const { $ } = await openPage("ai_alarm.html", { storage: { currentAi, currentAB: "A" }, language });
            assert.equal($("#valore").next(".fieldUnit").length, 0, language);
            assert.equal($("#valoreHelp").text().includes(" -32767 "), true, language);
            if (help !== undefined) {
                assert.ok($("#valoreHelp").text().startsWith(help[i]), $("#valoreHelp").text());
            }
            assert.equal($("#valoreRange").text().includes(range[i]), true, $("#valoreRange").text());
            assert.equal($("#valoreRange").text() === "", range[i] === "", language);
        }
    });
}

test("ai_alarm.html: the input's range follows the language chosen on the page", async () => {
    const { $, window } = await openPage("ai_alarm.html", { storage: { currentAi: "1", currentAB: "A" } });
    window.Translation.choose("it");
    assert.equal($("#valoreRange").text(), "L'intervallo dell'ingresso come lo conserva il TR850, senza decimali: da 0 a 1000.");
    assert.ok($("#valoreHelp").text().startsWith("Inviata al TR850"));
});
