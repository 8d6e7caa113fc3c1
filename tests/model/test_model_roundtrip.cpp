// The device model in the real web engine against the simulated unit: reading the unit's
// configuration gives the model the unit's configuration describes, and the model an
// operation leaves is the one the unit's next dump gives.
#include "pageharness.h"
#include "testsupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <memory>

// Lets the enums travel through QTest::addColumn and QFETCH, which need types known to Qt's
// metatype system. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(UnitLanguage)
Q_DECLARE_METATYPE(LineBreaks)

namespace {

// One call in the page and the exact line it must send in each firmware language. Some rows also
// pin a conversion: a minimum of -2.5 with one decimal goes out as -25, the count '007' as 7, baud
// rate choice '5' as 115200. The rows run in order on the same unit, so each must change what the
// earlier ones left.
struct Operation {
    // Names the row in failure messages.
    const char *name;
    const char *call;
    const char *italian;
    const char *english;
};

// A sample of configuration commands, each changing the factory configuration.
const Operation kOperations[] = {
    {"name", "TR850.setNome('PLANT_7')", "NOME 1234 PLANT_7", "NAME 1234 PLANT_7"},
    {"alarms off", "TR850.setAllarmi('0')", "ALLARMI 1234 OFF", "ALARM 1234 OFF"},
    {"periodic alarms", "TR850.setResetAllarmi('1', '600')", "RESETALLARMI 1234 ON 600",
     "RESETALARM 1234 ON 600"},
    {"add user",
     "TR850.addUser({numero: '+393409999999', nome: 'NEW_USER', livello: '2', allarmi: '1', "
     "abilitazioni: ['AI1', 'DI3', 'DO2'], ring: '0'})",
     "NUOVO 1234 +393409999999 NEW_USER 2 1 AI1 DI3 DO2",
     "ADD 1234 +393409999999 NEW_USER 2 1 AI1 DI3 DO2"},
    {"delete user", "TR850.deleteUser('LUCIA')", "CANCELLA 1234 LUCIA", "DELETE 1234 LUCIA"},
    {"ring", "TR850.setSquillo({n: '1', numero: '+393403333333', modo: '2'})",
     "SQUILLO 1234 1 +393403333333 2", "ONRING 1234 1 +393403333333 2"},
    {"analog input",
     "TR850.confAi({n: '1', etichetta: 'TANK', min: -2.5, max: 50, um: 'm', decimali: '1'})",
     "CONF AI 1234 1 TANK -25 500 1 m", "CONF AI 1234 1 TANK -25 500 1 m"},
    {"thermostat",
     "TR850.setterm({n: '2', etichetta: 'ROOM', min: '700', max: '-80', soglia: 190, out: '4', "
     "ingresso: '4'})",
     "SETTERM 1234 2 ROOM 700 -80 190 4 4", "SETTHERM 1234 2 ROOM 700 -80 190 4 4"},
    {"analog alarm",
     "TR850.allarmeai({n: '1', AB: 'A', valore: '800', HL: 'H', ritardo: '30', out: '2', "
     "modo: '3', messaggio: 'TANK FULL'})",
     "ALLARMEAI 1234 1 A 800 H 30 2 3 TANK FULL", "ALARMAI 1234 1 A 800 H 30 2 3 TANK FULL"},
    {"digital input",
     "TR850.confDi({n: '1', etichetta: 'GATE_IN', modo: '0', mnem0: 'Shut', mnem1: 'Open'})",
     "CONF DI 1234 1 GATE_IN NORMALE Shut Open", "CONF DI 1234 1 GATE_IN NORMAL Shut Open"},
    {"counter",
     "TR850.contatore({n: '3', inizio: '10', invio: '007', fine_conteggio: '900', out: '1'})",
     "CONTATORE 1234 3 10 7 900 1", "COUNTER 1234 3 10 7 900 1"},
    {"digital alarm", "TR850.allarmeDi({n: '1', HL: 'L', ritardo: '2', messaggio: 'DOOR CLOSED'})",
     "ALLARMEDI 1234 1 L 2 DOOR CLOSED", "ALARMDI 1234 1 L 2 DOOR CLOSED"},
    {"digital output",
     "TR850.confDo({n: '3', etichetta: 'LAMP', modo: '2', mnem0: 'Dark', mnem1: 'Lit', "
     "ritardo: '7', impulso: '4'})",
     "CONF DO 1234 3 LAMP PULSEO Dark Lit 7 4", "CONF DO 1234 3 LAMP PULSEO Dark Lit 7 4"},
    {"expansion", "TR850.addExpansion({tipo: '7', indirizzo: '13'})", "ESPADD 1234 7 13",
     "EXPADD 1234 7 13"},
    {"serial port",
     "TR850.setport('rs485', {baudrate: '5', 'parit\u00e0': 'O', bit_dati: '7', bit_stop: '2'})",
     "SETPORT 1234 485 115200 O 7 2", "SETPORT 1234 485 115200 O 7 2"},
    {"execute command",
     "TR850.eseguicomando({n: '2', HL: 'L', utente: '+393403333333', comando: 'OPEN THE GATE'})",
     "ESEGUICOMANDO 1234 2 L +393403333333 OPEN THE GATE",
     "RUN 1234 2 L +393403333333 OPEN THE GATE"},
};

} // namespace

