// The bundle's pages in the real web engine, in the main window, offscreen.
#include "enginememory.h"
#include "pageharness.h"
#include "shellsettings.h"
#include "testsupport.h"

#include <QApplication>
#include <QClipboard>
#include <QDirIterator>
#include <QFile>
#include <memory>

// Runs the bundle's pages against a simulated unit and checks what they show, store and send,
// mostly by evaluating jQuery expressions inside the page. QtTest calls init before and cleanup
// after every test and every data row, so each one gets a newly made PageHarness with emptied page
// storage. The log capture is shared by the whole run and emptied in init, so the script errors a
// test compares at its end are its own. Within a test the order of steps matters: dialogs are
// waited for before their controls are used, and a click's effect is read only after it.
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
    void aNewRunKeepsTheSettingsAndLanguageButNotTheModel();
    void oldPageHandlersStayDisconnected();
    void sendShowsTheOverlayUntilTheReply();
    void diagnosisReportInEnglishAndItalian();

private:
    // Gives a script's result as a string, so a boolean compares as "true" or "false" and a
    // missing value comes back empty.
    QString text(const QString &script) { return harness->js(script).toString(); }

    // Made in initTestCase: the test runner installs its own message handler when it starts.
    std::unique_ptr<LogCapture> capture;
    // Made anew in init and destroyed in cleanup, so no window or page state passes from one test
    // to the next.
    std::unique_ptr<PageHarness> harness;
};

void PagesTest::initTestCase() {
    // Must exist before init runs for the first time, because init empties it.
    capture = std::make_unique<LogCapture>();
    useShortProtocolTimings();
}

// Every test starts as on a first start of the pages: nothing in their storage.
void PagesTest::init() {
    PageHarness::Options options;
    // The tests here take their own named screenshots at the moments that matter.
    options.screenshotEachPage = false;
    harness = std::make_unique<PageHarness>(options);
    QVERIFY(harness->start());
    QVERIFY(harness->clearStorage());
    // Last, so that console lines written while the harness started are not counted against the
    // test.
    capture->clear();
}

void PagesTest::cleanup() {
    // QtTest calls this after a failed test too, so a test that returns early from a QVERIFY still
    // gives up its window and unit before the next init.
    harness.reset();
}

void PagesTest::pageLoadsWithoutScriptError_data() {
    QTest::addColumn<QString>("page");
    const QStringList pages = bundlePages();
    // A page that must be there. Without this check an empty listing would add no rows, and the
    // page test would check nothing without failing.
    QVERIFY(pages.contains(QStringLiteral("general_basic.html")));
    for (const QString &page : pages)
        QTest::newRow(qPrintable(page)) << page;
}

void PagesTest::pageLoadsWithoutScriptError() {
    QFETCH(QString, page);
    QVERIFY(harness->open(page));
    // remove() changes the string it is called on, so it works on a copy; general_basic.html is
    // saved as page_general_basic.
    harness->screenshot(QStringLiteral("page_") + QString(page).remove(QStringLiteral(".html")));
    QCOMPARE(capture->scriptErrors(), QStringList());
    // The page starts below the fixed top bar and the outcome bar under it (30 px below the
    // top bar on a page without one), and the footer reaches at least down to the window's
    // bottom edge.
    QVERIFY(harness
                ->js(QStringLiteral("(function () { var bar = $('#outcomeBar'); var top = "
                                    "parseInt($('body').css('padding-top'), 10);"
                                    "  return bar.length === 0 ? top - "
                                    "$('.navbar-fixed-top').outerHeight() === 30 :"
                                    "    top >= bar.offset().top + bar.outerHeight(); })()"))
                .toBool());
    // A page without a footer passes. Otherwise the footer's top plus its full height has to reach
    // the window's height, so no empty strip shows below it on a short page.
    QVERIFY(harness
                ->js(QStringLiteral("$('#footer').length === 0 || $('#footer').offset().top + "
                                    "$('#footer').outerHeight() >= $(window).height()"))
                .toBool());
    // A fading dialog repaints the whole window on every frame of its animation.
    QCOMPARE(harness->js(QStringLiteral("$('.modal.fade').length")).toInt(), 0);
}

