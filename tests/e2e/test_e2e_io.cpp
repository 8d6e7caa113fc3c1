/*
 * Drives the tool's web pages for analog and digital inputs, thermostats, outputs and alarms, and
 * checks the command lines sent, the configuration the simulated unit ends up with, and what the
 * page and its TR850 model show. A test starts with use(), which selects the harness and resets
 * the unit; opening the I/O page or calling readUnit() then brings the page's model into step with
 * that unit. From there sentBy() isolates the commands caused by one action. The pages find the
 * chosen input or output in localStorage, so some tests write those keys instead of clicking a
 * row.
 */
#include "pageharness.h"
#include "testsupport.h"

#include <map>

// The input and output pages, used as a technician uses them, against simulated units with
// Italian and English firmware. One tool and unit per firmware language serve every test:
// each test starts from the factory configuration, read afresh.
class TestIoPages : public QObject {
    Q_OBJECT

    std::map<UnitLanguage, std::unique_ptr<PageHarness>> harnesses;
    // The harness of the current test, owned by the map above. It is null until the first use()
    // and is not to be used after cleanupTestCase().
    PageHarness *h = nullptr;

    // The tool connected to a unit with this firmware language, the unit back to its factory
    // configuration with the test's changes. The page still holds the last reading: a test
    // reads the unit itself, or opens the I/O page, which does.
    void use(UnitLanguage language,
             const std::function<void(UnitConfiguration &)> &prepare = nullptr) {
        // Indexing the map creates an empty pointer the first time a language is asked for, so the
        // slow start and connection below run once per language and later tests go straight to the
        // reset.
        std::unique_ptr<PageHarness> &harness = harnesses[language];
        if (!harness) {
            PageHarness::Options options;
            options.language = language;
            harness = std::make_unique<PageHarness>(options);
            QVERIFY(harness->start());
            // The first tool stores the port settings; later ones open the dialog by hand.
            if (harness->js("localStorage.getItem('serialPortConf') !== null").toBool())
                QVERIFY(harness->click("#openSerialPortModal"));
            // Both ways of getting here, the dialog already showing or opened by the click above,
            // must end with the dialog fully shown before its connect button is clicked.
            QVERIFY(harness->waitFor("$('#serialPortModal').hasClass('in')"));
            QVERIFY(harness->click("#serialPortConfConnect"));
            QVERIFY(harness->waitForModel());
        }
        h = harness.get();
        QVERIFY(h->waitForIdle());
        // Two tests replace the unit's replies with setCommandHandler() and do not restore them.
        // As the unit is shared, it has to be put back here, before the next test sends anything.
        h->unit().useFirmware();
        h->unit().configuration() = UnitConfiguration::factory(language);
        if (prepare)
            prepare(h->unit().configuration());
        // The result is dropped on purpose: commands left from connecting or from the previous
        // test must not count in this test's first comparison.
        h->takeCommands();
    }

    // Reads the unit without leaving the current page. The reading counts only if it sent exactly
    // one DEVCONF and the model then carries the unit's own language, which would differ if the
    // page still held something else. It returns a bool because QVERIFY works only in functions
    // that return nothing; callers wrap the call instead.
    bool readUnit() {
        h->js("TR850.loadConfiguration()");
        const bool read = h->waitForIdle() && h->takeCommands() == QStringList{"DEVCONF $$$$"};
        return read &&
               h->js("TR850.tr850.versione.lang").toString() == h->unit().configuration().lang;
    }

    // What one user action sent to the unit, once the page is idle again.
    QStringList sentBy(const std::function<void()> &action) {
        // Emptying the list first is what ties the result to this action. The wait's own result is
        // not used: the caller judges by the commands returned. Tests that expect an empty list
        // also check which field got the focus, which shows that the click was handled and
        // refused.
        h->takeCommands();
        action();
        h->waitForIdle();
        return h->takeCommands();
    }

    // A click that leads to another page of the bundle; true once that page is ready.
    bool clickTo(const QString &selector, const QString &page) {
        // The spy must exist before the click, or a load that finishes during the click would go
        // unnoticed and the wait below would run its full 15 seconds and fail.
        QSignalSpy loaded(&h->window(), &QWebView::loadFinished);
        // A page of the bundle may finish loading within the click's own wait.
        if (!h->click(selector) || (loaded.isEmpty() && !loaded.wait(15000)))
            return false;
        // A finished load is not enough: it must be the expected page, and jQuery must have passed
        // its ready point. The typeof test comes first because naming an undefined jQuery would
        // raise a script error.
        return h->window().url() == QUrl(QStringLiteral("qrc:/") + page) &&
               h->waitFor(QStringLiteral("typeof jQuery !== 'undefined' && jQuery.isReady"));
    }

