#pragma once

#include "commandhandler.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// The simulated unit's whole configuration, held as the unit holds it: raw analog ranges,
// counter periods in seconds, output states as "0"/"1", parity as a code. Every text is the
// unit's own; the dump prints them as they stand.

struct UnitUser {
    QString numero, nome, livello, allarmi, loop, ring;
    QString permissions; // wire form, e.g. "AI1,2 DI3"
};

struct UnitAnalogInput {
    QString n, etichetta;
    qint64 rawMin = 0, rawMax = 0;
    QString decimali, um, stato;
};

struct UnitAnalogAlarm {
    QString n, AB, valore, HL, ritardo, out, modo, messaggio;
};

struct UnitThermostat {
    QString n, etichetta, min, max, soglia, out, ingresso, termostato, messterm, stato;
};

struct UnitDigitalInput {
    QString n, etichetta, modo, mnem0, mnem1, stato;
    // Counters only (modo "1").
    QString count, periodSeconds, fineConteggio, out, enable;
};

struct UnitDigitalAlarm {
    QString n, HL, ritardo, messaggio;
};

struct UnitDigitalOutput {
    QString n, etichetta, modo, mnem0, mnem1, ritardo, stato;
    QString impulso; // empty: the dump leaves the field out
};

struct UnitExpansion {
    QString tipo, indirizzo;
    QString km740Config = QStringLiteral("00"); // type 10 only
};

struct UnitExecuteCommand {
    bool set = false;
    QString n, HL, utente, comando;
};

struct UnitSerialPort {
    QString baudrate, parityCode, bitDati, bitStop;
};

struct UnitRing {
    QString n, numero, modo;
};

struct UnitConfiguration {
    QString nome, numero, fw, lang, hw;
    QString allarmi, resetOnOff, resetPeriod, conferma, abilitaTutti, statoBoot, centro, soloModem,
        segnale;
    QString password;
    QList<UnitUser> utenti;
    QList<UnitAnalogInput> ais;
    QList<UnitAnalogAlarm> allarmiAi;
    QList<UnitThermostat> termostati;
    QList<UnitDigitalInput> dis;
    QList<UnitDigitalAlarm> allarmiDi;
    QList<UnitDigitalOutput> dos;
    QList<UnitExpansion> espansioni;
    UnitExecuteCommand eseguiComando;
    UnitSerialPort rs232, rs485;
    QList<UnitRing> squilli;

    // A unit as it leaves the factory: a little of everything configured.
    static UnitConfiguration factory(UnitLanguage language);
    // The largest configuration the unit holds: every user, input, output, alarm, expansion
    // and ring in use, with long texts. Its dump is the longest reply the unit sends.
    static UnitConfiguration maximal(UnitLanguage language);

    // The configuration as the tool's model must read it from this unit's dump.
    QJsonObject toModelJson() const;

    static constexpr const char *kFactoryPassword = "1234";
};
