/*
 * Drives the native shell through the pages it hosts: scripts run in a real web engine against a
 * simulated unit, and the answers are compared with what the native side holds. Most tests open a
 * window with a shared harness, prepare handlers in the page, start an exchange or call a bridge
 * object, then wait for the page's own variables to change. Results come back as JSON text, so
 * types, order and repeats all count in the comparison. Placement and the console's change list
 * are also checked directly, without a page. Some tests read and write the application's settings
 * store, so keys they depend on are cleared or set before use. The harness is dropped after each
 * test, and the protocol timings are put back.
 */
#include "console_window.h"
#include "consolechanges.h"
#include "masterthread.h"
#include "pageharness.h"
#include "qwebpagecustom.h"
#include "shellsettings.h"
#include "simulatedportenumerator.h"
#include "testsupport.h"
#include "windowplacement.h"

#include <QCryptographicHash>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>

namespace {

// Opens its own QSettings on each call, so it looks at the store and not at a value held by a
// window. A key that was not written gives an invalid QVariant, which is unequal to
// QVariant(false); a comparison with false therefore also proves that something was stored.
QVariant storedTutorialSwitch() {
    QSettings settings(ShellSettings::kOrganisation, ShellSettings::kApplication);
    return settings.value("showTutorialOnStart");
}

} // namespace

// What pages see of the native side, in the real web engine.
class TestBridge : public QObject {
    Q_OBJECT

    std::unique_ptr<PageHarness> harness;

    // Starts a fresh harness and leaves it ready for a test's own exchanges. The order matters:
    // the command handler is replaced only after the page has gone idle, because the page's first
    // reading needs the unit's ordinary answers. With firstStart false the window opens on the
    // normal page instead of the tutorial.
    void openWindow(bool firstStart = false) {
        PageHarness::Options options;
        options.firstStart = firstStart;
        options.screenshotEachPage = false;
        harness = std::make_unique<PageHarness>(options);
        QVERIFY(harness->start());
        // The page reads the unit it finds at start; the tests' own exchanges come after.
        QVERIFY(harness->waitForIdle());
        // These tests look at the transport: the unit answers every line with its completion.
        harness->unit().setCommandHandler(completionHandler(UnitLanguage::Italian));
    }
    // Evaluates one expression in the main window's page and returns it as JSON text, so strings
    // come back in quotes and a number differs from its text. The expression must not hold a comma
    // outside brackets, which would turn its second half into another argument of stringify; tests
    // wrap several values in an array. An undefined value has no JSON form and gives an empty
    // string.
    QString json(const QString &expression) {
        return harness->js("JSON.stringify(" + expression + ")").toString();
    }
    // The same conversion for the console's page, which is a separate page with its own globals: a
    // variable set through one window is not seen through the other.
    QString consoleJson(const QString &expression) {
        return evaluate(harness->window().console(), "JSON.stringify(" + expression + ")")
            .toString();
    }

private slots:
    // Runs once before all tests. The first value decides how long a reply with no completion text
    // keeps its exchange open, so a small one keeps the tests short.
    void initTestCase() { useShortProtocolTimings(600, 20); }
    // Qt Test calls this after each test function and after each data row, whether it passed or
    // failed. Windows go first, then the timings return to the values of initTestCase, since a
    // test may have raised them.
    void cleanup() {
        harness.reset();
        useShortProtocolTimings(600, 20);
    }