    // The I/O page with its first reading of the unit done.
    bool openOverview() {
        if (!h->open(QStringLiteral("io.html")) || !h->waitForIdle())
            return false;
        // Drops the DEVCONF that opening the page sends, so that a test starts with an empty
        // command list.
        h->takeCommands();
        return true;
    }

    // Asks for a new reading with the page's own button. The callers compare the result with a
    // single DEVCONF.
    QStringList refresh() {
        return sentBy([&] { h->click(QStringLiteral("#stato")); });
    }

    // Each row as class, number, name, value and the texts of its quick cells.
    QStringList rows() {
        // The cells start after the class and number. For example "do|1|PUMP|Off|Off||On" is
        // output 1 with name PUMP, state Off, then three quick cells: a button Off, an empty cell
        // and a button On. In the selectors used below, td:nth-child(2) is therefore the state.
        return h
            ->js("$('#tableIo tr').map(function () { var r = $(this); return [this.className, "
                 "r.attr('data-n')].concat(r.children('td').map(function () { return "
                 "$.trim($(this).text()); }).get()).join('|'); }).get()")
            .toStringList();
    }

    // A form that refuses to save puts the focus on the field at fault, so this id tells which
    // check stopped it.
    QString focused() { return h->js("document.activeElement.id").toString(); }
    // The path is pasted into the script, so it may be an expression, such as a filter over a
    // list. The JSON form also shows the type: "1250" in quotes is a text in the model, a bare 60
    // is a number.
    QString modelJson(const QString &path) {
        return h->js("JSON.stringify(TR850.tr850." + path + ")").toString();
    }
    bool onPage(const QString &page) { return h->window().url() == QUrl("qrc:/" + page); }

private slots:
    // The simulated unit shares the GUI thread with page animations: leave it some room.
    void initTestCase() { useShortProtocolTimings(1000, 50); }
    // Destroys the tools and their units as the last step of the run rather than with the test
    // object. No test follows, so h is not used again.
    void cleanupTestCase() { harnesses.clear(); }

    void overviewListsTheUnitsInputsAndOutputs() {
        use(UnitLanguage::Italian, [](UnitConfiguration &unit) {
            unit.dos[2].mnem0.clear(); // LIGHT is off: its state has no text
            unit.dis[1].mnem1.clear(); // ALARM_IN is on: likewise
        });
        // The page shows the stored model, then reads the unit.
        QVERIFY(h->open("io.html"));
        QVERIFY(h->waitForIdle());
        QCOMPARE(h->takeCommands(), QStringList{"DEVCONF $$$$"});
        // The rows come by kind: measuring inputs, thermostats, outputs, digital inputs. A state
        // whose text is empty shows as "---", while the quick button for that text stays blank, as
        // in LIGHT's "---|||On".
        QCOMPARE(rows(), QStringList({
                             "ai|1|LEVEL|25|||",
                             "termostato|2|TEMP1|21.5|Thermostat||Send SMS",
                             "do|1|PUMP|Off|Off||On",
                             "do|2|GATE|Open|Shut||Open",
                             "do|3|LIGHT|---|||On",
                             "do|4|BOILER|On|Off||On",
                             "di|1|DOOR|Closed|||",
                             "di|2|ALARM_IN|---|||",
                             "di|3|METER|1250|Start|Start|Stop",
                             "di|4|BOILER_FB|Off|||",
                         }));
        // The row texts hold only the labels of the two boxes, so whether they are ticked needs
        // its own check.
        QVERIFY(h->js("$('tr.termostato input.termostato').prop('checked') && "
                      "!$('tr.termostato input.messterm').prop('checked')")
                    .toBool());
        h->screenshot("io_en");
    }

