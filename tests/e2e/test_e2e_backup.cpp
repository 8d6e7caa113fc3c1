#include "pageharness.h"
#include "scripteddialogs.h"
#include "testsupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

// The Backup tab, used as a technician uses it, against simulated units: a backup saved,
// put back after a factory reset, cloned onto another unit, and bad files refused.
class TestBackupPage : public QObject {
    Q_OBJECT

    std::unique_ptr<PageHarness> harness;
    // Shared with the window, so a test can still read the path, or write a file there itself
    // before the page loads it.
    std::shared_ptr<ScriptedFileDialogs> dialogs;
    // Outlives the harness: the cloning test saves from one unit and loads the same file for
    // another.
    QTemporaryDir folder;

    // A connected unit with the Backup tab open; the dialogs answer with `file`.
    void openBackupTab(UnitLanguage language, const QString &file,
                       const UnitBehaviour &behaviour = unitBehaviourForTests()) {
        PageHarness::Options options;
        options.language = language;
        options.behaviour = behaviour;
        harness = std::make_unique<PageHarness>(options);
        QVERIFY(harness->start());
        QVERIFY(harness->connect());
        dialogs = std::make_shared<ScriptedFileDialogs>();
        dialogs->answer = folder.filePath(file);
        harness->window().setFileDialogs(dialogs);
        QVERIFY(harness->open("backup.html"));
        harness->takeCommands();
    }
    // Changes the unit through the model's own commands, then reads it again.
    void changeUnit(const QString &names, const QString &args) {
        harness->js(QString("TR850.batch(%1, %2)").arg(names, args));
        QVERIFY(harness->waitForIdle());
        harness->js("TR850.loadConfiguration()");
        QVERIFY(harness->waitForIdle());
        harness->takeCommands();
    }
    QStringList sentBy(const QString &selector) {
        harness->takeCommands();
        harness->click(selector);
        harness->waitForIdle();
        return harness->takeCommands();
    }
    void saveBackup() {
        QCOMPARE(sentBy("#saveBackup"), QStringList{"DEVCONF $$$$"});
        QVERIFY(harness->waitFor("$('#backupOutcome').is(':visible')"));
        QVERIFY(harness->text("#backupOutcome").endsWith(dialogs->answer));
    }
    // Each row of the diff, its cells separated by " | ": a page's heading, then its fields.
    QStringList diffRows() {
        return harness
            ->js("$('#backupDiff tbody tr').map(function () { return $(this).children()"
                 ".map(function () { return $(this).text(); }).get().join(' | '); }).get()")
            .toStringList();
    }
    QStringList diffFields() {
        return harness
            ->js("$('#backupDiff tbody tr').map(function () { return "
                 "$(this).children().first().text(); }).get()")
            .toStringList();
    }

private slots:
    void initTestCase() { useShortProtocolTimings(1000, 50); }
    // Qt Test runs this after each test and each data row, failed ones too, so no harness is
    // carried into the next.
    void cleanup() { harness.reset(); }