// Each data row gets its own window and unit from startUnit(), and cleanup() takes them away. The
// log capture lasts for the whole run and is emptied at each start.
class ModelRoundTripTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void connectLoadsTheUnitsConfiguration_data();
    void connectLoadsTheUnitsConfiguration();
    void operationsReachTheUnit_data();
    void operationsReachTheUnit();

private:
    bool startUnit(UnitLanguage language, LineBreaks breaks);
    QVariant js(const QString &script) { return harness->js(script); }
    QJsonObject pageModel();

    // Declared before the harness and therefore destroyed after it.
    std::unique_ptr<LogCapture> capture;
    std::unique_ptr<PageHarness> harness;
};

void ModelRoundTripTest::initTestCase() {
    capture = std::make_unique<LogCapture>();
    // The simulated unit answers on the GUI thread, which it shares with the pages.
    useShortProtocolTimings(600, 50);
}

// Runs after each data row, failed ones included, so no window or unit is carried over into the
// next.
void ModelRoundTripTest::cleanup() {
    harness.reset();
}

// A first start: nothing stored, so the port dialog opens by itself.
bool ModelRoundTripTest::startUnit(UnitLanguage language, LineBreaks breaks) {
    // Reports failure as a bool, so that the calling case can stop at its own QVERIFY; one in here
    // would end this function alone.
    PageHarness::Options options;
    options.language = language;
    options.breaks = breaks;
    options.screenshotEachPage = false;
    harness = std::make_unique<PageHarness>(options);
    if (!harness->start() || !harness->clearStorage())
        return false;
    // Drops the commands and log lines of the start itself. What the case reads afterwards comes
    // from its own actions.
    harness->takeCommands();
    capture->clear();
    return true;
}

// Fetches the model as JSON text and parses it here, so it can be compared with the unit's JSON as
// a whole. Text that does not parse gives an empty object.
QJsonObject ModelRoundTripTest::pageModel() {
    return QJsonDocument::fromJson(
               js(QStringLiteral("JSON.stringify(TR850.tr850)")).toString().toUtf8())
        .object();
}

static void addLanguageRows() {
    QTest::addColumn<UnitLanguage>("language");
    QTest::addColumn<LineBreaks>("breaks");
    QTest::newRow("IT, LF") << UnitLanguage::Italian << LineBreaks::Lf;
    QTest::newRow("IT, CR LF") << UnitLanguage::Italian << LineBreaks::CrLf;
    QTest::newRow("EN, LF") << UnitLanguage::English << LineBreaks::Lf;
    QTest::newRow("EN, CR LF") << UnitLanguage::English << LineBreaks::CrLf;
}

void ModelRoundTripTest::connectLoadsTheUnitsConfiguration_data() {
    addLanguageRows();
}

