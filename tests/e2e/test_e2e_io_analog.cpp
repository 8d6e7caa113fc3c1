/*
 * Drives the measuring, thermostat and alarm forms and checks saves in up to three places: the
 * command sent, the simulated unit's configuration and the page's model. Each test first picks a
 * unit with use(), adjusting its configuration there if needed, then reads it through the overview
 * or readUnit() before opening a form. The tests share the harness h, and Qt Test runs them in the
 * order declared, taking rows from the _data slot of the same name where there is one. Scaling
 * differs by form: an input's range follows its decimals, a thermostat's threshold goes in tenths,
 * an alarm's threshold goes as typed.
 */
#include "iopagestest.h"
#include "testsupport.h"

// The analog input and thermostat page and the analog alarm page, used as a technician uses
// them, against simulated units with Italian and English firmware.
class TestIoAnalog : public IoPagesTest {
    Q_OBJECT

private slots:
    // The simulated unit shares the GUI thread with page animations: leave it some room.
    void initTestCase() { useShortProtocolTimings(1000, 50); }
    // Qt Test calls this once after the last test, even when some have failed.
    void cleanupTestCase() { closeTools(); }

    // The unit takes a range limit as a whole number, the typed value times ten to the power of
    // the decimals, so whether a limit fits depends on two fields together. Two pairs that do not
    // fit come first, then the highest one that does.
    void analogInputRangeIsCheckedAsTheUnitStoresIt() {
        QVERIFY(use(UnitLanguage::Italian));
        QVERIFY(openOverview());
        QVERIFY(clickTo("tr.ai[data-n='1'] td:first-child", "ai.html"));
        QVERIFY(h->waitFor("$('#etichetta').val() === 'LEVEL'"));
        QCOMPARE(h->value("#min"), QString("0"));
        QCOMPARE(h->value("#max"), QString("100"));
        QCOMPARE(h->value("#um"), QString("m"));
        QCOMPARE(h->value("#decimali"), QString("1"));
        QVERIFY(h->isVisible("#confTermostato"));
        QVERIFY(!h->js("$('#confTermostato').prop('checked')").toBool());
        QVERIFY(!h->isVisible("#soglia"));
        QVERIFY(h->isVisible("#confAlarmA") && h->isVisible("#confAlarmB"));
        h->screenshot("ai_en");

        // refused is the id of the field that must hold the focus once the save is turned down.
        struct Case {
            const char *min, *decimali, *refused;
        };
        // -50 with 3 decimals would be -50000 and 327.68 with 2 would be 32768, both outside a
        // signed 16-bit number. The second case must stay last: its 2 decimals remain in the form
        // for the save after the loop.
        for (const Case &c : {Case{"-50", "3", "min"}, Case{"327.68", "2", "min"}}) {
            h->js(QString("$('#min').val('%1'); $('#decimali').val('%2')").arg(c.min, c.decimali));
            QCOMPARE(h->sentBy([&] { h->click("#saveAi"); }), QStringList());
            QCOMPARE(focused(), QString(c.refused));
            QVERIFY(h->isVisible("#pageError"));
        }
        h->screenshot("ai_refused_en");
        // With the 2 decimals left by the loop, 327.67 becomes 32767 and -12 becomes -1200. The
        // maximum is emptied first because type() adds to what the field already holds.
        h->js("$('#min').val('327.67'); $('#max').val('')");
        QVERIFY(h->type("#max", "-12"));
        // checked() goes around the commands of a save that is accepted; a refused save is
        // compared with an empty list, as nothing may reach the unit.
        QCOMPARE(h->sentBy([&] { h->click("#saveAi"); }),
                 checked(QStringList{"CONF AI 1234 1 LEVEL 32767 -1200 2 m"}));
        QVERIFY2(taken(), qPrintable(h->text("#pageError")));
        QCOMPARE(h->unit().configuration().ais[0].rawMin, 32767);
        // modelJson() gives JSON text, so a string comes with its quotes. The model keeps the
        // limit with its decimal point, while the unit holds the whole number.
        QCOMPARE(modelJson("ais[0].min"), QString("\"327.67\""));
    }