    // A unit may keep the rings of a user it deletes, or drop them: the backup holds them as
    // the unit does, and they go back like any other record; what the file lacks is switched
    // off only when the technician asks. A threshold above 3276.7 goes back too.
    void aBackupPutBackAfterAFactoryResetRestoresTheUnit_data() {
        QTest::addColumn<bool>("dropsRings");
        QTest::addColumn<QString>("unitOnly");
        QTest::addColumn<QString>("ringSent");
        QTest::newRow("a unit that keeps a deleted user's rings")
            << false << "User +393403333333"
            << "SQUILLO 1234 2 +393403333333 3";
        QTest::newRow("a unit that drops them")
            << true << "User +393403333333, User +393403333333 · Digital output 2 · Ring mode"
            << "SQUILLO 1234 2 +393403333333 0";
    }
    void aBackupPutBackAfterAFactoryResetRestoresTheUnit() {
        QFETCH(bool, dropsRings);
        QFETCH(QString, unitOnly);
        QFETCH(QString, ringSent);
        UnitBehaviour behaviour = unitBehaviourForTests();
        behaviour.deletionDropsRings = dropsRings;
        openBackupTab(UnitLanguage::Italian, "unit.json", behaviour);
        changeUnit(
            "['setNome', 'deleteUser', 'setterm', 'confDo', 'setport']",
            "[['CASA_7'], ['+393403333333'], [{n: '2', etichetta: 'TEMP1', min: '700', max: "
            "'-80', soglia: '40000', out: '4', ingresso: '4'}], [{n: '1', etichetta: 'POMPA', "
            "modo: '0', mnem0: 'Off', mnem1: 'On', ritardo: '7', impulso: '0'}], ['rs485', "
            "{baudrate: '5', 'parità': 'N', bit_dati: '8', bit_stop: '2'}]]");
        saveBackup();
        harness->screenshot("backup_saved");
        QFile file(dialogs->answer);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject backup = QJsonDocument::fromJson(file.readAll()).object();
        QCOMPARE(backup.value("format").toString(), QString("pelinor3-tr850-backup"));
        QCOMPARE(backup.value("unit").toObject().value("nome").toString(), QString("CASA_7"));
        const QByteArray configuration =
            QJsonDocument(backup.value("configuration").toObject()).toJson(QJsonDocument::Compact);
        QVERIFY(!configuration.contains("\"stato\"") && !configuration.contains("\"segnale\""));
        // The deleted user's ring, as the unit holds it.
        QCOMPARE(configuration.contains("\"numero\":\"+393403333333\""), !dropsRings);

        harness->js("TR850._default()");
        QVERIFY(harness->waitForIdle());
        QCOMPARE(harness->unit().configuration().nome, QString("TR850_SIM"));

        QCOMPARE(sentBy("#restoreBackup"), QStringList{"DEVCONF $$$$"});
        QVERIFY(harness->waitFor("$('#backupDiff tbody tr').length > 0"));
        // What the file lacks stays unless the technician asks.
        QCOMPARE(harness->text("#unitOnlyList"), unitOnly);
        QVERIFY(harness->click("#removeUnitOnly"));
        // The list shown before Apply names what Apply sends, one command per change, under
        // the page of each. The deleted user's ring goes after the deletion: as the file
        // holds it, or switched off.
        QCOMPARE(diffFields(),
                 QStringList({"General · Basic", "Name", "General · Advanced", "RS485 · Baudrate",
                              "RS485 · Parity", "RS485 · Stop bits", "Thermostat 2", "Threshold",
                              "Digital output 1", "Name", "Delay", "User +393403333333", "Name",
                              "Digital output 2 · Ring mode"}));
        harness->screenshot(dropsRings ? "backup_diff_rings_dropped" : "backup_diff");
        QCOMPARE(sentBy("#applyBackup"),
                 QStringList({"DEVCONF $$$$", "NOME 1234 CASA_7", "SETPORT 1234 485 115200 N 8 2",
                              "SETTERM 1234 2 TEMP1 700 -80 40000 4 4",
                              "CONF DO 1234 1 POMPA OPEN Off On 7 0", "CANCELLA 1234 +393403333333",
                              ringSent, "DEVCONF $$$$"}));
        QVERIFY(harness->waitFor("$('#backupOutcome').is(':visible')"));
        QVERIFY(!harness->isVisible("#pageError"));
        QCOMPARE(harness->text("#backupOutcome"),
                 harness->js("i18n.t('backup_restored')").toString());
        QCOMPARE(harness->text("#command_sent_ok span"), QString("Restored and checked"));
        harness->screenshot("backup_restored");

        // The unit now holds the backup: restoring it again has nothing to send, and says so.
        QCOMPARE(sentBy("#restoreBackup"), QStringList{"DEVCONF $$$$"});
        QVERIFY(harness->waitFor("$('#backupOutcome').is(':visible')"));
        QVERIFY(!harness->isVisible("#applyBackup"));
        QCOMPARE(harness->text("#backupOutcome"), harness->js("i18n.t('backup_same')").toString());
        harness->screenshot("backup_nothing_to_send");
    }

