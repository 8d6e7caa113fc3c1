/*
 * Runs scripts inside loaded pages and compares what `serial` and `mainWindow` show them with the
 * state of the native objects and the settings store. For each test, init makes a fresh simulated
 * unit and port list; the test then calls openWindow to load a page and runs page code through
 * evaluate or json. Serial answers arrive after the script that asked for them has returned, so
 * handlers write into page variables that waitForScript polls. The tutorial switch in QSettings
 * outlives a window and decides which page the next one shows, so init sets it again each time.
 */
#include "console_window.h"
#include "main_window.h"
#include "masterthread.h"
#include "simulatedportenumerator.h"
#include "simulatedunit.h"
#include "testsupport.h"

#include <QJsonDocument>
#include <QSettings>
#include <QWebFrame>

namespace {

// Opens its own QSettings on each call, so it reads the store itself and not a value held by the
// window. The result is an invalid QVariant when the key is absent.
QVariant storedTutorialSwitch() {
    QSettings settings(MainWindow::kSettingsOrganisation, MainWindow::kSettingsApplication);
    return settings.value("showTutorialOnStart");
}

// An invalid value stands for a first start: it clears all of the application's settings, not just
// this key. Any other value is written under the key and leaves the rest alone.
void storeTutorialSwitch(const QVariant &value) {
    QSettings settings(MainWindow::kSettingsOrganisation, MainWindow::kSettingsApplication);
    if (value.isValid())
        settings.setValue("showTutorialOnStart", value);
    else
        settings.clear();
}

// Serialising in the page keeps JavaScript types apart in the comparison: a string comes back with
// its quotes, so "false" the text and false the boolean differ, and null comes back as the text
// null.
QString json(QWebView *view, const QString &expression) {
    return evaluate(view, "JSON.stringify(" + expression + ")").toString();
}

} // namespace

// What pages see of the native side, in the real web engine.
class TestBridge : public QObject {
    Q_OBJECT

    std::unique_ptr<SimulatedUnit> unit;
    // Shared with the window, so a test can remove a port while the window is open and the page
    // sees the change.
    std::shared_ptr<SimulatedPortEnumerator> ports;
    // Declared after the unit and therefore destroyed before it, the same order cleanup uses.
    std::unique_ptr<MainWindow> window;

    // A failed QVERIFY here returns from this helper only, and the calling test goes on. An old
    // window must be reset beforehand, since the assignment builds the new window before it
    // destroys the old one.
    void openWindow() {
        window = std::make_unique<MainWindow>(nullptr, QUrl("qrc:/general_basic.html"), ports);
        QVERIFY(waitForLoad(window.get()));
    }
    // The spy is attached before the script runs, so a load that finishes early is still counted.
    // The script must start a navigation, otherwise the wait fails after 10 seconds.
    void navigate(const QString &script) {
        QSignalSpy loaded(window.get(), &QWebView::loadFinished);
        evaluate(window.get(), script);
        QVERIFY(loaded.wait(10000));
    }
    // Evaluates the condition in the main window's page again and again until it is true, for at
    // most 10 seconds. Conditions on the console's page need waitUntil with the console itself.
    bool waitForScript(const QString &condition) {
        return waitUntil([&] { return evaluate(window.get(), condition).toBool(); }, 10000);
    }

private slots:
    void initTestCase() { useShortProtocolTimings(300, 20); }

    // The unit is started before its port description is read for the enumerator. The switch is
    // stored as false so that openWindow stays on general_basic.html; with an empty store the
    // tutorial would load instead.
    void init() {
        unit = std::make_unique<SimulatedUnit>();
        QVERIFY(unit->start());
        // These tests look at the transport: the unit answers every line with its completion.
        unit->setCommandHandler(completionHandler(UnitLanguage::Italian));
        ports = std::make_shared<SimulatedPortEnumerator>();
        ports->addPort(unit->portDescription());
        storeTutorialSwitch(false);
    }
    // The window goes first because its worker may still be talking to the unit's port.
    void cleanup() {
        window.reset();
        unit.reset();
    }