// As the user does it: the port dialog's Connect reloads the model, which the page is told.
void ModelRoundTripTest::connectLoadsTheUnitsConfiguration() {
    QFETCH(UnitLanguage, language);
    QFETCH(LineBreaks, breaks);
    QVERIFY(startUnit(language, breaks));
    QVERIFY(harness->waitForDialog(QStringLiteral("#serialPortModal")));
    QCOMPARE(js(QStringLiteral("$('#tr850password').val()")).toString(), QStringLiteral("1234"));
    // The listener is added before the click, so the result of the load cannot be missed. The list
    // must end up as exactly one true: loaded once, with success. The password typed differs from
    // the preset 1234, so the later checks cannot pass on the preset.
    js(QStringLiteral(
        "window.loaded = [];"
        "$('#tr850password').val('2468');"
        "TR850._loadConfigurationDeferred.progress(function (ok) { loaded.push(ok); });"));
    QVERIFY(harness->click(QStringLiteral("#serialPortConfConnect")));
    QVERIFY(harness->waitFor(QStringLiteral("loaded.length > 0")));
    capture->clear(); // the port settings that the dialog writes to the script console
    QCOMPARE(js(QStringLiteral("loaded")).toList(), QVariantList{true});
    // Connecting sends a single line, the request for the dump, and that line does not carry the
    // password.
    QCOMPARE(harness->takeCommands(), QStringList{QStringLiteral("DEVCONF $$$$")});

    // Built from the simulated unit's own configuration and not from its dump, so it does not
    // depend on the page's reading of the text.
    const QJsonObject expected = harness->unit().configuration().toModelJson();
    QCOMPARE(pageModel(), expected);
    // The copy in localStorage must match too, since the next page starts from it.
    const QJsonObject stored =
        QJsonDocument::fromJson(
            js(QStringLiteral("localStorage.getItem('tr850')")).toString().toUtf8())
            .object();
    QCOMPARE(stored, expected);
    QCOMPARE(js(QStringLiteral("sessionStorage.getItem('password')")).toString(),
             QStringLiteral("2468"));
    // The password is kept for the session and must not reach the lasting storage.
    QVERIFY(js(QStringLiteral("localStorage.getItem('password') === null")).toBool());
    harness->screenshot(QStringLiteral("model_connect"));

    // The next page starts from the stored model and the password of this window's session.
    QVERIFY(harness->reload());
    QCOMPARE(js(QStringLiteral("TR850.password")).toString(), QStringLiteral("2468"));
    QCOMPARE(pageModel(), expected);
    QCOMPARE(capture->scriptErrors(), QStringList());
}

// Both languages; the line breaks only matter to the dump, which both rows read.
void ModelRoundTripTest::operationsReachTheUnit_data() {
    QTest::addColumn<UnitLanguage>("language");
    QTest::addColumn<LineBreaks>("breaks");
    QTest::newRow("IT, CR LF") << UnitLanguage::Italian << LineBreaks::CrLf;
    QTest::newRow("EN, LF") << UnitLanguage::English << LineBreaks::Lf;
}

// Each operation changes the unit's configuration, and the next dump reads back as the model
// the operation left.
void ModelRoundTripTest::operationsReachTheUnit() {
    QFETCH(UnitLanguage, language);
    QFETCH(LineBreaks, breaks);
    QVERIFY(startUnit(language, breaks));
    // Loads the model first: the operations work on it, and the comparison below shows that page
    // and unit agree before the first one.
    QCOMPARE(harness->outcomeOf(QStringLiteral("TR850.loadConfiguration()")),
             QStringLiteral("done"));
    QCOMPARE(pageModel(), harness->unit().configuration().toModelJson());

    for (const Operation &operation : kOperations) {
        const QString name = QString::fromLatin1(operation.name);
        // Taken anew for each operation, because the changes add up and the factory state is no
        // longer the one to compare with.
        const QJsonObject unitBefore = harness->unit().configuration().toModelJson();
        // The unit's list of commands keeps growing; remembering its length lets mid() pick out
        // the lines this operation sent.
        const int commandsBefore = harness->unit().commands().size();
        // Read as UTF-8 because one call, the serial port's, has a key with an accented letter.
        QCOMPARE(harness->outcomeOf(QString::fromUtf8(operation.call)), QStringLiteral("done"));
        const QString expectedLine = QString::fromUtf8(
            language == UnitLanguage::Italian ? operation.italian : operation.english);
        QCOMPARE(harness->unit().commands().mid(commandsBefore), QStringList{expectedLine});
        // Without this, a command the unit ignored could go unnoticed in a row whose model did not
        // change either.
        QVERIFY2(harness->unit().configuration().toModelJson() != unitBefore,
                 qPrintable(name + ": the unit's configuration did not change"));

        // A deep copy, kept on the window for the later script call. A plain reference could
        // change along with the model when the configuration is loaded again.
        js(QStringLiteral("window.leftModel = JSON.parse(JSON.stringify(TR850.tr850));"));
        QCOMPARE(harness->outcomeOf(QStringLiteral("TR850.loadConfiguration()")),
                 QStringLiteral("done"));
        // The dump just read must describe the unit as it now is; only then does comparing it with
        // the copy say something about the operation.
        QCOMPARE(pageModel(), harness->unit().configuration().toModelJson());
        // What a save's check compares: nothing the unit took may count as not taken.
        const QString difference =
            js(QStringLiteral("TR850.differences(leftModel, TR850.tr850).join(', ')")).toString();
        QVERIFY2(difference.isEmpty(), qPrintable(name + ": " + difference));
    }
    // Checked once after the last operation, so a script error in one of them fails the row even
    // if the models agree.
    QCOMPARE(capture->scriptErrors(), QStringList());
}

TR850_TEST_MAIN(ModelRoundTripTest)
#include "test_model_roundtrip.moc"
