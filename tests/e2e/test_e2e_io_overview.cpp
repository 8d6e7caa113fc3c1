/*
 * Checks what the overview table shows and what its buttons and checkboxes send, then the digital
 * output form. An action is followed from the click to the command, the simulated unit's changed
 * state and the row, which a new reading of the unit brings up to date. When the unit gives no
 * answer, the row and the model must stay as they were. Each test picks its unit with use() before
 * opening a page. The tests share the harness h, so a setting changed in one is put back there or,
 * like the language, changed in the last.
 */
#include "iopagestest.h"
#include "main_window.h"
#include "masterthread.h"
#include "protocoltimings.h"
#include "testsupport.h"

#include <QElapsedTimer>

// The I/O page and the digital output page, used as a technician uses them, against
// simulated units with Italian and English firmware.
class TestIoOverview : public IoPagesTest {
    Q_OBJECT

private slots:
    // The simulated unit shares the GUI thread with page animations: leave it some room.
    void initTestCase() { useShortProtocolTimings(1000, 50); }
    // Qt Test finds this and initTestCase() by name and runs them once each, around all the tests.
    void cleanupTestCase() { closeTools(); }

    // The table is compared as a whole, so a row too many, missing or out of order fails as well.
    void overviewListsTheUnitsInputsAndOutputs() {
        QVERIFY(use(UnitLanguage::Italian, [](UnitConfiguration &unit) {
            // The state picks the name that is shown: off takes mnem0, on takes mnem1. Where that
            // name is empty, the row must show --- for the state.
            unit.dos[2].mnem0.clear(); // LIGHT is off: its state has no text
            unit.dis[1].mnem1.clear(); // ALARM_IN is on: likewise
        }));
        // The page shows the stored model, then reads the unit.
        QVERIFY(h->open("io.html"));
        QVERIFY(h->waitForIdle());
        QCOMPARE(h->takeCommands(), QStringList{"DEVCONF $$$$"});
        // A line is the row's kind, its number and then its cells: label, state, first button,
        // middle cell, second button. The tick marks the pressed button; for LIGHT it stands
        // alone, because the name for off is empty. METER is a counter, and its middle cell says
        // whether it is started.
        QCOMPARE(rows(), QStringList({
                             "ai|1|LEVEL|25 m|||",
                             "termostato|2|TEMP1|21.5 \u00b0C|Thermostat||Send SMS",
                             "do|1|PUMP|Off|\u2713 Off||On",
                             "do|2|GATE|Open|Shut||\u2713 Open",
                             "do|3|LIGHT|---|\u2713||On",
                             "do|4|BOILER|On|Off||\u2713 On",
                             "di|1|DOOR|Closed|||",
                             "di|2|ALARM_IN|---|||",
                             "di|3|METER|1250|\u2713 Start|Start|Stop",
                             "di|4|BOILER_FB|Off|||",
                         }));
        // The row's text does not tell whether a checkbox is ticked, so both are read directly.
        QVERIFY(h->js("$('tr.termostato input.termostato').prop('checked') && "
                      "!$('tr.termostato input.messterm').prop('checked')")
                    .toBool());
        h->screenshot("io_en");
    }

    void quickActionsReachTheUnit_data() {
        QTest::addColumn<int>("language");
        // The order counts: the test picks its commands by position, and START, at position 3, is
        // used last.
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
        QVERIFY(use(UnitLanguage(language)));
        QVERIFY(openOverview());
        // Held by reference, so the checks after the clicks see the unit as it is then and not as
        // it started.
        const UnitConfiguration &unit = h->unit().configuration();

        // Each quick action is followed by a reading of the unit: its row shows the new state
        // at once.
        QCOMPARE(h->sentBy([&] { h->click("tr.do[data-n='1'] button.mnem1"); }),
                 checked(expected.mid(0, 1)));
        QCOMPARE(h->text("tr.do[data-n='1'] td:nth-child(2)"), QString("On"));
        QCOMPARE(pressedButtons("tr.do[data-n='1']"), QStringList{"mnem1"});
        // GATE starts Open, so its first button shuts it. Each click in this test changes the
        // state it finds; otherwise the checks on the new state would pass without any effect.
        QCOMPARE(h->sentBy([&] { h->click("tr.do[data-n='2'] button.mnem0"); }),
                 checked(expected.mid(1, 1)));
        QCOMPARE(h->text("tr.do[data-n='2'] td:nth-child(2)"), QString("Shut"));
        QCOMPARE(h->sentBy([&] { h->click("tr.di[data-n='3'] button.stop"); }),
                 checked(expected.mid(2, 1)));
        QCOMPARE(h->text("tr.di[data-n='3'] td:nth-child(4)"), QString("Stop"));
        QCOMPARE(pressedButtons("tr.di[data-n='3']"), QStringList{"stop"});
        QCOMPARE(h->sentBy([&] { h->click("tr.termostato input.termostato"); }),
                 checked(expected.mid(4, 1)));
        // The label's text is part of the control too.
        QCOMPARE(h->sentBy([&] { h->click("tr.termostato input.messterm + span"); }),
                 checked(expected.mid(5, 1)));
        QVERIFY(h->js("!$('tr.termostato input.termostato').prop('checked') && "
                      "$('tr.termostato input.messterm').prop('checked')")
                    .toBool());
        // The unit's own values are checked besides the page, so a row that only redraws itself
        // does not pass.
        QCOMPARE(unit.dos[0].stato, QString("1"));
        QCOMPARE(unit.dos[1].stato, QString("0"));
        QCOMPARE(unit.dis[2].enable, QString("0"));
        QCOMPARE(unit.termostati[0].termostato, QString("0"));
        QCOMPARE(unit.termostati[0].messterm, QString("1"));
        // The counter was stopped above, so START is a real change here.
        QCOMPARE(h->sentBy([&] { h->click("tr.di[data-n='3'] button.start"); }),
                 checked(expected.mid(3, 1)));
        QCOMPARE(h->text("tr.di[data-n='3'] td:nth-child(4)"), QString("Start"));
        QCOMPARE(refresh(), QStringList{"DEVCONF $$$$"});
        QVERIFY(onPage("io.html"));
        QVERIFY(h->isVisible("#command_sent_ok"));
    }

