/*
 * Makes sample configurations of the simulated unit and translates a configuration into the
 * model's JSON. factory() fills the record from literals; maximal() starts from that record and
 * refills its lists by loops. toModelJson() changes nothing and converts where the two forms
 * differ: raw ranges become scaled numbers, counter periods minutes, parity codes letters and
 * output states words. The lists refer to one another by text alone: rings to outputs by number
 * and to users by phone number.
 */
#include "unitconfiguration.h"

#include <QJsonArray>
#include <QtMath>

UnitConfiguration UnitConfiguration::factory(UnitLanguage language) {
    UnitConfiguration c;
    c.nome = QStringLiteral("TR850_SIM");
    c.numero = QStringLiteral("+393331234567");
    c.fw = QStringLiteral("2.1.0");
    c.lang = language == UnitLanguage::English ? QStringLiteral("EN") : QStringLiteral("IT");
    c.hw = QStringLiteral("2.0");
    c.allarmi = QStringLiteral("1");
    c.resetOnOff = QStringLiteral("1");
    c.resetPeriod = QStringLiteral("3600");
    c.conferma = QStringLiteral("1");
    c.abilitaTutti = QStringLiteral("0");
    c.statoBoot = QStringLiteral("1");
    c.centro = QStringLiteral("+393359609600");
    c.soloModem = QStringLiteral("0");
    c.segnale = QStringLiteral("18");
    c.password = QString::fromLatin1(kFactoryPassword);

    // The records are filled by position, so a field put into the middle of a struct shifts the
    // values here and in the firmware's handlers. LUCIA has level 2, alarms 1, loop 0, ring 0 and
    // permissions for AI1, DI1, DI2, DO1 and DO3.
    c.utenti = {
        {"+393401111111", "MARIO", "3", "3", "0", "1", ""},
        {"+393402222222", "LUCIA", "2", "1", "0", "0", "AI1 DI1,2 DO1,3"},
        {"+393403333333", "GUARD", "1", "2", "0", "1", "DO2"},
    };
    // Raw 0 to 1000 with one decimal reads as 0 to 100 m in toModelJson().
    c.ais = {{"1", "LEVEL", 0, 1000, "1", "m", "25"}};
    c.allarmiAi = {
        {"1", "A", "900", "H", "10", "1", "1", "LEVEL HIGH"},
        {"1", "B", "50", "L", "10", "0", "3", "LEVEL LOW"},
    };
    c.termostati = {{"2", "TEMP1", "700", "-80", "215", "4", "4", "1", "0", "21.5"}};
    // Input 3 alone is in mode 1 and carries counter fields: count 1250, period 3600 seconds, end
    // 5000, output 2, enable 1. The others leave these five empty.
    c.dis = {
        {"1", "DOOR", "0", "Closed", "Open", "0", "", "", "", "", ""},
        {"2", "ALARM_IN", "0", "Idle", "Alarm", "1", "", "", "", "", ""},
        {"3", "METER", "1", "Off", "On", "1250", "1250", "3600", "5000", "2", "1"},
        {"4", "BOILER_FB", "2", "Off", "On", "0", "", "", "", "", ""},
    };
    c.allarmiDi = {
        {"1", "H", "0", "DOOR OPENED"},
        {"2", "H", "5", "INTRUSION"},
    };
    c.dos = {
        {"1", "PUMP", "0", "Off", "On", "0", "0", "0"},
        {"2", "GATE", "2", "Shut", "Open", "0", "1", "3"},
        {"3", "LIGHT", "1", "Off", "On", "5", "0", ""},
        {"4", "BOILER", "0", "Off", "On", "0", "1", "0"},
    };
    // The third value is the KM740 byte: the firmware's KM740 commands find module 12, which holds
    // 91.
    c.espansioni = {{"1", "11", "00"}, {"10", "12", "91"}};
    c.eseguiComando = {true, "1", "H", "+393401111111", "ACCENDI POMPA"};
    // Speeds are positions in the firmware's rate list and parity is a code: 1 and 0 mean 9600
    // baud without parity, 3 and 2 mean 38400 baud with even parity.
    c.rs232 = {"1", "0", "8", "1"};
    c.rs485 = {"3", "2", "8", "1"};
    c.squilli = {
        {"1", "+393401111111", "1"},
        {"2", "+393402222222", "3"},
        {"2", "+393403333333", "3"},
    };
    return c;
}