    // The test picks from this list by position: 0 and 1 are the outputs, 2 and 3 the counter, 4
    // and 5 the thermostat. Only the last two differ between the firmware languages, so a new
    // entry must go at the end or the positions in the test must change with it.
    void quickActionsReachTheUnit_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("Italian") << int(UnitLanguage::Italian) << QStringList{"ON 1",
                                                                              "OFF 2",
                                                                              "STOP 3",
                                                                              "START 3",
                                                                              "TERMOSTATO 2 OFF",
                                                                              "MESSTERM 2 ON"};
        QTest::newRow("English") << int(UnitLanguage::English)
                                 << QStringList{"ON 1",    "OFF 2",       "STOP 3",
                                                "START 3", "THERM 2 OFF", "MESSTHERM 2 ON"};
    }
    void quickActionsReachTheUnit() {
        QFETCH(int, language);
        QFETCH(QStringList, expected);
        use(UnitLanguage(language));
        QVERIFY(openOverview());
        // A reference, not a copy: the checks after the clicks read what the firmware has changed
        // in the meantime.
        const UnitConfiguration &unit = h->unit().configuration();

        // mid(i, 1) gives a list with a single command, so a click that sends a second command
        // fails as surely as one that sends the wrong command. START, at position 3, is left for
        // later because the counter runs in the factory configuration and has to be stopped first.
        QCOMPARE(sentBy([&] { h->click("tr.do[data-n='1'] button.mnem1"); }), expected.mid(0, 1));
        QCOMPARE(sentBy([&] { h->click("tr.do[data-n='2'] button.mnem0"); }), expected.mid(1, 1));
        QCOMPARE(sentBy([&] { h->click("tr.di[data-n='3'] button.stop"); }), expected.mid(2, 1));
        QCOMPARE(sentBy([&] { h->click("tr.termostato input.termostato"); }), expected.mid(4, 1));
        // The label's text is part of the control too.
        QCOMPARE(sentBy([&] { h->click("tr.termostato input.messterm + span"); }),
                 expected.mid(5, 1));
        QCOMPARE(unit.dos[0].stato, QString("1"));
        QCOMPARE(unit.dos[1].stato, QString("0"));
        QCOMPARE(unit.dis[2].enable, QString("0"));
        QCOMPARE(unit.termostati[0].termostato, QString("0"));
        QCOMPARE(unit.termostati[0].messterm, QString("1"));
        // The table shows the unit's new states once read again.
        QCOMPARE(h->text("tr.do[data-n='1'] td:nth-child(2)"), QString("Off"));
        QCOMPARE(refresh(), QStringList{"DEVCONF $$$$"});
        QCOMPARE(h->text("tr.do[data-n='1'] td:nth-child(2)"), QString("On"));
        QCOMPARE(h->text("tr.do[data-n='2'] td:nth-child(2)"), QString("Shut"));
        // In a counter's row the fourth cell is the state, between the Start and Stop buttons. The
        // second cell holds the count.
        QCOMPARE(h->text("tr.di[data-n='3'] td:nth-child(4)"), QString("Stop"));
        QVERIFY(h->js("!$('tr.termostato input.termostato').prop('checked') && "
                      "$('tr.termostato input.messterm').prop('checked')")
                    .toBool());
        QCOMPARE(sentBy([&] { h->click("tr.di[data-n='3'] button.start"); }), expected.mid(3, 1));
        QCOMPARE(refresh(), QStringList{"DEVCONF $$$$"});
        QCOMPARE(h->text("tr.di[data-n='3'] td:nth-child(4)"), QString("Start"));
        // A click on a row's first cell leads to the page that configures it. The quick controls
        // sit in the same rows and must not do so as well.
        QVERIFY(onPage("io.html"));
        QVERIFY(h->isVisible("#command_sent_ok"));
    }

    void failedQuickCommandChangesNothing() {
        use(UnitLanguage::Italian);
        QVERIFY(openOverview());
        // An empty Reply stands for a command that failed. The handler also takes the place of the
        // firmware, so nothing reaches the unit's configuration, as the check near the end
        // confirms.
        h->unit().setCommandHandler([](const QString &) { return Reply(); });
        QCOMPARE(sentBy([&] { h->click("tr.termostato input.termostato"); }),
                 QStringList{"TERMOSTATO 2 OFF"});
        QVERIFY(h->isVisible("#command_sent_error"));
        // The click itself unticks the box in the browser. Finding it ticked shows that the page
        // put it back after the failure, in step with its model, which still says 1.
        QVERIFY(h->js("$('tr.termostato input.termostato').prop('checked')").toBool());
        QCOMPARE(h->js("TR850.tr850.termostato[0].termostato").toString(), QString("1"));
        QCOMPARE(sentBy([&] { h->click("tr.do[data-n='1'] button.mnem1"); }), QStringList{"ON 1"});
        QCOMPARE(h->text("tr.do[data-n='1'] td:nth-child(2)"), QString("Off"));
        QCOMPARE(h->unit().configuration().termostati[0].termostato, QString("1"));
        QVERIFY(onPage("io.html"));
        h->screenshot("io_quick_failed_en");
    }

    void analogInputRangeIsCheckedAsTheUnitStoresIt() {
        use(UnitLanguage::Italian);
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

        // refused is the id of the field expected to get the focus.
        struct Case {
            const char *min, *decimali, *refused;
        };
        // The unit stores a limit as a whole number scaled by the decimals, within 16 signed bits.
        // -50 with 3 decimals is -50000, below -32768; 327.68 with 2 is 32768, one above the
        // highest value. In the first case the maximum 100 would not fit either (100000), yet the
        // focus goes to the minimum, which is checked first.
        for (const Case &c : {Case{"-50", "3", "min"}, Case{"327.68", "2", "min"}}) {
            h->js(QString("$('#min').val('%1'); $('#decimali').val('%2')").arg(c.min, c.decimali));
            QCOMPARE(sentBy([&] { h->click("#saveAi"); }), QStringList());
            QCOMPARE(focused(), QString(c.refused));
            QVERIFY(h->isVisible("#pageError"));
        }
        h->screenshot("ai_refused_en");
        // 327.67 with 2 decimals gives 32767, the highest value that fits. The maximum is emptied
        // first because type() adds to what the field already holds.
        h->js("$('#min').val('327.67'); $('#max').val('')");
        QVERIFY(h->type("#max", "-12"));
        // -12 is sent as -1200, with the 2 decimals as a separate field. The minimum here is above
        // the maximum and is still accepted: the page checks that each limit fits, not their
        // order.
        QCOMPARE(sentBy([&] { h->click("#saveAi"); }),
                 QStringList{"CONF AI 1234 1 LEVEL 32767 -1200 2 m"});
        QVERIFY(!h->isVisible("#pageError"));
        QCOMPARE(h->unit().configuration().ais[0].rawMin, 32767);
        // The model keeps the limit as it is displayed, while the unit's rawMin holds the scaled
        // number.
        QCOMPARE(modelJson("ais[0].min"), QString("\"327.67\""));
    }

    void analogInputSwitchesBetweenMeasuringAndThermostat_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("setterm");
        QTest::newRow("Italian") << int(UnitLanguage::Italian) << "SETTERM";
        QTest::newRow("English") << int(UnitLanguage::English) << "SETTHERM";
    }
    void analogInputSwitchesBetweenMeasuringAndThermostat() {
        QFETCH(int, language);
        QFETCH(QString, setterm);
        use(UnitLanguage(language),
            [](UnitConfiguration &unit) { unit.termostati[0].soglia = "255"; });
        QVERIFY(openOverview());
        QVERIFY(clickTo("tr.termostato td:first-child", "ai.html"));
        QVERIFY(h->waitFor("$('#etichetta').val() === 'TEMP1'"));
        // The unit keeps the threshold in tenths and the form shows whole units: 255 appears as
        // 25, and saving it untouched sends 250. The factory value is changed above so that this
        // rounding down can be seen.
        QCOMPARE(h->value("#soglia"), QString("25"));
        QCOMPARE(h->value("#out"), QString("4"));
        QCOMPARE(h->value("#ingresso"), QString("4"));
        QVERIFY(!h->isVisible("#min") && !h->isVisible("#confAlarmA"));
        h->screenshot("ai_thermostat_en");
        QCOMPARE(sentBy([&] { h->click("#saveAi"); }),
                 QStringList{setterm + " 1234 2 TEMP1 700 -80 250 4 4"});

        // The thermostat becomes a measuring input: CONF AI, and it leaves the thermostats.
        QVERIFY(h->click("#confTermostato"));
        QVERIFY(h->isVisible("#min") && !h->isVisible("#soglia"));
        h->js("$('#min').val(''); $('#max').val(''); $('#um').val('')");
        // With the three fields empty nothing is sent, and the focus goes to the first of them.
        QCOMPARE(sentBy([&] { h->click("#saveAi"); }), QStringList());
        QCOMPARE(focused(), QString("min"));
        QVERIFY(h->type("#min", "-20"));
        QVERIFY(h->type("#max", "50"));
        QVERIFY(h->type("#um", "C"));
        QCOMPARE(sentBy([&] { h->click("#saveAi"); }),
                 QStringList{"CONF AI 1234 2 TEMP1 -20 50 0 C"});
        // The save sent a single command and no DEVCONF, so the page itself took the input out of
        // the thermostats when the unit accepted it.
        QCOMPARE(modelJson("termostato"), QString("[]"));

        // The measuring input 1 becomes a thermostat.
        QVERIFY(h->open("io.html"));
        QVERIFY(h->waitForIdle());
        QCOMPARE(rows().mid(0, 2), QStringList({"ai|1|LEVEL|25|||", "ai|2|TEMP1|0|||"}));
        QVERIFY(clickTo("tr.ai[data-n='1'] td:first-child", "ai.html"));
        QVERIFY(h->waitFor("$('#etichetta').val() === 'LEVEL'"));
        QVERIFY(h->click("#confTermostato"));
        QVERIFY(h->type("#soglia", "18"));
        h->js("$('#out').val('2'); $('#ingresso').val('3')");
        QCOMPARE(sentBy([&] { h->click("#saveAi"); }),
                 QStringList{setterm + " 1234 1 LEVEL 700 -80 180 2 3"});
        // 18 typed in the form is kept as 180 tenths. It has no quotes because the page computed
        // it as a number.
        QCOMPARE(modelJson("termostato[0].soglia"), QString("180"));

        // The next reading agrees.
        QVERIFY(h->open("io.html"));
        QVERIFY(h->waitForIdle());
        // Measuring inputs are listed before thermostats, so input 2 now comes ahead of input 1.
        QCOMPARE(rows().mid(0, 2),
                 QStringList({"ai|2|TEMP1|0|||", "termostato|1|LEVEL|20.0|Thermostat||Send SMS"}));
    }

    void analogInputThreeHasNoThermostat() {
        // The test adds an input numbered 3 to the factory ones. Its page must show the measuring
        // fields without the box that inputs 1 and 2 have for becoming a thermostat.
        use(UnitLanguage::Italian, [](UnitConfiguration &unit) {
            unit.ais << UnitAnalogInput{"3", "AUX", -100, 100, "0", "V", "7"};
        });
        QVERIFY(openOverview());
        QVERIFY(clickTo("tr.ai[data-n='3'] td:first-child", "ai.html"));
        QVERIFY(h->waitFor("$('#etichetta').val() === 'AUX'"));
        QVERIFY(!h->isVisible("#confTermostato"));
        QVERIFY(h->isVisible("#min"));
        h->screenshot("ai_input3_en");
    }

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
        use(UnitLanguage(language), [](UnitConfiguration &unit) { unit.allarmiAi.removeFirst(); });
        // The I/O page is not opened here, so without this reading the model would still hold the
        // previous test's alarms, and alarm A of input 1 might appear to be set.
        QVERIFY(readUnit());
        // These are the keys that the overview leaves for ai.html when a row is clicked: the
        // input's number, and whether it is a thermostat.
        h->js("localStorage.setItem('currentAi', '1'); localStorage.setItem('isTermostato', "
              "'false')");
        QVERIFY(h->open("ai.html"));
        QVERIFY(clickTo("#confAlarmB", "ai_alarm.html"));
        QVERIFY(h->waitFor("$('#valore').val() === '50'"));
        QCOMPARE(h->value("#AB"), QString("B"));
        QCOMPARE(h->value("#HL"), QString("L"));
        QCOMPARE(h->value("#ritardo"), QString("10"));
        QCOMPARE(h->value("#out"), QString("0"));
        QCOMPARE(h->value("#modo"), QString("3"));
        QCOMPARE(h->value("#messaggio"), QString("LEVEL LOW"));
        h->screenshot("ai_alarm_en");
        h->js("$('#messaggio').val('')");
        // The message is the last field of the command, so it may contain spaces. The double space
        // and the underscore must reach the unit unchanged, not squeezed or replaced.
        QVERIFY(h->type("#messaggio", "LEVEL  VERY LOW_1"));
        QCOMPARE(sentBy([&] { h->click("#saveAiAlarm"); }),
                 QStringList{word + " 1234 1 B 50 L 10 0 3 LEVEL  VERY LOW_1"});
        // Alarm B is at index 0 because alarm A was removed at the start of the test.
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
        QCOMPARE(sentBy([&] { h->click("#saveAiAlarm"); }), QStringList());
        QCOMPARE(focused(), QString("valore"));
        QVERIFY(h->isVisible("#pageError"));
        // The refused "-" is still in the field, so typing 75 completes it to -75, the value sent
        // below.
        QVERIFY(h->type("#valore", "75"));
        QCOMPARE(sentBy([&] { h->click("#saveAiAlarm"); }),
                 QStringList{word + " 1234 1 A -75 H 5 2 1 HIGH"});
        // Alarm A was added beside alarm B in the model, again without a new reading.
        QCOMPARE(modelJson("allarmiAi.length"), QString("2"));
    }

    void digitalInputModes_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QStringList>("expected");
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
        use(UnitLanguage(language));
        QVERIFY(openOverview());
        QVERIFY(clickTo("tr.di[data-n='1'] td:first-child", "di.html"));
        QVERIFY(h->waitFor("$('#etichetta').val() === 'DOOR'"));
        QCOMPARE(h->value("#modo"), QString("0"));
        QCOMPARE(h->value("#mnem0"), QString("Closed"));
        QVERIFY(!h->isVisible("#inizio"));
        QVERIFY(h->isVisible("#confAlarmH") && h->isVisible("#confAlarmL"));
        h->screenshot("di_en");

        h->js("$('#modo').val('1').change()");
        QVERIFY(h->isVisible("#inizio") && !h->isVisible("#mnem0"));
        // The count fields take 0 to 65534 and no sign, the period 0 to 1092.
        QVERIFY(h->type("#inizio", "-+65535"));
        // The signs are dropped and digits are taken one at a time: 6553 is accepted, and the last
        // 5 would make 65535, over the limit, so it is ignored. In the same way 1093 stops at 109.
        QCOMPARE(h->value("#inizio"), QString("6553"));
        QVERIFY(h->type("#invio", "1093"));
        QCOMPARE(h->value("#invio"), QString("109"));
        QVERIFY(h->type("#fine_conteggio", "100"));
        // Values set by script skip the checks made while typing. "060" must be sent as 60, and an
        // empty output leaves the last field of the command blank, hence the trailing space in the
        // expected text.
        h->js("$('#inizio').val('0'); $('#invio').val('060'); $('#out').val('')");
        // One save sends two commands, first the mode and then the counter's parameters. The
        // firmware language changes the word for the counter in both.
        QCOMPARE(sentBy([&] { h->click("#saveDi"); }), expected.mid(0, 2));
        // The buttons for the alarms belong to the plain input mode, so their disappearance shows
        // that the page has taken up the new mode.
        QVERIFY(h->waitFor("!$('#confAlarmH').is(':visible')"));
        QCOMPARE(h->value("#modo"), QString("1"));
        const UnitDigitalInput &door = h->unit().configuration().dis[0];
        QCOMPARE(door.modo, QString("1"));
        // The form's period is in minutes and the unit's in seconds: 60 becomes 3600. At the
        // limit, 1092 minutes are 65520 seconds, which still fit in 16 bits; 1093 would be 65580.
        QCOMPARE(door.periodSeconds, QString("3600"));
        QCOMPARE(door.out, QString());
        h->screenshot("di_counter_en");

        h->js("localStorage.setItem('currentDi', '2')");
        QVERIFY(h->open("di.html"));
        QVERIFY(h->waitFor("$('#etichetta').val() === 'ALARM_IN'"));
        h->js("$('#modo').val('2').change()");
        // The reset mode has no parameters of its own, so a single command is expected here,
        // unlike the counter's two.
        QCOMPARE(sentBy([&] { h->click("#saveDi"); }), expected.mid(2, 1));
        QCOMPARE(h->unit().configuration().dis[1].modo, QString("2"));
    }

    void counterFailingAfterItsModeKeepsTheForm() {
        use(UnitLanguage::Italian);
        QVERIFY(readUnit());
        // The handler stays installed after this function returns, so it copies this local pointer
        // instead of reading h, which later tests may point at another harness.
        PageHarness *harness = h;
        h->unit().setCommandHandler([harness](const QString &line) {
            // Only the second command of the save fails. The first also contains the word
            // CONTATORE but starts with CONF DI, so it goes on to the firmware and is applied.
            return line.startsWith("CONTATORE") ? Reply() : harness->unit().firmwareReply(line);
        });
        h->js("localStorage.setItem('currentDi', '3')");
        QVERIFY(h->open("di.html"));
        QVERIFY(h->waitFor("$('#etichetta').val() === 'METER'"));
        QCOMPARE(h->value("#inizio"), QString("1250"));
        QCOMPARE(h->value("#invio"), QString("60"));
        QCOMPARE(h->value("#out"), QString("2"));
        h->js("$('#etichetta').val('METER_B'); $('#inizio').val('7'); $('#invio').val('5')");
        QCOMPARE(sentBy([&] { h->click("#saveDi"); }),
                 QStringList(
                     {"CONF DI 1234 3 METER_B CONTATORE Off On", "CONTATORE 1234 3 7 5 5000 2"}));
        QVERIFY(h->isVisible("#command_sent_error"));
        // The form keeps what was typed, including the part that failed, so the technician can
        // save again without retyping it.
        QCOMPARE(h->value("#etichetta"), QString("METER_B"));
        QCOMPARE(h->value("#inizio"), QString("7"));
        QCOMPARE(h->value("#invio"), QString("5"));
        // The model follows what the unit accepted: the new name came with the first command and
        // stays, while the count and the period, which belong to the failed command, keep their
        // old values.
        QCOMPARE(modelJson("dis[2].etichetta"), QString("\"METER_B\""));
        QCOMPARE(modelJson("dis[2].inizio"), QString("\"1250\""));
        QCOMPARE(modelJson("dis[2].invio"), QString("60"));
        QCOMPARE(h->unit().configuration().dis[2].etichetta, QString("METER_B"));
        QCOMPARE(h->unit().configuration().dis[2].count, QString("1250"));
        h->screenshot("di_counter_failed_en");
    }

    void digitalAlarms_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("word");
        QTest::newRow("Italian") << int(UnitLanguage::Italian) << "ALLARMEDI";
        QTest::newRow("English") << int(UnitLanguage::English) << "ALARMDI";
    }
    void digitalAlarms() {
        QFETCH(int, language);
        QFETCH(QString, word);
        use(UnitLanguage(language));
        QVERIFY(readUnit());
        h->js("localStorage.setItem('currentDi', '1')");
        QVERIFY(h->open("di.html"));
        QVERIFY(clickTo("#confAlarmH", "di_alarm.html"));
        QVERIFY(h->waitFor("$('#messaggio').val() === 'DOOR OPENED'"));
        QCOMPARE(h->value("#HL"), QString("H"));
        QCOMPARE(h->value("#ritardo"), QString("0"));

        QVERIFY(h->open("di.html"));
        QVERIFY(clickTo("#confAlarmL", "di_alarm.html"));
        QCOMPARE(h->value("#HL"), QString("L"));
        QCOMPARE(h->value("#ritardo"), QString());
        QCOMPARE(h->value("#messaggio"), QString());
        // The delay has the same limit of 65534 as the count fields, so the last digit is refused
        // and 6553 is what gets saved.
        QVERIFY(h->type("#ritardo", "65535"));
        QCOMPARE(h->value("#ritardo"), QString("6553"));
        QVERIFY(h->type("#messaggio", "DOOR CLOSED"));
        h->screenshot("di_alarm_en");
        QCOMPARE(sentBy([&] { h->click("#saveDiAlarm"); }),
                 QStringList{word + " 1234 1 L 6553 DOOR CLOSED"});
        // The second save is made on the same page, without opening it again. It must replace the
        // alarm that the first one created, not add another.
        h->js("$('#messaggio').val('SHUT')");
        QCOMPARE(sentBy([&] { h->click("#saveDiAlarm"); }),
                 QStringList{word + " 1234 1 L 6553 SHUT"});
        // An alarm is identified by its input and its H or L. DOOR ends with one of each, the
        // existing H untouched and the L with the second message.
        QCOMPARE(modelJson("allarmiDi.filter(function (a) { return a.n == 1; })"),
                 QString(R"([{"n":"1","HL":"H","ritardo":"0","messaggio":"DOOR OPENED"},)"
                         R"({"n":"1","HL":"L","ritardo":"6553","messaggio":"SHUT"}])"));
        QCOMPARE(h->unit().configuration().allarmiDi.size(), 3);
    }

    void digitalOutput_data() {
        QTest::addColumn<int>("language");
        QTest::newRow("Italian") << int(UnitLanguage::Italian);
        QTest::newRow("English") << int(UnitLanguage::English);
    }
    void digitalOutput() {
        QFETCH(int, language);
        use(UnitLanguage(language));
        QVERIFY(openOverview());
        // Taken before the form is opened: squilli has no part in the command sent below, so
        // saving must leave it as it was.
        const QString rings = modelJson("dos[1].squilli");
        QVERIFY(clickTo("tr.do[data-n='2'] td:first-child", "do.html"));
        QVERIFY(h->waitFor("$('#etichetta').val() === 'GATE'"));
        QCOMPARE(h->value("#modo"), QString("2"));
        QCOMPARE(h->value("#impulso"), QString("3"));
        QCOMPARE(h->value("#ritardo"), QString("0"));
        h->screenshot("do_en");
        h->js("$('#ritardo').val('')");
        QVERIFY(h->type("#ritardo", "65535"));
        QCOMPARE(h->value("#ritardo"), QString("6553"));
        h->js("$('#modo').val('3')");
        // The delay comes before the pulse duration in the command: 6553, then 3. Mode 3 is sent
        // as the word PULSEC.
        QCOMPARE(sentBy([&] { h->click("#saveDo"); }),
                 QStringList{"CONF DO 1234 2 GATE PULSEC Shut Open 6553 3"});
        QCOMPARE(h->unit().configuration().dos[1].modo, QString("3"));
        QCOMPARE(modelJson("dos[1].squilli"), rings);
        // Changing the mode must not disturb the state in the model, which is held as the text of
        // the state, not as 0 or 1.
        QCOMPARE(modelJson("dos[1].stato"), QString("\"Open\""));

        // The light has no pulse: its duration shows 0, and every field must be filled.
        h->js("localStorage.setItem('currentDo', '3')");
        QVERIFY(h->open("do.html"));
        QVERIFY(h->waitFor("$('#etichetta').val() === 'LIGHT'"));
        QCOMPARE(h->value("#impulso"), QString("0"));
        h->js("$('#impulso').val('')");
        QCOMPARE(sentBy([&] { h->click("#saveDo"); }), QStringList());
        QCOMPARE(focused(), QString("impulso"));
    }

    // Last: the language chosen lasts for the rest of the run.
    void pagesInItalian() {
        use(UnitLanguage::Italian);
        QVERIFY(openOverview());
        QVERIFY(h->chooseLanguage("it"));
        QCOMPARE(h->text("tr.termostato td:nth-child(3)"), QString("Termostato"));
        h->screenshot("io_it");
        struct Visit {
            const char *page, *keys;
        };
        // The keys stay in localStorage from one visit to the next, so the order matters: ai_alarm
        // sets only A or B and takes input 1 from the visit before it.
        for (const Visit &v : {
                 Visit{"ai", "localStorage.setItem('currentAi', '1'); "
                             "localStorage.setItem('isTermostato', 'false')"},
                 Visit{"ai_alarm", "localStorage.setItem('currentAB', 'A')"},
                 Visit{"ai", "localStorage.setItem('currentAi', '2'); "
                             "localStorage.setItem('isTermostato', 'true')"},
                 Visit{"di", "localStorage.setItem('currentDi', '3')"},
                 Visit{"di_alarm", "localStorage.setItem('currentDi', '2'); "
                                   "localStorage.setItem('currentHL', 'H')"},
                 Visit{"do", "localStorage.setItem('currentDo', '2')"},
             }) {
            h->js(v.keys);
            QVERIFY(h->open(QString(v.page) + ".html"));
            QVERIFY(h->waitForIdle());
            // The ai page is visited twice, as a measuring input and as a thermostat. The suffix
            // keeps the second picture from overwriting the first.
            h->screenshot(QString(v.page) +
                          (QString(v.keys).contains("'true'") ? "_thermostat" : "") + "_it");
        }
        // The page still open is the last one visited, the output's, so its save button is the one
        // to check.
        QCOMPARE(h->value("#saveDo"), QString("Salva"));
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so the code that moc generates for it has to
// be included below, after the class.
TR850_TEST_MAIN(TestIoPages)
#include "test_e2e_io.moc"
