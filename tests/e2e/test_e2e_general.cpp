/*
 * Plays a technician's work on the general, info and factory reset pages and follows each action
 * from the form to the commands, the simulated unit's configuration and the message shown. Cases
 * build their own harness, mostly through connectTo, and cleanup destroys it, so unit, window and
 * command handler start fresh each time. A save normally sends one command per changed setting and
 * then DEVCONF, whose reply the page compares with what it asked for. The failure cases break that
 * chain at different points by replacing the unit's command handler, using a wrong password or
 * cutting the reply short.
 */
#include "pageharness.h"
#include "qwebpagecustom.h"
#include "scripteddialogs.h"

#include "protocoltimings.h"
#include "testsupport.h"
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

// The general, info and factory reset pages, used as a technician uses them, against the
// simulated unit.
class TestGeneralPages : public QObject {
    Q_OBJECT

    std::unique_ptr<PageHarness> harness;

    // Starts the tool on a connected unit: the port dialog confirmed, the model loaded.
    void connectTo(UnitLanguage language) {
        // No reset is needed before the new harness is assigned, because cleanup has already
        // destroyed the one of the previous case.
        PageHarness::Options options;
        options.language = language;
        harness = std::make_unique<PageHarness>(options);
        QVERIFY(harness->start());
        QVERIFY(harness->connect());
    }
    // An empty result says only that nothing was sent. An unchanged form and a refused one look
    // the same here, so cases that need to tell them apart also check the page's message or the
    // focused field.
    QStringList saveBasic() {
        return harness->sentBy([&] { harness->click("#saveBasic"); });
    }

private slots:
    // The simulated unit answers on the GUI thread, which it shares with the pages.
    void initTestCase() { useShortProtocolTimings(600, 50); }
    // Runs after a failed case too, so a handler or an edit left behind by an early return cannot
    // reach the next case.
    void cleanup() { harness.reset(); }

    // A unit on USB, with the plug-in read on as it is at first, is read as the first page
    // starts, without the port dialog, which names the port it found when it is opened.
    void firstStartReadsTheUnitIntoTheBasicPage() {
        PageHarness::Options options;
        options.firstStart = true;
        harness = std::make_unique<PageHarness>(options);
        QVERIFY(harness->start());
        QCOMPARE(harness->window().url(), QUrl("qrc:/tutorial.html"));
        QVERIFY(harness->open("general_basic.html"));
        QVERIFY(harness->waitForModel());
        QVERIFY(harness->waitForIdle());
        QVERIFY(!harness->isVisible("#serialPortModal"));
        // One DEVCONF in all: the reading begun on the tutorial page also serves the general page
        // opened after it, which does not read the unit again.
        QCOMPARE(harness->takeCommands(), QStringList{"DEVCONF $$$$"});
        QVERIFY(harness->click("#openSerialPortModal"));
        QVERIFY(harness->waitForDialog("#serialPortModal"));
        QVERIFY(harness->text("#serialPortFound")
                    .startsWith("Found on " + harness->unit().portDescription().portName));
        harness->screenshot("port_dialog");
        // Skip closes the dialog without connecting, so the values checked below come from the
        // reading made at start.
        QVERIFY(harness->click("#serialPortConfSkip"));
        QVERIFY(harness->waitForDialogClosed("#serialPortModal"));
        QVERIFY(harness->waitFor("$('#nome').val() !== ''"));
        QCOMPARE(harness->value("#nome"), QString("TR850_SIM"));
        QCOMPARE(harness->value("#numero"), QString("+393331234567"));
        QCOMPARE(harness->value("#centro"), QString("+393359609600"));
        QVERIFY(harness
                    ->js("$('#allarmi').prop('checked') && $('#resetAllarmi').prop('checked') && "
                         "$('#conferma').prop('checked')")
                    .toBool());
        QVERIFY(harness->isVisible("#resetAllarmiPeriod"));
        QCOMPARE(harness->value("#resetAllarmiPeriod"), QString("3600"));
        harness->screenshot("general_basic_en");
    }

    // A run that ended in the middle of a save left the alerts held: the next run shows its
    // saves' outcome again.
    void alertsHeldByAnEarlierRunShowAgain() {
        harness = std::make_unique<PageHarness>();
        QVERIFY(harness->start());
        // The reading at start is over: the next run's reply is its own.
        QVERIFY(harness->waitForIdle());
        // Plants the state that an interrupted save would leave. localStorage outlives the
        // restart, so the next run starts with the alerts held and has to release them for the
        // success message to appear.
        harness->js("localStorage.setItem('disableCommAlert', 'true')");
        QVERIFY(harness->restart());
        QVERIFY(harness->connect());
        harness->js("$('#nome').val('CASA_5')");
        // The parentheses around the list are needed: the preprocessor does not treat braces as
        // grouping, so the comma between the two strings would otherwise split the macro's
        // arguments.
        QCOMPARE(saveBasic(), (QStringList{"NOME 1234 CASA_5", "DEVCONF $$$$"}));
        QVERIFY(harness->isVisible("#command_sent_ok"));
        QCOMPARE(harness->text("#command_sent_ok span"), QString("Saved and checked"));
    }