void PagesTest::firstStartOpensPortDialog() {
    // Nothing is clicked here: with no stored settings the page has to open the dialog by itself.
    QVERIFY(harness->waitForDialog(QStringLiteral("#serialPortModal")));
    harness->screenshot(QStringLiteral("general_basic_first_start"));
    // The option's value is the system location, which is what gets stored as portName, and not
    // the label the user reads.
    QCOMPARE(text(QStringLiteral("$('#serialPortConfPortName option').first().val()")),
             harness->unit().portDescription().systemLocation);
    // Showing the dialog must not store settings. If it did, the next start would find some and no
    // longer count as a first start.
    QVERIFY(
        harness->js(QStringLiteral("localStorage.getItem('serialPortConf') === null")).toBool());
    QCOMPARE(harness->value(QStringLiteral("#tr850password")), ShellSettings::kFactoryPassword);
    QCOMPARE(capture->scriptErrors(), QStringList());
}

void PagesTest::usbConnectStoresThePortTheLookupFound() {
    QVERIFY(harness->waitForDialog(QStringLiteral("#serialPortModal")));
    // Setting a value from a script fires no event, so change() is called to run the page's
    // handler for the connection type.
    harness->js(QStringLiteral("$('#serialPortConnectionType').val('1').change();"));
    QVERIFY(harness->click(QStringLiteral("#serialPortConfConnect")));
    // Parsed in the page, so the fields arrive as a map. With nothing stored the map is empty and
    // the comparisons below fail.
    const QVariantMap stored =
        harness->js(QStringLiteral("JSON.parse(localStorage.getItem('serialPortConf'))")).toMap();
    QCOMPARE(stored.value(QStringLiteral("portName")).toString(),
             harness->unit().portDescription().systemLocation);
    QCOMPARE(stored.value(QStringLiteral("isUSB")).toBool(), true);
    QCOMPARE(stored.value(QStringLiteral("speed")).toString(), QStringLiteral("Baud9600"));
    // The only console line is the record that configurePort writes.
    const QStringList lines = capture->scriptErrors();
    // QCOMPARE leaves the function on a mismatch, so first() below is never called on an empty
    // list.
    QCOMPARE(lines.size(), 1);
    // The record holds JSON quoted inside another string, so the text searched for has a backslash
    // before each quote: \"isUSB\":true.
    QVERIFY2(lines.first().contains(QStringLiteral("\\\"isUSB\\\":true")),
             qPrintable(lines.first()));
    // The click has started work with the unit; let it finish before cleanup destroys the harness.
    QVERIFY(harness->waitForIdle());
}