    // A measuring input set as a thermostat stays an analog input on a unit that keeps it,
    // with the thermostat's label and range in degrees; another unit lists it as a thermostat
    // only. Either way the save is taken.
    void analogInputSwitchesBetweenMeasuringAndThermostat_data() {
        // setterm is the command word in the unit's language, dropsInput the behaviour set on the
        // unit, and afterwards the first three overview rows expected at the end.
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("setterm");
        QTest::addColumn<bool>("dropsInput");
        QTest::addColumn<QStringList>("afterwards");
        // The 20.0 is not the threshold the test saves for this thermostat, which is 18.
        const QString thermostat = "termostato|1|LEVEL|20.0 \u00b0C|Thermostat||Send SMS";
        QTest::newRow("Italian") << int(UnitLanguage::Italian) << "SETTERM" << false
                                 << QStringList{"ai|1|LEVEL|25 C|||", "ai|2|TEMP1|0 C|||",
                                                thermostat};
        QTest::newRow("English") << int(UnitLanguage::English) << "SETTHERM" << false
                                 << QStringList{"ai|1|LEVEL|25 C|||", "ai|2|TEMP1|0 C|||",
                                                thermostat};
        // With input 1 gone from the analog rows, the first three rows reach as far as the first
        // digital output.
        QTest::newRow("input listed as a thermostat only")
            << int(UnitLanguage::Italian) << "SETTERM" << true
            << QStringList{"ai|2|TEMP1|0 C|||", thermostat, "do|1|PUMP|Off|\u2713 Off||On"};
    }

    // Goes through the change in both directions: thermostat 2 turns into a measuring input, then
    // measuring input 1 turns into a thermostat. The second half builds on the first, since it
    // expects TEMP1 among the analog inputs.
    void analogInputSwitchesBetweenMeasuringAndThermostat() {
        QFETCH(int, language);
        QFETCH(QString, setterm);
        QFETCH(bool, dropsInput);
        QFETCH(QStringList, afterwards);
        // The unit keeps the threshold in tenths: 255 is the 25.5 that the form shows.
        QVERIFY(use(UnitLanguage(language),
                    [](UnitConfiguration &unit) { unit.termostati[0].soglia = "255"; }));
        // A copy is changed and handed back, so the other behaviour settings stay as they are.
        UnitBehaviour behaviour = h->unit().behaviour();
        behaviour.thermostatDropsInput = dropsInput;
        h->unit().setBehaviour(behaviour);
        QVERIFY(openOverview());
        QVERIFY(clickTo("tr.termostato td:first-child", "ai.html"));
        QVERIFY(h->waitFor("$('#etichetta').val() === 'TEMP1'"));
        QCOMPARE(h->value("#soglia"), QString("25.5"));
        QCOMPARE(h->value("#out"), QString("4"));
        QCOMPARE(h->value("#ingresso"), QString("4"));
        QVERIFY(!h->isVisible("#min") && !h->isVisible("#confAlarmA"));
        h->screenshot("ai_thermostat_en");
        // Saved unchanged, it sends nothing; a threshold is typed with its tenths, without a
        // sign.
        QCOMPARE(h->sentBy([&] { h->click("#saveAi"); }), QStringList());
        h->js("$('#soglia').val('')");
        // The sign and the second decimal are refused at the keys: of -2.55 the field keeps 2.5,
        // which the save sends as 25.
        QVERIFY(h->type("#soglia", "-2.55"));
        QCOMPARE(h->value("#soglia"), QString("2.5"));
        QVERIFY(h->isVisible("#soglia + .fieldUnit + .keyRefused"));
        // 700 and -80 are the thermostat's range, which the test does not type; after them come
        // the threshold in tenths, the output and the input.
        QCOMPARE(h->sentBy([&] { h->click("#saveAi"); }),
                 checked(QStringList{setterm + " 1234 2 TEMP1 700 -80 25 4 4"}));
        QVERIFY2(taken(), qPrintable(h->text("#pageError")));
        // The top of the unit's range, beyond a signed number's, and a step past it.
        h->js("$('#soglia').val('6553.6')");
        // In tenths this would be 65536, one more than 16 unsigned bits hold; 6553.5 gives 65535
        // and passes.
        QCOMPARE(h->sentBy([&] { h->click("#saveAi"); }), QStringList());
        QVERIFY(h->text("#pageError").contains("from 0 to 6553.5"));
        h->js("$('#soglia').val('6553.5')");
        QCOMPARE(h->sentBy([&] { h->click("#saveAi"); }),
                 checked(QStringList{setterm + " 1234 2 TEMP1 700 -80 65535 4 4"}));
        QVERIFY2(taken(), qPrintable(h->text("#pageError")));
        QCOMPARE(h->unit().configuration().termostati[0].soglia, QString("65535"));
        QVERIFY(h->reload());
        QVERIFY(h->waitFor("$('#soglia').val() === '6553.5'"));
        h->screenshot("ai_thermostat_top_en");

        // The thermostat becomes a measuring input: CONF AI, and it leaves the thermostats.
        QVERIFY(h->click("#confTermostato"));
        QVERIFY(h->isVisible("#min") && !h->isVisible("#soglia"));
        // All three are emptied so that the refused save shows where the focus goes: to the first
        // of them.
        h->js("$('#min').val(''); $('#max').val(''); $('#um').val('')");
        QCOMPARE(h->sentBy([&] { h->click("#saveAi"); }), QStringList());
        QCOMPARE(focused(), QString("min"));
        QVERIFY(h->type("#min", "-20"));
        QVERIFY(h->type("#max", "50"));
        QVERIFY(h->type("#um", "C"));
        // The 0 is the number of decimals, which the test leaves to the form, so the limits go out
        // as typed.
        QCOMPARE(h->sentBy([&] { h->click("#saveAi"); }),
                 checked(QStringList{"CONF AI 1234 2 TEMP1 -20 50 0 C"}));
        QVERIFY2(taken(), qPrintable(h->text("#pageError")));
        // TEMP1 was the unit's one thermostat, so the list is empty once it measures.
        QCOMPARE(modelJson("termostato"), QString("[]"));

        // The measuring input 1 becomes a thermostat.
        QVERIFY(h->open("io.html"));
        QVERIFY(h->waitForIdle());
        QCOMPARE(rows().mid(0, 2), QStringList({"ai|1|LEVEL|25 m|||", "ai|2|TEMP1|0 C|||"}));
        QVERIFY(clickTo("tr.ai[data-n='1'] td:first-child", "ai.html"));
        QVERIFY(h->waitFor("$('#etichetta').val() === 'LEVEL'"));
        QVERIFY(h->click("#confTermostato"));
        // Typed without decimals, 18 still goes out in tenths, as 180.
        QVERIFY(h->type("#soglia", "18"));
        h->js("$('#out').val('2'); $('#ingresso').val('3')");
        QCOMPARE(h->sentBy([&] { h->click("#saveAi"); }),
                 checked(QStringList{setterm + " 1234 1 LEVEL 700 -80 180 2 3"}));
        QVERIFY2(taken(), qPrintable(h->text("#pageError")));
        QCOMPARE(modelJson("termostato[0].soglia"), QString("180"));
        // The input's entry stays here whatever dropsInput says: range, decimals and unit are now
        // the thermostat's, while the label and the state are kept. A unit that drops the input
        // makes it leave the list only when the overview is opened again.
        QCOMPARE(modelJson("ais[0]"),
                 QString("{\"n\":\"1\",\"etichetta\":\"LEVEL\",\"min\":\"700\","
                         "\"max\":\"-80\",\"decimali\":\"1\",\"um\":\"C\","
                         "\"stato\":\"25\"}"));

        // The next reading agrees.
        QVERIFY(h->open("io.html"));
        QVERIFY(h->waitForIdle());
        QCOMPARE(rows().mid(0, 3), afterwards);
        if (!dropsInput)
            QCOMPARE(modelJson("ais[0].um"), QString("\"C\""));
    }