    // A quick action and the reading after it each end at the unit's completion text, well
    // before the reply window; with "Wait the full reply window" chosen in the port dialog,
    // each waits the window out.
    void quickActionEndsAtTheCompletionUnlessTheFullWindowIsChosen() {
        QVERIFY(use(UnitLanguage::Italian));
        QVERIFY(openOverview());
        // QVERIFY and QCOMPARE end in a plain return, so the lambda must return nothing, and a
        // failure inside leaves the lambda but not the test.
        const auto chooseFullWindow = [this](bool full) {
            h->click("#openSerialPortModal");
            QVERIFY(h->waitForDialog("#serialPortModal"));
            h->js(QString("$('#serialPortFullReplyWindow').prop('checked', %1)")
                      .arg(full ? "true" : "false"));
            // Waits for whatever connecting sends; those commands are not compared.
            h->sentBy([&] { h->click("#serialPortConfConnect"); });
            QVERIFY(h->waitForDialogClosed("#serialPortModal"));
            // Asks the worker itself, since the tick in the dialog does not show that the choice
            // arrived.
            QCOMPARE(h->window().worker()->lineSettings().fullReplyWindow, full);
        };
        // The time runs over the whole of sentBy(), so it covers the command and the reading that
        // follows it.
        const auto timedQuickAction = [this](const QString &selector, const QString &command) {
            QElapsedTimer clock;
            clock.start();
            // QCOMPARE has its own lambda because its plain return would not compile in one that
            // returns the elapsed time.
            [&] { QCOMPARE(h->sentBy([&] { h->click(selector); }), checked({command})); }();
            return clock.elapsed();
        };
        const qint64 windowMs = protocolTimings().replyWindowMs;

        const qint64 earlyMs = timedQuickAction("tr.do[data-n='1'] button.mnem1", "ON 1");
        // Two exchanges took less than one window together, so neither can have waited its window
        // out.
        QVERIFY2(earlyMs < windowMs, qPrintable(QString::number(earlyMs)));
        QCOMPARE(h->text("tr.do[data-n='1'] td:nth-child(2)"), QString("On"));

        chooseFullWindow(true);
        const qint64 fullMs = timedQuickAction("tr.do[data-n='1'] button.mnem0", "OFF 1");
        // Put back before the time is judged: a failing QVERIFY2 leaves the function at once and
        // would skip this.
        chooseFullWindow(false);
        // Twice the window, because the command and the reading after it each wait for a full one.
        QVERIFY2(fullMs >= 2 * windowMs, qPrintable(QString::number(fullMs)));
        QCOMPARE(h->text("tr.do[data-n='1'] td:nth-child(2)"), QString("Off"));
        QVERIFY(h->isVisible("#command_sent_ok"));
    }