    void basicSaveSendsOnlyWhatChanged_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QStringList>("expected");
        // The language travels as an int, because a test table column needs a type known to Qt's
        // meta-type system; the test casts it back. The two rows differ in the command words,
        // while DEVCONF is the same for both firmwares.
        QTest::newRow("Italian") << int(UnitLanguage::Italian)
                                 << QStringList{"NOME 1234 CASA_2", "NUMERO 1234 +39555",
                                                "RESETALLARMI 1234 OFF", "DEVCONF $$$$"};
        QTest::newRow("English") << int(UnitLanguage::English)
                                 << QStringList{"NAME 1234 CASA_2", "NUMBER 1234 +39555",
                                                "RESETALARM 1234 OFF", "DEVCONF $$$$"};
    }
    void basicSaveSendsOnlyWhatChanged() {
        QFETCH(int, language);
        QFETCH(QStringList, expected);
        connectTo(UnitLanguage(language));
        // An untouched form sends nothing, not even DEVCONF. This has to be checked before the
        // edits, as it shows that the commands seen later come from them.
        QCOMPARE(saveBasic(), QStringList());

        harness->js("$('#nome').val('CASA_2'); $('#numero').val('+39555')");
        // The alarms are on in the starting configuration, so one click switches them off. The
        // period field hides, and the command becomes OFF without a period.
        QVERIFY(harness->click("#resetAllarmi"));
        QVERIFY(!harness->isVisible("#resetAllarmiPeriod"));
        // Sent, then checked against the unit's configuration: it took everything. Each
        // exchange ends at the unit's completion text, long before its reply window.
        // The busy overlay tells each step as it goes; the alert sits over the page, which
        // does not move.
        harness->js(
            "window.steps = [];"
            "new MutationObserver(function () { steps.push($('#serial_busy_step').text()); })"
            ".observe($('#serial_busy_step')[0], { childList: true, characterData: true });"
            "window.formTop = $('#nome').offset().top;");
        // Started after the observer is in place, so that the time measured is that of the save
        // alone.
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(saveBasic(), expected);
        // Four commands are expected, so the limit is four reply windows. A save that waited out
        // the window after each command would take at least that long; one that stops at the
        // completion text stays below it. The limit is checked only if the harness says that the
        // unit completes every command.
        if (harness->unitCompletesEveryCommand())
            QVERIFY2(clock.elapsed() < expected.size() * protocolTimings().replyWindowMs,
                     qPrintable(QString::number(clock.elapsed())));
        QVERIFY(harness->js("$('#command_sent_ok').is(':visible')").toBool());
        QVERIFY(!harness->isVisible("#pageError"));
        QCOMPARE(harness->text("#command_sent_ok span"), QString("Saved and checked"));
        // formTop was stored before the save. An alert placed in the flow of the page would push
        // the name field down and change its offset.
        QVERIFY(harness->js("$('#nome').offset().top === formTop").toBool());
        // Empty texts are filtered out because the observer also records the moments when the step
        // is cleared. The total counts the three settings and leaves out the reading, which has
        // its own text without a number.
        QCOMPARE(
            harness->js("steps.filter(function (s) { return s !== ''; })").toStringList(),
            QStringList({"1 of 3: Name", "2 of 3: Phone number", "3 of 3: Send alarm periodically",
                         "Reading the unit back to check the save"}));
        // The language number in the name keeps the two table rows from writing the same
        // screenshot.
        harness->screenshot(QString("general_basic_saved_%1").arg(language));

        // The unit took it, and its next dump agrees with the page and the model.
        const UnitConfiguration &unit = harness->unit().configuration();
        QCOMPARE(unit.nome, QString("CASA_2"));
        QCOMPARE(unit.resetOnOff, QString("0"));
        // A second reading, separate from the one made by the save, shows that the model holds the
        // unit's values and not just what was typed.
        QCOMPARE(harness->sentBy([&] { harness->js("TR850.loadConfiguration()"); }),
                 QStringList{"DEVCONF $$$$"});
        QCOMPARE(
            harness
                ->js(
                    "[TR850.tr850.nome, TR850.tr850.numero, TR850.tr850.resetAllarmi.onoff].join()")
                .toString(),
            QString("CASA_2,+39555,0"));
        QVERIFY(harness->open("general_basic.html"));
        QVERIFY(harness->waitFor("$('#nome').val() === 'CASA_2'"));
        QCOMPARE(harness->value("#numero"), QString("+39555"));
        QVERIFY(!harness->js("$('#resetAllarmi').prop('checked')").toBool());
        // Page and model agree again, so a further save finds no difference and sends nothing.
        QCOMPARE(saveBasic(), QStringList());
    }

    // The value picked with a click and Ctrl+A is typed over; Enter saves the form, which
    // shows its edits until the unit took them.
    void overtypingASelectedValueAndEnterSave() {
        connectTo(UnitLanguage::Italian);
        QVERIFY(harness->click("#resetAllarmiPeriod"));
        harness->press(Qt::Key_A, Qt::ControlModifier);
        // The key filter has to judge the text as it will be once the selection is replaced.
        // Judged as an addition to 3600, the first key would give 36001, which is above what the
        // field takes, and would be refused.
        harness->typeKeys("1800");
        QCOMPARE(harness->value("#resetAllarmiPeriod"), QString("1800"));
        QVERIFY(!harness->isVisible(".keyRefused"));
        QVERIFY(harness->isVisible("#unsavedMarker"));
        QVERIFY(harness->js("$('#formBasic').hasClass('unsavedForm')").toBool());
        harness->screenshot("general_basic_unsaved");
        // Return is pressed with the focus still in the period field, so no button is involved.
        // Only the period was edited, and the command carries ON with it, since state and period
        // travel together.
        QCOMPARE(harness->sentBy([&] { harness->press(Qt::Key_Return); }),
                 (QStringList{"RESETALLARMI 1234 ON 1800", "DEVCONF $$$$"}));
        QVERIFY(harness->isVisible("#command_sent_ok"));
        QCOMPARE(harness->unit().configuration().resetPeriod, QString("1800"));
        QVERIFY(!harness->isVisible("#unsavedMarker"));
        QVERIFY(!harness->js("$('#formBasic').hasClass('unsavedForm')").toBool());

        // Ctrl+S saves the form too.
        QVERIFY(harness->click("#resetAllarmiPeriod"));
        harness->press(Qt::Key_A, Qt::ControlModifier);
        harness->typeKeys("900");
        QCOMPARE(harness->sentBy([&] { harness->press(Qt::Key_S, Qt::ControlModifier); }),
                 (QStringList{"RESETALLARMI 1234 ON 900", "DEVCONF $$$$"}));
        // F5 reads the unit again.
        QCOMPARE(harness->sentBy([&] { harness->press(Qt::Key_F5); }), QStringList{"DEVCONF $$$$"});
    }

    // Edits the unit does not hold: Revert puts the unit's values back; leaving the page
    // asks first, and Stay keeps them, Discard leaves without them, Save sends them first.
    void leavingAPageWithEditsAsksFirst() {
        connectTo(UnitLanguage::Italian);
        // Replaces the name through real key presses, which is how the form comes to be marked as
        // unsaved. Used once for each way out: Revert, Stay, Discard and Save.
        const auto edit = [&] {
            QVERIFY(harness->click("#nome"));
            harness->press(Qt::Key_A, Qt::ControlModifier);
            harness->typeKeys("CASA_9");
            QVERIFY(harness->isVisible("#unsavedMarker"));
        };
        const QString usersLink = "#menu a[href='users.html']";
        edit();
        QVERIFY(harness->click("#formBasic .revertForm"));
        QCOMPARE(harness->value("#nome"), QString("TR850_SIM"));
        QVERIFY(!harness->isVisible("#unsavedMarker"));

        edit();
        // A plain click, not wrapped in navigate, because the page must not change yet: the
        // question comes first.
        QVERIFY(harness->click(usersLink));
        QVERIFY(harness->waitForDialog("#unsavedModal"));
        QCOMPARE(harness->text("#unsavedFields"), QString("Name"));
        harness->screenshot("unsaved_question_en");
        QVERIFY(harness->click("#unsavedStay"));
        QVERIFY(harness->waitForDialogClosed("#unsavedModal"));
        QCOMPARE(harness->window().url(), QUrl("qrc:/general_basic.html"));
        QCOMPARE(harness->value("#nome"), QString("CASA_9"));

        // Closing the window asks too; Stay keeps it open with the edits.
        QVERIFY(!harness->window().close());
        QVERIFY(harness->waitForDialog("#unsavedModal"));
        // The translation key is compared rather than the text; it shows that closing has a
        // question of its own, apart from the one for leaving a page.
        QCOMPARE(harness->js("$('#unsavedQuestion').attr('data-i18n')").toString(),
                 QString("unsaved_question_close"));
        QVERIFY(harness->click("#unsavedStay"));
        QVERIFY(harness->waitForDialogClosed("#unsavedModal"));
        QVERIFY(harness->window().isVisible());
        QCOMPARE(harness->value("#nome"), QString("CASA_9"));

        QVERIFY(harness->click(usersLink));
        QVERIFY(harness->waitForDialog("#unsavedModal"));
        // Discard completes the page change that the menu link began, so this click is the one
        // that navigates.
        QVERIFY(harness->navigate([&] { harness->click("#unsavedDiscard"); }));
        QCOMPARE(harness->window().url(), QUrl("qrc:/users.html"));
        QVERIFY(harness->open("general_basic.html"));
        QVERIFY(harness->waitFor("$('#nome').val() === 'TR850_SIM'"));
        QVERIFY(harness->waitForIdle());
        // Nothing was sent: the discarded name reached neither the unit nor the stored model, from
        // which the reopened page shows TR850_SIM.
        QCOMPARE(harness->takeCommands(), QStringList());

        edit();
        QVERIFY(harness->click(usersLink));
        QVERIFY(harness->waitForDialog("#unsavedModal"));
        // The page changes only through this click, and the commands are compared after
        // waitForIdle, so that both the name and the reading that checks it are in the list.
        QVERIFY(harness->navigate([&] { harness->click("#unsavedSave"); }));
        QCOMPARE(harness->window().url(), QUrl("qrc:/users.html"));
        QVERIFY(harness->waitForIdle());
        QCOMPARE(harness->takeCommands(), (QStringList{"NOME 1234 CASA_9", "DEVCONF $$$$"}));
        QCOMPARE(harness->unit().configuration().nome, QString("CASA_9"));
    }

    void switchingPeriodicAlarmsOnSendsThePeriod() {
        connectTo(UnitLanguage::Italian);
        // Switches the alarms off in the page's stored model alone; the unit is not told. The page
        // opened next builds its form from that model, which is enough to start from the off
        // state.
        harness->js("TR850.tr850.resetAllarmi.onoff = '0'; TR850._save();");
        QVERIFY(harness->open("general_basic.html"));
        QVERIFY(harness->waitFor("$('#nome').val() !== ''"));
        QVERIFY(!harness->isVisible("#resetAllarmiPeriod"));
        QVERIFY(harness->click("#resetAllarmi"));
        QVERIFY(harness->isVisible("#resetAllarmiPeriod"));
        // type() adds to what the field holds. With the alarms off the period starts empty, so the
        // result is exactly 600.
        QVERIFY(harness->type("#resetAllarmiPeriod", "600"));
        QCOMPARE(saveBasic(), QStringList({"RESETALLARMI 1234 ON 600", "DEVCONF $$$$"}));
    }

    void keyFiltersActAsTheUserTypes() {
        connectTo(UnitLanguage::Italian);
        harness->js("$('#resetAllarmiPeriod').val('')");
        // The keys are judged one by one: 6, 65 and 655 pass, but the last 4 would make 6554 and
        // is dropped. The 3 typed next gives 6553, which is accepted, and a further 1 would make
        // 65531, so the field stays at 6553.
        QVERIFY(harness->type("#resetAllarmiPeriod", "6554"));
        QCOMPARE(harness->value("#resetAllarmiPeriod"), QString("655"));
        QVERIFY(harness->type("#resetAllarmiPeriod", "3"));
        QCOMPARE(harness->value("#resetAllarmiPeriod"), QString("6553"));
        QVERIFY(harness->type("#resetAllarmiPeriod", "1"));
        QCOMPARE(harness->value("#resetAllarmiPeriod"), QString("6553"));

        harness->js("$('#nome').val('')");
        // The space and the hyphen are dropped while letters, the underscore and the digit stay.
        // The filter skips a bad key and lets the following ones through.
        QVERIFY(harness->type("#nome", "AB C-D_1"));
        QCOMPARE(harness->value("#nome"), QString("ABCD_1"));
        harness->js("$('#numero').val('')");
        // The letter is dropped, but the second plus stays: this filter looks at which character
        // is typed and not at its place in the number.
        QVERIFY(harness->type("#numero", "+39a1+2"));
        QCOMPARE(harness->value("#numero"), QString("+391+2"));
    }

    // A paste is judged as a key is, over the selection; a text that reached the field
    // another way is still refused at save.
    void pastedBadNameIsRefused_data() {
        QTest::addColumn<QString>("pasted");
        QTest::newRow("space") << "MY HOME";
        // A single-line field drops the break, or turns it into a space.
        QTest::newRow("line break") << "MY\nHOME";
        // The dump's field separator.
        QTest::newRow("apostrophe") << "MY'HOME";
    }
    void pastedBadNameIsRefused() {
        QFETCH(QString, pasted);
        connectTo(UnitLanguage::Italian);
        QApplication::clipboard()->setText(pasted);
        QVERIFY(harness->click("#nome"));
        // With the whole name selected, an accepted paste would replace it. The unchanged value
        // below therefore shows that the paste was refused before it touched the selection.
        harness->press(Qt::Key_A, Qt::ControlModifier);
        harness->window().triggerPageAction(QWebPage::Paste);
        // A paste is refused whole. Filtered key by key, "MY HOME" would have left MYHOME in the
        // field.
        QCOMPARE(harness->value("#nome"), QString("TR850_SIM"));
        QVERIFY(harness->isVisible("#nome + .keyRefused"));
        // Nothing is sent because the name never changed. The empty list after the next save has
        // another cause: the form does differ then and is refused with an error.
        QCOMPARE(saveBasic(), QStringList());

        harness->js("$('#nome').val('MY HOME')");
        QCOMPARE(saveBasic(), QStringList());
        QVERIFY(harness->isVisible("#pageError"));
        QVERIFY(!harness->isVisible("#command_sent_ok"));
        QVERIFY2(harness->text("#pageError").contains("\"Name\""),
                 qPrintable(harness->text("#pageError")));
        QCOMPARE(harness->unit().configuration().nome, QString("TR850_SIM"));
        harness->screenshot("general_basic_refused");
    }

    void advancedSwitchesAndPorts() {
        connectTo(UnitLanguage::Italian);
        QVERIFY(harness->open("general_advanced.html"));
        // The options are filled in by the page's script, so their presence tells that the form is
        // ready to be clicked.
        QVERIFY(harness->waitFor("$('#eseguiComando_n option').length > 0"));
        QVERIFY(harness->click("#abilitaTutti"));
        QVERIFY(harness->click("#statoBoot"));
        QVERIFY(harness->click("#soloModem"));
        // Each switch was clicked once, so the words show the starting states: the boot message
        // was on, the other two were off. One DEVCONF closes the whole batch.
        QCOMPARE(harness->sentBy([&] { harness->click("#saveAdvanced"); }),
                 QStringList({"ABILITATUTTI 1234 ON", "STATOBOOT 1234 OFF", "SOLOMODEM 1234 ON",
                              "DEVCONF $$$$"}));
        // The reading after the first save brought the model up to date, so the same form no
        // longer holds a change.
        QCOMPARE(harness->sentBy([&] { harness->click("#saveAdvanced"); }), QStringList());

        // Unchanged, the RS-485 form sends nothing.
        QCOMPARE(harness->value("#rs485_baudrate"), QString("3"));
        QCOMPARE(harness->sentBy([&] { harness->click("#saveRs485"); }), QStringList());
        // The doubled backslash leaves the escape for JavaScript to decode, so the accented id is
        // matched whatever the encoding of this source file. The lists hold codes, not speeds: 5
        // goes out as 115200 and is stored by the unit as 5, just as the 3 of the RS-485 form
        // stands for 38400.
        harness->js("$('#rs232_baudrate').val('5'); $('#rs232_parit\\u00e0').val('O');");
        QCOMPARE(harness->sentBy([&] { harness->click("#saveRs232"); }),
                 QStringList({"SETPORT 1234 232 115200 O 8 1", "DEVCONF $$$$"}));
        QCOMPARE(harness->unit().configuration().rs232.baudrate, QString("5"));
        QVERIFY(harness->isVisible("#command_sent_ok"));
        harness->screenshot("general_advanced_en");

        // A single command that fails says why on the page; nothing is checked.
        harness->unit().setCommandHandler([](const QString &) { return Reply(); });
        harness->js("$('#rs485_bit_stop').val('2')");
        // No DEVCONF follows: the command got no answer, so there is no result to check.
        QCOMPARE(harness->sentBy([&] { harness->click("#saveRs485"); }),
                 QStringList{"SETPORT 1234 485 38400 E 8 2"});
        QVERIFY(harness->isVisible("#pageError"));
        // The error replaced the earlier success alert, over the page.
        QVERIFY(!harness->isVisible("#command_sent_ok"));
        QVERIFY(harness->isVisible("#command_sent_error"));
        QVERIFY(harness
                    ->js("$('#outcomeBar').css('position') === 'fixed' && "
                         "$('#pageError').parent().is('#pageAlerts')")
                    .toBool());
        // In words, with the port the worker waited on.
        QVERIFY2(harness->text("#pageError")
                     .startsWith("No answer on " + harness->unit().portPath() + " at "),
                 qPrintable(harness->text("#pageError")));
    }

    void executeCommandRule() {
        connectTo(UnitLanguage::English);
        QVERIFY(harness->open("general_advanced.html"));
        // Three options means that the users of the configuration are loaded. The preselected user
        // can only be judged after that.
        QVERIFY(harness->waitFor("$('#eseguiComando_utente option').length === 3"));
        // The dump names the rule's user by number.
        QCOMPARE(harness->value("#eseguiComando_utente"), QString("MARIO"));
        QCOMPARE(harness->value("#eseguiComando_n"), QString("1"));
        QCOMPARE(harness->value("#eseguiComando_comando"), QString("ACCENDI POMPA"));

        harness->js("$('#eseguiComando_comando').val('')");
        // An empty command is not sent, and the focus moves to the field that needs a value.
        QCOMPARE(harness->sentBy([&] { harness->click("#saveExecuteCommand"); }), QStringList());
        QVERIFY(harness->js("document.activeElement.id === 'eseguiComando_comando'").toBool());

        harness->js("$('#eseguiComando_utente').val('LUCIA'); $('#eseguiComando_n').val('2');"
                    "$('#eseguiComando_HL').val('L');");
        // The field was emptied above, so the typed text is the whole command. The space is
        // accepted here, unlike in the unit's name.
        QVERIFY(harness->type("#eseguiComando_comando", "OPEN GATE"));
        QCOMPARE(harness->sentBy([&] { harness->click("#saveExecuteCommand"); }),
                 QStringList({"RUN 1234 2 L LUCIA OPEN GATE", "DEVCONF $$$$"}));
        // The unit keeps the user's number: the check takes it for the user named.
        QVERIFY(harness->isVisible("#command_sent_ok"));
        // The command carried the user's name, while the unit stores the number it found for it.
        // The check after the save has to treat the two as the same user, or it would report a
        // refusal.
        QCOMPARE(harness->unit().configuration().eseguiComando.utente, QString("+393402222222"));

        // The model now holds the name: a later visit still preselects the user.
        QCOMPARE(harness->js("TR850.tr850.eseguiComando.utente").toString(), QString("LUCIA"));
        QVERIFY(harness->open("general_advanced.html"));
        QVERIFY(harness->waitFor("$('#eseguiComando_utente option').length === 3"));
        QCOMPARE(harness->value("#eseguiComando_utente"), QString("LUCIA"));
        QCOMPARE(harness->value("#eseguiComando_n"), QString("2"));

        // A second LUCIA: the list tells them apart, and the unit, which finds the rule's user
        // by name, would give the rule to the first one.
        harness->unit().configuration().utenti
            << UnitUser{"+393405555555", "LUCIA", "1", "0", "0", "0", ""};
        // The new user was added directly to the unit's configuration, so the page learns of it
        // only through this reading.
        QCOMPARE(harness->sentBy([&] { harness->js("TR850.loadConfiguration()"); }),
                 QStringList{"DEVCONF $$$$"});
        QVERIFY(harness->open("general_advanced.html"));
        QVERIFY(harness->waitFor("$('#eseguiComando_utente option').length === 4"));
        QCOMPARE(harness
                     ->js("$('#eseguiComando_utente option').map(function () { return "
                          "$(this).text(); }).get()")
                     .toStringList(),
                 QStringList({"MARIO", "LUCIA (+393402222222)", "GUARD", "LUCIA (+393405555555)"}));
        // Index 3 is the fourth option, the user just added. Choosing by position leaves no doubt
        // about which of the two namesakes is meant.
        harness->js("$('#eseguiComando_utente').prop('selectedIndex', 3)");
        // Sending the name would attach the rule to the first namesake instead of the one picked,
        // so the page stops before the first command.
        QCOMPARE(harness->sentBy([&] { harness->click("#saveExecuteCommand"); }), QStringList());
        QCOMPARE(harness->text("#pageError"),
                 QString("Several users are called LUCIA, and the unit would give the rule to the "
                         "first of them (+393402222222). Rename one of them on the users page "
                         "first."));
        harness->screenshot("general_advanced_namesakes_en");
    }

    void infoShowsAndRefreshes() {
        connectTo(UnitLanguage::Italian);
        QVERIFY(harness->open("info.html"));
        // The text is empty until the page has filled in the values, so this wait has to come
        // before they are compared.
        QVERIFY(harness->waitFor("$('#segnale').text() !== ''"));
        QCOMPARE(harness->text("#segnale"), QString("18"));
        QCOMPARE(harness->text("#versione_hw"), QString("2.0"));
        QCOMPARE(harness->text("#versione_fw"), QString("2.1.0"));
        QCOMPARE(harness->text("#versione_lang"), QString("IT"));
        harness->screenshot("info_en");

        // Changed on the unit behind the page's back: only a real reading at Refresh can bring 27
        // to the screen.
        harness->unit().configuration().segnale = "27";
        QCOMPARE(harness->sentBy([&] { harness->click("#refresh"); }), QStringList{"DEVCONF $$$$"});
        QCOMPARE(harness->text("#segnale"), QString("27"));

        // A unit that does not answer: the values stay.
        harness->unit().setCommandHandler([](const QString &) { return Reply(); });
        // The unit now holds a third value, so 27 on the page and in the model can only be the
        // last good reading, and 5 would give away a value taken without a reply.
        harness->unit().configuration().segnale = "5";
        QCOMPARE(harness->sentBy([&] { harness->click("#refresh"); }), QStringList{"DEVCONF $$$$"});
        QVERIFY(harness->js("$('#command_sent_error').is(':visible')").toBool());
        QCOMPARE(harness->text("#segnale"), QString("27"));
        QCOMPARE(harness->js("TR850.tr850.segnale").toString(), QString("27"));
    }

    // The question names the unit as it answers now, not as last stored, and can save its
    // backup before anything is erased.
    void factoryResetAsksFirst() {
        connectTo(UnitLanguage::Italian);
        QTemporaryDir folder;
        // Answers the save dialog with a path fixed in advance, so no real dialog blocks the test.
        // The test keeps its share of the object because it later compares the path shown on the
        // page and opens the file. The temporary folder is deleted with everything in it when the
        // case ends.
        auto dialogs = std::make_shared<ScriptedFileDialogs>();
        dialogs->answer = folder.filePath("before_reset.json");
        harness->window().setFileDialogs(dialogs);
        // Set after the connection, so the stored model still has the old name. A question built
        // from the model would show TR850_SIM.
        harness->unit().configuration().nome = "CHANGED";
        QVERIFY(harness->open("factory_reset.html"));
        // Empties the record of what opening the page may have sent, so the checks below start
        // from nothing.
        harness->takeCommands();
        // The click reads the unit before the question opens, hence one DEVCONF each time and the
        // wait for the dialog only afterwards.
        const auto ask = [&] {
            QCOMPARE(harness->sentBy([&] { harness->click("#default"); }),
                     QStringList{"DEVCONF $$$$"});
            QVERIFY(harness->waitForDialog("#modalDefault"));
        };
        ask();
        QCOMPARE(harness->text("#resetUnitName"), QString("CHANGED"));
        QCOMPARE(harness->text("#resetUnitNumber"), harness->unit().configuration().numero);
        QCOMPARE(harness->text("#resetUnitFirmware"), harness->unit().configuration().fw);
        harness->screenshot("factory_reset_question_en");
        QCOMPARE(harness->sentBy([&] { harness->click("#modalDefaultNo"); }), QStringList());
        QVERIFY(harness->waitForDialogClosed("#modalDefault"));

        ask();
        harness->press(Qt::Key_Escape);
        QVERIFY(harness->waitForDialogClosed("#modalDefault"));
        QCOMPARE(harness->takeCommands(), QStringList());

        ask();
        // The backup reads the unit once more, so the file holds its present state. The question
        // is open again afterwards: saving a backup does not confirm the reset.
        QCOMPARE(harness->sentBy([&] { harness->click("#modalDefaultBackup"); }),
                 QStringList{"DEVCONF $$$$"});
        QVERIFY(harness->waitForDialog("#modalDefault"));
        QVERIFY(harness->js("$('#resetBackupSaved').is(':visible')").toBool());
        QCOMPARE(harness->text("#resetBackupPath"), dialogs->answer);
        QFile backup(dialogs->answer);
        QVERIFY(backup.open(QIODevice::ReadOnly));
        // The unit's own values lie under "unit" in the file. The name CHANGED shows that they
        // were written from the fresh reading and before the reset.
        QCOMPARE(QJsonDocument::fromJson(backup.readAll())
                     .object()["unit"]
                     .toObject()["nome"]
                     .toString(),
                 QString("CHANGED"));
        harness->screenshot("factory_reset_question_backed_up_en");

        // A plain click rather than sentBy, because the next checks look at the page while the
        // command is still running.
        QVERIFY(harness->click("#modalDefaultYes"));
        // Closed at once, while the unit is still working.
        QVERIFY(harness->js("SL._d.state() === 'pending'").toBool());
        // Bootstrap marks an open dialog with the class "in". Its removal is waited for first,
        // separately from the end of the reset.
        QVERIFY(harness->waitFor("!$('#modalDefault').hasClass('in')", 2000));
        // The name goes from CHANGED back to TR850_SIM in the model only after DEFAULT has been
        // carried out and the unit read again, so this wait covers both commands.
        QVERIFY(harness->waitFor("TR850.tr850.nome === 'TR850_SIM'"));
        QVERIFY(harness->waitForIdle());
        QCOMPARE(harness->takeCommands(), QStringList({"DEFAULT 1234", "DEVCONF $$$$"}));
        QVERIFY(harness->open("general_basic.html"));
        QVERIFY(harness->waitFor("$('#nome').val() === 'TR850_SIM'"));
    }

    void silentUnitShowsTheErrorAndKeepsTheForm() {
        connectTo(UnitLanguage::Italian);
        harness->unit().setCommandHandler([](const QString &) { return Reply(); });
        harness->js("$('#nome').val('NEW_NAME'); $('#centro').val('+3999')");
        // Two fields were changed but one command goes out: the batch stops at the first one left
        // unanswered, and with no outcome to check there is no DEVCONF either.
        QCOMPARE(saveBasic(), QStringList{"NOME 1234 NEW_NAME"});
        QVERIFY(harness->js("$('#command_sent_error').is(':visible')").toBool());
        QVERIFY(harness->waitFor("$('#serial_busy').width() === 0"));
        // Both edits stay in the form, so the user can save again without retyping, while the
        // model keeps the last values known from the unit.
        QCOMPARE(harness->value("#nome"), QString("NEW_NAME"));
        QCOMPARE(harness->value("#centro"), QString("+3999"));
        QCOMPARE(harness->js("TR850.tr850.nome").toString(), QString("TR850_SIM"));
        harness->screenshot("general_basic_unit_silent");
    }

    // The commonest field mistake: the unit answers every command, and takes none.
    void saveAfterAWrongPasswordShowsWhatTheUnitDidNotTake() {
        PageHarness::Options options;
        // connectTo is not used here because the password has to be typed into the port dialog
        // before connecting.
        harness = std::make_unique<PageHarness>(options);
        QVERIFY(harness->start());
        QVERIFY(harness->waitForIdle());
        QVERIFY(harness->click("#openSerialPortModal"));
        // Typed once the dialog has faded in and slid into place.
        QVERIFY(harness->waitFor("$('#serialPortModal').hasClass('in') && "
                                 "$('#serialPortModal').css('opacity') === '1'"));
        // type() adds to the field's text, so the password already there has to go first.
        harness->js("$('#tr850password').val('')");
        QVERIFY(harness->type("#tr850password", "9999"));
        QCOMPARE(harness->value("#tr850password"), QString("9999"));
        QVERIFY(harness->click("#serialPortConfConnect"));
        // The model arrives in spite of the wrong password, because DEVCONF is sent with $$$$ in
        // its place. The mistake therefore comes to light only at the first save.
        QVERIFY(harness->waitForModel());
        QVERIFY(harness->waitForIdle());
        harness->takeCommands();

        harness->js("$('#nome').val('CASA_2'); $('#centro').val('+3999')");
        // Both commands are answered, so unlike with a silent unit the batch runs to its end. Only
        // the comparison with DEVCONF shows that neither value was taken.
        QCOMPARE(saveBasic(),
                 QStringList({"NOME 9999 CASA_2", "CENTRO 9999 +3999", "DEVCONF $$$$"}));
        const QString message = harness->text("#pageError");
        QCOMPARE(message, QString("The unit did not take: Name, Service center. Check the unit "
                                  "password in the port settings. The page shows the unit's "
                                  "values."));
        QVERIFY(!harness->isVisible("#command_sent_ok"));
        // The reading succeeded, so the form goes back to what the unit holds. After an unanswered
        // command the edits would have stayed.
        QCOMPARE(harness->value("#nome"), QString("TR850_SIM"));
        QCOMPARE(harness->value("#centro"), QString("+393359609600"));
        QCOMPARE(harness->js("TR850.tr850.nome").toString(), QString("TR850_SIM"));
        harness->screenshot("general_basic_not_taken");

        // In Italian the message names the fields as the Italian page does.
        QVERIFY(harness->chooseLanguage("it"));
        harness->js("$('#numero').val('+3911')");
        QCOMPARE(saveBasic(), QStringList({"NUMERO 9999 +3911", "DEVCONF $$$$"}));
        QCOMPARE(harness->text("#pageError"),
                 QString("Il dispositivo non ha accettato: Numero di telefono. Controllare la "
                         "password del dispositivo nelle impostazioni della porta. La pagina "
                         "mostra i valori del dispositivo."));
        harness->screenshot("general_basic_not_taken_it");
    }

    // The unit refuses the periodic alarms as it refuses them without a period, and takes the
    // rest of the batch.
    void batchNamesTheStepTheUnitRefused() {
        PageHarness::Options options;
        harness = std::make_unique<PageHarness>(options);
        SimulatedUnit &unit = harness->unit();
        // Set before start(), so that the first reading already finds the alarms off and one click
        // later switches them on.
        unit.configuration().resetOnOff = "0";
        // The period is cut from the RESETALLARMI command before the firmware sees it, so the
        // refusal is the firmware's own; other lines pass through unchanged. Capturing the unit by
        // reference is enough, as it belongs to the harness, which lives until cleanup.
        unit.setCommandHandler([&unit](const QString &line) {
            return unit.firmwareReply(
                line.startsWith("RESETALLARMI") ? QStringLiteral("RESETALLARMI 1234 ON") : line);
        });
        QVERIFY(harness->start());
        QVERIFY(harness->connect());

        harness->js("$('#nome').val('CASA_3')");
        QVERIFY(harness->click("#resetAllarmi"));
        QCOMPARE(harness->value("#resetAllarmiPeriod"), QString());
        // An empty period is no period: the page asks for one.
        QCOMPARE(saveBasic(), QStringList());
        // The focus shows why nothing went out: the save stopped at the missing period, and the
        // changed name was held back with it.
        QCOMPARE(harness->js("document.activeElement.id").toString(),
                 QString("resetAllarmiPeriod"));
        QVERIFY(harness->type("#resetAllarmiPeriod", "600"));
        QVERIFY(harness->click("#conferma"));
        // The refused command stands in the middle on purpose of the check: CONFERMA still follows
        // it, so a refusal, unlike silence, does not end the batch.
        QCOMPARE(saveBasic(), QStringList({"NOME 1234 CASA_3", "RESETALLARMI 1234 ON 600",
                                           "CONFERMA 1234 OFF", "DEVCONF $$$$"}));
        QCOMPARE(harness->text("#pageError"),
                 QString("The unit did not take: Send alarm periodically. Check the unit password "
                         "in the port settings. The page shows the unit's values."));
        // The name and the confirmation switch keep their new state and the alarms fall back to
        // off: the form now shows the unit's mix of taken and refused settings.
        QCOMPARE(harness->value("#nome"), QString("CASA_3"));
        QVERIFY(!harness->js("$('#resetAllarmi').prop('checked')").toBool());
        QVERIFY(!harness->js("$('#conferma').prop('checked')").toBool());
        harness->screenshot("general_basic_step_refused");
    }

    // Each reply comes when the port dialog is confirmed again; none may replace the model.
    void incompleteConfigurationIsRefusedAndTheModelKept() {
        connectTo(UnitLanguage::Italian);
        // The stored text is kept as it is and compared whole after every bad reply, so a change
        // in a field not checked by name would show as well.
        const QVariant stored = harness->js("localStorage.getItem('tr850')");
        const QByteArray dump = joined(DumpWriter(LineBreaks::Lf, UnitLanguage::Italian)
                                           .write(harness->unit().configuration()));
        // The two cuts keep the first tenth and the first six tenths of a valid dump: of 1000
        // bytes, 100 and 600. Multiplying before dividing matters, as 6 / 10 in integers is 0. The
        // third reply has the dump's separators but none of its content.
        const QList<QPair<QString, QByteArray>> replies = {
            {"cut_10", dump.left(dump.size() / 10)},
            {"cut_60", dump.left(dump.size() * 6 / 10)},
            {"garbled", "x'y'z\n"},
        };
        for (const auto &reply : replies) {
            // The handler takes its own copy of the bytes, because it stays installed after this
            // pass of the loop has ended.
            const QByteArray bytes = reply.second;
            harness->unit().setCommandHandler([bytes](const QString &) {
                return Reply{ReplyChunk{0, bytes}};
            });
            // Clears the error of the previous pass, so that the message checked below belongs to
            // this reply.
            harness->js("PageMessage.hide()");
            QVERIFY(harness->click("#openSerialPortModal"));
            QVERIFY(harness->waitForDialog("#serialPortModal"));
            QCOMPARE(harness->sentBy([&] { harness->click("#serialPortConfConnect"); }),
                     QStringList{"DEVCONF $$$$"});
            QVERIFY2(harness->text("#pageError").startsWith("The configuration arrived incomplete"),
                     qPrintable(reply.first + ": " + harness->text("#pageError")));
            QVERIFY(!harness->isVisible("#command_sent_ok"));
            QCOMPARE(harness->js("localStorage.getItem('tr850')"), stored);
            QCOMPARE(harness->js("TR850.tr850.utenti.length").toInt(), 3);
            QCOMPARE(harness->value("#nome"), QString("TR850_SIM"));
            harness->screenshot("general_basic_incomplete_" + reply.first);
            // The form still matches the kept model, so saving finds nothing to send. Had part of
            // a cut dump reached one of them, differences would appear here.
            QCOMPARE(saveBasic(), QStringList());
        }
    }

    void pagesInItalian() {
        connectTo(UnitLanguage::Italian);
        QVERIFY(harness->chooseLanguage("it"));
        for (const char *page : {"general_basic", "general_advanced", "info", "factory_reset"}) {
            QVERIFY(harness->open(QString(page) + ".html"));
            // A screenshot taken while the page is still working could show the busy overlay
            // instead of the page.
            QVERIFY(harness->waitForIdle());
            harness->screenshot(QString(page) + "_it");
        }
        // The loop ends on the factory reset page, which holds this button; with another page
        // last, the text would not be found.
        QCOMPARE(harness->text("#modalDefaultYes"), QString::fromUtf8("S\u00ec"));
    }

    // The System tabs keep their places in every language, whichever of them is the current one
    // (set in bold): all on one row in their order, each where it is in English, so a click
    // learnt in one language lands on the same tab in another.
    void systemTabsKeepTheirPlaces() {
        connectTo(UnitLanguage::Italian);
        QVERIFY(harness->open("backup.html"));
        // Per current tab: the left and right edges of every tab, or why they are not one row.
        const QString places = R"((function () {
            var pills = $('#head-content .nav-pills > li');
            var end = pills.parent()[0].offsetLeft + pills.parent().width();
            var current = pills.filter('.active');
            var found = [];
            pills.each(function (i) {
                pills.removeClass('active').eq(i).addClass('active');
                var edges = [], right = -1;
                pills.each(function () {
                    var a = $(this).children('a')[0];
                    var left = this.offsetLeft;
                    var fits = this.offsetTop === pills[0].offsetTop && left >= right && left + this.offsetWidth <= end &&
                        a.scrollWidth <= a.offsetWidth;
                    right = left + this.offsetWidth;
                    edges.push(fits ? left + '-' + right : $(this).text() + ' out of its place');
                });
                found.push(edges.join(' '));
            });
            pills.removeClass('active');
            current.addClass('active');
            return found;
        })())";
        // The script makes each tab current in turn and measures all of them. A tab fits if it is
        // level with the first, starts no further left than the end of the one before, ends within
        // the row and does not overflow its own width. The tab that was current is restored at the
        // end, so the screenshots show the real page.
        QVERIFY(harness->chooseLanguage("en"));
        const QStringList english = harness->js(places).toStringList();
        // One string for each tab taken as the current one, each listing the edges of all five
        // tabs.
        QCOMPARE(english.size(), 5);
        QVERIFY2(!english.join(' ').contains("out of its place"), qPrintable(english.join('\n')));
        // A set keeps equal strings once. One entry left means that the tabs' edges do not move,
        // whichever of them is in bold.
        QCOMPARE(QSet<QString>(english.begin(), english.end()).size(), 1);
        harness->screenshot("system_tabs_en");
        for (const QString language : {"it", "de"}) {
            QVERIFY(harness->chooseLanguage(language));
            // Equality with the English edges also rules out misplaced tabs, since the English
            // result was shown to contain none.
            QCOMPARE(harness->js(places).toStringList(), english);
            harness->screenshot("system_tabs_" + language);
        }
    }
};

TR850_TEST_MAIN(TestGeneralPages)
#include "test_e2e_general.moc"