// The dialog lists each port with what the system says it is and its USB identifiers, and
// offers no line settings: the line runs at 9600 8N1.
void PagesTest::italianRetranslatesTheDialogWithoutReload() {
    QVERIFY(harness->waitForDialog(QStringLiteral("#serialPortModal")));
    harness->js(QStringLiteral("$('#serialPortConnectionType').val('0').change();"));
    const PortDescription port = harness->unit().portDescription();
    // Four hexadecimal digits each, padded with zeros: a vendor 0x403 with product 0x6001 reads
    // 0403:6001.
    const QString ids = QStringLiteral("%1:%2")
                            .arg(port.vendorId, 4, 16, QLatin1Char('0'))
                            .arg(port.productId, 4, 16, QLatin1Char('0'));
    QCOMPARE(text(QStringLiteral("$('#serialPortConfPortName option').first().text()")),
             QStringLiteral("%1 - %2 (USB %3)").arg(port.portName, port.description, ids));
    // The count proves that line settings are not offered: a list for speed or parity would make
    // it more than two.
    QCOMPARE(harness->js(QStringLiteral("$('#serialPortModal select').length")).toInt(), 2);
    harness->screenshot(QStringLiteral("port_dialog_english"));
    QVERIFY(harness->click(QStringLiteral("#serialPortModal .close")));
    QVERIFY(harness->waitForDialogClosed(QStringLiteral("#serialPortModal")));
    QVERIFY(harness->click(QStringLiteral("#navBarTopRighCorner .icon-flag")));
    QVERIFY(harness->isVisible(QStringLiteral("#lang_it")));
    harness->screenshot(QStringLiteral("general_basic_language_menu"));
    // A mark on the page's window object. A reload would replace that object and lose the mark, so
    // finding it after the language change shows that the texts were changed in place.
    harness->js(QStringLiteral("window.samePage = true;"));
    QVERIFY(harness->click(QStringLiteral("#lang_it")));
    QCOMPARE(harness->text(QStringLiteral("#currentLang")), QStringLiteral("Italiano"));
    // The dialog is closed at this point, so this also shows that hidden texts are translated.
    QCOMPARE(text(QStringLiteral("$('#serialPortModal h3').text()")),
             QStringLiteral("Porta seriale"));
    QCOMPARE(harness->value(QStringLiteral("#serialPortConfConnect")), QStringLiteral("Connetti"));
    QCOMPARE(text(QStringLiteral("$('#serialPortLine').text()")),
             QStringLiteral("9600 baud, 8 bit di dati, nessuna parità, 1 bit di stop"));
    QCOMPARE(text(QStringLiteral("$('#head-content h3 span').text()")), QStringLiteral("Generale"));
    QVERIFY(harness->js(QStringLiteral("window.samePage === true")).toBool());
    // The bridge's method is what the language menu looks for before it forwards the code.
    QVERIFY(harness->js(QStringLiteral("typeof mainWindow.changeLang === 'function'")).toBool());
    harness->screenshot(QStringLiteral("general_basic_italian"));
    QVERIFY(harness->click(QStringLiteral("#openSerialPortModal")));
    QVERIFY(harness->waitForDialog(QStringLiteral("#serialPortModal")));
    harness->js(QStringLiteral("$('#serialPortConnectionType').val('0').change();"));
    harness->screenshot(QStringLiteral("port_dialog_italian"));
    QCOMPARE(capture->scriptErrors(), QStringList());
}

// The pages' storage files, as the engine keeps them between runs.
static QByteArray storedFiles() {
    // The contents are simply joined, since callers only ask whether some text occurs. A file that
    // cannot be opened, for example because the engine has just removed it, is skipped.
    QByteArray all;
    QDirIterator files(EngineMemory::localStorageFolder(), QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly))
            all += file.readAll();
    }
    return all;
}

