/*
 * Exercises the simulated unit's command language and the dump it prints, on a UnitFirmware held
 * in memory. Most tests are tables: a row names a language, the lines to send, a path into the
 * configuration and the value and reply expected there. replyText sends a line and joins the
 * reply, while valueAt reads the outcome from the configuration's model JSON, so a command is
 * judged both by what it answers and by what it changes. Each table row gets a fresh unit with the
 * factory configuration, which the expected values and list positions rely on.
 */
#include "dumpwriter.h"
#include "unitfirmware.h"
#include "unitsupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace {

// The times of the chunks are ignored; bytes are joined before decoding, so a character split
// between two chunks would still decode.
QString replyText(UnitFirmware &firmware, const QString &line) {
    QByteArray bytes;
    for (const ReplyChunk &chunk : firmware.handle(line))
        bytes += chunk.bytes;
    return QString::fromUtf8(bytes);
}

// The value at a path such as "utenti/1/nome" in the configuration as the tool reads it.
QString valueAt(const QJsonObject &model, const QString &path) {
    // A step that reads as a number is taken as an array index, any other as a key. For
    // "utenti/1/nome" the walk goes from the object to the list, to its second entry, to the name.
    // A wrong key, an index past the end or a step into a plain value yields an undefined value
    // and does not stop the walk.
    QJsonValue value = model;
    for (const QString &step : path.split('/')) {
        bool isIndex = false;
        const int index = step.toInt(&isIndex);
        value = isIndex ? value.toArray().at(index) : value.toObject().value(step);
    }
    // Strings come back without quotes, so a row can say CASA and not "CASA".
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble());
    // QJsonDocument holds only an array or an object, hence the two cases. QJsonObject keeps its
    // keys sorted, so the JSON texts in the rows must list keys in that order, capitals first:
    // "HL" comes before "comando".
    QJsonDocument document =
        value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    return value.isUndefined() ? QStringLiteral("<none>")
                               : QString::fromUtf8(document.toJson(QJsonDocument::Compact));
}

// Removes page markers with the whole line break on each side: what is left is the text the
// unit printed, whatever the page size.
QString withoutPageMarkers(QString text) {
    // "/1" is optional, since the first marker, "1/$$$$", lacks it.
    return text.remove(QRegularExpression("\\r?\\n\\d+/\\$\\$\\$\\$(/1)?\\r?\\n"));
}

} // namespace

