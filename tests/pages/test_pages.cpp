// The bundle's pages in the real web engine, in the main window, offscreen.
#include "main_window.h"
#include "simulatedportenumerator.h"
#include "simulatedunit.h"
#include "testsupport.h"

#include <QDir>
#include <QWebFrame>
#include <memory>

class PagesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pageLoadsWithoutScriptError_data();
    void pageLoadsWithoutScriptError();
    void firstStartOpensPortDialog();
    void usbConnectStoresThePortTheLookupFound();
    void italianRetranslatesTheDialogWithoutReload();
    void chosenLanguageLastsForTheRunOnly();
    void oldPageHandlersStayDisconnected();
    void sendShowsTheOverlayUntilTheReply();

private:
    bool open(MainWindow *window, const QString &page);
    QString text(MainWindow *window, const QString &script);
    static QStringList bundlePages();

    // Made in initTestCase: the test runner installs its own message handler when it starts.
    std::unique_ptr<LogCapture> capture;
    SimulatedUnit unit;
    std::shared_ptr<SimulatedPortEnumerator> ports;
    std::unique_ptr<MainWindow> window;
};

// The pages of the bundle.
QStringList PagesTest::bundlePages() {
    return QDir(QStringLiteral(":/")).entryList({QStringLiteral("*.html")}, QDir::Files);
}

void PagesTest::initTestCase() {
    capture = std::make_unique<LogCapture>();
    useShortProtocolTimings();
    QString errorText;
    QVERIFY2(unit.start(&errorText), qPrintable(errorText));
    ports = std::make_shared<SimulatedPortEnumerator>();
    ports->addPort(unit.portDescription());
    // Tests open the general page, not the first-start tutorial.
    skipTutorialOnStart();
}

void PagesTest::init() {
    window = openMainWindow(ports);
    QVERIFY(window);
    evaluate(window.get(), QStringLiteral("localStorage.clear()"));
    capture->clear();
}

void PagesTest::cleanup() {
    window.reset();
}

// Loads a page and waits until its document-ready handlers have run.
bool PagesTest::open(MainWindow *target, const QString &page) {
    target->load(QUrl(QStringLiteral("qrc:/") + page));
    if (!waitForLoad(target))
        return false;
    return waitUntil([target] {
        return evaluate(target, QStringLiteral("typeof jQuery !== 'undefined' && jQuery.isReady"))
            .toBool();
    });
}

QString PagesTest::text(MainWindow *target, const QString &script) {
    return evaluate(target, script).toString();
}

void PagesTest::pageLoadsWithoutScriptError_data() {
    QTest::addColumn<QString>("page");
    const QStringList pages = bundlePages();
    QVERIFY(pages.contains(QStringLiteral("general_basic.html")));
    for (const QString &page : pages)
        QTest::newRow(qPrintable(page)) << page;
}

void PagesTest::pageLoadsWithoutScriptError() {
    QFETCH(QString, page);
    QVERIFY(open(window.get(), page));
    QTest::qWait(700); // dialogs fade in, handlers settle
    saveScreenshot(window.get(),
                   QStringLiteral("page_") + QString(page).remove(QStringLiteral(".html")));
    QCOMPARE(capture->scriptErrors(), QStringList());
}

void PagesTest::firstStartOpensPortDialog() {
    QVERIFY(open(window.get(), QStringLiteral("general_basic.html")));
    QVERIFY(waitUntil([this] {
        return evaluate(window.get(), QStringLiteral("$('#serialPortModal').hasClass('in')"))
            .toBool();
    }));
    QTest::qWait(400);
    saveScreenshot(window.get(), QStringLiteral("general_basic_first_start"));
    QCOMPARE(
        text(window.get(), QStringLiteral("$('#serialPortConfPortName option').first().val()")),
        unit.portDescription().systemLocation);
    QVERIFY(
        evaluate(window.get(), QStringLiteral("localStorage.getItem('serialPortConf') === null"))
            .toBool());
    QCOMPARE(text(window.get(), QStringLiteral("$('#tr850password').val()")),
             MainWindow::kFactoryPassword);
    QCOMPARE(capture->scriptErrors(), QStringList());
}

void PagesTest::usbConnectStoresThePortTheLookupFound() {
    QVERIFY(open(window.get(), QStringLiteral("general_basic.html")));
    evaluate(window.get(), QStringLiteral("window.connects = 0;"
                                          "$('#serialPortConnectionType').val('1').change();"
                                          "$('#serialPortConfConnect').click();"));
    const QVariantMap stored =
        evaluate(window.get(), QStringLiteral("JSON.parse(localStorage.getItem('serialPortConf'))"))
            .toMap();
    QCOMPARE(stored.value(QStringLiteral("portName")).toString(),
             unit.portDescription().systemLocation);
    QCOMPARE(stored.value(QStringLiteral("isUSB")).toBool(), true);
    QCOMPARE(stored.value(QStringLiteral("speed")).toString(), QStringLiteral("Baud9600"));
    // The only console line is the record that configurePort writes.
    const QStringList lines = capture->scriptErrors();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(QStringLiteral("\\\"isUSB\\\":true")),
             qPrintable(lines.first()));
}