    void failedQuickCommandChangesNothing() {
        QVERIFY(use(UnitLanguage::Italian));
        QVERIFY(openOverview());
        // An empty reply makes every command from here on fail. It is set after the overview has
        // opened, so that the first reading still fills the table.
        h->unit().setCommandHandler([](const QString &) { return Reply(); });
        // Compared without checked(): no reading follows a command that failed.
        QCOMPARE(h->sentBy([&] { h->click("tr.termostato input.termostato"); }),
                 QStringList{"TERMOSTATO 2 OFF"});
        QVERIFY(h->isVisible("#command_sent_error"));
        // A click flips a checkbox in the browser by itself, so finding it still ticked shows that
        // the page does not let a failed command stand.
        QVERIFY(h->js("$('tr.termostato input.termostato').prop('checked')").toBool());
        QCOMPARE(h->js("TR850.tr850.termostato[0].termostato").toString(), QString("1"));
        QCOMPARE(h->sentBy([&] { h->click("tr.do[data-n='1'] button.mnem1"); }),
                 QStringList{"ON 1"});
        QCOMPARE(h->text("tr.do[data-n='1'] td:nth-child(2)"), QString("Off"));
        QCOMPARE(h->unit().configuration().termostati[0].termostato, QString("1"));
        QVERIFY(onPage("io.html"));
        h->screenshot("io_quick_failed_en");
    }

    void digitalOutput_data() {
        QTest::addColumn<int>("language");
        QTest::newRow("Italian") << int(UnitLanguage::Italian);
        QTest::newRow("English") << int(UnitLanguage::English);
    }

    void digitalOutput() {
        QFETCH(int, language);
        QVERIFY(use(UnitLanguage(language)));
        QVERIFY(openOverview());
        // The save command does not carry squilli, so its value is kept here to check that the
        // save leaves it alone in the model.
        const QString rings = modelJson("dos[1].squilli");
        QVERIFY(clickTo("tr.do[data-n='2'] td:first-child", "do.html"));
        QVERIFY(h->waitFor("$('#etichetta').val() === 'GATE'"));
        QCOMPARE(h->value("#modo"), QString("2"));
        QCOMPARE(h->value("#impulso"), QString("3"));
        QCOMPARE(h->value("#ritardo"), QString("0"));
        h->screenshot("do_en");
        h->js("$('#ritardo').val('')");
        // The field keeps the first four digits, and the save sends that 6553.
        QVERIFY(h->type("#ritardo", "65535"));
        QCOMPARE(h->value("#ritardo"), QString("6553"));
        h->js("$('#modo').val('3')");
        // Mode 3 goes out as the word PULSEC; the 3 at the end is the pulse duration, which was
        // not touched.
        QCOMPARE(h->sentBy([&] { h->click("#saveDo"); }),
                 checked(QStringList{"CONF DO 1234 2 GATE PULSEC Shut Open 6553 3"}));
        QVERIFY2(taken(), qPrintable(h->text("#pageError")));
        QCOMPARE(h->unit().configuration().dos[1].modo, QString("3"));
        QCOMPARE(modelJson("dos[1].squilli"), rings);
        // The model holds the state as the output's name for it, unlike the simulated unit, which
        // holds 0 or 1.
        QCOMPARE(modelJson("dos[1].stato"), QString("\"Open\""));

        // The light has no pulse: its duration shows 0, and every field must be filled.
        QVERIFY(openWith("do", {"currentDo", "3"}));
        QVERIFY(h->waitFor("$('#etichetta').val() === 'LIGHT'"));
        QCOMPARE(h->value("#impulso"), QString("0"));
        h->js("$('#impulso').val('')");
        // An emptied field differs from a 0: the save is refused, nothing is sent and the focus
        // goes to the field.
        QCOMPARE(h->sentBy([&] { h->click("#saveDo"); }), QStringList());
        QCOMPARE(focused(), QString("impulso"));
    }

    // Last: the language chosen lasts for the rest of the run.
    void pagesInItalian() {
        QVERIFY(use(UnitLanguage::Italian));
        QVERIFY(openOverview());
        // The language changes under the table: the counter's pressed button keeps its tick.
        QVERIFY(h->chooseLanguage("it"));
        QVERIFY(h->waitFor("$('tr.di[data-n=3] button.start').text() === '\u2713 Avvia'"));
        // The output form comes last because the check on its save button reads the page left
        // open.
        QVERIFY(screenshotsInItalian({{"io", "io", {}}, {"do", "do", {"currentDo", "2"}}}));
        QCOMPARE(h->value("#saveDo"), QString("Salva"));
    }

private:
    // The classes of a row's buttons that show pressed.
    QStringList pressedButtons(const QString &row) {
        // A button counts only if it has both aria-pressed and the active class, so the two must
        // agree. The name returned is its third class: the page has to keep the classes in that
        // order, with mnem1 or stop, for example, in third place.
        return h
            ->js(QString("$(\"%1 button[aria-pressed=true].active\").map(function () { "
                         "return this.className.split(' ')[2]; }).get()")
                     .arg(row))
            .toStringList();
    }
};

// The .moc include after this line holds the meta-object code for the Q_OBJECT class above and
// must follow the name of this source file.
TR850_TEST_MAIN(TestIoOverview)
#include "test_e2e_io_overview.moc"