// The simulated unit's firmware: its configuration dump and its command language.
class TestUnitFirmware : public QObject {
    Q_OBJECT

private slots:
    void dumpIsTheBodyCutIntoPages_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("breaks");
        QTest::addColumn<QString>("completion");
        QTest::newRow("IT LF") << int(UnitLanguage::Italian) << int(LineBreaks::Lf)
                               << " COMANDO [DEVCONF] ESEGUITO";
        QTest::newRow("EN CRLF") << int(UnitLanguage::English) << int(LineBreaks::CrLf)
                                 << " COMMAND [DEVCONF] OK";
    }
    void dumpIsTheBodyCutIntoPages() {
        QFETCH(int, language);
        QFETCH(int, breaks);
        QFETCH(QString, completion);
        UnitFirmware firmware{UnitLanguage(language), LineBreaks(breaks)};
        const QString dump = replyText(firmware, "DEVCONF $$$$");
        const QString eol = breaks == int(LineBreaks::CrLf) ? "\r\n" : "\n";
        // The first marker follows the echo on a line of its own, before any of the body.
        QVERIFY(dump.startsWith("USB VCOMM Connected" + eol + "CMD:DEVCONF $$$$" + eol + "1/$$$$" +
                                eol));
        QVERIFY(dump.endsWith(completion + eol));
        // Fewer pages would leave little for the checks on the cuts below. The echo has a space
        // before its dollar signs, so it is not counted as a marker.
        QVERIFY2(dump.count("/$$$$") >= 3, "a dump of several pages");

        // Taking the markers out leaves exactly the body, line by line.
        const QStringList body = DumpWriter::bodyLines(firmware.configuration());
        const QString unpaged = withoutPageMarkers(dump);
        // Between the echo and the first body line there is no break, because the first marker
        // took its two breaks with it. After the last line only the completion text follows.
        const QString expected = "USB VCOMM Connected" + eol + "CMD:DEVCONF $$$$" + body.join(eol) +
                                 eol + completion + eol;
        QCOMPARE(unpaged, expected);

        // Some page break falls inside a record, not between lines.
        bool insideRecord = false;
        // Matches a marker with one character on each side. In "PU\n2/$$$$/1\nMP" those are U and
        // M, so the marker stands inside a record. The form with "/1" leaves out the first marker,
        // which comes before the body.
        QRegularExpressionMatchIterator markers =
            QRegularExpression(".(\\r?\\n)\\d+/\\$\\$\\$\\$/1\\r?\\n.").globalMatch(dump);
        while (markers.hasNext()) {
            const QString around = markers.next().captured(0);
            // One such marker is enough; the others may fall between lines.
            insideRecord |= !QString("\r\n").contains(around.front()) &&
                            !QString("\r\n").contains(around.back());
        }
        QVERIFY(insideRecord);
    }

    void dumpListsEverySection() {
        UnitFirmware firmware(UnitLanguage::Italian, LineBreaks::Lf);
        const QStringList body = DumpWriter::bodyLines(firmware.configuration());
        // The identity record comes first and carries no section tag.
        QCOMPARE(body.first(),
                 QString("TR850_SIM'+393331234567'2.1.0 IT'2.0'1'1'3600'1'0'1'+393359609600'0'18"));
        QStringList tags;
        for (const QString &line : body) {
            // Collects one or more tags at the start of a line, so two sections sharing a line
            // would show as one entry such as "1:3:". Only the first record of a section carries
            // its tag, so each tag is expected once.
            const QRegularExpressionMatch tag = QRegularExpression("^(\\d{1,2}:)+").match(line);
            if (tag.hasMatch())
                tags << tag.captured(0);
        }
        QCOMPARE(tags,
                 QStringList({"0:", "1:", "3:", "2:", "4:", "5:", "6:", "7:", "8:", "9:", "10:"}));
        // The two records start with the same number but belong to different sections: METER is
        // digital input 3 and LIGHT is digital output 3.
        QVERIFY(body.contains("3'METER'1'Off'On'1250'1250'3600'5000'2'1"));
        QVERIFY(body.contains("3'LIGHT'1'Off'On'5'0"));

        // Without measuring inputs the thermostats follow the analog tag on its line.
        firmware.configuration().ais.clear();
        // The clear acts on the unit's own configuration, which configuration() hands out to be
        // changed. The tag "1:" is still printed with no record after it, so "3:" joins it on the
        // same line.
        QVERIFY(DumpWriter::bodyLines(firmware.configuration())
                    .contains("1:3:2'TEMP1'700'-80'215'4'4'1'0'21.5"));
    }

    void appliesCommands_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("path");
        // What valueAt must print for the path after all the lines have run.
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("reply");
        const int it = int(UnitLanguage::Italian);
        const int en = int(UnitLanguage::English);
        // Returns the reference from newRow, so that the values can be streamed on after the
        // shorter name.
        auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };
        row("name IT") << it << QStringList{"NOME 1234 CASA"} << "nome"
                       << "CASA"
                       << "COMANDO [NOME] ESEGUITO";
        row("name EN") << en << QStringList{"NAME 1234 HOME"} << "nome"
                       << "HOME"
                       << "COMMAND [NAME] OK";
        // Refusal rows expect the factory value at the path, so a command that answers with an
        // error but still writes would fail.
        row("wrong password") << it << QStringList{"NOME 9999 X"} << "nome"
                              << "TR850_SIM"
                              << "PASSWORD ERRATA";
        row("Italian word, English unit") << en << QStringList{"NOME 1234 X"} << "nome"
                                          << "TR850_SIM"
                                          << "UNKNOWN COMMAND";
        // The apostrophe parts the fields of a dump record; inside a name it would add a field and
        // shift those after it.
        row("apostrophe refused") << it << QStringList{"NOME 1234 L'ORTO"} << "nome"
                                  << "TR850_SIM"
                                  << "PARAMETRI ERRATI";
        row("number") << it << QStringList{"NUMERO 1234 +39111"} << "numero"
                      << "+39111"
                      << "ESEGUITO";
        row("centre EN") << en << QStringList{"CENTER 1234 +39222"} << "centro"
                         << "+39222"
                         << "OK";
        row("alarms off") << it << QStringList{"ALLARMI 1234 OFF"} << "allarmi"
                          << "0"
                          << "ESEGUITO";
        row("confirm EN") << en << QStringList{"CONFIRM 1234 OFF"} << "conferma"
                          << "0"
                          << "OK";
        row("enable all") << it << QStringList{"ABILITATUTTI 1234 ON"} << "abilitaTutti"
                          << "1"
                          << "ESEGUITO";
        row("boot EN") << en << QStringList{"BOOT 1234 OFF"} << "statoBoot"
                       << "0"
                       << "OK";
        row("modem only EN") << en << QStringList{"MODEMONLY 1234 ON"} << "soloModem"
                             << "1"
                             << "OK";
        row("periodic on") << it << QStringList{"RESETALLARMI 1234 ON 600"} << "resetAllarmi"
                           << R"({"onoff":"1","period":"600"})"
                           << "ESEGUITO";
        // The line ends in a space with no period after it. It is refused, and the period stays at
        // 3600.
        row("periodic on without a period")
            << it << QStringList{"RESETALLARMI 1234 ON "} << "resetAllarmi"
            << R"({"onoff":"1","period":"3600"})"
            << "PARAMETRI ERRATI";
        // Switching off takes no period and keeps the one that was set.
        row("periodic off") << en << QStringList{"RESETALARM 1234 OFF"} << "resetAllarmi"
                            << R"({"onoff":"0","period":"3600"})"
                            << "OK";
        // The rate is kept as a code, 115200 as "5". The expected text is decoded from UTF-8
        // because one of its keys has an accented letter.
        row("rs485") << it << QStringList{"SETPORT 1234 485 115200 O 7 2"} << "rs485"
                     << QString::fromUtf8(
                            R"({"baudrate":"5","bit_dati":"7","bit_stop":"2","parità":"O"})")
                     << "ESEGUITO";
        // A rate the unit does not know is not refused: the command is answered as carried out,
        // and the code reads 1 afterwards.
        row("rs232 unknown rate") << it << QStringList{"SETPORT 1234 232 1200 N 8 1"}
                                  << "rs232/baudrate"
                                  << "1"
                                  << "ESEGUITO";
        // A group of rights is spread over its numbers: "DI2,3" becomes DI2 and DI3, beside AI1.
        // The factory list has three users, so the new one stands at index 3, with its ring and
        // loop off.
        row("add user")
            << it << QStringList{"NUOVO 1234 +39444 NEWBIE 2 1 AI1 DI2,3"} << "utenti/3"
            << R"({"abilitazioni":["AI1","DI2","DI3"],"allarmi":"1","livello":"2","loop":"0","nome":"NEWBIE","numero":"+39444","ring":"0"})"
            << "ESEGUITO";
        // No rights reads as a list with one empty text and not as an empty list.
        row("add user, no rights")
            << en << QStringList{"ADD 1234 +39444 NEWBIE 3 0 "} << "utenti/3/abilitazioni"
            << R"([""])"
            << "OK";
        // The list closes up after a deletion, so the second user moves to index 0.
        row("delete user by name") << it << QStringList{"CANCELLA 1234 MARIO"} << "utenti/0/nome"
                                   << "LUCIA"
                                   << "ESEGUITO";
        row("delete user by number EN")
            << en << QStringList{"DELETE 1234 +393402222222"} << "utenti/1/nome"
            << "GUARD"
            << "OK";
        row("ring on user") << it << QStringList{"RING 1234 +393402222222 ON"} << "utenti/1/ring"
                            << "1"
                            << "ESEGUITO";
        // The number has no ring on output 1 yet, so it is added at index 1, after the one already
        // there.
        row("ring assignment added")
            << en << QStringList{"ONRING 1234 1 +393402222222 2"} << "dos/0/squilli/1"
            << R"({"modo":"2","n":"1","numero":"+393402222222"})"
            << "OK";
        // The same number on the same output replaces the mode in place; the whole list is
        // compared to show that no second entry appears.
        row("ring assignment replaced")
            << it << QStringList{"SQUILLO 1234 1 +393401111111 3"} << "dos/0/squilli"
            << R"([{"modo":"3","n":"1","numero":"+393401111111"}])"
            << "ESEGUITO";
        // The name is looked up and the user's number is stored. Everything after the user is the
        // command, spaces included.
        row("rule by name")
            << it << QStringList{"ESEGUICOMANDO 1234 2 L LUCIA APRI IL CANCELLO"} << "eseguiComando"
            << R"({"HL":"L","comando":"APRI IL CANCELLO","n":"2","utente":"+393402222222"})"
            << "ESEGUITO";
        row("rule EN") << en << QStringList{"RUN 1234 3 H +393403333333 LIGHTS"}
                       << "eseguiComando/comando"
                       << "LIGHTS"
                       << "OK";
        // Input 2 is the thermostat's in the factory configuration. The limits are sent as whole
        // numbers and shifted by the one decimal: -25 becomes -2.5 and 500 becomes 50.
        row("measuring input replaces thermostat")
            << it << QStringList{"CONF AI 1234 2 PRESS -25 500 1 bar"} << "ais/1"
            << R"({"decimali":"1","etichetta":"PRESS","max":50,"min":-2.5,"n":"2","stato":"0","um":"bar"})"
            << "ESEGUITO";
        // The other half of the same change: an input is held in one of the two lists, so the
        // thermostat has left its own.
        row("thermostat gone") << en << QStringList{"CONF AI 1234 2 PRESS -25 500 1 bar"}
                               << "termostato"
                               << "[]"
                               << "OK";
        // The threshold is stored as it was sent, 230, without the shift that the limits of a
        // measuring input get.
        row("thermostat set") << it << QStringList{"SETTERM 1234 2 TEMP2 700 -80 230 3 1"}
                              << "termostato/0/soglia"
                              << "230"
                              << "ESEGUITO";
        // It keeps its decimals: the thermostat's range stands in the input's own scale.
        row("measuring input becomes thermostat")
            << it << QStringList{"SETTERM 1234 1 BOILER 700 -80 600 1 1"} << "ais/0"
            << R"({"decimali":"1","etichetta":"BOILER","max":-80,"min":700,"n":"1","stato":"25","um":"C"})"
            << "ESEGUITO";
        row("thermostat EN") << en << QStringList{"SETTHERM 1234 2 TEMP2 700 -80 230 3 1"}
                             << "termostato/0/etichetta"
                             << "TEMP2"
                             << "OK";
        // Input and letter match an alarm already there, so the first entry is rewritten. The
        // message may hold spaces, being the rest of the line.
        row("analog alarm replaced")
            << it << QStringList{"ALLARMEAI 1234 1 A 950 H 5 2 2 TROPPO PIENO"}
            << "allarmiAi/0/messaggio"
            << "TROPPO PIENO"
            << "ESEGUITO";
        // No alarm exists for this input and letter, so it goes behind the two factory ones, at
        // index 2.
        row("analog alarm added EN")
            << en << QStringList{"ALARMAI 1234 2 B 10 L 0 0 1 COLD"} << "allarmiAi/2/n"
            << "2"
            << "OK";
        // The mode words become codes: normal 0, counter 1, reset 2. The rows after this one go
        // through them in both languages; RESET is spelled the same in each.
        row("digital input to counter")
            << it << QStringList{"CONF DI 1234 1 DOOR CONTATORE Off On"} << "dis/0/modo"
            << "1"
            << "ESEGUITO";
        row("digital input counter EN")
            << en << QStringList{"CONF DI 1234 2 PULSES COUNTER Off On"} << "dis/1/modo"
            << "1"
            << "OK";
        // Input 3 starts as a counter, so reading 0 here is a real change.
        row("digital input normal IT")
            << it << QStringList{"CONF DI 1234 3 METER NORMALE Off On"} << "dis/2/modo"
            << "0"
            << "ESEGUITO";
        row("digital input normal EN")
            << en << QStringList{"CONF DI 1234 3 METER NORMAL Off On"} << "dis/2/modo"
            << "0"
            << "OK";
        row("digital input reset IT")
            << it << QStringList{"CONF DI 1234 1 DOOR RESET Off On"} << "dis/0/modo"
            << "2"
            << "ESEGUITO";
        row("digital input reset")
            << en << QStringList{"CONF DI 1234 1 DOOR RESET Off On"} << "dis/0/modo"
            << "2"
            << "OK";
        // The arguments are start 100, interval 5, end 200 and output 1. The count is set to the
        // start value at once, so "stato" reads 100 and no longer the factory 1250.
        row("counter")
            << it << QStringList{"CONTATORE 1234 3 100 5 200 1"} << "dis/2"
            << R"({"enable":"1","etichetta":"METER","fine_conteggio":"200","inizio":"100","invio":5,"mnem0":"Off","mnem1":"On","modo":"1","n":"3","out":"1","stato":"100"})"
            << "ESEGUITO";
        row("digital alarm") << en << QStringList{"ALARMDI 1234 1 L 3 DOOR CLOSED"} << "allarmiDi/2"
                             << R"({"HL":"L","messaggio":"DOOR CLOSED","n":"1","ritardo":"3"})"
                             << "OK";
        // PULSEC is stored as mode 3, with delay 2 and pulse 7 from the end of the line. The state
        // is kept as the word for off, so it follows the new wording.
        row("digital output")
            << it << QStringList{"CONF DO 1234 3 LAMP PULSEC Spenta Accesa 2 7"} << "dos/2"
            << R"({"etichetta":"LAMP","impulso":"7","mnem0":"Spenta","mnem1":"Accesa","modo":"3","n":"3","ritardo":"2","squilli":[],"stato":"Spenta"})"
            << "ESEGUITO";
        row("digital output close EN")
            << en << QStringList{"CONF DO 1234 1 PUMP CLOSE Off On 0 0"} << "dos/0/modo"
            << "1"
            << "OK";
        row("digital output pulse open")
            << it << QStringList{"CONF DO 1234 1 PUMP PULSEO Off On 0 4"} << "dos/0/impulso"
            << "4"
            << "ESEGUITO";
        // OPEN is stored as mode 0 and CLOSE as mode 1.
        row("digital output open")
            << it << QStringList{"CONF DO 1234 2 GATE OPEN Shut Open 0 3"} << "dos/1/modo"
            << "0"
            << "ESEGUITO";
        // Alarms are on from the factory, so they are switched off first; otherwise the second
        // line would have nothing to change.
        row("alarms on EN") << en << QStringList{"ALARM 1234 OFF", "ALARM 1234 ON"} << "allarmi"
                            << "1"
                            << "OK";
        // Switching an output stores its own word for the state: "On" for LIGHT here, "Shut" for
        // GATE in the next row.
        row("output on") << it << QStringList{"ON 3"} << "dos/2/stato"
                         << "On"
                         << "ESEGUITO";
        row("output off EN") << en << QStringList{"OFF 2"} << "dos/1/stato"
                             << "Shut"
                             << "OK";
        row("counter stop") << it << QStringList{"STOP 3"} << "dis/2/enable"
                            << "0"
                            << "ESEGUITO";
        // The counter runs from the factory, so STOP comes first to make START visible.
        row("counter start") << en << QStringList{"STOP 3", "START 3"} << "dis/2/enable"
                             << "1"
                             << "OK";
        row("thermostat off") << it << QStringList{"TERMOSTATO 2 OFF"} << "termostato/0/termostato"
                              << "0"
                              << "ESEGUITO";
        row("thermostat messages EN")
            << en << QStringList{"MESSTHERM 2 ON"} << "termostato/0/messterm"
            << "1"
            << "OK";
        row("expansion added") << it << QStringList{"ESPADD 1234 5 30"} << "espansioni/2"
                               << R"({"indirizzo":"30","tipo":"5"})"
                               << "ESEGUITO";
        row("expansions deleted EN") << en << QStringList{"EXPDEL 1234"} << "espansioni"
                                     << "[]"
                                     << "OK";
        // Three steps: the module is written, asked for its byte, and the byte is printed. Without
        // the request in the middle the unit would not hold the new value. Digits sent in lower
        // case come back as A5. The path only shows that the name is untouched.
        row("KM740 read back") << it
                               << QStringList{"KM740SETCFG 1234 12 a5", "KM740REQCFG 1234 12",
                                              "KM740GETCFG 1234"}
                               << "nome"
                               << "TR850_SIM"
                               << "KM740 CFG: A5";
        // A module number the unit does not have is a wrong parameter, not an unknown command.
        row("KM740 unknown module") << en << QStringList{"KM740REQCFG 1234 11"} << "nome"
                                    << "TR850_SIM"
                                    << "WRONG PARAMETERS";
        // Analog values come with their decimals and unit. Digital inputs show 0 or 1, but a
        // counter such as DI3 shows its count, and outputs show 0 or 1 instead of their words.
        row("status")
            << it << QStringList{"STATO"} << "nome"
            << "TR850_SIM"
            << "AI1: 25 m\nTEMP1: 21.5 C\nDI1: 0\nDI2: 1\nDI3: 1250\nDI4: 0\nDO1: 0\nDO2: 1";
        // Name and expansions are changed first; the second expansion being back shows that the
        // reset restored a list that had been emptied. No restart time is set, so it takes effect
        // at once.
        row("factory reset") << en << QStringList{"NAME 1234 OTHER", "EXPDEL 1234", "DEFAULT 1234"}
                             << "espansioni/1/tipo"
                             << "10"
                             << "OK";
        // The label is in the line, yet must not be stored: a command with missing arguments
        // changes nothing.
        row("too few arguments") << it << QStringList{"CONF DO 1234 3 LAMP"} << "dos/2/etichetta"
                                 << "LIGHT"
                                 << "PARAMETRI ERRATI";
    }
    void appliesCommands() {
        QFETCH(int, language);
        QFETCH(QStringList, lines);
        QFETCH(QString, path);
        QFETCH(QString, value);
        QFETCH(QString, reply);
        UnitFirmware firmware{UnitLanguage(language), LineBreaks::Lf};
        QString last;
        // Only the last reply is kept. Lines before it prepare the unit and are judged through the
        // value at the end.
        for (const QString &line : lines)
            last = replyText(firmware, line);
        // The row gives a part of the reply, which leaves the echo and the exact line breaks to
        // other tests.
        QVERIFY2(last.contains(reply), qPrintable(last));
        QCOMPARE(valueAt(firmware.configuration().toModelJson(), path), value);
    }

    // Command words, mode words and argument words only as the unit writes them: a word in
    // another letter case or in the other language is refused, and nothing changes.
    void refusesWordsNotWrittenAsTheUnitWritesThem_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("value");
        // Here replies are given whole, with the line breaks around them.
        QTest::addColumn<QString>("reply");
        const int it = int(UnitLanguage::Italian);
        const int en = int(UnitLanguage::English);
        auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };
        row("lower-case word") << it << "nome 1234 X"
                               << "nome"
                               << "TR850_SIM"
                               << "\nCOMANDO SCONOSCIUTO\n";
        row("capitalised word") << en << "Name 1234 X"
                                << "nome"
                                << "TR850_SIM"
                                << "\nUNKNOWN COMMAND\n";
        // CONF and the word after it form one command name, so a wrong second word makes the
        // command unknown and its arguments are not judged.
        row("lower-case CONF part") << it << "CONF ai 1234 1 X 0 10 0 V"
                                    << "ais/0/etichetta"
                                    << "LEVEL"
                                    << "\nCOMANDO SCONOSCIUTO\n";
        row("lower-case CONF") << en << "conf DO 1234 1 X OPEN Off On 0 0"
                               << "dos/0/etichetta"
                               << "PUMP"
                               << "\nUNKNOWN COMMAND\n";
        row("English word, Italian unit") << it << "NAME 1234 X"
                                          << "nome"
                                          << "TR850_SIM"
                                          << "\nCOMANDO SCONOSCIUTO\n";
        row("Italian word, English unit") << en << "CANCELLA 1234 MARIO"
                                          << "utenti/0/nome"
                                          << "MARIO"
                                          << "\nUNKNOWN COMMAND\n";
        row("lower-case quick command") << it << "on 1"
                                        << "dos/0/stato"
                                        << "Off"
                                        << "\nCOMANDO SCONOSCIUTO\n";
        row("lower-case dump request") << it << "devconf $$$$"
                                       << "nome"
                                       << "TR850_SIM"
                                       << "\nCOMANDO SCONOSCIUTO\n";
        // The command itself is known here, so the refusal speaks of parameters and no longer of
        // the command.
        row("Italian mode word, English unit") << en << "CONF DI 1234 1 DOOR CONTATORE Off On"
                                               << "dis/0/modo"
                                               << "0"
                                               << "\nWRONG PARAMETERS\n";
        // The whole record is compared, since the line also carries a new label and new state
        // words that must not be stored before the mode is refused.
        row("English mode word, Italian unit")
            << it << "CONF DI 1234 2 PULSES COUNTER Off On"
            << "dis/1"
            << R"({"etichetta":"ALARM_IN","mnem0":"Idle","mnem1":"Alarm","modo":"0","n":"2","stato":"1"})"
            << "\nPARAMETRI ERRATI\n";
        // This input starts in mode 2, so a wrongly accepted word for normal would show as 0.
        row("English normal mode, Italian unit") << it << "CONF DI 1234 4 BOILER_FB NORMAL Off On"
                                                 << "dis/3/modo"
                                                 << "2"
                                                 << "\nPARAMETRI ERRATI\n";
        row("lower-case mode word") << it << "CONF DI 1234 1 DOOR contatore Off On"
                                    << "dis/0/modo"
                                    << "0"
                                    << "\nPARAMETRI ERRATI\n";
        row("lower-case reset") << en << "CONF DI 1234 1 DOOR reset Off On"
                                << "dis/0/modo"
                                << "0"
                                << "\nWRONG PARAMETERS\n";
        row("lower-case on") << it << "ALLARMI 1234 on"
                             << "allarmi"
                             << "1"
                             << "\nPARAMETRI ERRATI\n";
        row("capitalised off") << en << "CONFIRM 1234 Off"
                               << "conferma"
                               << "1"
                               << "\nWRONG PARAMETERS\n";
        row("lower-case on, quick command") << it << "TERMOSTATO 2 off"
                                            << "termostato/0/termostato"
                                            << "1"
                                            << "\nPARAMETRI ERRATI\n";
        row("lower-case periodic on") << it << "RESETALLARMI 1234 on 600"
                                      << "resetAllarmi"
                                      << R"({"onoff":"1","period":"3600"})"
                                      << "\nPARAMETRI ERRATI\n";
        // The label stands before the mode in the line; reading LIGHT afterwards shows that it was
        // not written on the way to the refusal.
        row("lower-case output mode") << en << "CONF DO 1234 3 LAMP pulsec Off On 2 7"
                                      << "dos/2/etichetta"
                                      << "LIGHT"
                                      << "\nWRONG PARAMETERS\n";
    }
    void refusesWordsNotWrittenAsTheUnitWritesThem() {
        QFETCH(int, language);
        QFETCH(QString, line);
        QFETCH(QString, path);
        QFETCH(QString, value);
        QFETCH(QString, reply);
        UnitFirmware firmware{UnitLanguage(language), LineBreaks::Lf};
        // Taken before the command, to compare the whole configuration afterwards.
        const QJsonObject before = firmware.configuration().toModelJson();
        QCOMPARE(replyText(firmware, line), reply);
        QCOMPARE(valueAt(firmware.configuration().toModelJson(), path), value);
        // The path covers one value only; this catches a refused command that changed something
        // elsewhere.
        QCOMPARE(firmware.configuration().toModelJson(), before);
    }

    // Every way of completing a command: after each one, after the dump alone, never; an
    // English unit's bracketed text or "COMMAND END". Refusals are never completed.
    void completesAsItsBehaviourSays_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("completion");
        QTest::addColumn<int>("english");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("dumpEnd");
        const int it = int(UnitLanguage::Italian);
        const int en = int(UnitLanguage::English);
        const int every = int(UnitBehaviour::Completion::EveryCommand);
        const int dump = int(UnitBehaviour::Completion::DumpOnly);
        const int none = int(UnitBehaviour::Completion::None);
        const int bracketed = int(UnitBehaviour::EnglishCompletion::Bracketed);
        const int commandEnd = int(UnitBehaviour::EnglishCompletion::CommandEnd);
        // The last record of the factory configuration. The lines in the rows do not touch it, so
        // it stands right before the completion text, or ends the dump when there is none.
        const QString lastRecord = "\n2'+393403333333'3\n";
        auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };
        row("every, IT") << it << every << bracketed << "NOME 1234 CASA"
                         << "\n COMANDO [NOME] ESEGUITO\n"
                         << lastRecord + " COMANDO [DEVCONF] ESEGUITO\n";
        // The completion text names both words of a CONF command.
        row("every, CONF word") << it << every << bracketed << "CONF AI 1234 1 LIV 0 10 0 m"
                                << "\n COMANDO [CONF AI] ESEGUITO\n"
                                << lastRecord + " COMANDO [DEVCONF] ESEGUITO\n";
        row("every, EN") << en << every << bracketed << "NAME 1234 HOME"
                         << "\n COMMAND [NAME] OK\n"
                         << lastRecord + " COMMAND [DEVCONF] OK\n";
        // This form neither names the command nor starts with a space.
        row("every, EN command end") << en << every << commandEnd << "NAME 1234 HOME"
                                     << "\nCOMMAND END\n"
                                     << lastRecord + "COMMAND END\n";
        // The choice of English text has no effect on an Italian unit.
        row("every, IT whatever the English form") << it << every << commandEnd << "ON 1"
                                                   << "\n COMANDO [ON] ESEGUITO\n"
                                                   << lastRecord + " COMANDO [DEVCONF] ESEGUITO\n";
        // A command that reports echoes its line and prints the report first; the completion text
        // comes after it.
        row("every, report first") << en << every << bracketed << "KM740GETCFG 1234"
                                   << "\nCMD:KM740GETCFG 1234\nKM740 CFG: 00\n"
                                      " COMMAND [KM740GETCFG] OK\n"
                                   << lastRecord + " COMMAND [DEVCONF] OK\n";
        // The command is still carried out, but its answer shrinks to two line breaks, with
        // nothing where the text would stand.
        row("dump only") << it << dump << bracketed << "NOME 1234 CASA"
                         << "\n\n"
                         << lastRecord + " COMANDO [DEVCONF] ESEGUITO\n";
        row("dump only, EN command end") << en << dump << commandEnd << "ON 1"
                                         << "\n\n"
                                         << lastRecord + "COMMAND END\n";
        row("none") << it << none << bracketed << "NOME 1234 CASA"
                    << "\n\n"
                    << lastRecord;
        // Only the completion text is left out; the report itself is still printed.
        row("none, report") << it << none << bracketed << "KM740GETCFG 1234"
                            << "\nCMD:KM740GETCFG 1234\nKM740 CFG: 00\n"
                            << lastRecord;
        // The refusal stands in place of the completion text, and the dump that follows is
        // completed as usual.
        row("refusal, every") << it << every << bracketed << "NOME 9999 CASA"
                              << "\nPASSWORD ERRATA\n"
                              << lastRecord + " COMANDO [DEVCONF] ESEGUITO\n";
        row("refusal, EN command end") << en << every << commandEnd << "NAME 1234 L'ORTO"
                                       << "\nWRONG PARAMETERS\n"
                                       << lastRecord + "COMMAND END\n";
    }
    void completesAsItsBehaviourSays() {
        QFETCH(int, language);
        QFETCH(int, completion);
        QFETCH(int, english);
        QFETCH(QString, line);
        QFETCH(QString, reply);
        QFETCH(QString, dumpEnd);
        UnitFirmware firmware{UnitLanguage(language), LineBreaks::Lf};
        UnitBehaviour behaviour;
        behaviour.completion = UnitBehaviour::Completion(completion);
        behaviour.englishCompletion = UnitBehaviour::EnglishCompletion(english);
        firmware.setBehaviour(behaviour);
        QCOMPARE(replyText(firmware, line), reply);
        const QString dump = replyText(firmware, "DEVCONF $$$$");
        // The end is compared together with the last record, which shows that no line slips in
        // between the record and the completion text.
        QVERIFY2(dump.endsWith(dumpEnd), qPrintable(dump.right(80)));
        // The dump's only completion text is its last line.
        const int completions =
            dump.count("COMANDO [") + dump.count("COMMAND [") + dump.count("COMMAND END");
        // The three counts cover both languages and both English forms. The expected number
        // follows from the row: 1 when its ending holds a completion text, 0 when it is the bare
        // last record.
        QCOMPARE(completions, dumpEnd.contains("COMANDO") || dumpEnd.contains("COMMAND") ? 1 : 0);
    }

    // Where units may read a command two ways: the strict unit's reading, and the one its
    // switch gives, each as the tool reads the dump afterwards.
    void readsCommandsAsItsSwitchesSay_data() {
        // Names the one field to switch on; the test matches it against the three names it knows
        // and leaves the others off.
        QTest::addColumn<QString>("switchName");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("strict");
        QTest::addColumn<QString>("switched");
        QTest::addColumn<QString>("switchedReply");
        QTest::newRow("a measuring input set as a thermostat")
            << "thermostatDropsInput" << QStringList{"SETTERM 1234 1 BOILER 700 -80 600 1 1"}
            << "ais"
            << R"([{"decimali":"1","etichetta":"BOILER","max":-80,"min":700,"n":"1","stato":"25","um":"C"}])"
            << "[]"
            << "ESEGUITO";
        // The switch concerns measuring inputs. Input 2 is a thermostat already, so both readings
        // must agree.
        QTest::newRow("a thermostat set again")
            << "thermostatDropsInput" << QStringList{"SETTERM 1234 2 TEMP2 700 -80 230 3 1"}
            << "termostato/0/etichetta"
            << "TEMP2"
            << "TEMP2"
            << "ESEGUITO";
        // The strict unit keeps the ring of a user who is gone; with the switch, the rings under
        // that number go with the user and those of other numbers stay.
        QTest::newRow("a user deleted with rings on an output")
            << "deletionDropsRings" << QStringList{"CANCELLA 1234 LUCIA"} << "dos/1/squilli"
            << R"([{"modo":"3","n":"2","numero":"+393402222222"},{"modo":"3","n":"2","numero":"+393403333333"}])"
            << R"([{"modo":"3","n":"2","numero":"+393403333333"}])"
            << "ESEGUITO";
        // The switch acts when a user is deleted and does not bar later rings. Strictly, the kept
        // ring has its mode replaced; with the switch the ring is dropped and then added anew.
        // Both end with the same single entry.
        QTest::newRow("a ring set for a user no longer listed")
            << "deletionDropsRings"
            << QStringList{"CANCELLA 1234 +393401111111", "SQUILLO 1234 1 +393401111111 2"}
            << "dos/0/squilli"
            << R"([{"modo":"2","n":"1","numero":"+393401111111"}])"
            << R"([{"modo":"2","n":"1","numero":"+393401111111"}])"
            << "ESEGUITO";
        QTest::newRow("the rule by the user's name")
            << "ruleUserByNameOnly" << QStringList{"ESEGUICOMANDO 1234 2 L GUARD APRI"}
            << "eseguiComando/utente"
            << "+393403333333"
            << "+393403333333"
            << "ESEGUITO";
        // With the switch on, a number is no longer accepted as a user. The line is refused and
        // the whole factory rule stays in place.
        QTest::newRow("the rule by the user's number")
            << "ruleUserByNameOnly" << QStringList{"ESEGUICOMANDO 1234 2 L +393403333333 APRI"}
            << "eseguiComando"
            << R"({"HL":"L","comando":"APRI","n":"2","utente":"+393403333333"})"
            << R"({"HL":"H","comando":"ACCENDI POMPA","n":"1","utente":"+393401111111"})"
            << "PARAMETRI ERRATI";
        // The strict unit stores a name it cannot find just as it was written; the switch refuses
        // it, and the user of the factory rule stays.
        QTest::newRow("the rule for no user")
            << "ruleUserByNameOnly" << QStringList{"ESEGUICOMANDO 1234 2 L NOBODY APRI"}
            << "eseguiComando/utente"
            << "NOBODY"
            << "+393401111111"
            << "PARAMETRI ERRATI";
    }
    void readsCommandsAsItsSwitchesSay() {
        QFETCH(QString, switchName);
        QFETCH(QStringList, lines);
        QFETCH(QString, path);
        QFETCH(QString, strict);
        QFETCH(QString, switched);
        QFETCH(QString, switchedReply);
        // Each row runs twice, first strict and then with its switch, on a new unit each time, so
        // the first run leaves nothing behind for the second.
        for (const bool on : {false, true}) {
            UnitBehaviour behaviour;
            behaviour.thermostatDropsInput = on && switchName == "thermostatDropsInput";
            behaviour.deletionDropsRings = on && switchName == "deletionDropsRings";
            behaviour.ruleUserByNameOnly = on && switchName == "ruleUserByNameOnly";
            UnitFirmware firmware{UnitLanguage::Italian, LineBreaks::Lf};
            firmware.setBehaviour(behaviour);
            QString last;
            for (const QString &line : lines)
                last = replyText(firmware, line);
            // The strict reading carries out the line in every row, so only the switched reply
            // needs a column.
            QVERIFY2(last.contains(on ? switchedReply : QString("ESEGUITO")), qPrintable(last));
            QCOMPARE(valueAt(firmware.configuration().toModelJson(), path), on ? switched : strict);
        }
    }

    // The old switch still switches the completion texts on and off.
    void completionTextsSwitchOnAndOff() {
        // On and off map to two of the three completion modes, EveryCommand and None; DumpOnly can
        // be chosen only through a behaviour. Off, the command still answers with its two line
        // breaks.
        UnitFirmware firmware{UnitLanguage::Italian, LineBreaks::Lf};
        firmware.setCompletionTexts(false);
        QCOMPARE(firmware.behaviour().completion, UnitBehaviour::Completion::None);
        QCOMPARE(replyText(firmware, "NOME 1234 CASA"), QString("\n\n"));
        firmware.setCompletionTexts(true);
        QCOMPARE(firmware.behaviour().completion, UnitBehaviour::Completion::EveryCommand);
        QCOMPARE(replyText(firmware, "NOME 1234 CASA"), QString("\n COMANDO [NOME] ESEGUITO\n"));
    }
};

// The moc output is included after the class, because a Q_OBJECT class in a source file has no
// header from which its meta-object code would be built.
TR850_UNIT_TEST_MAIN(TestUnitFirmware)
#include "test_unitfirmware.moc"
