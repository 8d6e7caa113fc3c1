// Texts that come from the unit (names, labels, numbers, versions, users, expansion modules)
// and the port names the system reports are shown as text on every page: markup in them
// shows literally and runs nothing.
#include "main_window.h"
#include "simulatedportenumerator.h"
#include "testsupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <memory>

namespace {

// Markup that would run a script if a page inserted it as markup, then every character that
// needs escaping in markup or in an attribute, and an entity that must not be decoded.
const QString kHostile =
    QStringLiteral("<img src=x onerror=window.unitTextRan=1><b>bold</b>\"'&amp;&");

// A JavaScript literal of the text.
QString literal(const QString &text) {
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

} // namespace

class UnitTextTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void shownLiterally_data();
    void shownLiterally();

private:
    bool open(const QString &page);
    QString text(const QString &script);

    std::unique_ptr<LogCapture> capture;
    std::unique_ptr<MainWindow> window;
};

void UnitTextTest::initTestCase() {
    capture = std::make_unique<LogCapture>();
    skipTutorialOnStart();
    auto ports = std::make_shared<SimulatedPortEnumerator>();
    PortDescription port;
    port.systemLocation = QStringLiteral("/dev/ttyS7");
    port.portName = kHostile;
    ports->addPort(port);
    window = openMainWindow(ports);
    QVERIFY(window);
    // A model as a configuration dump and later commands leave it, kept from page to page.
    const QString store = QStringLiteral(R"(
        var v = %1;
        var m = TR850._initialModel();
        m.nome = v; m.numero = v; m.centro = v; m.segnale = v;
        m.versione = { hw: v, fw: v, lang: v };
        m.resetAllarmi = { onoff: "1", period: v };
        m.utenti = [{ numero: v, nome: v, livello: "3", allarmi: "0", loop: "0", ring: "0", abilitazioni: [] }];
        m.dos = [{ n: "1", etichetta: v, modo: "0", mnem0: v, mnem1: v, ritardo: "0", impulso: "0", stato: v, squilli: [] }];
        m.eseguiComando = { n: "1", HL: "H", utente: v, comando: v };
        m.espansioni = [{ tipo: v, indirizzo: v }];
        localStorage.setItem("tr850", JSON.stringify(m));
        localStorage.setItem("currentUserNumber", v);
        localStorage.setItem("serialPortConf", JSON.stringify({ speed: "Baud9600", parity: "NoParity",
            dataBits: "Data8", stopBits: "OneStop", portName: "/dev/ttyS7", isUSB: false }));
    )");
    evaluate(window.get(), store.arg(literal(kHostile)));
}

void UnitTextTest::cleanupTestCase() {
    window.reset();
}

bool UnitTextTest::open(const QString &page) {
    window->load(QUrl(QStringLiteral("qrc:/") + page));
    return waitForLoad(window.get());
}

QString UnitTextTest::text(const QString &script) {
    return evaluate(window.get(), script).toString();
}

void UnitTextTest::shownLiterally_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("shown"); // expressions that give a text the page shows
    QTest::newRow("general basic")
        << QStringLiteral("general_basic.html")
        << QStringList{QStringLiteral("$('#nome').val()"), QStringLiteral("$('#numero').val()"),
                       QStringLiteral("$('#centro').val()"),
                       QStringLiteral("$('#resetAllarmiPeriod').val()")};
    QTest::newRow("general advanced")
        << QStringLiteral("general_advanced.html")
        << QStringList{QStringLiteral("$('#eseguiComando_n option').first().text()"),
                       QStringLiteral("$('#eseguiComando_utente option').first().text()"),
                       QStringLiteral("$('#eseguiComando_utente').val()"),
                       QStringLiteral("$('#eseguiComando_comando').val()")};
    QTest::newRow("info") << QStringLiteral("info.html")
                          << QStringList{QStringLiteral("$('#segnale').text()"),
                                         QStringLiteral("$('#versione_hw').text()"),
                                         QStringLiteral("$('#versione_fw').text()"),
                                         QStringLiteral("$('#versione_lang').text()")};
    // Before the users list, which forgets the user to edit.
    QTest::newRow("user") << QStringLiteral("user.html")
                          << QStringList{
                                 QStringLiteral("$('#nome').val()"),
                                 QStringLiteral("$('#numero').val()"),
                                 QStringLiteral("$('#availableInputs option').first().text()"),
                                 QStringLiteral("$('#squillo_n option').first().text()")};
    QTest::newRow("users")
        << QStringLiteral("users.html")
        << QStringList{QStringLiteral("$('#tableUtenti td').eq(0).text()"),
                       QStringLiteral("$('#tableUtenti td').eq(1).text()"),
                       QStringLiteral("$('#tableUtenti .icon-radio-button').attr('value')")};
    QTest::newRow("expansions")
        << QStringLiteral("expansions.html")
        << QStringList{QStringLiteral("$('#tableEspansioni td').eq(0).text()"),
                       QStringLiteral("$('#tableEspansioni td').eq(1).text()"),
                       QStringLiteral("$('#tableEspansioni tr').attr('data-slave-id')")};
}

void UnitTextTest::shownLiterally() {
    QFETCH(QString, page);
    QFETCH(QStringList, shown);
    capture->clear();
    QVERIFY(open(page));
    const QString first = shown.first();
    // The page has filled its fields.
    QVERIFY(QTest::qWaitFor([&] { return !text(first).isEmpty(); }, kConditionLimitMs));
    for (const QString &expression : shown)
        QCOMPARE(text(expression), kHostile);
    QCOMPARE(text(QStringLiteral("String($('img[src=x], b:contains(bold)').length)")),
             QStringLiteral("0"));
    // A broken image of our own, added after the page filled its fields: once its error
    // handler has run, any image that a field's text had made would have failed before it.
    evaluate(window.get(), QStringLiteral("$('body').append(\"<img id='probe' src='x' "
                                          "onerror='window.probeFailed = true'>\")"));
    QVERIFY(QTest::qWaitFor(
        [&] {
            return evaluate(window.get(), QStringLiteral("window.probeFailed === true")).toBool();
        },
        kConditionLimitMs));
    QVERIFY(evaluate(window.get(), QStringLiteral("window.unitTextRan === undefined")).toBool());
    evaluate(window.get(), QStringLiteral("$('#probe').remove()"));
    saveScreenshot(window.get(),
                   QStringLiteral("unit_text_") + QString(page).remove(QStringLiteral(".html")));
    // The port names of the system, in the dialog that lists them.
    evaluate(window.get(), QStringLiteral("$('#openSerialPortModal').click()"));
    QCOMPARE(text(QStringLiteral("$('#serialPortConfPortName option').first().text()")), kHostile);
    QCOMPARE(capture->scriptErrors(), QStringList());
}

TR850_TEST_MAIN(UnitTextTest)
#include "test_unit_text.moc"