UnitConfiguration UnitConfiguration::maximal(UnitLanguage language) {
    constexpr int kUsers = 30, kAnalogInputs = 8, kThermostats = 2, kDigitalInputs = 16,
                  kOutputs = 8, kExpansions = 10;
    // The password, the ports and the other single values stay as factory() set them. The lists
    // must be cleared before they are refilled, or factory records would stand among the new ones.
    UnitConfiguration c = factory(language);
    c.nome = QStringLiteral("MAXUNIT_000001");
    // The leading zero gives all thirty numbers the same length: user 7 becomes +393330000007.
    const auto phone = [](int user) {
        return QStringLiteral("+3933300000%1").arg(user, 2, 10, QLatin1Char('0'));
    };
    const auto text = [](int i) { return QString::number(i); };

    c.utenti.clear();
    for (int u = 1; u <= kUsers; ++u) {
        c.utenti << UnitUser{phone(u),
                             QStringLiteral("USER_%1").arg(u),
                             text(1 + u % 3),
                             text(u % 4),
                             "0",
                             text(u % 2),
                             QStringLiteral("AI1,2,3,4,5,6 DI1,2,3,4,5,6,7,8 DO1,2,3,4")};
    }
    c.ais.clear();
    c.termostati.clear();
    c.allarmiAi.clear();
    for (int a = 1; a <= kAnalogInputs; ++a) {
        // The last two of the eight numbers become thermostats: 1 to 6 are measuring inputs, 7 and
        // 8 are not.
        if (a > kAnalogInputs - kThermostats) {
            c.termostati << UnitThermostat{text(a), QStringLiteral("TEMP_%1").arg(a),
                                           "700",   "-80",
                                           "215",   text(a % kOutputs + 1),
                                           text(a), "1",
                                           "1",     "21.5"};
        } else {
            // Decimals run from 0 to 3, so one raw range reads differently: input 1 spans -100 to
            // 1000, input 3 spans -1 to 10.
            c.ais << UnitAnalogInput{
                text(a), QStringLiteral("ANALOG_%1").arg(a), -1000, 10000, text(a % 4),
                "bar",   QStringLiteral("%1.5").arg(a)};
        }
        // Thermostats get their two alarms as well, which makes 16 in all.
        for (const char *ab : {"A", "B"}) {
            const bool high = QLatin1String(ab) == QLatin1String("A");
            c.allarmiAi << UnitAnalogAlarm{
                text(a),       ab,
                text(100 * a), high ? "H" : "L",
                "30",          text(a % kOutputs + 1),
                "3",           QStringLiteral("ALARM %1 ON ANALOG INPUT %2").arg(ab).arg(a)};
        }
    }
    c.dis.clear();
    c.allarmiDi.clear();
    for (int d = 1; d <= kDigitalInputs; ++d) {
        // Even numbers are counters, odd ones plain inputs. Input 2 has count 200, a period of 120
        // seconds and output 3.
        if (d % 2 == 0) {
            c.dis << UnitDigitalInput{text(d),
                                      QStringLiteral("COUNTER_%1").arg(d),
                                      "1",
                                      "Stop",
                                      "Run",
                                      text(d * 100),
                                      text(d * 100),
                                      text(d * 60),
                                      "65000",
                                      text(d % kOutputs + 1),
                                      "1"};
        } else {
            c.dis << UnitDigitalInput{text(d),  QStringLiteral("INPUT_%1").arg(d),
                                      "0",      "Open",
                                      "Closed", "1",
                                      "",       "",
                                      "",       "",
                                      ""};
        }
        for (const char *hl : {"H", "L"}) {
            const bool high = QLatin1String(hl) == QLatin1String("H");
            c.allarmiDi << UnitDigitalAlarm{
                text(d), hl, "10",
                QStringLiteral("DIGITAL INPUT %1 %2").arg(d).arg(high ? "HIGH" : "LOW")};
        }
    }
    c.dos.clear();
    for (int o = 1; o <= kOutputs; ++o) {
        c.dos << UnitDigitalOutput{text(o),     QStringLiteral("OUTPUT_%1").arg(o),
                                   text(o % 4), "Off",
                                   "On",        text(o * 10),
                                   text(o % 2), text(o * 5)};
    }
    c.espansioni.clear();
    // The index e % 5 begins at the second entry: addresses 1 to 5 get types 7, 8, 10, 9 and 1,
    // and 6 to 10 repeat them, so type 10 stands at 3 and 8.
    const char *const types[] = {"1", "7", "8", "10", "9"};
    for (int e = 1; e <= kExpansions; ++e)
        c.espansioni << UnitExpansion{types[e % 5], text(e), QStringLiteral("00")};
    c.eseguiComando = {true, "1", "H", phone(1), "ON 2"};
    c.squilli.clear();
    // Eight outputs times thirty users give 240 rings; phone() makes their numbers match the users
    // above.
    for (int o = 1; o <= kOutputs; ++o) {
        for (int u = 1; u <= kUsers; ++u)
            c.squilli << UnitRing{text(o), phone(u), text(u % 4)};
    }
    return c;
}