    // A unit changed in one field of each page since its backup: the diff names each field as
    // its page does, under that page, and shows both values as the page shows them.
    void theDiffSpeaksThePagesWords() {
        openBackupTab(UnitLanguage::Italian, "pages.json");
        // Saved before the changes, so in each diff row the middle cell is the unit's altered
        // value and the last one is the backup's.
        saveBackup();
        // These commands carry whole records, so the fields not under test repeat what the unit
        // already holds: confAi gives label, range and decimals again, yet only Units shows up in
        // the diff. deleteAllExpansions comes before addExpansion, which leaves the unit with one
        // module against the backup's two.
        changeUnit(
            "['setCentro', 'setStatoBoot', 'setport', 'confAi', 'setterm', 'confDi', 'confDo', "
            "'allarmeai', 'allarmeDi', 'setRing', 'eseguicomando', 'setSquillo', "
            "'deleteAllExpansions', 'addExpansion']",
            "[['+39111'], ['0'], ['rs485', {baudrate: '5', 'parità': 'N', bit_dati: '8', "
            "bit_stop: '1'}], [{n: '1', etichetta: 'LEVEL', min: '0', max: '100', "
            "decimali: '1', um: 'cm'}], [{n: '2', etichetta: 'TEMP1', min: '700', max: "
            "'-80', soglia: '250', out: '4', ingresso: '4'}], [{n: '1', etichetta: 'DOOR', "
            "modo: '0', mnem0: 'Shut', mnem1: 'Open'}], [{n: '3', etichetta: 'LIGHT', "
            "modo: '3', mnem0: 'Off', mnem1: 'On', ritardo: '5', impulso: '0'}], [{n: '1', "
            "AB: 'A', valore: '800', HL: 'H', ritardo: '10', out: '1', modo: '1', "
            "messaggio: 'LEVEL HIGH'}], [{n: '2', HL: 'H', ritardo: '9', messaggio: "
            "'INTRUSION'}], [{numero: '+393401111111', ring: '0'}], [{n: '2', HL: 'H', "
            "utente: 'MARIO', comando: 'ACCENDI POMPA'}], [{n: '1', numero: "
            "'+393401111111', modo: '2'}], [], [{tipo: '1', indirizzo: '11'}]]");
        QCOMPARE(sentBy("#restoreBackup"), QStringList{"DEVCONF $$$$"});
        QVERIFY(harness->waitFor("$('#backupDiff tbody tr').length > 0"));
        // Raw values appear as the pages write them: the thermostat's '250' is in tenths and reads
        // 25, next to the backup's 21.5, while the analog alarm's '800' stays 800. Switches sent
        // as '0' read No.
        QCOMPARE(diffRows(),
                 QStringList({"General · Basic",
                              "Service center | +39111 | +393359609600",
                              "General · Advanced",
                              "Send boot status | No | Yes",
                              "RS485 · Baudrate | 115200 bit/s | 38400 bit/s",
                              "RS485 · Parity | No one | Even",
                              "Execute command · Digital output | GATE | PUMP",
                              "Analog input 1",
                              "Units | cm | m",
                              "Thermostat 2",
                              "Threshold | 25 | 21.5",
                              "Digital input 1",
                              "Label open | Shut | Closed",
                              "Digital output 3",
                              "Mode | Pulse close | Close",
                              "Analog input alarm 1 A",
                              "Threshold | 800 | 900",
                              "Digital input alarm 2 High",
                              "Delay | 9 | 5",
                              "User +393401111111",
                              "Ring send status | No | Yes",
                              "Digital output 1 · Ring mode | Turn off | Turn on",
                              "Expansions",
                              "Expansions | 16 digital input (11) | 16 digital input (11), 4 "
                              "analog inputs black (12)"}));
        harness->screenshot("backup_diff_pages");

        QVERIFY(harness->chooseLanguage("it"));
        QCOMPARE(sentBy("#restoreBackup"), QStringList{"DEVCONF $$$$"});
        QVERIFY(harness->waitFor("$('#backupDiff tbody tr').length > 0"));
        const QStringList italian = diffRows();
        // A sample is enough here, since the full list was compared in English. The accented texts
        // need fromUtf8(), and a failure prints all the Italian rows.
        for (const char *row :
             {"Generale · Avanzate", "RS485 · Parità | Nessuno | Pari", "Termostato 2",
              "Soglia | 25 | 21.5", "Modalità | Impulso chiuso | Chiuso",
              "Uscita digitale 1 · Modalità squillo | Spegni | Accendi"})
            QVERIFY2(italian.contains(QString::fromUtf8(row)), qPrintable(italian.join("\n")));
        harness->screenshot("backup_diff_pages_it");

        // A page's heading leads to that page, on the record of its rows: the thermostat's.
        QVERIFY(harness->navigate([&] { harness->click("#backupDiff a[data-keep*='true']"); }));
        // Nothing was applied, so the page shows the unit's 25 and not the backup's 21.5.
        QCOMPARE(harness->value("#soglia"), QString("25"));
        QVERIFY(harness->chooseLanguage("en"));
    }