    // Checks what is hidden as well as what is published. The window is a QWebView, and `show` and
    // `close` are slots of QWidget, which the web engine's bridge would offer to scripts if the
    // widget itself were handed to the page.
    void publishesExactlyTheContract() {
        openWindow();
        const QString shape = json(window.get(), R"({
            transaction: typeof serial.transaction, availablePorts: typeof serial.availablePorts,
            configurePort: typeof serial.configurePort,
            getPortNameBySystemLocation: typeof serial.getPortNameBySystemLocation,
            response: typeof serial.response.connect, error: typeof serial.error.connect,
            timeout: typeof serial.timeout.connect, sending: typeof serial.sending.connect,
            progress: typeof serial.progress.connect,
            signalSetPortName: typeof serial.signalSetPortName.connect,
            exchange: typeof serial.exchange, exchangeStarted: typeof serial.exchangeStarted,
            start: typeof serial.start, terminate: typeof serial.terminate,
            quit: typeof serial.quit, getPortByVendorIdProductId: typeof serial.getPortByVendorIdProductId,
            toggleConsole: typeof mainWindow.toggleConsole, changeLang: typeof mainWindow.changeLang,
            showTutorialOnStart: typeof mainWindow.showTutorialOnStart,
            defaultPassword: typeof mainWindow.defaultPassword,
            consoleClosed: typeof mainWindow.consoleClosed.connect,
            consoleOpened: typeof mainWindow.consoleOpened.connect,
            show: typeof mainWindow.show, close: typeof mainWindow.close, load: typeof mainWindow.load,
            addJSObjects: typeof mainWindow.addJSObjects, langChanged: typeof mainWindow.langChanged})");
        // `typeof` gives "undefined" for a missing member, so hidden names can be listed like the
        // others. Signals are probed through their `connect`; a missing signal would make that
        // access throw and no object would come back.
        const QVariantMap expected{{"transaction", "function"},
                                   {"availablePorts", "function"},
                                   {"configurePort", "function"},
                                   {"getPortNameBySystemLocation", "function"},
                                   {"response", "function"},
                                   {"error", "function"},
                                   {"timeout", "function"},
                                   {"sending", "function"},
                                   {"progress", "function"},
                                   {"signalSetPortName", "function"},
                                   {"exchange", "number"},
                                   {"exchangeStarted", "undefined"},
                                   {"start", "undefined"},
                                   {"terminate", "undefined"},
                                   {"quit", "undefined"},
                                   {"getPortByVendorIdProductId", "undefined"},
                                   {"toggleConsole", "function"},
                                   {"changeLang", "function"},
                                   {"showTutorialOnStart", "boolean"},
                                   {"defaultPassword", "string"},
                                   {"consoleClosed", "function"},
                                   {"consoleOpened", "function"},
                                   {"show", "undefined"},
                                   {"close", "undefined"},
                                   {"load", "undefined"},
                                   {"addJSObjects", "undefined"},
                                   {"langChanged", "undefined"}};
        // Compared as maps, so the order of the keys in the JSON text does not matter. The text
        // itself is printed on failure to show which member differs.
        QVERIFY2(QJsonDocument::fromJson(shape.toUtf8()).toVariant().toMap() == expected,
                 qPrintable(shape));
    }

    // Lists, strings and an undefined result cross from native code to the page, and strings and a
    // boolean cross the other way.
    void convertsValuesBothWays() {
        openWindow();
        QCOMPARE(json(window.get(), "serial.availablePorts()"),
                 QString("[\"%1\"]").arg(unit->portPath()));
        QCOMPARE(
            json(window.get(), "serial.getPortNameBySystemLocation(serial.availablePorts()[0])"),
            "\"" + unit->portDescription().portName + "\"");
        // signalSetPortName reaches the page before configurePort returns.
        QCOMPARE(json(window.get(), R"((function () {
                     var seen = [];
                     serial.signalSetPortName.connect(function (s) { seen.push(s); });
                     var result = serial.configurePort("Baud1200", "NoParity", "Data8", "OneStop", true);
                     return [typeof result, seen];
                 })())"),
                 QString("[\"undefined\",[\"%1\"]]").arg(unit->portPath()));
        // The page asked for Baud1200, yet the worker's line stays at 9600: the rate given to
        // configurePort does not reach the line settings.
        QCOMPARE(window->worker()->lineSettings().baudRate, QSerialPort::Baud9600);
        // The page is not reloaded, so the empty list shows that availablePorts asks the
        // enumerator again on each call.
        ports->removePort(unit->portPath());
        QCOMPARE(json(window.get(), "serial.availablePorts()"), QString("[]"));
    }

    // One answer gives four entries: one for sending, one from the first response handler and two
    // from `second`, which is connected twice and so runs twice. Handlers of one signal run in the
    // order they were connected.
    void deliversSignalsInOrderToEveryHandler() {
        openWindow();
        evaluate(window.get(), R"(
            window.seen = [];
            serial.sending.connect(function (s) { seen.push("sending " + s); });
            serial.response.connect(function (s) { seen.push("first " + s.trim()); });
            var second = function (s) { seen.push("second " + s.trim()); };
            serial.response.connect(second);
            serial.response.connect(second);
            window.returned = typeof serial.transaction("", 5000, "STATO");)");
        // Read before waiting for the signals: transaction hands back its number and does not wait
        // for the unit's answer.
        QCOMPARE(evaluate(window.get(), "returned").toString(), QString("number"));
        QVERIFY(waitForScript("seen.length >= 4"));
        QCOMPARE(
            json(window.get(), "seen"),
            QString("[\"sending STATO\",\"first COMANDO [STATO] ESEGUITO\","
                    "\"second COMANDO [STATO] ESEGUITO\",\"second COMANDO [STATO] ESEGUITO\"]"));
    }

    // The number transaction returns is the one the exchange's signals are delivered with;
    // a page loaded while an exchange runs gets that exchange's signals with no number.
    void deliversEachSignalWithItsExchange() {
        openWindow();
        evaluate(window.get(), R"(
            window.seen = [];
            ["sending", "response", "timeout", "error"].forEach(function (name) {
                serial[name].connect(function () { seen.push(name + " " + serial.exchange); });
            });
            window.numbers = [serial.transaction("", 5000, "STATO"), serial.transaction("", 5000, "STATO")];)");
        // Both transactions are requested before either is answered, so `serial.exchange` has to
        // follow the signal being delivered and not the latest request. If the first number is 7,
        // the entries are sending 7, response 7, sending 8, response 8.
        QVERIFY(waitForScript("seen.length === 4"));
        const QVariantList numbers = evaluate(window.get(), "numbers").toList();
        QCOMPARE(numbers.size(), 2);
        const int first = numbers.at(0).toInt();
        QCOMPARE(numbers.at(1).toInt(), first + 1);
        QCOMPARE(json(window.get(), "seen"),
                 QString("[\"sending %1\",\"response %1\",\"sending %2\",\"response %2\"]")
                     .arg(first)
                     .arg(first + 1));

        // The exchange is started by the old page and is still running when the new one has
        // loaded. The new page never received its number, so its handler reads 0.
        evaluate(window.get(), "serial.transaction('', 5000, 'STATO')");
        navigate("location.reload()");
        evaluate(window.get(), R"(
            window.seen = [];
            serial.response.connect(function () { seen.push(serial.exchange); });)");
        QVERIFY(waitForScript("seen.length === 1"));
        QCOMPARE(json(window.get(), "seen"), QString("[0]"));
    }

    // The old page's handlers leave their mark in localStorage because page variables vanish on
    // navigation. The key is removed first, since the storage can keep a mark from an earlier run.
    void navigationRepublishesAndDropsOldHandlers() {
        openWindow();
        evaluate(window.get(), R"(
            localStorage.removeItem("oldHandler");
            serial.response.connect(function () { localStorage.setItem("oldHandler", "ran"); });
            serial.timeout.connect(function () { localStorage.setItem("oldHandler", "ran"); }))");
        // The tutorial page uses mainWindow while it is parsed, so it must exist by then.
        navigate("location.href = 'tutorial.html'");
        QCOMPARE(window->url(), QUrl("qrc:/tutorial.html"));
        QCOMPARE(storedTutorialSwitch(), QVariant(false));
        evaluate(window.get(), R"(
            window.done = false;
            serial.response.connect(function () { done = true; });
            serial.transaction("", 5000, "STATO");)");
        QVERIFY(waitForScript("done"));
        // The old handler might run after the new page's own, so it gets another 50 ms before the
        // mark is looked for.
        QTest::qWait(50);
        QCOMPARE(json(window.get(), "localStorage.getItem('oldHandler')"), QString("null"));

        // A reload too.
        navigate("location.reload()");
        // `done` is set only by a handler connected after the reload, so it proves that `serial`
        // was published again and still reaches the worker.
        evaluate(window.get(),
                 "window.done = false; serial.response.connect(function () { done = true; });"
                 "serial.transaction('', 5000, 'STATO');");
        QVERIFY(waitForScript("done"));
    }

    // Reads the property twice in one expression to show that reading leaves the value alone. Each
    // write is then checked on both sides, in the store and through the property.
    void tutorialSwitchGoesToTheSettingsStore() {
        openWindow();
        QCOMPARE(
            json(window.get(), "[mainWindow.showTutorialOnStart, mainWindow.showTutorialOnStart]"),
            QString("[false,false]"));
        evaluate(window.get(), "mainWindow.showTutorialOnStart = true");
        QCOMPARE(storedTutorialSwitch(), QVariant(true));
        QCOMPARE(json(window.get(), "mainWindow.showTutorialOnStart"), QString("true"));
        evaluate(window.get(), "mainWindow.showTutorialOnStart = false");
        QCOMPARE(storedTutorialSwitch(), QVariant(false));
        QCOMPARE(json(window.get(), "mainWindow.showTutorialOnStart"), QString("false"));
    }

    // With the key absent the page gets the built-in value. A later change in the store shows
    // without a reload, so the property is read from the settings on each access. Assigning to it
    // from a page changes neither the property nor the store.
    void defaultPasswordComesFromTheSettingsStoreReadOnly() {
        QSettings settings(MainWindow::kSettingsOrganisation, MainWindow::kSettingsApplication);
        settings.remove("defaultPassword");
        openWindow();
        QCOMPARE(json(window.get(), "mainWindow.defaultPassword"), QString("\"1234\""));
        settings.setValue("defaultPassword", "98765");
        settings.sync();
        QCOMPARE(json(window.get(), "mainWindow.defaultPassword"), QString("\"98765\""));
        evaluate(window.get(), "mainWindow.defaultPassword = '0000'");
        QCOMPARE(json(window.get(), "mainWindow.defaultPassword"), QString("\"98765\""));
        // Brings in anything another settings object may have written, so the next comparison
        // would notice an assignment that got through.
        settings.sync();
        QCOMPARE(settings.value("defaultPassword").toString(), QString("98765"));
        settings.remove("defaultPassword");
    }

    // With an empty store the window loads the tutorial although openWindow asks for
    // general_basic.html. That first showing also stores false, which is why the second window
    // shows the requested page.
    void firstStartShowsTheTutorialOnce() {
        storeTutorialSwitch(QVariant());
        openWindow();
        QCOMPARE(window->url(), QUrl("qrc:/tutorial.html"));
        QCOMPARE(storedTutorialSwitch(), QVariant(false));
        saveScreenshot(window.get(), "tutorial");

        // Ends the first run completely before the next window is built, as a restart of the
        // program would.
        window.reset();
        openWindow();
        QCOMPARE(window->url(), QUrl("qrc:/general_basic.html"));
        saveScreenshot(window.get(), "general_basic");

        // Switched on again by a page: the next start shows it again.
        evaluate(window.get(), "mainWindow.showTutorialOnStart = true");
        window.reset();
        openWindow();
        QCOMPARE(window->url(), QUrl("qrc:/tutorial.html"));
    }

    // The window is never shown here, so these are the sizes and positions given at construction.
    // The console starts 26 pixels to the right of the main window: 1100 + 26 = 1126.
    void windowHasItsSize() {
        openWindow();
        QCOMPARE(window->size(), QSize(1100, 820));
        QCOMPARE(window->pos(), QPoint(0, 0));
        QCOMPARE(window->console()->size(), QSize(512, 820));
        QCOMPARE(window->console()->pos(), QPoint(1126, 0));
        QVERIFY(!window->console()->isVisible());
    }

    // The console page's `mainWindow` is the console window, with its language signal only;
    // its `serial` is the main window's worker.
    void consolePublishesItsOwnContract() {
        openWindow();
        Tr850Console *console = window->console();
        // openWindow waits for the main window's page only; the console loads its own page and has
        // to be waited for separately.
        QVERIFY(waitUntil(
            [&] { return evaluate(console, "typeof ConsolePage").toString() == "object"; }));
        QCOMPARE(json(console, R"({
            langChanged: typeof mainWindow.langChanged.connect, changeLang: typeof mainWindow.changeLang,
            toggleConsole: typeof mainWindow.toggleConsole, consoleClosed: typeof mainWindow.consoleClosed,
            showTutorialOnStart: typeof mainWindow.showTutorialOnStart, show: typeof mainWindow.show,
            addJSObjects: typeof mainWindow.addJSObjects, transaction: typeof serial.transaction,
            exchange: typeof serial.exchange, start: typeof serial.start})"),
                 QString("{\"langChanged\":\"function\",\"changeLang\":\"undefined\","
                         "\"toggleConsole\":\"undefined\",\"consoleClosed\":\"undefined\","
                         "\"showTutorialOnStart\":\"undefined\",\"show\":\"undefined\","
                         "\"addJSObjects\":\"undefined\",\"transaction\":\"function\","
                         "\"exchange\":\"number\",\"start\":\"undefined\"}"));

        // One worker: an exchange of the main window's page reaches both pages' handlers.
        evaluate(console,
                 "window.seen = []; serial.response.connect(function (s) { seen.push(s); });");
        // The console's handler is connected before this exchange starts, so it cannot miss the
        // answer. Each page has its own `seen`, and both must reach exactly one entry.
        evaluate(window.get(),
                 "window.seen = []; serial.response.connect(function (s) { seen.push(s); });"
                 "serial.transaction('', 5000, 'STATO');");
        QVERIFY(waitForScript("seen.length === 1"));
        QVERIFY(waitUntil([&] { return evaluate(console, "seen.length").toInt() == 1; }));

        evaluate(
            console,
            "window.codes = []; mainWindow.langChanged.connect(function (c) { codes.push(c); });");
        evaluate(window.get(), "mainWindow.changeLang('it-IT')");
        // Checked without a wait: the language signal has reached the console's page by the time
        // changeLang returns.
        QCOMPARE(json(console, "codes"), QString("[\"it-IT\"]"));
    }

    // The spies count across the whole test. Five steps, namely toggle, toggle, toggle, close and
    // toggle, end with three openings and two closings, so closing the console directly counts
    // like a toggle.
    void consoleIsShownAndHiddenOnRequest() {
        openWindow();
        window->show();
        Tr850Console *console = window->console();
        QSignalSpy opened(window.get(), &MainWindow::consoleOpened);
        QSignalSpy closed(window.get(), &MainWindow::consoleClosed);
        evaluate(window.get(), "mainWindow.toggleConsole()");
        QVERIFY(console->isVisible());
        evaluate(window.get(), "mainWindow.toggleConsole()");
        QVERIFY(!console->isVisible());
        QCOMPARE(opened.count(), 1);
        QCOMPARE(closed.count(), 1);

        // Its own close button hides it and tells the main window's page; it opens again.
        evaluate(window.get(), "mainWindow.toggleConsole()");
        QVERIFY(console->close());
        QVERIFY(!console->isVisible());
        QCOMPARE(closed.count(), 2);
        evaluate(window.get(), "mainWindow.toggleConsole()");
        QVERIFY(console->isVisible());
        QCOMPARE(opened.count(), 3);

        // Closing the main window closes the console first.
        QVERIFY(window->close());
        // The console is still read after the main window has closed, so closing must hide the
        // windows and not delete them.
        QVERIFY(!console->isVisible());
    }
};

// The class has Q_OBJECT in a .cpp file, so the generated moc code is included below, where the
// full class definition is known.
TR850_TEST_MAIN(TestBridge)
#include "test_bridge.moc"