    // Asks the page for the type of each name and compares the whole set. A name that pages may
    // use must be listed in both the query and the expected map, because map equality needs the
    // same keys on both sides.
    void publishesExactlyTheContract() {
        openWindow();
        // Signals are asked for by their connect member, which shows that a page can attach a
        // handler. If such a signal were absent, reading connect would throw and no JSON would
        // come back at all, so names expected to be absent are asked for directly.
        const QString shape = json(R"({
            transaction: typeof serial.transaction, availablePorts: typeof serial.availablePorts,
            portList: typeof serial.portList,
            configurePort: typeof serial.configurePort,
            getPortNameBySystemLocation: typeof serial.getPortNameBySystemLocation,
            response: typeof serial.response.connect, error: typeof serial.error.connect,
            timeout: typeof serial.timeout.connect, sending: typeof serial.sending.connect,
            progress: typeof serial.progress.connect,
            signalSetPortName: typeof serial.signalSetPortName.connect,
            unitText: typeof serial.unitText.connect,
            replyEnd: typeof serial.replyEnd.connect,
            setFullReplyWindow: typeof serial.setFullReplyWindow,
            diagnoseConnection: typeof serial.diagnoseConnection,
            exchange: typeof serial.exchange, exchangeStarted: typeof serial.exchangeStarted,
            start: typeof serial.start, terminate: typeof serial.terminate,
            quit: typeof serial.quit, getPortByVendorIdProductId: typeof serial.getPortByVendorIdProductId,
            toggleConsole: typeof mainWindow.toggleConsole, changeLang: typeof mainWindow.changeLang,
            takeRunStart: typeof mainWindow.takeRunStart,
            showTutorialOnStart: typeof mainWindow.showTutorialOnStart,
            defaultPassword: typeof mainWindow.defaultPassword,
            copyToClipboard: typeof mainWindow.copyToClipboard,
            checkFirmwareImage: typeof mainWindow.checkFirmwareImage,
            consoleClosed: typeof mainWindow.consoleClosed.connect,
            consoleOpened: typeof mainWindow.consoleOpened.connect,
            consoleChanges: typeof mainWindow.consoleChanges,
            unitReadSince: typeof mainWindow.unitReadSince,
            consoleChangesChanged: typeof mainWindow.consoleChangesChanged.connect,
            consoleChangedConfig: typeof mainWindow.consoleChangedConfig.connect,
            configurationCommandSent: typeof mainWindow.configurationCommandSent,
            show: typeof mainWindow.show, close: typeof mainWindow.close, load: typeof mainWindow.load,
            addJSObjects: typeof mainWindow.addJSObjects, langChanged: typeof mainWindow.langChanged})");
        // "undefined" marks native members that must stay out of a page's reach, such as the
        // worker's start and quit or the window's close and load. "number", "boolean" and "string"
        // mark properties, which a page reads without calling them.
        const QVariantMap expected{{"transaction", "function"},
                                   {"availablePorts", "function"},
                                   {"portList", "function"},
                                   {"configurePort", "function"},
                                   {"getPortNameBySystemLocation", "function"},
                                   {"response", "function"},
                                   {"error", "function"},
                                   {"timeout", "function"},
                                   {"sending", "function"},
                                   {"progress", "function"},
                                   {"signalSetPortName", "function"},
                                   {"unitText", "function"},
                                   {"replyEnd", "function"},
                                   {"setFullReplyWindow", "function"},
                                   {"diagnoseConnection", "function"},
                                   {"exchange", "number"},
                                   {"exchangeStarted", "undefined"},
                                   {"start", "undefined"},
                                   {"terminate", "undefined"},
                                   {"quit", "undefined"},
                                   {"getPortByVendorIdProductId", "undefined"},
                                   {"toggleConsole", "function"},
                                   {"changeLang", "function"},
                                   {"takeRunStart", "function"},
                                   {"showTutorialOnStart", "boolean"},
                                   {"defaultPassword", "string"},
                                   {"copyToClipboard", "function"},
                                   {"checkFirmwareImage", "function"},
                                   {"consoleClosed", "function"},
                                   {"consoleOpened", "function"},
                                   {"consoleChanges", "function"},
                                   {"unitReadSince", "function"},
                                   {"consoleChangesChanged", "function"},
                                   {"consoleChangedConfig", "function"},
                                   {"configurationCommandSent", "undefined"},
                                   {"show", "undefined"},
                                   {"close", "undefined"},
                                   {"load", "undefined"},
                                   {"addJSObjects", "undefined"},
                                   {"langChanged", "undefined"}};
        // The page's JSON is printed on failure, which shows which name differs; an empty text
        // means the script itself failed.
        QVERIFY2(QJsonDocument::fromJson(shape.toUtf8()).toVariant().toMap() == expected,
                 qPrintable(shape));
    }

    // Follows values across the bridge in both directions: lists, strings and objects out to the
    // page, strings and a flag in from it. Expected texts are built from the simulated port's own
    // description, so they follow it if the simulation changes.
    void convertsValuesBothWays() {
        openWindow();
        QCOMPARE(json("serial.availablePorts()"),
                 QString("[\"%1\"]").arg(harness->unit().portPath()));
        QCOMPARE(json("serial.getPortNameBySystemLocation(serial.availablePorts()[0])"),
                 "\"" + harness->unit().portDescription().portName + "\"");
        const PortDescription unitPort = harness->unit().portDescription();
        // The object's keys stand in alphabetical order in the expected text, and the comparison
        // is of text, so a new field must be put in its alphabetical place. The three strings are
        // filled in by one arg call, so a percent sign inside a description isn't taken for a
        // later placeholder.
        QCOMPARE(json("serial.portList()"),
                 QString("[{\"description\":\"%1\",\"location\":\"%2\",\"name\":\"%3\","
                         "\"productId\":%4,\"vendorId\":%5}]")
                     .arg(unitPort.description, unitPort.systemLocation, unitPort.portName)
                     .arg(unitPort.productId)
                     .arg(unitPort.vendorId));
        // signalSetPortName reaches the page before configurePort returns.
        QCOMPARE(json(R"((function () {
                     var seen = [];
                     serial.signalSetPortName.connect(function (s) { seen.push(s); });
                     var result = serial.configurePort("Baud1200", "NoParity", "Data8", "OneStop", true);
                     return [typeof result, seen];
                 })())"),
                 QString("[\"undefined\",[\"%1\"]]").arg(harness->unit().portPath()));
        // The page asked for Baud1200, yet the worker's line settings still say 9600: the call
        // chooses the port and does not alter the speed.
        QCOMPARE(harness->window().worker()->lineSettings().baudRate, QSerialPort::Baud9600);
        // The diagnosis looks at the ports the worker sees: the unit by its identifiers.
        QCOMPARE(json(R"((function () {
                     var report = serial.diagnoseConnection(true, "");
                     var unit = report.findings[0];
                     return [report.ports[0].location, report.ports[0].vendorId, unit.level,
                             unit.code, unit.parameters.port, typeof unit.fix];
                 })())"),
                 QString("[\"%1\",6762,\"ok\",\"unit_found\",\"%1\",\"string\"]")
                     .arg(harness->unit().portPath()));
        // Both lists turn empty without a reload, which shows that they are made from the ports
        // present at the time of the call.
        harness->ports().removePort(harness->unit().portPath());
        QCOMPARE(json("serial.availablePorts()"), QString("[]"));
        QCOMPARE(json("serial.portList()"), QString("[]"));
    }

    // The page learns before anything is sent how the upgrade would take an image.
    void checksAFirmwareImageForThePage_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<int>("lines"); // as the bootloader would get them
        // A valid record of one data byte. The bytes 01, 00, 00, 00 and 41 add up to 42 in
        // hexadecimal, and the checksum is the two's complement, BE. Carriage return and line feed
        // together end one line, so the count is 2.
        QTest::newRow("Intel HEX") << QByteArray(":0100000041BE\r\n:00000001FF\r\n") << "intel-hex"
                                   << "" << 2;
        // Here the checksum is the one's complement: 04, 00, 00 and 41 add up to 45, which gives
        // BA. The last record has no line end and still counts as a line.
        QTest::newRow("S-records") << QByteArray("S104000041BA\r\nS9030000FC") << "s-record"
                                   << "" << 2;
        // The same record with BB in place of BA. The format is still recognised and the lines are
        // still counted; only the refusal text changes, naming the line and the reason.
        QTest::newRow("damaged S-records")
            << QByteArray("S104000041BB\r\nS9030000FC\r\n") << "s-record"
            << "line 1: checksum" << 2;
        // Text in neither format is reported as unknown with an empty refusal, so a caller must
        // look at the format too and not take an empty refusal as acceptance.
        QTest::newRow("another format") << QByteArray("TR850 firmware\r\n") << "unknown"
                                        << "" << 1;
        // A line of spaces and an empty line both count, giving 2, while the refusal says that
        // there is nothing in them.
        QTest::newRow("blank") << QByteArray("\r\n  \r\n") << "unknown"
                               << "only blank lines" << 2;
    }
    // Runs once per row, each time with a new window and a temporary folder that is removed when
    // the row ends. The space in the file name checks that the path passes through the script
    // literal whole and that only the last part comes back as the name.
    void checksAFirmwareImageForThePage() {
        QFETCH(QByteArray, content);
        QFETCH(QString, format);
        QFETCH(QString, refusal);
        QFETCH(int, lines);
        openWindow();
        QTemporaryDir folder;
        QFile file(folder.filePath("fw image.mhx"));
        // Checks the number of bytes written as well as the opening, then closes the file, so that
        // the content is on disk before the page asks for it to be read.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
        file.close();
        const QVariantMap checked = harness
                                        ->js(QString("mainWindow.checkFirmwareImage(%1)")
                                                 .arg(toScriptStringLiteral(file.fileName())))
                                        .toMap();
        // The digest and the byte count cover the raw content, line ends included. The numbers are
        // doubles to match JavaScript's number type. The whole map is compared, so an additional
        // field in the answer needs an entry here.
        const QVariantMap expected{
            {"format", format},
            {"refusal", refusal},
            {"digest", QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex()},
            {"error", ""},
            {"name", "fw image.mhx"},
            {"bytes", double(content.size())},
            {"lines", double(lines)}};
        QCOMPARE(checked, expected);
        // A file that can't be opened is reported through the error field of the result, not by an
        // exception in the page. The format reads as empty whether its key is absent or holds an
        // empty string.
        const QVariantMap missing =
            harness
                ->js(QString("mainWindow.checkFirmwareImage(%1)")
                         .arg(toScriptStringLiteral(folder.filePath("none.mhx"))))
                .toMap();
        QCOMPARE(missing.value("error").toString(), QString("Can't open file"));
        QCOMPARE(missing.value("format").toString(), QString());
    }

    // Connects several handlers before a single exchange and records the calls in one array, so
    // their order can be read from it. Connecting the same function twice gives two calls, not
    // one. The expected four entries are one sending, one first and two seconds.
    void deliversSignalsInOrderToEveryHandler() {
        openWindow();
        harness->js(R"(
            window.seen = [];
            serial.sending.connect(function (s) { seen.push("sending " + s); });
            serial.response.connect(function (s) { seen.push("first " + s.trim()); });
            var second = function (s) { seen.push("second " + s.trim()); };
            serial.response.connect(second);
            serial.response.connect(second);
            window.returned = typeof serial.transaction("", 5000, "STATO");)");
        // The call hands back its number, not the reply; the reply comes later through the
        // response signal, which is why the next step has to wait.
        QCOMPARE(harness->js("returned").toString(), QString("number"));
        QVERIFY(harness->waitFor("seen.length >= 4"));
        QCOMPARE(
            json("seen"),
            QString("[\"sending STATO\",\"first COMANDO [STATO] ESEGUITO\","
                    "\"second COMANDO [STATO] ESEGUITO\",\"second COMANDO [STATO] ESEGUITO\"]"));
    }

    // The number transaction returns is the one the exchange's signals are delivered with;
    // a page loaded while an exchange runs gets that exchange's signals with no number.
    void deliversEachSignalWithItsExchange() {
        // The last exchange must outlast a page reload, however slow the engine is to load.
        useShortProtocolTimings(3000, 20);
        // The longer timing must be set before the window opens and its exchanges begin; cleanup
        // puts the short one back.
        openWindow();
        // Starts two exchanges in one script, without waiting in between, and notes the value of
        // serial.exchange inside each handler. The value is read during delivery, so it tells
        // which exchange the signal belongs to even though the second has already been requested.
        harness->js(R"(
            window.seen = [];
            ["sending", "response", "timeout", "error"].forEach(function (name) {
                serial[name].connect(function () { seen.push(name + " " + serial.exchange); });
            });
            window.numbers = [serial.transaction("", 5000, "STATO"), serial.transaction("", 5000, "STATO")];)");
        QVERIFY(harness->waitFor("seen.length === 4"));
        const QVariantList numbers = harness->js("numbers").toList();
        QCOMPARE(numbers.size(), 2);
        const int first = numbers.at(0).toInt();
        QCOMPARE(numbers.at(1).toInt(), first + 1);
        // The sequence also shows that exchanges don't overlap: the second is sent only after the
        // first has its response. Exact length matters too, since a timeout or error entry would
        // make the text differ.
        QCOMPARE(json("seen"),
                 QString("[\"sending %1\",\"response %1\",\"sending %2\",\"response %2\"]")
                     .arg(first)
                     .arg(first + 1));

        // A reply without a completion text lasts the whole window: the page is reloaded
        // before it ends.
        harness->unit().setCommandHandler([](const QString &) {
            return Reply{ReplyChunk{0, "STATO 1"}};
        });
        // The count is taken before the request, and the wait ends once the unit has received one
        // command more. Only then is the exchange known to be running, so the reload falls inside
        // it and not before it.
        const int commandsBefore = harness->unit().commands().size();
        harness->js("serial.transaction('', 5000, 'STATO')");
        QVERIFY(QTest::qWaitFor([&] { return harness->unit().commands().size() > commandsBefore; },
                                kConditionLimitMs));
        QVERIFY(harness->navigate([&] { harness->js("location.reload()"); }));
        // The reload has wiped the page's globals and handlers, so both are made again. The
        // response of the exchange started by the former page arrives here with 0, the value for
        // an exchange that this page did not start.
        harness->js(R"(
            window.seen = [];
            serial.response.connect(function () { seen.push(serial.exchange); });)");
        QVERIFY(harness->waitFor("seen.length === 1"));
        QCOMPARE(json("seen"), QString("[0]"));
    }

    // Each new page must find working bridge objects, and handlers of the page before must not run
    // again.
    void navigationRepublishesAndDropsOldHandlers() {
        openWindow();
        // The trace goes to localStorage because it outlives a page change within the same origin,
        // where a window variable would be lost. The key is removed first, so a value left by an
        // earlier run can't be mistaken for a call made now.
        harness->js(R"(
            localStorage.removeItem("oldHandler");
            serial.response.connect(function () { localStorage.setItem("oldHandler", "ran"); });
            serial.timeout.connect(function () { localStorage.setItem("oldHandler", "ran"); }))");
        // The tutorial page uses mainWindow while it is parsed, so it must exist by then.
        QVERIFY(harness->navigate([&] { harness->js("location.href = 'tutorial.html'"); }));
        QCOMPARE(harness->window().url(), QUrl("qrc:/tutorial.html"));
        // Loading the tutorial page is enough to store false, with no further action by the test;
        // this shows that the page reached the bridge while it loaded.
        QCOMPARE(storedTutorialSwitch(), QVariant(false));
        harness->js(R"(
            window.done = false;
            serial.response.connect(function () { done = true; });
            serial.transaction("", 5000, "STATO");)");
        // Every handler of the signal runs in the same delivery as this page's.
        QVERIFY(harness->waitFor("done"));
        // Null means that the key was not written again: the exchange completed and reached the
        // new handler without running the old one.
        QCOMPARE(json("localStorage.getItem('oldHandler')"), QString("null"));

        // A reload too.
        QVERIFY(harness->navigate([&] { harness->js("location.reload()"); }));
        harness->js("window.done = false; serial.response.connect(function () { done = true; });"
                    "serial.transaction('', 5000, 'STATO');");
        QVERIFY(harness->waitFor("done"));
    }

    // Follows the switch from page to store and back. It is read twice in one expression to show
    // that reading does not change it.
    void tutorialSwitchGoesToTheSettingsStore() {
        openWindow();
        QCOMPARE(json("[mainWindow.showTutorialOnStart, mainWindow.showTutorialOnStart]"),
                 QString("[false,false]"));
        // The store is checked straight after the assignment, without a wait, so the property must
        // write through at once and not when the window closes.
        harness->js("mainWindow.showTutorialOnStart = true");
        QCOMPARE(storedTutorialSwitch(), QVariant(true));
        QCOMPARE(json("mainWindow.showTutorialOnStart"), QString("true"));
        harness->js("mainWindow.showTutorialOnStart = false");
        QCOMPARE(storedTutorialSwitch(), QVariant(false));
        QCOMPARE(json("mainWindow.showTutorialOnStart"), QString("false"));
    }

    // The key is removed first so that the built-in value shows, and removed again at the end so
    // that later tests don't inherit the one set here.
    void defaultPasswordComesFromTheSettingsStoreReadOnly() {
        QSettings settings(ShellSettings::kOrganisation, ShellSettings::kApplication);
        settings.remove("defaultPassword");
        openWindow();
        QCOMPARE(json("mainWindow.defaultPassword"), QString("\"1234\""));
        // Changed while the window is open, and the page sees the new value without a reload: the
        // property looks it up when read. The sync makes the change visible to other settings
        // objects.
        settings.setValue("defaultPassword", "98765");
        settings.sync();
        QCOMPARE(json("mainWindow.defaultPassword"), QString("\"98765\""));
        // A page's assignment must change neither what it reads next nor the store. The sync
        // before the last check picks up anything that another settings object may have written.
        harness->js("mainWindow.defaultPassword = '0000'");
        QCOMPARE(json("mainWindow.defaultPassword"), QString("\"98765\""));
        settings.sync();
        QCOMPARE(settings.value("defaultPassword").toString(), QString("98765"));
        settings.remove("defaultPassword");
    }

    // The tutorial switches itself off when shown, so the restart opens the normal page. The
    // switch lives in the store, not in the window, and thus carries over from one start to the
    // next.
    void firstStartShowsTheTutorialOnce() {
        openWindow(true);
        QCOMPARE(harness->window().url(), QUrl("qrc:/tutorial.html"));
        QCOMPARE(storedTutorialSwitch(), QVariant(false));
        harness->screenshot("tutorial");

        QVERIFY(harness->restart());
        QCOMPARE(harness->window().url(), QUrl("qrc:/general_basic.html"));
        harness->screenshot("general_basic");

        // Switched on again by a page: the next start shows it again.
        harness->js("mainWindow.showTutorialOnStart = true");
        QVERIFY(harness->restart());
        QCOMPARE(harness->window().url(), QUrl("qrc:/tutorial.html"));
    }

    // Where the main window opens, for screens of several sizes: it fits.
    void placesTheMainWindow_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("remembered");
        QTest::addColumn<QRect>("main");
        const QRect laptop(0, 27, 1366, 741); // 1366 x 768 under a 27-pixel panel
        QTest::newRow("laptop") << laptop << QSize() << QRect(0, 27, 1100, 701);
        QTest::newRow("full HD") << QRect(0, 0, 1920, 1050) << QSize() << QRect(0, 0, 1100, 820);
        QTest::newRow("remembered size") << laptop << QSize(1000, 600) << QRect(0, 27, 1000, 600);
        QTest::newRow("remembered on a larger screen")
            << laptop << QSize(1600, 900) << QRect(0, 27, 1366, 701);
        QTest::newRow("second screen")
            << QRect(1920, 0, 1366, 768) << QSize() << QRect(1920, 0, 1100, 728);
    }
    void placesTheMainWindow() {
        QFETCH(QRect, available);
        QFETCH(QSize, remembered);
        QFETCH(QRect, main);
        QCOMPARE(WindowPlacement::mainWindow(available, remembered), main);
    }

    // Where the console opens, frames included: beside the main window, on the side with more
    // room, as high as it; with no room for its least width, where it covers the least of the
    // main window; where it was left, while that is still on a screen.
    void placesTheConsole_data() {
        QTest::addColumn<QRect>("mainFrame");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QRect>("remembered");
        QTest::addColumn<QRect>("console");
        const QRect fullHd(0, 0, 1920, 1050);
        const QRect laptop(0, 27, 1366, 741);
        const QRect second(1920, 0, 1366, 768);
        const QRect mainHd(0, 0, 1100, 850);
        const QList<QRect> one{fullHd};
        const QList<QRect> two{fullHd, second};
        QTest::newRow("room on the right")
            << mainHd << fullHd << one << QRect() << QRect(1100, 0, 600, 850);
        // Only 1366 - 1100 = 266 is free on the right, less than 420, so the console goes to the
        // screen's edge at 1366 - 420 = 946 and covers 1100 - 946 = 154 of the main window.
        QTest::newRow("laptop: least width at the edge, over 154 px of the main window")
            << QRect(0, 27, 1100, 731) << laptop << QList<QRect>{laptop} << QRect()
            << QRect(946, 27, 420, 731);
        // With 820 free on the left, the console ends where the main frame begins: 820 - 600 =
        // 220.
        QTest::newRow("main window on the right: on its left")
            << QRect(820, 0, 1100, 850) << fullHd << one << QRect() << QRect(220, 0, 600, 850);
        // 300 is free on the left and 1920 - 1400 = 520 on the right. The right side is wider and
        // above the least width, so the console takes all 520.
        QTest::newRow("room on both sides: the wider, as wide as it is")
            << QRect(300, 100, 1100, 850) << fullHd << one << QRect() << QRect(1400, 100, 520, 850);
        // Both sides have 410, ten short of the least width. The tie goes to the right edge, 1920
        // - 420 = 1500, where ten pixels of the main window are covered.
        QTest::newRow("centred, too little room on either side")
            << QRect(410, 100, 1100, 850) << fullHd << one << QRect() << QRect(1500, 100, 420, 850);
        QTest::newRow("main window maximised")
            << QRect(0, 0, 1920, 1050) << fullHd << one << QRect() << QRect(1500, 0, 420, 1050);
        QTest::newRow("short main window: the least height")
            << QRect(0, 0, 1100, 200) << fullHd << one << QRect() << QRect(1100, 0, 600, 300);
        // The height follows the main frame only as far as the screen allows: 800 is cut to the
        // 741 available.
        QTest::newRow("main window taller than its screen")
            << QRect(0, 27, 1100, 800) << laptop << QList<QRect>{laptop} << QRect()
            << QRect(946, 27, 420, 741);
        // Coordinates run on across screens, so the right edge is 1920 + 1366 = 3286 and the
        // console starts at 3286 - 420 = 2866.
        QTest::newRow("on the second screen")
            << QRect(1920, 0, 1100, 758) << second << two << QRect() << QRect(2866, 0, 420, 758);
        QTest::newRow("where it was left")
            << mainHd << fullHd << one << QRect(100, 100, 500, 400) << QRect(100, 100, 500, 400);
        QTest::newRow("left on the second screen")
            << mainHd << fullHd << two << QRect(2000, 50, 600, 700) << QRect(2000, 50, 600, 700);
        // 1700 + 500 = 2200 lies beyond the edge at 1920, so the window keeps its size and moves
        // left to 1920 - 500 = 1420. With 220 pixels of its width on the screen, the place still
        // counts as usable.
        QTest::newRow("left partly off the screen: moved onto it")
            << mainHd << fullHd << one << QRect(1700, 100, 500, 400) << QRect(1420, 100, 500, 400);
        QTest::newRow("left on a screen that is gone")
            << mainHd << fullHd << one << QRect(2000, 50, 600, 700) << QRect(1100, 0, 600, 850);
        // Part of this window would still be on the screen, since -500 + 700 = 200, but its title
        // bar would not. The remembered place is then dropped altogether and the usual one beside
        // the main window is used.
        QTest::newRow("left with its title bar above every screen")
            << mainHd << fullHd << one << QRect(100, -500, 600, 700) << QRect(1100, 0, 600, 850);
        // Only 1920 - 1850 = 70 pixels of the width are on the screen, so the place is dropped
        // instead of being moved as in the row with 220.
        QTest::newRow("left with too little of its title bar on a screen")
            << mainHd << fullHd << one << QRect(1850, 100, 600, 400) << QRect(1100, 0, 600, 850);
        // The position is kept and only the size is raised to the least, 420 by 300.
        QTest::newRow("left smaller than of use")
            << mainHd << fullHd << one << QRect(100, 100, 200, 100) << QRect(100, 100, 420, 300);
    }
    void placesTheConsole() {
        QFETCH(QRect, mainFrame);
        QFETCH(QRect, available);
        QFETCH(QList<QRect>, screens);
        QFETCH(QRect, remembered);
        QFETCH(QRect, console);
        QCOMPARE(WindowPlacement::console(mainFrame, available, screens, remembered), console);
    }

    // The main window fits the screen it opens on and opens again at the size it was closed
    // at; the console opens beside it, and again where it was left while that is on a screen;
    // both titles follow the page's.
    void windowsFitTheScreenAndKeepTheirPlaces() {
        QSettings settings(ShellSettings::kOrganisation, ShellSettings::kApplication);
        settings.remove("mainWindowSize");
        settings.remove("consoleGeometry");
        auto ports = std::make_shared<SimulatedPortEnumerator>();
        auto window = std::make_unique<MainWindow>(nullptr, QUrl("qrc:/general_basic.html"), ports);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // Position and size are already right after construction, before the window is shown.
        QVERIFY(screen.contains(QRect(window->pos(), window->size())));
        QCOMPARE(QRect(window->pos(), window->size()),
                 WindowPlacement::mainWindow(screen, QSize()));
        window->show();
        QVERIFY(waitForLoad(window.get()));
        QCOMPARE(window->windowTitle(), QString("Pelinor 3"));
        evaluate(window.get(), "document.title = 'Pelinor 3 \u2013 TESTUNIT'");
        QCOMPARE(window->windowTitle(), QString("Pelinor 3 \u2013 TESTUNIT"));

        // The console takes the page's title plus its own ending, both when it opens and when the
        // title changes while it is visible.
        Tr850Console *console = window->console();
        console->toggle();
        QCOMPARE(console->windowTitle(), QString("Pelinor 3 \u2013 TESTUNIT \u2013 Console"));
        evaluate(window.get(), "document.title = 'Pelinor 3 \u2013 CASA_2'");
        QCOMPARE(console->windowTitle(), QString("Pelinor 3 \u2013 CASA_2 \u2013 Console"));
        QCOMPARE(console->frameGeometry(),
                 WindowPlacement::console(window->frameGeometry(), screen, {screen}, QRect()));
        QVERIFY(screen.contains(console->frameGeometry()));

        // Moved by the user and hidden: there again, in this run and the next.
        console->setGeometry(40, 30, 450, 380);
        const QRect left = console->frameGeometry();
        console->toggle();
        console->toggle();
        QCOMPARE(console->frameGeometry(), left);
        window->resize(700, 500);
        // Closing is what the next checks depend on: afterwards the store must hold the main
        // window's new size and the console's frame. Both are read through new settings objects,
        // not from the window.
        QVERIFY(window->close());
        QCOMPARE(ShellSettings().mainWindowSize(), QSize(700, 500));
        QCOMPARE(ShellSettings().consoleGeometry(), left);
        // The new window is built before the pointer lets go of the old one, so what it remembers
        // must already be in the store from close, not written by the old window's destructor.
        window = std::make_unique<MainWindow>(nullptr, QUrl("qrc:/general_basic.html"), ports);
        QCOMPARE(window->size(), QSize(700, 500));
        window->show();
        window->console()->toggle();
        QCOMPARE(window->console()->frameGeometry(), left);
        window->close();

        // Left on a screen that is no longer there: beside the main window.
        ShellSettings().setConsoleGeometry(QRect(screen.right() + 500, 30, 450, 380));
        window = std::make_unique<MainWindow>(nullptr, QUrl("qrc:/general_basic.html"), ports);
        window->show();
        window->console()->toggle();
        QCOMPARE(window->console()->frameGeometry(),
                 WindowPlacement::console(window->frameGeometry(), screen, {screen}, QRect()));
        window->close();
        settings.remove("mainWindowSize");
        settings.remove("consoleGeometry");
    }

    // The console page's `mainWindow` is the console window, with its language signal, its
    // files and the clipboard only; its `serial` is the main window's worker.
    void consolePublishesItsOwnContract() {
        openWindow();
        // The console's page loads by itself, and the harness's start only answers for the main
        // page. Asking typeof of a name that doesn't exist yet gives "undefined" without an
        // exception, so the question can be repeated until the page's script has run.
        QVERIFY(QTest::qWaitFor([&] { return consoleJson("typeof ConsolePage") == "\"object\""; },
                                kConditionLimitMs));
        const QString shape = consoleJson(R"({
            langChanged: typeof mainWindow.langChanged.connect, changeLang: typeof mainWindow.changeLang,
            toggleConsole: typeof mainWindow.toggleConsole, consoleClosed: typeof mainWindow.consoleClosed,
            showTutorialOnStart: typeof mainWindow.showTutorialOnStart, show: typeof mainWindow.show,
            addJSObjects: typeof mainWindow.addJSObjects, transaction: typeof serial.transaction,
            exchange: typeof serial.exchange, start: typeof serial.start,
            saveTextFile: typeof mainWindow.saveTextFile, openTextFile: typeof mainWindow.openTextFile,
            copyToClipboard: typeof mainWindow.copyToClipboard, saveUpgradeBackup: typeof mainWindow.saveUpgradeBackup,
            defaultPassword: typeof mainWindow.defaultPassword,
            checkFirmwareImage: typeof mainWindow.checkFirmwareImage,
            configurationCommandSent: typeof mainWindow.configurationCommandSent,
            consoleChanges: typeof mainWindow.consoleChanges})");
        // The two windows publish different objects under the same name. Here the file functions
        // and configurationCommandSent are present, while the main window's console switch,
        // tutorial switch, password and firmware check must be absent.
        const QVariantMap expected{{"langChanged", "function"},
                                   {"configurationCommandSent", "function"},
                                   {"consoleChanges", "undefined"},
                                   {"saveTextFile", "function"},
                                   {"openTextFile", "function"},
                                   {"copyToClipboard", "function"},
                                   {"checkFirmwareImage", "undefined"},
                                   {"saveUpgradeBackup", "undefined"},
                                   {"defaultPassword", "undefined"},
                                   {"changeLang", "undefined"},
                                   {"toggleConsole", "undefined"},
                                   {"consoleClosed", "undefined"},
                                   {"showTutorialOnStart", "undefined"},
                                   {"show", "undefined"},
                                   {"addJSObjects", "undefined"},
                                   {"transaction", "function"},
                                   {"exchange", "number"},
                                   {"start", "undefined"}};
        QVERIFY2(QJsonDocument::fromJson(shape.toUtf8()).toVariant().toMap() == expected,
                 qPrintable(shape));

        // One worker: an exchange of the main window's page reaches both pages' handlers.
        Tr850Console *console = harness->window().console();
        // The console's handler is attached before the main page starts the exchange; otherwise
        // the response could be over before anyone listened.
        evaluate(console,
                 "window.seen = []; serial.response.connect(function (s) { seen.push(s); });");
        harness->js("window.seen = []; serial.response.connect(function (s) { seen.push(s); });"
                    "serial.transaction('', 5000, 'STATO');");
        QVERIFY(harness->waitFor("seen.length === 1"));
        // Each window's bridge delivers on its own: the console's may come a little later.
        QVERIFY(
            QTest::qWaitFor([&] { return consoleJson("seen.length") == "1"; }, kConditionLimitMs));
        // Both pages must have received the same text, not merely a response each.
        QCOMPARE(consoleJson("seen"), json("seen"));

        evaluate(
            console,
            "window.codes = []; mainWindow.langChanged.connect(function (c) { codes.push(c); });");
        // The language is changed from the main page, and the console's page is told through its
        // own signal. No wait stands between the two, so the code must have been delivered by the
        // time the console's page runs the next script.
        harness->js("mainWindow.changeLang('it-IT')");
        QCOMPARE(consoleJson("codes"), QString("[\"it-IT\"]"));
    }

    // The console's configuration commands reach the main window's page, which takes a mark as
    // its reading starts: that reading ends those up to the mark, not one sent while it ran.
    void consoleCommandsWaitForTheNextReading() {
        ConsoleChanges changes;
        QSignalSpy changed(&changes, &ConsoleChanges::changed);
        changes.commandSent("NOME");
        changes.commandSent("CENTRO");
        changes.commandSent("NOME");
        // A repeated word is listed once, at its first place, yet each command still raises the
        // signal: three before the mark and SETPORT after it make the four counted below.
        QCOMPARE(changes.words(), QStringList({"NOME", "CENTRO"}));
        const int mark = changes.mark();
        changes.commandSent("SETPORT");
        QCOMPARE(changed.count(), 4);
        // Removes what was sent up to the mark and keeps SETPORT, which came later. The signal
        // follows a change of the list: the first call makes the count 5, and the same call again
        // finds nothing to remove and leaves it at 5.
        changes.readSince(mark);
        QCOMPARE(changes.words(), QStringList{"SETPORT"});
        QCOMPARE(changed.count(), 5);
        changes.readSince(mark);
        QCOMPARE(changed.count(), 5);
        changes.readSince(changes.mark());
        QVERIFY(changes.words().isEmpty());

        // Through the bridges: the console page tells, the main page is told, queued.
        openWindow();
        harness->js("window.told = 0; window.words = []; "
                    "mainWindow.consoleChangesChanged.connect(function () { told += 1; });"
                    "mainWindow.consoleChangedConfig.connect(function (w) { words.push(w); });");
        QVERIFY(QTest::qWaitFor([&] { return consoleJson("typeof ConsolePage") == "\"object\""; },
                                kConditionLimitMs));
        QCOMPARE(json("mainWindow.consoleChanges()"), QString("{\"mark\":0,\"words\":[]}"));
        // The main page still counts 0 directly after the console's call, as the notice is queued
        // and not delivered within that call. Anything that relies on it must wait, as the next
        // line does.
        evaluate(harness->window().console(), "mainWindow.configurationCommandSent('NOME')");
        QCOMPARE(json("told"), QString("0"));
        QVERIFY(harness->waitFor("told === 1"));
        QCOMPARE(json("words"), QString("[\"NOME\"]"));
        // One command has moved the mark from 0 to 1, and the page hands this number back when its
        // reading is complete.
        QCOMPARE(json("mainWindow.consoleChanges()"), QString("{\"mark\":1,\"words\":[\"NOME\"]}"));
        // Ending a reading raises the general change signal a second time, but not
        // consoleChangedConfig, which carries the word of a command just sent; the page's own list
        // of words thus keeps its single entry.
        harness->js("mainWindow.unitReadSince(1)");
        QVERIFY(harness->waitFor("told === 2"));
        QCOMPARE(json("mainWindow.consoleChanges().words"), QString("[]"));
        QCOMPARE(json("words"), QString("[\"NOME\"]"));
    }

    // Uses native signal counters beside the page's calls, so that each showing and hiding is
    // counted once, whichever way it was caused.
    void consoleIsShownAndHiddenOnRequest() {
        openWindow();
        MainWindow *window = &harness->window();
        Tr850Console *console = window->console();
        QSignalSpy opened(console, &Tr850Console::opened);
        QSignalSpy closed(console, &Tr850Console::closed);
        harness->js("mainWindow.toggleConsole()");
        QVERIFY(console->isVisible());
        harness->js("mainWindow.toggleConsole()");
        QVERIFY(!console->isVisible());
        QCOMPARE(opened.count(), 1);
        QCOMPARE(closed.count(), 1);

        // Its own close button hides it and tells the main window's page; it opens again.
        harness->js("mainWindow.toggleConsole()");
        // Closing by the window's own button takes the same path as hiding: the console object
        // stays alive, closed is raised once more, and the next toggle shows it again.
        QVERIFY(console->close());
        QVERIFY(!console->isVisible());
        QCOMPARE(closed.count(), 2);
        harness->js("mainWindow.toggleConsole()");
        QVERIFY(console->isVisible());
        QCOMPARE(opened.count(), 3);

        // Closing the main window closes the console first.
        QVERIFY(window->close());
        QVERIFY(!console->isVisible());
    }
};

// The generated moc source is included after this line because a class with Q_OBJECT that is
// defined in a .cpp file needs its meta-object code compiled in that same file; without it the
// test slots would not be found and linking would fail.
TR850_TEST_MAIN(TestBridge)
#include "test_bridge.moc"