    // Made on an English-firmware unit, cloned onto a second, Italian one: Italian commands,
    // and the second unit keeps its name and number until the box is ticked.
    void cloningKeepsTheTargetsIdentityUnlessAsked() {
        openBackupTab(UnitLanguage::English, "english.json");
        changeUnit("['setNome', 'setNumero', 'setCentro']",
                   "[['UNIT_A'], ['+39000111'], ['+39111']]");
        QCOMPARE(harness->unit().configuration().centro, QString("+39111"));
        saveBackup();
        harness.reset();

        openBackupTab(UnitLanguage::Italian, "english.json");
        QVERIFY(harness->chooseLanguage("it"));
        QCOMPARE(sentBy("#cloneBackup"), QStringList{"DEVCONF $$$$"});
        QVERIFY(harness->waitFor("$('#backupDiff tbody tr').length > 0"));
        QVERIFY(harness->isVisible("#copyIdentityRow"));
        QCOMPARE(diffFields(), QStringList({"Generale · Base", "Centro servizi"}));
        harness->screenshot("backup_clone_it");
        QCOMPARE(sentBy("#applyBackup"),
                 QStringList({"DEVCONF $$$$", "CENTRO 1234 +39111", "DEVCONF $$$$"}));
        QVERIFY(harness->waitFor("$('#backupOutcome').is(':visible')"));
        QCOMPARE(harness->text("#command_sent_ok span"), QString("Clonato e verificato"));
        QCOMPARE(harness->unit().configuration().nome, QString("TR850_SIM"));

        QCOMPARE(sentBy("#cloneBackup"), QStringList{"DEVCONF $$$$"});
        QVERIFY(harness->waitFor("$('#backupOutcome').is(':visible')"));
        QVERIFY(harness->click("#copyIdentity"));
        QCOMPARE(diffFields(), QStringList({"Generale · Base", "Nome", "Numero di telefono"}));
        harness->screenshot("backup_clone_identity_it");
        QCOMPARE(sentBy("#applyBackup"), QStringList({"DEVCONF $$$$", "NOME 1234 UNIT_A",
                                                      "NUMERO 1234 +39000111", "DEVCONF $$$$"}));
        QVERIFY(harness->waitFor("$('#backupOutcome').is(':visible')"));
        QCOMPARE(harness->unit().configuration().nome, QString("UNIT_A"));
        QCOMPARE(harness->unit().configuration().numero, QString("+39000111"));
    }

