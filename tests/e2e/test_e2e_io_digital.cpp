/*
 * Runs the digital input and alarm pages end to end against a simulated unit, comparing the
 * commands a save sends, then the unit's configuration, the page's model or both. A counter is
 * saved with two commands, its mode first and its values next, so one test makes the second fail
 * and checks what the form, the model and the unit each hold afterwards. Another saves one alarm
 * twice to show that it is replaced. Pages are reached from the overview or opened directly, in
 * either case once the unit has been read.
 */
#include "iopagestest.h"
#include "testsupport.h"

// The digital input and counter page and the digital alarm page, used as a technician uses
// them, against simulated units with Italian and English firmware.
class TestIoDigital : public IoPagesTest {
    Q_OBJECT

private slots:
    // The simulated unit shares the GUI thread with page animations: leave it some room.
    void initTestCase() { useShortProtocolTimings(1000, 50); }
    void cleanupTestCase() { closeTools(); }

    // The first two commands come from a single save, the third from a save of another input. The
    // word for a counter depends on the language, RESET does not.
    void digitalInputModes_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QStringList>("expected");
        // The counter command ends in a space because its last field, the output, is left empty.
        QTest::newRow("Italian") << int(UnitLanguage::Italian)
                                 << QStringList{"CONF DI 1234 1 DOOR CONTATORE Closed Open",
                                                "CONTATORE 1234 1 0 60 100 ",
                                                "CONF DI 1234 2 ALARM_IN RESET Idle Alarm"};
        QTest::newRow("English") << int(UnitLanguage::English)
                                 << QStringList{"CONF DI 1234 1 DOOR COUNTER Closed Open",
                                                "COUNTER 1234 1 0 60 100 ",
                                                "CONF DI 1234 2 ALARM_IN RESET Idle Alarm"};
    }

    void digitalInputModes() {
        QFETCH(int, language);
        QFETCH(QStringList, expected);
        QVERIFY(use(UnitLanguage(language)));
        QVERIFY(openOverview());
        QVERIFY(clickTo("tr.di[data-n='1'] td:first-child", "di.html"));
        QVERIFY(h->waitFor("$('#etichetta').val() === 'DOOR'"));
        QCOMPARE(h->value("#modo"), QString("0"));
        QCOMPARE(h->value("#mnem0"), QString("Closed"));
        QVERIFY(!h->isVisible("#inizio"));
        // A normal input offers its two alarms; a counter has none, as checked after the save.
        QVERIFY(h->isVisible("#confAlarmH") && h->isVisible("#confAlarmL"));
        h->screenshot("di_en");

        // Setting a value from script raises no change event, so it is raised by hand; the form
        // swaps its fields on it.
        h->js("$('#modo').val('1').change()");
        QVERIFY(h->isVisible("#inizio") && !h->isVisible("#mnem0"));
        // The count fields take 0 to 65534 and no sign, the period 0 to 1092.
        QVERIFY(h->type("#inizio", "-+65535"));
        // The signs are dropped and the digits are taken one by one while the number stays in
        // range: 6553 fits, 65535 is over 65534, so the last 5 is refused.
        QCOMPARE(h->value("#inizio"), QString("6553"));
        // The period is typed in minutes and kept by the unit in seconds: 1092 makes 65520, which
        // fits sixteen bits, and 1093 makes 65580, which does not. The last digit is therefore
        // refused.
        QVERIFY(h->type("#invio", "1093"));
        QCOMPARE(h->value("#invio"), QString("109"));
        QVERIFY(h->type("#fine_conteggio", "100"));
        // The leading zero must not reach the unit: 060 goes out as 60. The output may stay empty.
        h->js("$('#inizio').val('0'); $('#invio').val('060'); $('#out').val('')");
        QCOMPARE(h->sentBy([&] { h->click("#saveDi"); }), checked(expected.mid(0, 2)));
        QVERIFY2(taken(), qPrintable(h->text("#pageError")));
        // The alarm buttons go once the input is a counter, and the test waits for that before it
        // reads the form again.
        QVERIFY(h->waitFor("!$('#confAlarmH').is(':visible')"));
        QCOMPARE(h->value("#modo"), QString("1"));
        const UnitDigitalInput &door = h->unit().configuration().dis[0];
        QCOMPARE(door.modo, QString("1"));
        // 60 minutes times 60.
        QCOMPARE(door.periodSeconds, QString("3600"));
        QCOMPARE(door.out, QString());
        h->screenshot("di_counter_en");

        QVERIFY(openWith("di", {"currentDi", "2"}));
        QVERIFY(h->waitFor("$('#etichetta').val() === 'ALARM_IN'"));
        h->js("$('#modo').val('2').change()");
        // The reset mode has no values of its own, so one command is enough.
        QCOMPARE(h->sentBy([&] { h->click("#saveDi"); }), checked(expected.mid(2, 1)));
        QVERIFY2(taken(), qPrintable(h->text("#pageError")));
        QCOMPARE(h->unit().configuration().dis[1].modo, QString("2"));
    }

    void counterFailingAfterItsModeKeepsTheForm() {
        QVERIFY(use(UnitLanguage::Italian));
        QVERIFY(readUnit());
        // A lambda cannot capture the member h by name, so the pointer is copied into a local
        // variable first.
        PageHarness *harness = h;
        // Only the counter's values get an empty reply; other commands still go to the simulated
        // firmware, which carries them out. The save thus fails halfway, with the new label
        // already in the unit.
        h->unit().setCommandHandler([harness](const QString &line) {
            return line.startsWith("CONTATORE") ? Reply() : harness->unit().firmwareReply(line);
        });
        QVERIFY(openWith("di", {"currentDi", "3"}));
        QVERIFY(h->waitFor("$('#etichetta').val() === 'METER'"));
        QCOMPARE(h->value("#inizio"), QString("1250"));
        QCOMPARE(h->value("#invio"), QString("60"));
        QCOMPARE(h->value("#out"), QString("2"));
        h->js("$('#etichetta').val('METER_B'); $('#inizio').val('7'); $('#invio').val('5')");
        // The unit took the first command only: it is read again, and the model is its own.
        QCOMPARE(h->sentBy([&] { h->click("#saveDi"); }),
                 QStringList({"CONF DI 1234 3 METER_B CONTATORE Off On",
                              "CONTATORE 1234 3 7 5 5000 2", "DEVCONF $$$$"}));
        QVERIFY(h->isVisible("#command_sent_error"));
        // The form keeps what was typed, 7 and 5, so the technician can try again without filling
        // it in once more.
        QCOMPARE(h->value("#etichetta"), QString("METER_B"));
        QCOMPARE(h->value("#inizio"), QString("7"));
        QCOMPARE(h->value("#invio"), QString("5"));
        // The model follows the unit: the label is new because the first command was taken, while
        // the count of 1250 and the period of 60 are the old ones.
        QCOMPARE(modelJson("dis[2].etichetta"), QString("\"METER_B\""));
        QCOMPARE(modelJson("dis[2].inizio"), QString("\"1250\""));
        QCOMPARE(modelJson("dis[2].invio"), QString("60"));
        QCOMPARE(h->unit().configuration().dis[2].etichetta, QString("METER_B"));
        QCOMPARE(h->unit().configuration().dis[2].count, QString("1250"));
        h->screenshot("di_counter_failed_en");

        // Back to a normal input: the counter's values go, from the unit and the model alike.
        h->unit().useFirmware();
        h->js("$('#modo').val('0').change()");
        // The label METER_B stays from the half-finished save; going back to normal needs no
        // second command.
        QCOMPARE(h->sentBy([&] { h->click("#saveDi"); }),
                 checked({"CONF DI 1234 3 METER_B NORMALE Off On"}));
        QVERIFY2(taken(), qPrintable(h->text("#pageError")));
        // A field that is missing from the model gives an empty string here, so this shows the
        // value is gone and not merely blank.
        QCOMPARE(modelJson("dis[2].fine_conteggio"), QString());
        QVERIFY(h->isVisible("#confAlarmH"));
    }

    // Only the alarm's command word changes with the language.
    void digitalAlarms_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("word");
        QTest::newRow("Italian") << int(UnitLanguage::Italian) << "ALLARMEDI";
        QTest::newRow("English") << int(UnitLanguage::English) << "ALARMDI";
    }

    void digitalAlarms() {
        QFETCH(int, language);
        QFETCH(QString, word);
        QVERIFY(use(UnitLanguage(language)));
        QVERIFY(readUnit());
        QVERIFY(openWith("di", {"currentDi", "1"}));
        QVERIFY(clickTo("#confAlarmH", "di_alarm.html"));
        QVERIFY(h->waitFor("$('#messaggio').val() === 'DOOR OPENED'"));
        QCOMPARE(h->value("#HL"), QString("H"));
        QCOMPARE(h->value("#ritardo"), QString("0"));

        QVERIFY(h->open("di.html"));
        // Input 1 has an alarm for H only, so the form for L starts empty.
        QVERIFY(clickTo("#confAlarmL", "di_alarm.html"));
        QCOMPARE(h->value("#HL"), QString("L"));
        QCOMPARE(h->value("#ritardo"), QString());
        QCOMPARE(h->value("#messaggio"), QString());
        QVERIFY(h->type("#ritardo", "65535"));
        // As with the counts, the digit that would take the delay out of range is refused: 65535
        // stops at 6553.
        QCOMPARE(h->value("#ritardo"), QString("6553"));
        QVERIFY(h->type("#messaggio", "DOOR CLOSED"));
        h->screenshot("di_alarm_en");
        QCOMPARE(h->sentBy([&] { h->click("#saveDiAlarm"); }),
                 checked(QStringList{word + " 1234 1 L 6553 DOOR CLOSED"}));
        QVERIFY2(taken(), qPrintable(h->text("#pageError")));
        // The second save changes only the message. It must replace alarm L, which is identified
        // by the input number and the level together.
        h->js("$('#messaggio').val('SHUT')");
        QCOMPARE(h->sentBy([&] { h->click("#saveDiAlarm"); }),
                 checked(QStringList{word + " 1234 1 L 6553 SHUT"}));
        QVERIFY2(taken(), qPrintable(h->text("#pageError")));
        // The model keeps the input number as a string, so the filter compares with the loose
        // operator, for which "1" equals 1.
        QCOMPARE(modelJson("allarmiDi.filter(function (a) { return a.n == 1; })"),
                 QString(R"([{"n":"1","HL":"H","ritardo":"0","messaggio":"DOOR OPENED"},)"
                         R"({"n":"1","HL":"L","ritardo":"6553","messaggio":"SHUT"}])"));
        // Input 1 has two alarms and another input has one; a second save that added an entry
        // would make four.
        QCOMPARE(h->unit().configuration().allarmiDi.size(), 3);
    }

    // Last: the language chosen lasts for the rest of the run.
    void pagesInItalian() {
        QVERIFY(use(UnitLanguage::Italian));
        QVERIFY(readUnit());
        // The pictures cover both forms of the input page, input 3 as a counter and input 1 as a
        // normal input.
        QVERIFY(screenshotsInItalian({
            {"di", "di", {"currentDi", "3"}},
            {"di", "di_normal", {"currentDi", "1"}},
            {"di_alarm", "di_alarm", {"currentDi", "2", "currentHL", "H"}},
        }));
        // The alarm page is the last one opened, so its message label can be read here.
        QCOMPARE(h->text("label[for=messaggio]"), QString("Messaggio"));
    }
};

TR850_TEST_MAIN(TestIoDigital)
#include "test_e2e_io_digital.moc"
