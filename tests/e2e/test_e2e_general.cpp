#include "pageharness.h"
#include "qwebpagecustom.h"

#include <QClipboard>
#include "testsupport.h"

// The general, info and factory reset pages, used as a technician uses them, against the
// simulated unit.
class TestGeneralPages : public QObject {
    Q_OBJECT

    std::unique_ptr<PageHarness> harness;

    // Starts the tool on a connected unit: the port dialog confirmed, the model loaded.
    void connectTo(UnitLanguage language) {
        PageHarness::Options options;
        options.language = language;
        harness = std::make_unique<PageHarness>(options);
        QVERIFY(harness->start());
        QVERIFY(harness->waitFor("$('#serialPortModal').is(':visible')"));
        QVERIFY(harness->click("#serialPortConfConnect"));
        QVERIFY(harness->waitForModel());
        QVERIFY(harness->waitForIdle());
        harness->takeCommands();
    }
    // What one user action sent to the unit, once the page is idle again.
    QStringList sentBy(const std::function<void()> &action) {
        harness->takeCommands();
        action();
        harness->waitForIdle();
        return harness->takeCommands();
    }
    QStringList saveBasic() {
        return sentBy([&] { harness->click("#saveBasic"); });
    }

private slots:
    // The simulated unit shares the GUI thread with page animations: leave it some room.
    void initTestCase() { useShortProtocolTimings(1000, 50); }
    void cleanup() { harness.reset(); }

    void firstStartReadsTheUnitIntoTheBasicPage() {
        PageHarness::Options options;
        options.firstStart = true;
        harness = std::make_unique<PageHarness>(options);
        QVERIFY(harness->start());
        QCOMPARE(harness->window().url(), QUrl("qrc:/tutorial.html"));
        QVERIFY(harness->open("general_basic.html"));
        QVERIFY(harness->waitFor("$('#serialPortModal').is(':visible')"));
        harness->screenshot("port_dialog");
        QVERIFY(harness->click("#serialPortConfConnect"));
        QVERIFY(harness->waitForModel());
        QCOMPARE(harness->takeCommands(), QStringList{"DEVCONF $$$$"});
        QVERIFY(harness->waitFor("$('#nome').val() !== ''"));
        QCOMPARE(harness->value("#nome"), QString("TR850_SIM"));
        QCOMPARE(harness->value("#numero"), QString("+393331234567"));
        QCOMPARE(harness->value("#centro"), QString("+393359609600"));
        QVERIFY(harness->js("$('#allarmi').prop('checked') && $('#resetAllarmi').prop('checked') && "
                            "$('#conferma').prop('checked')")
                    .toBool());
        QVERIFY(harness->isVisible("#resetAllarmiPeriod"));
        QCOMPARE(harness->value("#resetAllarmiPeriod"), QString("3600"));
        harness->screenshot("general_basic_en");
    }