    void analogInputThreeHasNoThermostat() {
        // The simulated unit's inputs stop at 2, so a third is added before the overview reads it.
        QVERIFY(use(UnitLanguage::Italian, [](UnitConfiguration &unit) {
            unit.ais << UnitAnalogInput{"3", "AUX", -100, 100, "0", "V", "7"};
        }));
        QVERIFY(openOverview());
        QVERIFY(clickTo("tr.ai[data-n='3'] td:first-child", "ai.html"));
        QVERIFY(h->waitFor("$('#etichetta').val() === 'AUX'"));
        QVERIFY(!h->isVisible("#confTermostato"));
        QVERIFY(h->isVisible("#min"));
        h->screenshot("ai_input3_en");
    }

    // Only the command word depends on the unit's language; the page texts checked are the same
    // for both rows.
    void analogAlarms_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("word");
        QTest::newRow("Italian") << int(UnitLanguage::Italian) << "ALLARMEAI";
        QTest::newRow("English") << int(UnitLanguage::English) << "ALARMAI";
    }

    void analogAlarms() {
        QFETCH(int, language);
        QFETCH(QString, word);
        // Input 1 keeps only its alarm B.
        QVERIFY(use(UnitLanguage(language),
                    [](UnitConfiguration &unit) { unit.allarmiAi.removeFirst(); }));
        QVERIFY(readUnit());
        // Skips the overview: the input's number and kind are handed to the page as name and value
        // pairs.
        QVERIFY(openWith("ai", {"currentAi", "1", "isTermostato", "false"}));
        QVERIFY(clickTo("#confAlarmB", "ai_alarm.html"));
        QVERIFY(h->waitFor("$('#valore').val() === '50'"));
        QCOMPARE(h->value("#AB"), QString("B"));
        QCOMPARE(h->value("#HL"), QString("L"));
        QCOMPARE(h->value("#ritardo"), QString("10"));
        QCOMPARE(h->value("#out"), QString("0"));
        QCOMPARE(h->value("#modo"), QString("3"));
        QCOMPARE(h->value("#messaggio"), QString("LEVEL LOW"));
        // No unit of the input beside the threshold: it goes unscaled, and the page says so,
        // with the input's range as the unit holds it (0 to 100.0 m, one decimal).
        QCOMPARE(h->js("$('#valore').next('.fieldUnit').length").toInt(), 0);
        QVERIFY(h->isVisible("#valoreHelp"));
        // The threshold of 50 read above therefore stands for 5.0 m.
        QVERIFY2(h->text("#valoreRange").endsWith("without decimals: 0 to 1000."),
                 qPrintable(h->text("#valoreRange")));
        h->screenshot("ai_alarm_en");
        h->js("$('#messaggio').val('')");
        // The double space and the underscore must reach the unit as typed: the message is the
        // last part of the command and has spaces of its own.
        QVERIFY(h->type("#messaggio", "LEVEL  VERY LOW_1"));
        QCOMPARE(h->sentBy([&] { h->click("#saveAiAlarm"); }),
                 checked(QStringList{word + " 1234 1 B 50 L 10 0 3 LEVEL  VERY LOW_1"}));
        QVERIFY2(taken(), qPrintable(h->text("#pageError")));
        // With the first alarm removed at the start, alarm B is at index 0.
        QCOMPARE(h->unit().configuration().allarmiAi[0].messaggio, QString("LEVEL  VERY LOW_1"));

        // Alarm A is not set: the form starts empty; a sign alone is no threshold.
        QVERIFY(h->open("ai.html"));
        QVERIFY(clickTo("#confAlarmA", "ai_alarm.html"));
        QCOMPARE(h->value("#AB"), QString("A"));
        QCOMPARE(h->value("#valore"), QString());
        QCOMPARE(h->value("#messaggio"), QString());
        QVERIFY(h->type("#valore", "-"));
        QVERIFY(h->type("#ritardo", "5"));
        h->js("$('#out').val('2'); $('#HL').val('H')");
        QVERIFY(h->type("#messaggio", "HIGH"));
        QCOMPARE(h->sentBy([&] { h->click("#saveAiAlarm"); }), QStringList());
        QCOMPARE(focused(), QString("valore"));
        QVERIFY(h->isVisible("#pageError"));
        // Beyond what the unit holds, pasted past the key filter: refused, naming the range.
        h->js("$('#valore').val('40000')");
        QCOMPARE(h->sentBy([&] { h->click("#saveAiAlarm"); }), QStringList());
        QCOMPARE(focused(), QString("valore"));
        QVERIFY2(h->text("#pageError").contains("whole numbers from -32767 to 32767"),
                 qPrintable(h->text("#pageError")));
        h->screenshot("ai_alarm_refused_en");
        // The sign is put in by script and 75 is typed after it, which gives -75.
        h->js("$('#valore').val('-')");
        QVERIFY(h->type("#valore", "75"));
        // The 1 before the message is the mode, which the test never sets: it is the empty form's
        // own value.
        QCOMPARE(h->sentBy([&] { h->click("#saveAiAlarm"); }),
                 checked(QStringList{word + " 1234 1 A -75 H 5 2 1 HIGH"}));
        QVERIFY2(taken(), qPrintable(h->text("#pageError")));
        // Alarm A is added beside B and does not replace it.
        QCOMPARE(modelJson("allarmiAi.length"), QString("2"));
    }

    // Last: the language chosen lasts for the rest of the run.
    void pagesInItalian() {
        QVERIFY(use(UnitLanguage::Italian));
        QVERIFY(readUnit());
        // An entry is a page, the name of its screenshot and the pairs to open it with. The
        // thermostat form has to come last, because the label check below reads the page left
        // open.
        QVERIFY(screenshotsInItalian({
            {"ai", "ai", {"currentAi", "1", "isTermostato", "false"}},
            {"ai_alarm", "ai_alarm", {"currentAB", "A"}},
            {"ai", "ai_thermostat", {"currentAi", "2", "isTermostato", "true"}},
        }));
        QCOMPARE(h->text("label[for=soglia]"), QString("Soglia"));
    }
};

// A class with Q_OBJECT in a source file needs the .moc include below, which carries this file's
// name: rename them together.
TR850_TEST_MAIN(TestIoAnalog)
#include "test_e2e_io_analog.moc"