    // The execute-command rule goes back with its user's name, as the general page sends it,
    // also to a unit that takes the user's name only.
    void theRuleGoesBackWithItsUsersName_data() {
        QTest::addColumn<bool>("byNameOnly");
        QTest::newRow("a unit that takes a name or a number") << false;
        QTest::newRow("a unit that takes a name only") << true;
    }
    void theRuleGoesBackWithItsUsersName() {
        QFETCH(bool, byNameOnly);
        UnitBehaviour behaviour = unitBehaviourForTests();
        behaviour.ruleUserByNameOnly = byNameOnly;
        openBackupTab(UnitLanguage::Italian, "rule.json", behaviour);
        saveBackup();
        changeUnit("['eseguicomando']",
                   "[[{n: '2', HL: 'L', utente: 'LUCIA', comando: 'APRI IL CANCELLO'}]]");
        QCOMPARE(harness->unit().configuration().eseguiComando.utente, QString("+393402222222"));
        QCOMPARE(sentBy("#restoreBackup"), QStringList{"DEVCONF $$$$"});
        QVERIFY(harness->waitFor("$('#backupDiff tbody tr').length > 0"));
        QCOMPARE(diffRows(), QStringList({"General · Advanced",
                                          "Execute command · Digital output | GATE | PUMP",
                                          "Execute command · Condition | Low | High",
                                          "Execute command · User | LUCIA | MARIO",
                                          "Execute command · Command | APRI IL CANCELLO | "
                                          "ACCENDI POMPA"}));
        QCOMPARE(sentBy("#applyBackup"),
                 QStringList({"DEVCONF $$$$", "ESEGUICOMANDO 1234 1 H MARIO ACCENDI POMPA",
                              "DEVCONF $$$$"}));
        QVERIFY(harness->waitFor("$('#backupOutcome').is(':visible')"));
        QVERIFY2(!harness->isVisible("#pageError"), qPrintable(harness->text("#pageError")));
        QCOMPARE(harness->unit().configuration().eseguiComando.utente, QString("+393401111111"));
    }

    void aWrongPasswordIsNamedByTheCheck() {
        openBackupTab(UnitLanguage::Italian, "unit.json");
        saveBackup();
        changeUnit("['setNome', 'setAllarmi']", "[['OTHER'], ['0']]");
        harness->js("TR850.password = '9999'");
        QCOMPARE(sentBy("#restoreBackup"), QStringList{"DEVCONF $$$$"});
        QVERIFY(harness->waitFor("$('#backupDiff tbody tr').length === 3"));
        QCOMPARE(sentBy("#applyBackup"), QStringList({"DEVCONF $$$$", "NOME 9999 TR850_SIM",
                                                      "ALLARMI 9999 ON", "DEVCONF $$$$"}));
        QVERIFY(harness->isVisible("#pageError"));
        // Fields of other pages, named with their page.
        QVERIFY2(harness->text("#pageError")
                     .startsWith("The unit did not take: General › Basic › Name, General › Basic › "
                                 "Alarms."),
                 qPrintable(harness->text("#pageError")));
        QVERIFY(!harness->isVisible("#backupOutcome"));
        harness->screenshot("backup_not_taken");
    }

    // A review belongs to the unit it was made for: another unit plugged in gets its own
    // review, and one on the cable without a plug-in gets nothing of the first one's.
    void aReviewGoesToTheUnitItWasMadeFor() {
        openBackupTab(UnitLanguage::Italian, "unit.json");
        saveBackup();
        changeUnit("['setCentro']", "[['+39111']]");
        QCOMPARE(sentBy("#restoreBackup"), QStringList{"DEVCONF $$$$"});
        QVERIFY(harness->waitFor("$('#backupDiff tbody tr').length === 2"));
        const auto becomeUnitB = [](UnitConfiguration &unit) {
            unit.nome = QStringLiteral("UNIT_B");
            unit.numero = QStringLiteral("+39222");
            unit.centro = QStringLiteral("+39333");
        };

        // Unplugged and another unit plugged in: its reading redoes the review.
        SimulatedUnit &unit = harness->unit();
        unit.unplug();
        QVERIFY(harness->waitFor("UnitStatus.status.state === 'absent'"));
        becomeUnitB(unit.configuration());
        QVERIFY(unit.plugIn());
        QVERIFY(harness->waitFor("$('#backupDiff tbody tr').length === 4"));
        QVERIFY(harness->waitForIdle());
        QCOMPARE(diffFields(),
                 QStringList({"General · Basic", "Name", "Phone number", "Service center"}));
        harness->screenshot("backup_review_redone");

        // Changed on the cable without a plug-in: Apply reads it first and sends nothing.
        unit.configuration().nome = QStringLiteral("UNIT_C");
        QCOMPARE(sentBy("#applyBackup"), QStringList{"DEVCONF $$$$"});
        QCOMPARE(harness->text("#pageError"),
                 QString("Nothing was sent: the unit on the cable is UNIT_C (+39222) fw 2.1.0, not "
                         "UNIT_B (+39222) fw 2.1.0, whose differences were shown. They are shown "
                         "again for this unit."));
        QVERIFY(!harness->isVisible("#command_sent_ok"));
        QCOMPARE(unit.configuration().centro, QString("+39333"));
        harness->screenshot("backup_review_other_unit");
    }

