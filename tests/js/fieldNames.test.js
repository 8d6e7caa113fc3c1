"use strict";

// How fields of the model are named and their values shown, as their pages show them, in the
// three languages: one row per kind of field.
const test = require("node:test");
const assert = require("node:assert/strict");
const { JSDOM } = require("jsdom");
const { loadPage, pageScripts, readBundled } = require("./harness");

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

// The table follows the pages: each field's label key is its page's label, and the words it
// shows for a value are those of the page's list.
const PAGE_FIELDS = {
    "general_basic.html": { nome: "nome", numero: "numero", centro: "centro", allarmi: "allarmi", resetAllarmi: "resetAllarmi.onoff",
        conferma: "conferma" },
    "general_advanced.html": { abilitaTutti: "abilitaTutti", statoBoot: "statoBoot", soloModem: "soloModem",
        eseguiComando_n: "eseguiComando.n", eseguiComando_HL: "eseguiComando.HL", eseguiComando_utente: "eseguiComando.utente",
        eseguiComando_comando: "eseguiComando.comando", rs232_baudrate: "rs232.baudrate", "rs232_parità": "rs232.parità",
        rs485_bit_dati: "rs485.bit_dati", rs485_bit_stop: "rs485.bit_stop" },
    "user.html": { nome: "utenti.nome", numero: "utenti.numero", allarmi: "utenti.allarmi", livello: "utenti.livello",
        availableInputs: "utenti.abilitazioni", squillo_modo: "dos.squilli.modo", ring: "utenti.ring" },
    "ai.html": { etichetta: "ais.etichetta", confTermostato: "termostato.termostato", soglia: "termostato.soglia", out: "termostato.out",
        ingresso: "termostato.ingresso", min: "ais.min", max: "ais.max", um: "ais.um", decimali: "ais.decimali" },
    "ai_alarm.html": { valore: "allarmiAi.valore", HL: "allarmiAi.HL", ritardo: "allarmiAi.ritardo", out: "allarmiAi.out",
        modo: "allarmiAi.modo", messaggio: "allarmiAi.messaggio" },
    "di.html": { etichetta: "dis.etichetta", modo: "dis.modo", mnem0: "dis.mnem0", mnem1: "dis.mnem1", inizio: "dis.inizio",
        fine_conteggio: "dis.fine_conteggio", invio: "dis.invio", out: "dis.out" },
    "di_alarm.html": { ritardo: "allarmiDi.ritardo", messaggio: "allarmiDi.messaggio" },
    "do.html": { etichetta: "dos.etichetta", modo: "dos.modo", mnem0: "dos.mnem0", mnem1: "dos.mnem1", ritardo: "dos.ritardo",
        impulso: "dos.impulso" },
};

test("the table's labels and value words are those of the pages", async (t) => {
    const { window } = await loadPage({ scripts: pageScripts("general_basic.html", "js/fieldNames.js") });
    const fields = window.FieldNames._fields;
    for (const [page, ids] of Object.entries(PAGE_FIELDS)) {
        const { document } = new JSDOM(readBundled(page)).window;
        for (const [id, path] of Object.entries(ids)) {
            await t.test(`${page} ${id}`, () => {
                const entry = fields[path.replace(/^rs(232|485)\./, "port.")];
                assert.ok(entry, path);
                const label = document.querySelector(`label[for="${id}"]`);
                assert.equal(entry.label, label.getAttribute("data-i18n"), path);
                const select = document.getElementById(id);
                if (typeof entry.show === "object" && select.tagName === "SELECT") {
                    for (const option of select.options) {
                        assert.equal(entry.show[option.value], option.getAttribute("data-i18n"), `${path} ${option.value}`);
                    }
                }
            });
        }
    }
});
