"use strict";

// How fields of the model are named and their values shown, as their pages show them, in the
// three languages: one row per kind of field.
const test = require("node:test");
const assert = require("node:assert/strict");
const { loadPage, pageScripts } = require("./harness");

const MODEL = {
    utenti: [{ numero: "+393401234567", nome: "MARIO" }],
    ais: [{ n: "3", etichetta: "LEVEL" }],
    termostato: [{ n: "1", etichetta: "OVEN" }],
    dis: [{ n: "2", etichetta: "DOOR" }],
    dos: [{ n: "1", etichetta: "LIGHT" }, { n: "2", etichetta: "PUMP" }],
};

// [path, value, [name, shown] in English, Italian, German].
const ROWS = [
    ["nome", "SIM_1", ["Name", "SIM_1"], ["Nome", "SIM_1"], ["Name", "SIM_1"]],
    ["allarmi", "1", ["Alarms", "Yes"], ["Allarmi", "Sì"], ["Alarme", "Ja"]],
    ["resetAllarmi.period", "60", ["Send alarm periodically", "60 s"], ["Invia allarmi periodicamente", "60 s"],
        ["Periodische Alarme senden", "60 s"]],
    ["eseguiComando.utente", "+393401234567", ["Execute command · User", "MARIO"], ["Esegui comando · Utente", "MARIO"],
        ["Befehl ausführen · Benutzer", "MARIO"]],
    ["rs232.baudrate", "1", ["RS232 · Baudrate", "9600 bit/s"], ["RS232 · Baudrate", "9600 bit/s"], ["RS232 · Baudrate", "9600 bit/s"]],
    ["rs485.parità", "E", ["RS485 · Parity", "Even"], ["RS485 · Parità", "Pari"], ["RS485 · Parität", "gerade"]],
    ["rs485.bit_stop", "2", ["RS485 · Stop bits", "2"], ["RS485 · Bit stop", "2"], ["RS485 · Stop Bits", "2"]],
    ["utenti[+393401234567].livello", "3", ["User +393401234567 · Privileges", "Administrator"],
        ["Utente +393401234567 · Privilegi", "Amministratore"], ["Benutzer +393401234567 · Privilegien", "Administrator"]],
    ["utenti[+393401234567].abilitazioni", "AI3 DI2 DO1", ["User +393401234567 · Variables", "LEVEL, DOOR, LIGHT"],
        ["Utente +393401234567 · Variabili", "LEVEL, DOOR, LIGHT"], ["Benutzer +393401234567 · Variablen", "LEVEL, DOOR, LIGHT"]],
    ["utenti[+393401234567]", "MARIO", ["User +393401234567", "MARIO"], ["Utente +393401234567", "MARIO"], ["Benutzer +393401234567", "MARIO"]],
    ["ais[3].um", "bar", ["Analog input 3 · Units", "bar"], ["Ingresso analogico 3 · Unità di misura", "bar"],
        ["Analogeingang 3 · Einheiten", "bar"]],
    ["termostato[1].soglia", "215", ["Thermostat 1 · Threshold", "21.5"], ["Termostato 1 · Soglia", "21.5"], ["Thermostat 1 · Schwelle", "21.5"]],
    ["termostato[1].out", "2", ["Thermostat 1 · Digital output", "PUMP"], ["Termostato 1 · Uscita digitale", "PUMP"],
        ["Thermostat 1 · Digitalausgang", "PUMP"]],
    ["allarmiAi[1 A].valore", "-5", ["Analog input alarm 1 A · Threshold", "-5"], ["Allarme ingresso analogico 1 A · Soglia", "-5"],
        ["Analogeingang-Alarm 1 A · Schwelle", "-5"]],
    ["allarmiAi[1 B].out", "0", ["Analog input alarm 1 B · Digital output", "No one"], ["Allarme ingresso analogico 1 B · Uscita digitale", "Nessuno"],
        ["Analogeingang-Alarm 1 B · Digitalausgang", "Keiner"]],
    ["allarmiDi[2 L].ritardo", "30", ["Digital input alarm 2 Low · Delay", "30"], ["Allarme ingresso digitale 2 Basso · Ritardo", "30"],
        ["Digitaleingang-Alarm 2 Niedrig · Verzögerung", "30"]],
    ["dis[2].modo", "1", ["Digital input 2 · Mode", "Counter"], ["Ingresso digitale 2 · Modalità", "Contatore"], ["Digitaleingang 2 · Modus", "Zähler"]],
    ["dis[2].invio", "15", ["Digital input 2 · Sending frequency", "15"], ["Ingresso digitale 2 · Frequenza di invio", "15"],
        ["Digitaleingang 2 · Sendeintervall", "15"]],
    ["dos[2].etichetta", "PUMP", ["Digital output 2 · Name", "PUMP"], ["Uscita digitale 2 · Nome", "PUMP"], ["Digitalausgang 2 · Name", "PUMP"]],
    ["dos[2].modo", "2", ["Digital output 2 · Mode", "Pulse open"], ["Uscita digitale 2 · Modalità", "Impulso aperto"],
        ["Digitalausgang 2 · Modus", "Impuls offen"]],
    ["dos[1].squilli[+393401234567].modo", "3", ["User +393401234567 · Digital output 1 · Ring mode", "Toggle"],
        ["Utente +393401234567 · Uscita digitale 1 · Modalità squillo", "Commuta"],
        ["Benutzer +393401234567 · Digitalausgang 1 · Anrufmodus", "Umschalten"]],
    ["espansioni", "1 4,10 5", ["Expansions", "16 digital input (4), 4 analog inputs black (5)"],
        ["Espansioni", "16 digital input (4), 4 analog inputs black (5)"], ["Erweiterungen", "16 digital input (4), 4 analog inputs black (5)"]],
    ["espansioni[10 5].hex", "1B", ["4 analog inputs black (5) · Analog inputs configuration", "1B"],
        ["4 analog inputs black (5) · Configurazione degli ingressi analogici", "1B"], ["4 analog inputs black (5) · Konfiguration der Analogeingänge", "1B"]],
];

const LANGUAGES = ["en-US", "it-IT", "de-DE"];

for (const [index, language] of LANGUAGES.entries()) {
    test(`fields named and shown as their pages show them, in ${language}`, async (t) => {
        const { window } = await loadPage({ language, scripts: pageScripts("general_basic.html", "js/fieldNames.js") });
        for (const row of ROWS) {
            const [path, value] = row;
            await t.test(path, () => {
                assert.deepEqual([window.FieldNames.name(path), window.FieldNames.value(path, value, MODEL)], row[2 + index]);
            });
        }
    });
}

test("a message names the fields one control shows once, and counts those past the first ten", async () => {
    const { window } = await loadPage({ language: "it-IT", scripts: pageScripts("general_basic.html", "js/pageMessage.js") });
    assert.deepEqual(Array.from(window.FieldNames.names(["resetAllarmi.onoff", "resetAllarmi.period", "nome"])),
        ["Invia allarmi periodicamente", "Nome"]);
    const outputs = Array.from({ length: 12 }, (_, i) => `dos[${i + 1}].etichetta`);
    assert.equal(window.PageMessage._fieldList(["resetAllarmi.onoff", "resetAllarmi.period", ...outputs]),
        ["Invia allarmi periodicamente", ...outputs.slice(0, 9).map((_, i) => `Uscita digitale ${i + 1} · Nome`)].join(", ") + " e altri 3");
});