    void basicSaveSendsOnlyWhatChanged_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("Italian") << int(UnitLanguage::Italian)
                                 << QStringList{"NOME 1234 CASA_2", "NUMERO 1234 +39555",
                                                "RESETALLARMI 1234 OFF"};
        QTest::newRow("English") << int(UnitLanguage::English)
                                 << QStringList{"NAME 1234 CASA_2", "NUMBER 1234 +39555",
                                                "RESETALARM 1234 OFF"};
    }
    void basicSaveSendsOnlyWhatChanged() {
        QFETCH(int, language);
        QFETCH(QStringList, expected);
        connectTo(UnitLanguage(language));
        QCOMPARE(saveBasic(), QStringList());

        harness->js("$('#nome').val('CASA_2'); $('#numero').val('+39555')");
        QVERIFY(harness->click("#resetAllarmi"));
        QVERIFY(!harness->isVisible("#resetAllarmiPeriod"));
        QCOMPARE(saveBasic(), expected);
        QVERIFY(harness->js("$('#command_sent_ok').is(':visible')").toBool());
        harness->screenshot(QString("general_basic_saved_%1").arg(language));

        // The unit took it, and its next dump agrees with the page and the model.
        const UnitConfiguration &unit = harness->unit().configuration();
        QCOMPARE(unit.nome, QString("CASA_2"));
        QCOMPARE(unit.resetOnOff, QString("0"));
        QCOMPARE(sentBy([&] { harness->js("TR850.loadConfiguration()"); }),
                 QStringList{"DEVCONF $$$$"});
        QCOMPARE(harness->js("[TR850.tr850.nome, TR850.tr850.numero, TR850.tr850.resetAllarmi.onoff].join()")
                     .toString(),
                 QString("CASA_2,+39555,0"));
        QVERIFY(harness->open("general_basic.html"));
        QVERIFY(harness->waitFor("$('#nome').val() === 'CASA_2'"));
        QCOMPARE(harness->value("#numero"), QString("+39555"));
        QVERIFY(!harness->js("$('#resetAllarmi').prop('checked')").toBool());
        QCOMPARE(saveBasic(), QStringList());
    }

    void switchingPeriodicAlarmsOnSendsThePeriod() {
        connectTo(UnitLanguage::Italian);
        harness->js("TR850.tr850.resetAllarmi.onoff = '0'; TR850._save();");
        QVERIFY(harness->open("general_basic.html"));
        QVERIFY(harness->waitFor("$('#nome').val() !== ''"));
        QVERIFY(!harness->isVisible("#resetAllarmiPeriod"));
        QVERIFY(harness->click("#resetAllarmi"));
        QVERIFY(harness->isVisible("#resetAllarmiPeriod"));
        QVERIFY(harness->type("#resetAllarmiPeriod", "600"));
        QCOMPARE(saveBasic(), QStringList{"RESETALLARMI 1234 ON 600"});
    }

    void keyFiltersActAsTheUserTypes() {
        connectTo(UnitLanguage::Italian);
        harness->js("$('#resetAllarmiPeriod').val('')");
        QVERIFY(harness->type("#resetAllarmiPeriod", "6554"));
        QCOMPARE(harness->value("#resetAllarmiPeriod"), QString("655"));
        QVERIFY(harness->type("#resetAllarmiPeriod", "3"));
        QCOMPARE(harness->value("#resetAllarmiPeriod"), QString("6553"));
        QVERIFY(harness->type("#resetAllarmiPeriod", "1"));
        QCOMPARE(harness->value("#resetAllarmiPeriod"), QString("6553"));

        harness->js("$('#nome').val('')");
        QVERIFY(harness->type("#nome", "AB C-D_1"));
        QCOMPARE(harness->value("#nome"), QString("ABCD_1"));
        harness->js("$('#numero').val('')");
        QVERIFY(harness->type("#numero", "+39a1+2"));
        QCOMPARE(harness->value("#numero"), QString("+391+2"));
    }

    void pastedBadNameIsRefusedAtSave_data() {
        QTest::addColumn<QString>("pasted");
        QTest::newRow("space") << "MY HOME";
        // A single-line field turns the break into a space.
        QTest::newRow("line break") << "MY\nHOME";
    }
    void pastedBadNameIsRefusedAtSave() {
        QFETCH(QString, pasted);
        connectTo(UnitLanguage::Italian);
        // Pasted, the key filter never sees it.
        harness->js("$('#nome').val('')");
        QApplication::clipboard()->setText(pasted);
        QVERIFY(harness->click("#nome"));
        harness->window().triggerPageAction(QWebPage::Paste);
        const QString shown = harness->value("#nome");
        QVERIFY2(shown.startsWith("MY") && shown.endsWith("HOME") && shown.size() == 7, qPrintable(shown));
        QCOMPARE(saveBasic(), QStringList());
        QVERIFY(harness->isVisible("#pageError"));
        QVERIFY(!harness->isVisible("#command_sent_ok"));
        QVERIFY2(harness->text("#pageError").contains("nome"), qPrintable(harness->text("#pageError")));
        QCOMPARE(harness->value("#nome"), shown);
        QCOMPARE(harness->unit().configuration().nome, QString("TR850_SIM"));
        harness->screenshot("general_basic_refused");
    }

    void advancedSwitchesAndPorts() {
        connectTo(UnitLanguage::Italian);
        QVERIFY(harness->open("general_advanced.html"));
        QVERIFY(harness->waitFor("$('#eseguiComando_n option').length > 0"));
        QVERIFY(harness->click("#abilitaTutti"));
        QVERIFY(harness->click("#statoBoot"));
        QVERIFY(harness->click("#soloModem"));
        QCOMPARE(sentBy([&] { harness->click("#saveAdvanced"); }),
                 QStringList({"ABILITATUTTI 1234 ON", "STATOBOOT 1234 OFF", "SOLOMODEM 1234 ON"}));
        QCOMPARE(sentBy([&] { harness->click("#saveAdvanced"); }), QStringList());

        // Unchanged, the RS-485 form still sends its port.
        QCOMPARE(harness->value("#rs485_baudrate"), QString("3"));
        QCOMPARE(sentBy([&] { harness->click("#saveRs485"); }),
                 QStringList{"SETPORT 1234 485 38400 E 8 1"});
        harness->js("$('#rs232_baudrate').val('5'); $('#rs232_parit\\u00e0').val('O');");
        QCOMPARE(sentBy([&] { harness->click("#saveRs232"); }),
                 QStringList{"SETPORT 1234 232 115200 O 8 1"});
        QCOMPARE(harness->unit().configuration().rs232.baudrate, QString("5"));
        harness->screenshot("general_advanced_en");

        // A single command that fails says why on the page.
        harness->unit().setCommandHandler([](const QString &) { return Reply(); });
        QCOMPARE(sentBy([&] { harness->click("#saveRs485"); }),
                 QStringList{"SETPORT 1234 485 38400 E 8 1"});
        QVERIFY(harness->isVisible("#pageError"));
        QVERIFY2(harness->text("#pageError").startsWith("Wait read response timeout"),
                 qPrintable(harness->text("#pageError")));
    }

    void executeCommandRule() {
        connectTo(UnitLanguage::English);
        QVERIFY(harness->open("general_advanced.html"));
        QVERIFY(harness->waitFor("$('#eseguiComando_utente option').length === 3"));
        // The dump names the rule's user by number.
        QCOMPARE(harness->value("#eseguiComando_utente"), QString("MARIO"));
        QCOMPARE(harness->value("#eseguiComando_n"), QString("1"));
        QCOMPARE(harness->value("#eseguiComando_comando"), QString("ACCENDI POMPA"));

        harness->js("$('#eseguiComando_comando').val('')");
        QCOMPARE(sentBy([&] { harness->click("#saveExecuteCommand"); }), QStringList());
        QVERIFY(harness->js("document.activeElement.id === 'eseguiComando_comando'").toBool());

        harness->js("$('#eseguiComando_utente').val('LUCIA'); $('#eseguiComando_n').val('2');"
                    "$('#eseguiComando_HL').val('L');");
        QVERIFY(harness->type("#eseguiComando_comando", "OPEN GATE"));
        QCOMPARE(sentBy([&] { harness->click("#saveExecuteCommand"); }),
                 QStringList{"RUN 1234 2 L LUCIA OPEN GATE"});
        QCOMPARE(harness->unit().configuration().eseguiComando.utente, QString("+393402222222"));

        // The model now holds the name: a later visit still preselects the user.
        QCOMPARE(harness->js("TR850.tr850.eseguiComando.utente").toString(), QString("LUCIA"));
        QVERIFY(harness->open("general_advanced.html"));
        QVERIFY(harness->waitFor("$('#eseguiComando_utente option').length === 3"));
        QCOMPARE(harness->value("#eseguiComando_utente"), QString("LUCIA"));
        QCOMPARE(harness->value("#eseguiComando_n"), QString("2"));
    }

    void infoShowsAndRefreshes() {
        connectTo(UnitLanguage::Italian);
        QVERIFY(harness->open("info.html"));
        QVERIFY(harness->waitFor("$('#segnale').text() !== ''"));
        QCOMPARE(harness->text("#segnale"), QString("18"));
        QCOMPARE(harness->text("#versione_hw"), QString("2.0"));
        QCOMPARE(harness->text("#versione_fw"), QString("2.1.0"));
        QCOMPARE(harness->text("#versione_lang"), QString("IT"));
        harness->screenshot("info_en");

        harness->unit().configuration().segnale = "27";
        QCOMPARE(sentBy([&] { harness->click("#refresh"); }), QStringList{"DEVCONF $$$$"});
        QCOMPARE(harness->text("#segnale"), QString("27"));

        // A unit that does not answer: the values stay.
        harness->unit().setCommandHandler([](const QString &) { return Reply(); });
        harness->unit().configuration().segnale = "5";
        QCOMPARE(sentBy([&] { harness->click("#refresh"); }), QStringList{"DEVCONF $$$$"});
        QVERIFY(harness->js("$('#command_sent_error').is(':visible')").toBool());
        QCOMPARE(harness->text("#segnale"), QString("27"));
        QCOMPARE(harness->js("TR850.tr850.segnale").toString(), QString("27"));
    }

    void factoryResetAsksFirst() {
        connectTo(UnitLanguage::Italian);
        harness->unit().configuration().nome = "CHANGED";
        QVERIFY(harness->open("factory_reset.html"));
        QVERIFY(harness->click("#default"));
        QVERIFY(harness->waitFor("$('#modalDefault').hasClass('in')"));
        QTest::qWait(400);
        harness->screenshot("factory_reset_question_en");
        QCOMPARE(sentBy([&] { harness->click("#modalDefaultNo"); }), QStringList());
        QVERIFY(harness->waitFor("!$('#modalDefault').is(':visible') && $('.modal-backdrop').length === 0"));

        QVERIFY(harness->click("#default"));
        QVERIFY(harness->waitFor("$('#modalDefault').hasClass('in')"));
        QTest::qWait(400);
        QTest::keyClick(&harness->window(), Qt::Key_Escape);
        QVERIFY(harness->waitFor("!$('#modalDefault').is(':visible') && $('.modal-backdrop').length === 0"));
        QCOMPARE(harness->takeCommands(), QStringList());

        QVERIFY(harness->click("#default"));
        QVERIFY(harness->waitFor("$('#modalDefault').hasClass('in')"));
        QTest::qWait(400);
        QVERIFY(harness->click("#modalDefaultYes"));
        // Closed at once, while the unit is still working.
        QVERIFY(harness->js("SL._d.state() === 'pending'").toBool());
        QVERIFY(harness->waitFor("!$('#modalDefault').hasClass('in')", 2000));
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
        QCOMPARE(saveBasic(), QStringList{"NOME 1234 NEW_NAME"});
        QVERIFY(harness->js("$('#command_sent_error').is(':visible')").toBool());
        QVERIFY(harness->waitFor("$('#serial_busy').width() === 0"));
        QCOMPARE(harness->value("#nome"), QString("NEW_NAME"));
        QCOMPARE(harness->value("#centro"), QString("+3999"));
        QCOMPARE(harness->js("TR850.tr850.nome").toString(), QString("TR850_SIM"));
        harness->screenshot("general_basic_unit_silent");
    }

    void pagesInItalian() {
        connectTo(UnitLanguage::Italian);
        QVERIFY(harness->chooseLanguage("it"));
        for (const char *page : {"general_basic", "general_advanced", "info", "factory_reset"}) {
            QVERIFY(harness->open(QString(page) + ".html"));
            QVERIFY(harness->waitForIdle());
            QTest::qWait(300);
            harness->screenshot(QString(page) + "_it");
        }
        QCOMPARE(harness->text("#modalDefaultYes"), QString::fromUtf8("S\u00ec"));
    }
};

TR850_TEST_MAIN(TestGeneralPages)
#include "test_e2e_general.moc"