// Whether the text is in the storage files, in either of the encodings the engine writes.
static bool inStoredFiles(const QString &text) {
    const QByteArray files = storedFiles();
    // Two bytes for each UTF-16 unit, in the machine's byte order and without a terminator, so the
    // search also matches in the middle of a longer stored string.
    const QByteArray utf16(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    return files.contains(text.toUtf8()) || files.contains(utf16);
}

// A new run of the program, a new window with its own page, finds the port settings and the
// language of the last run, so the port dialog stays closed; the model waits for a read, and
// the password was never in the storage files.
void PagesTest::aNewRunKeepsTheSettingsAndLanguageButNotTheModel() {
    const QString shown = harness->text(QStringLiteral("#currentLang"));
    // Picks a language other than the one shown, so that finding it after the restart cannot be
    // the default at work: Deutsch gives Italiano, anything else gives Deutsch.
    const QString chosen =
        shown == QStringLiteral("Deutsch") ? QStringLiteral("Italiano") : QStringLiteral("Deutsch");
    harness->js(chosen == QStringLiteral("Deutsch") ? QStringLiteral("$('#lang_de').click()")
                                                    : QStringLiteral("$('#lang_it').click()"));
    // Leaving the page and coming back within the same run checks the language across page loads
    // before the restart checks it across runs.
    QVERIFY(harness->open(QStringLiteral("tutorial.html")));
    QVERIFY(harness->open(QStringLiteral("general_basic.html")));
    QCOMPARE(harness->text(QStringLiteral("#currentLang")), chosen);

    // A distinctive number, so that finding it in the storage files could hardly be chance.
    const QString password = QStringLiteral("5718293");
    QVERIFY(harness->waitForDialog(QStringLiteral("#serialPortModal")));
    harness->js(QStringLiteral("$('#tr850password').val('%1');"
                               "$('#serialPortFullReplyWindow').prop('checked', true);"
                               "$('#serialPortPlugInRead').prop('checked', false);")
                    .arg(password));
    QVERIFY(harness->connect());
    QCOMPARE(text(QStringLiteral("TR850.password")), password);
    // Kept as the raw stored string: it is searched for in the files and compared character by
    // character after the restart.
    const QString settings = text(QStringLiteral("localStorage.getItem('serialPortConf')"));
    QVERIFY2(settings.contains(QStringLiteral("\"fullReplyWindow\":true")), qPrintable(settings));
    QVERIFY2(settings.contains(QStringLiteral("\"plugInRead\":false")), qPrintable(settings));
    const QString unitName = text(QStringLiteral("TR850.tr850.nome"));
    // An empty name would be found in any file contents, so the wait for it to appear would prove
    // nothing and the wait for it to vanish could never succeed.
    QVERIFY(!unitName.isEmpty());
    // The engine writes its storage a moment after the change.
    QVERIFY(QTest::qWaitFor([&] { return inStoredFiles(settings) && inStoredFiles(unitName); },
                            kConditionLimitMs));

    QVERIFY(harness->restart());
    QVERIFY(!harness->isVisible(QStringLiteral("#serialPortModal")));
    QCOMPARE(text(QStringLiteral("localStorage.getItem('serialPortConf')")), settings);
    harness->js(QStringLiteral("$('#openSerialPortModal').click()"));
    // Read from the reopened dialog, so the stored setting is shown to reach the checkbox and not
    // just to survive in storage.
    QCOMPARE(text(QStringLiteral("$('#serialPortPlugInRead').prop('checked')")),
             QStringLiteral("false"));
    harness->js(QStringLiteral("$('#serialPortModal').modal('hide')"));
    QCOMPARE(harness->text(QStringLiteral("#currentLang")), chosen);
    QVERIFY(harness
                ->js(QStringLiteral("localStorage.getItem('tr850') === null && "
                                    "TR850.tr850.versione.fw === '' && $('#nome').val() === ''"))
                .toBool());
    QCOMPARE(text(QStringLiteral("TR850.password")), QString(ShellSettings::kFactoryPassword));
    // The name was seen in these files before the restart, so its absence now means it was
    // removed. The removal reaches the disk with a delay, hence the wait.
    QVERIFY(QTest::qWaitFor([&] { return !inStoredFiles(unitName); }, kConditionLimitMs));
    QVERIFY(!inStoredFiles(password));
    // Matches both "Error" and "error". Other console lines are let through, because connecting
    // writes a record of the port settings there.
    QCOMPARE(capture->scriptErrors().filter(QStringLiteral("rror")), QStringList());
}

void PagesTest::oldPageHandlersStayDisconnected() {
    // window.name outlives the page, so a handler of the old page would leave its mark there.
    harness->js(
        QStringLiteral("window.name = 'run';"
                       "serial.response.connect(function () { window.name += '|stale'; });"
                       "serial.timeout.connect(function () { window.name += '|stale'; });"));
    // Two page changes after the handlers above were connected. If they survived, each reply would
    // add a mark and the name would end as run|stale|stale.
    for (const QString &page :
         {QStringLiteral("tutorial.html"), QStringLiteral("general_basic.html")}) {
        QVERIFY(harness->open(page));
        // Both signals set the outcome, so the wait below ends on a timeout as well, and the
        // comparison after it then names what happened.
        harness->js(
            QStringLiteral("window.outcome = 'pending';"
                           "serial.response.connect(function () { window.outcome = 'response'; });"
                           "serial.timeout.connect(function () { window.outcome = 'timeout'; });"
                           "serial.transaction('', 5000, 'STATO');"));
        // Every handler of the signal runs in the same delivery as this page's.
        QVERIFY(harness->waitFor(QStringLiteral("window.outcome !== 'pending'")));
        QCOMPARE(text(QStringLiteral("window.outcome")), QStringLiteral("response"));
    }
    QCOMPARE(text(QStringLiteral("window.name")), QStringLiteral("run"));
    QCOMPARE(capture->scriptErrors(), QStringList());
}

void PagesTest::sendShowsTheOverlayUntilTheReply() {
    QVERIFY(harness->waitForDialog(QStringLiteral("#serialPortModal")));
    QVERIFY(harness->click(QStringLiteral("#serialPortModal .close")));
    QVERIFY(harness->waitForDialogClosed(QStringLiteral("#serialPortModal")));
    // The done handler notes the overlay's width at the moment the reply is handed over, which a
    // check made later from here could not tell.
    harness->js(QStringLiteral(
        "localStorage.setItem('serialPortConf', JSON.stringify({ portName: '', isUSB: true }));"
        "window.outcome = 'pending';"
        "SL.send('STATO').done(function (s) { window.outcome = 'response ' + "
        "$('#serial_busy').width(); })"
        ".fail(function (s) { window.outcome = 'failed: ' + s; });"));
    // Read straight after the send, while the reply is still pending: the overlay has to span the
    // whole window.
    QCOMPARE(text(QStringLiteral("$('#serial_busy').width() === $(window).width()")),
             QStringLiteral("true"));
    harness->screenshot(QStringLiteral("general_basic_busy"));
    QVERIFY(harness->waitFor(QStringLiteral("window.outcome !== 'pending'")));
    // The 0 is the overlay's width: it is already gone when the page's own reply handler runs.
    QCOMPARE(text(QStringLiteral("window.outcome")), QStringLiteral("response 0"));
    harness->screenshot(QStringLiteral("general_basic_reply"));
    QVERIFY(harness->isVisible(QStringLiteral("#command_sent_ok")));
}

// The report reads this machine; the unit's port is the simulated unit's pseudo-terminal.
void PagesTest::diagnosisReportInEnglishAndItalian() {
    // The system location differs from run to run, so it is taken from the unit; a line then
    // contains, for example, (/dev/pts/3) USB 1a6a:2001.
    const QString unitLine =
        QStringLiteral("(%1) USB 1a6a:2001").arg(harness->unit().portDescription().systemLocation);
    // English has to come first: the loop does not choose it but relies on the pages starting in
    // it.
    const struct {
        QString language, ports, unitFound;
    } languages[] = {{"en", "Serial ports:", "[OK] The unit is on "},
                     {"it", "Porte seriali:", "[OK] L'unità è su "}};
    for (const auto &language : languages) {
        if (language.language != QStringLiteral("en")) {
            // The dialog is still open from the round before, so it is closed to reach the
            // language menu and then opened again.
            QVERIFY(harness->click(QStringLiteral("#serialPortModal .close")));
            QVERIFY(harness->waitForDialogClosed(QStringLiteral("#serialPortModal")));
            QVERIFY(harness->chooseLanguage(language.language));
            QVERIFY(harness->click(QStringLiteral("#openSerialPortModal")));
        }
        QVERIFY(harness->waitForDialog(QStringLiteral("#serialPortModal")));
        QVERIFY(harness->click(QStringLiteral("#serialPortDiagnose")));
        QVERIFY(harness->isVisible(QStringLiteral("#serialPortDiagnosisText")));
        const QStringList lines =
            harness->value(QStringLiteral("#serialPortDiagnosisText")).split(QLatin1Char('\n'));
        QCOMPARE(lines.first(), language.ports);
        // Exactly one line may name the port, so a unit listed twice fails as well. On failure the
        // whole report is printed.
        QVERIFY2(lines.filter(unitLine).size() == 1, qPrintable(lines.join('\n')));
        QVERIFY2(lines.filter(language.unitFound).size() == 1, qPrintable(lines.join('\n')));
        harness->screenshot(QStringLiteral("port_dialog_diagnosis_") + language.language);
        // Emptied so that the text compared below can only come from this round's click on the
        // copy button.
        QApplication::clipboard()->clear();
        QVERIFY(harness->click(QStringLiteral("#serialPortDiagnosisCopy")));
        QCOMPARE(QApplication::clipboard()->text(), lines.join(QLatin1Char('\n')));
    }
    QCOMPARE(capture->scriptErrors(), QStringList());
}

// The class with Q_OBJECT is defined in a .cpp file, so its generated .moc has to be included
// here, after the class.
TR850_TEST_MAIN(PagesTest)
#include "test_pages.moc"