    // Bad files are refused with their reason before anything is read from or sent to the unit.
    void badFilesNeverReachTheUnit_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        // A valid beginning that stops where the configuration's value is due, so the rows built
        // on it go wrong in that value alone.
        const QByteArray good =
            QByteArray("{\"format\": \"pelinor3-tr850-backup\", \"version\": 1, ") +
            "\"created\": \"2026-12-15T10:00:00Z\", \"unit\": {\"nome\": \"X\"}, "
            "\"configuration\": ";
        QTest::newRow("not JSON") << QByteArray("NOME 1234 X\n") << QString("it is not JSON");
        QTest::newRow("cut short") << good + "{\"nome\": \"CA" << QString("cut short");
        // This row and the next lack a configuration as well, yet expect the format or the version
        // as the reason: those are checked first.
        QTest::newRow("another format") << QByteArray("{\"format\": \"other\", \"version\": 1}")
                                        << QString("not a backup of this tool");
        QTest::newRow("newer version")
            << QByteArray("{\"format\": \"pelinor3-tr850-backup\", \"version\": 7}")
            << QString("newer version of the tool (format version 7)");
        QTest::newRow("missing configuration")
            << good + "null}" << QString("configuration is missing");
    }
    void badFilesNeverReachTheUnit() {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        openBackupTab(UnitLanguage::Italian, "bad.json");
        QFile file(dialogs->answer);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        // Closing writes out the buffered content before the page opens the same path.
        file.close();
        // Not even the reading is sent: the file is checked before the unit is involved.
        QCOMPARE(sentBy("#restoreBackup"), QStringList());
        QVERIFY(harness->isVisible("#pageError"));
        QVERIFY2(harness->text("#pageError").contains(reason),
                 qPrintable(harness->text("#pageError")));
        QVERIFY(!harness->isVisible("#backupReview"));
    }

    // A backup holding values the command set refuses: a user name with an apostrophe, or
    // with a line break that would start a second command.
    void hostileValuesNeverReachTheUnit_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("apostrophe") << QString("O'NEIL") << QString("nome contiene un apostrofo");
        // The doubled backslashes leave \r\n as text in the C++ string; JavaScript turns it into a
        // real line break when the name is pasted into the script below.
        QTest::newRow("line break")
            << QString("X\\r\\nDEFAULT 1234") << QString("nome contiene un carattere di controllo");
        // Every later dump would lose it as the unit's page marker.
        QTest::newRow("page marker")
            << QString("USER1/$$$$") << QString("nome contiene cifre seguite da \"/$$$$\"");
    }
    void hostileValuesNeverReachTheUnit() {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        openBackupTab(UnitLanguage::Italian, "hostile.json");
        saveBackup();
        // Makes a backup from the page's model, changes the first user's name and saves it over
        // the good file: the scripted dialog answers with hostile.json whatever name is suggested.
        // The JSON round trip gives a separate copy, so the model itself keeps its name.
        harness->js(QString("(function () { var b = "
                            "JSON.parse(JSON.stringify(BackupFile.make(TR850.tr850, new Date())));"
                            " b.configuration.utenti[0].nome = \"%1\";"
                            " mainWindow.saveTextFile('x.json', JSON.stringify(b)); })()")
                        .arg(name));
        QVERIFY(harness->chooseLanguage("it"));
        QCOMPARE(sentBy("#restoreBackup"), QStringList());
        // The reasons begin with the field's name, so the joined text is the full path in the
        // file, configuration.utenti[0].nome, followed by the cause in Italian.
        QVERIFY2(harness->text("#pageError").contains("configuration.utenti[0]." + reason),
                 qPrintable(harness->text("#pageError")));
        harness->screenshot("backup_refused_it");
    }
};

// The test class is declared in this source file, so its moc output is included here, after the
// class.
TR850_TEST_MAIN(TestBackupPage)
#include "test_e2e_backup.moc"