namespace {

// Spreads the wire form into single permissions: "DI1,2 DO3" becomes DI1, DI2 and DO3. An empty
// text gives a list with one empty entry, since split() keeps empty parts.
QJsonArray permissionList(const QString &text) {
    QJsonArray list;
    for (const QString &group : text.split(QLatin1Char(' '))) {
        const QString type = group.left(2);
        for (const QString &number : group.mid(2).split(QLatin1Char(',')))
            list << type + number;
    }
    return list;
}

// Raw 1000 with 1 decimal gives 100. A decimals text that is no number counts as 0 and leaves raw
// unscaled.
double scaled(qint64 raw, const QString &decimali) {
    return double(raw) / qPow(10.0, decimali.toInt());
}

// Code 2 and any code other than 0 and 1 give E.
QString parityLetter(const QString &code) {
    if (code == QLatin1String("0"))
        return QStringLiteral("N");
    return code == QLatin1String("1") ? QStringLiteral("O") : QStringLiteral("E");
}

// The speed goes through as the stored code, not as baud.
QJsonObject portJson(const UnitSerialPort &port) {
    return {{"baudrate", port.baudrate},
            {QStringLiteral("parit\u00e0"), parityLetter(port.parityCode)},
            {"bit_dati", port.bitDati},
            {"bit_stop", port.bitStop}};
}

} // namespace

