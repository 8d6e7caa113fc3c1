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
    std::shared_ptr<ScriptedFileDialogs> dialogs;
    QTemporaryDir folder;

    // A connected unit with the Backup tab open; the dialogs answer with `file`.
    void openBackupTab(UnitLanguage language, const QString &file) {
        PageHarness::Options options;
        options.language = language;
        harness = std::make_unique<PageHarness>(options);
        QVERIFY(harness->start());
        QVERIFY(harness->waitFor("$('#serialPortModal').is(':visible')"));
        QVERIFY(harness->click("#serialPortConfConnect"));
        QVERIFY(harness->waitForModel());
        QVERIFY(harness->waitForIdle());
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
    QStringList diffFields() {
        return harness
            ->js("$('#backupDiff tbody tr').map(function () { return "
                 "$(this).children().first().text(); }).get()")
            .toStringList();
    }

private slots:
    void initTestCase() { useShortProtocolTimings(1000, 50); }
    void cleanup() { harness.reset(); }

    void aBackupPutBackAfterAFactoryResetRestoresTheUnit() {
        openBackupTab(UnitLanguage::Italian, "unit.json");
        changeUnit(
            "['setNome', 'deleteUser', 'confDo', 'setport']",
            "[['CASA_7'], ['+393403333333'], [{n: '1', etichetta: 'POMPA', modo: '0', mnem0: "
            "'Off', "
            "mnem1: 'On', ritardo: '7', impulso: '0'}], ['rs485', {baudrate: '5', 'parità': 'N', "
            "bit_dati: '8', bit_stop: '2'}]]");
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

        harness->js("TR850._default()");
        QVERIFY(harness->waitForIdle());
        QCOMPARE(harness->unit().configuration().nome, QString("TR850_SIM"));

        QCOMPARE(sentBy("#restoreBackup"), QStringList{"DEVCONF $$$$"});
        QVERIFY(harness->waitFor("$('#backupDiff tbody tr').length > 0"));
        // The list shown before Apply names what Apply sends, one command per change.
        QCOMPARE(diffFields(),
                 QStringList({"nome", "rs485.baudrate", "rs485.parità", "rs485.bit_stop",
                              "dos[1].etichetta", "dos[1].ritardo", "utenti[+393403333333]"}));
        harness->screenshot("backup_diff");
        QCOMPARE(sentBy("#applyBackup"),
                 QStringList({"NOME 1234 CASA_7", "SETPORT 1234 485 115200 N 8 2",
                              "CONF DO 1234 1 POMPA OPEN Off On 7 0", "CANCELLA 1234 +393403333333",
                              "DEVCONF $$$$"}));
        QVERIFY(harness->waitFor("$('#backupOutcome').is(':visible')"));
        QVERIFY(!harness->isVisible("#pageError"));
        harness->screenshot("backup_restored");

        // The unit now holds the backup: restoring it again has nothing to send, and says so.
        QCOMPARE(sentBy("#restoreBackup"), QStringList{"DEVCONF $$$$"});
        QVERIFY(harness->waitFor("$('#backupOutcome').is(':visible')"));
        QVERIFY(!harness->isVisible("#applyBackup"));
        QCOMPARE(harness->text("#backupOutcome"), harness->js("i18n.t('backup_same')").toString());
        harness->screenshot("backup_nothing_to_send");
    }
};

TR850_TEST_MAIN(TestBackupPage)
#include "test_e2e_backup.moc"