void PagesTest::italianRetranslatesTheDialogWithoutReload() {
    QVERIFY(open(window.get(), QStringLiteral("general_basic.html")));
    evaluate(window.get(), QStringLiteral("$('#serialPortModal').modal('hide')"));
    QTest::qWait(500);
    evaluate(window.get(), QStringLiteral("$('#currentLang').closest('.dropdown-toggle').click()"));
    QVERIFY(evaluate(window.get(), QStringLiteral("$('#lang_it').is(':visible')")).toBool());
    saveScreenshot(window.get(), QStringLiteral("general_basic_language_menu"));
    evaluate(window.get(), QStringLiteral("window.samePage = true; $('#lang_it').click();"));
    QCOMPARE(text(window.get(), QStringLiteral("$('#currentLang').text()")),
             QStringLiteral("it-IT"));
    QCOMPARE(text(window.get(), QStringLiteral("$('#serialPortModal h3').text()")),
             QStringLiteral("Porta seriale"));
    QCOMPARE(text(window.get(), QStringLiteral("$('#serialPortConfConnect').val()")),
             QStringLiteral("Connetti"));
    QCOMPARE(text(window.get(),
                  QStringLiteral("$('#serialPortConfParity option[value=OddParity]').text()")),
             QStringLiteral("Dispari"));
    QCOMPARE(text(window.get(), QStringLiteral("$('#head-content h3 span').text()")),
             QStringLiteral("Generale"));
    QVERIFY(evaluate(window.get(), QStringLiteral("window.samePage === true")).toBool());
    // The bridge's method is what the language menu looks for before it forwards the code.
    QVERIFY(evaluate(window.get(), QStringLiteral("typeof mainWindow.changeLang === 'function'"))
                .toBool());
    QTest::qWait(700);
    saveScreenshot(window.get(), QStringLiteral("general_basic_italian"));
    QCOMPARE(capture->scriptErrors(), QStringList());
}

void PagesTest::chosenLanguageLastsForTheRunOnly() {
    QVERIFY(open(window.get(), QStringLiteral("general_basic.html")));
    const QString detected = text(window.get(), QStringLiteral("navigator.language"));
    QCOMPARE(text(window.get(), QStringLiteral("$('#currentLang').text()")), detected);
    const QString chosen =
        detected == QStringLiteral("de-DE") ? QStringLiteral("it-IT") : QStringLiteral("de-DE");
    evaluate(window.get(), chosen == QStringLiteral("de-DE")
                               ? QStringLiteral("$('#lang_de').click()")
                               : QStringLiteral("$('#lang_it').click()"));
    QVERIFY(open(window.get(), QStringLiteral("general_basic.html")));
    QCOMPARE(text(window.get(), QStringLiteral("$('#currentLang').text()")), chosen);
    QVERIFY(open(window.get(), QStringLiteral("tutorial.html")));
    QVERIFY(open(window.get(), QStringLiteral("general_basic.html")));
    QCOMPARE(text(window.get(), QStringLiteral("$('#currentLang').text()")), chosen);

    // A new run of the program has a new window with its own page.
    window.reset();
    window = openMainWindow(ports);
    QVERIFY(window);
    QVERIFY(open(window.get(), QStringLiteral("general_basic.html")));
    QCOMPARE(text(window.get(), QStringLiteral("$('#currentLang').text()")), detected);
}

void PagesTest::oldPageHandlersStayDisconnected() {
    QVERIFY(open(window.get(), QStringLiteral("general_basic.html")));
    // window.name outlives the page, so a handler of the old page would leave its mark there.
    evaluate(
        window.get(),
        QStringLiteral("window.name = 'run';"
                       "SL._connect(serial.response, function () { window.name += '|stale'; });"
                       "SL._connect(serial.timeout, function () { window.name += '|stale'; });"));
    for (const QString &page :
         {QStringLiteral("tutorial.html"), QStringLiteral("general_basic.html")}) {
        QVERIFY(open(window.get(), page));
        evaluate(
            window.get(),
            QStringLiteral("window.outcome = 'pending';"
                           "serial.response.connect(function () { window.outcome = 'response'; });"
                           "serial.timeout.connect(function () { window.outcome = 'timeout'; });"
                           "serial.transaction('', 5000, 'STATO');"));
        QVERIFY(waitUntil([this] {
            return text(window.get(), QStringLiteral("window.outcome")) !=
                   QStringLiteral("pending");
        }));
        QCOMPARE(text(window.get(), QStringLiteral("window.outcome")), QStringLiteral("response"));
    }
    QTest::qWait(200);
    QCOMPARE(text(window.get(), QStringLiteral("window.name")), QStringLiteral("run"));
    QCOMPARE(capture->scriptErrors(), QStringList());
}

void PagesTest::sendShowsTheOverlayUntilTheReply() {
    QVERIFY(open(window.get(), QStringLiteral("general_basic.html")));
    evaluate(window.get(), QStringLiteral("$('#serialPortModal').modal('hide')"));
    QTest::qWait(500);
    evaluate(
        window.get(),
        QStringLiteral(
            "localStorage.setItem('serialPortConf', JSON.stringify({ portName: '', isUSB: true }));"
            "window.outcome = 'pending';"
            "SL.send('STATO').done(function (s) { window.outcome = 'response ' + "
            "$('#serial_busy').width(); })"
            ".fail(function (s) { window.outcome = 'failed: ' + s; });"));
    QTest::qWait(300);
    QCOMPARE(text(window.get(), QStringLiteral("$('#serial_busy').width() === $(window).width()")),
             QStringLiteral("true"));
    saveScreenshot(window.get(), QStringLiteral("general_basic_busy"));
    QVERIFY(waitUntil([this] {
        return text(window.get(), QStringLiteral("window.outcome")) != QStringLiteral("pending");
    }));
    QCOMPARE(text(window.get(), QStringLiteral("window.outcome")), QStringLiteral("response 0"));
    QTest::qWait(300);
    saveScreenshot(window.get(), QStringLiteral("general_basic_reply"));
    QCOMPARE(text(window.get(), QStringLiteral("$('#command_sent_ok').is(':visible')")),
             QStringLiteral("true"));
}

TR850_TEST_MAIN(PagesTest)
#include "test_pages.moc"