QJsonObject UnitConfiguration::toModelJson() const {
    QJsonArray users;
    for (const UnitUser &u : utenti) {
        users << QJsonObject{{"numero", u.numero},
                             {"nome", u.nome},
                             {"livello", u.livello},
                             {"allarmi", u.allarmi},
                             {"loop", u.loop},
                             {"ring", u.ring},
                             {"abilitazioni", permissionList(u.permissions)}};
    }
    QJsonArray analogInputs;
    for (const UnitAnalogInput &a : ais) {
        analogInputs << QJsonObject{{"n", a.n},
                                    {"etichetta", a.etichetta},
                                    {"min", scaled(a.rawMin, a.decimali)},
                                    {"max", scaled(a.rawMax, a.decimali)},
                                    {"decimali", a.decimali},
                                    {"um", a.um},
                                    {"stato", a.stato}};
    }
    QJsonArray analogAlarms;
    for (const UnitAnalogAlarm &a : allarmiAi) {
        analogAlarms << QJsonObject{{"n", a.n},
                                    {"AB", a.AB},
                                    {"valore", a.valore},
                                    {"HL", a.HL},
                                    {"ritardo", a.ritardo},
                                    {"out", a.out},
                                    {"modo", a.modo},
                                    {"messaggio", a.messaggio}};
    }
    QJsonArray thermostats;
    for (const UnitThermostat &t : termostati) {
        // Limits and threshold pass as texts, unscaled, unlike those of an analog input. An empty
        // state reads as three dots.
        thermostats << QJsonObject{{"n", t.n},
                                   {"etichetta", t.etichetta},
                                   {"min", t.min},
                                   {"max", t.max},
                                   {"soglia", t.soglia},
                                   {"out", t.out},
                                   {"ingresso", t.ingresso},
                                   {"termostato", t.termostato},
                                   {"messterm", t.messterm},
                                   {"stato", t.stato.isEmpty() ? QStringLiteral("...") : t.stato}};
    }
    QJsonArray digitalInputs;
    for (const UnitDigitalInput &d : dis) {
        QJsonObject input{{"n", d.n},         {"etichetta", d.etichetta}, {"modo", d.modo},
                          {"mnem0", d.mnem0}, {"mnem1", d.mnem1},         {"stato", d.stato}};
        // A counter shows its count as its state, replacing the value set above, and gains five
        // keys that other inputs do not have.
        if (d.modo == QLatin1String("1")) {
            input["stato"] = d.count;
            input["inizio"] = d.count;
            // Seconds to whole minutes, halves upward: 3600 gives 60, 90 gives 2 and 89 gives 1.
            input["invio"] = qFloor(d.periodSeconds.toDouble() / 60.0 + 0.5);
            input["fine_conteggio"] = d.fineConteggio;
            input["out"] = d.out;
            input["enable"] = d.enable;
        }
        digitalInputs << input;
    }
    QJsonArray digitalAlarms;
    for (const UnitDigitalAlarm &a : allarmiDi) {
        digitalAlarms << QJsonObject{
            {"n", a.n}, {"HL", a.HL}, {"ritardo", a.ritardo}, {"messaggio", a.messaggio}};
    }
    QJsonArray outputs;
    for (const UnitDigitalOutput &o : dos) {
        // Rings are nested under their output; one whose number matches no output is left out.
        // Factory output 2 gets two.
        QJsonArray rings;
        for (const UnitRing &r : squilli) {
            if (r.n == o.n)
                rings << QJsonObject{{"n", r.n}, {"numero", r.numero}, {"modo", r.modo}};
        }
        // The state is given as the output's own word: GATE at 1 reads Open. Anything but 0 takes
        // the second word.
        outputs << QJsonObject{{"n", o.n},
                               {"etichetta", o.etichetta},
                               {"modo", o.modo},
                               {"mnem0", o.mnem0},
                               {"mnem1", o.mnem1},
                               {"ritardo", o.ritardo},
                               {"impulso", o.impulso.isEmpty() ? QStringLiteral("0") : o.impulso},
                               {"stato", o.stato == QLatin1String("0") ? o.mnem0 : o.mnem1},
                               {"squilli", rings}};
    }
    QJsonArray expansions;
    for (const UnitExpansion &e : espansioni)
        expansions << QJsonObject{{"tipo", e.tipo}, {"indirizzo", e.indirizzo}};

    // Without a rule the keys remain, with empty texts and H.
    const QJsonObject rule =
        eseguiComando.set ? QJsonObject{{"n", eseguiComando.n},
                                        {"HL", eseguiComando.HL},
                                        {"utente", eseguiComando.utente},
                                        {"comando", eseguiComando.comando}}
                          : QJsonObject{{"n", ""}, {"utente", ""}, {"comando", ""}, {"HL", "H"}};

    // The password and the KM740 bytes are left out, and the rings appear only inside dos.
    return {{"nome", nome},
            {"numero", numero},
            {"versione", QJsonObject{{"hw", hw}, {"fw", fw}, {"lang", lang}}},
            {"allarmi", allarmi},
            {"resetAllarmi", QJsonObject{{"onoff", resetOnOff}, {"period", resetPeriod}}},
            {"conferma", conferma},
            {"abilitaTutti", abilitaTutti},
            {"statoBoot", statoBoot},
            {"centro", centro},
            {"soloModem", soloModem},
            {"utenti", users},
            {"ais", analogInputs},
            {"allarmiAi", analogAlarms},
            {"termostato", thermostats},
            {"dis", digitalInputs},
            {"allarmiDi", digitalAlarms},
            {"dos", outputs},
            {"espansioni", expansions},
            {"eseguiComando", rule},
            {"segnale", segnale},
            {"rs232", portJson(rs232)},
            {"rs485", portJson(rs485)}};
}
